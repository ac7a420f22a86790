#pragma once

#include "catalogue/FormulaDraft.h"

#include <QByteArray>
#include <QList>

// The formula list an office keeps for `lanheng-cli formula import`: a CSV file in UTF-8 (a
// byte-order mark is allowed), its header naming the columns province, city, unit (q, i-min, i-h),
// style (1, 2), log (lg, ln), a1, c and/or a1c, b, n in any order. Style one takes c, style two a1c.
// Blank lines are skipped.
//
// Returns the drafts in file order, each checked as the formula dialog checks it. Throws
// LanhengError for the first fault: a missing or unknown column, or a row that cannot be stored,
// named by its row in the file (the header is row 1), so that nothing is imported.
QList<FormulaDraft> ReadFormulaCsv(const QByteArray &bytes);
