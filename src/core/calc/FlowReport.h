#pragma once

#include "CalcMode.h"
#include "CalcState.h"
#include "ReportMeasure.h"
#include "catalogue/PipeMaterials.h"

#include <QString>

// Sizes the drains of modes 1 to 3 for the flows in `data` and appends the step-by-step report to
// the calculation text: riser (modes 1 and 2), suspended pipe at fullness 0.8 (mode 2), outlet pipe
// or pipe at fullness 1.0, or an open ditch. Columns are lined up by `measure` at 145 pixels of the
// window's font. A drain that cannot carry the flow is reported in the text with "×" lines.
// Catalogue errors propagate as LanhengError.
void WriteFlowReport(CalcState &data, QString &calcText, CalcMode mode, const PipeSource &pipes,
                     const ReportMeasure &measure);
