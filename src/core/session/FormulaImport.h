#pragma once

#include "catalogue/FormulaDraft.h"
#include "platform/GbkText.h"

#include <QByteArray>
#include <QList>

// The formula list an office keeps for `lanheng-cli formula import`: a CSV file read as the other
// user files are (a byte-order mark for UTF-8 or UTF-16, else UTF-8 if valid, else GBK), its header naming
// the columns province, city, unit (q, i-min, i-h), style (1, 2), log (lg, ln), a1, c and/or a1c, b, n in any
// order. Style one takes c, style two a1c. Blank lines are skipped; a header without rows, a column named
// twice and a province or city holding a bidirectional control character are refused.
//
// Returns the drafts in file order, each checked as the formula dialog checks it. Throws
// LanhengError for the first fault: a missing or unknown column, or a row that cannot be stored,
// named by its row in the file (the header is row 1), so that nothing is imported.
// The encoding read is stored in *encoding when given.
QList<FormulaDraft> ReadFormulaCsv(const QByteArray &bytes, GbkText::FileEncoding *encoding = nullptr);
// A row of a formula takes about 100 bytes: room for 40 000 formulas in one import.
inline constexpr qint64 kMaxFormulaCsvBytes = qint64(4) * 1024 * 1024;
// The same from a file: throws LanhengError naming the file when it cannot be read or is larger
// than kMaxFormulaCsvBytes.
QList<FormulaDraft> ReadFormulaCsvFile(const QString &path, GbkText::FileEncoding *encoding = nullptr);
// The line telling the user how the file was read, e.g. "按GBK编码读取CSV文件".
QString FormulaCsvEncodingNote(GbkText::FileEncoding encoding);
