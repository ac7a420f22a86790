#pragma once

#include "calc/IntensityTable.h"

class Session;

// The intensity table of the selected city and formula item through the session's main calculation
// in mode 3 (室外估算), as the window would determine q for each P and t: the automatic choice of
// the formula whose conditions hold, interpolation between periods, or the stored table. The
// selected formula item is restored before every cell, so each cell is determined afresh.
IntensityTable CalculateIntensityTable(Session &session, const QList<double> &periods,
                                       const QList<double> &durations);
