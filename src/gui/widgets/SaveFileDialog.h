#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// Choosing the file an export or a save writes.
namespace SaveFileDialog {

// The file to write, chosen in the save dialog; empty when the user cancelled. Filters are written
// "名称 (*.ext)"; "(*)" takes any name. A name without the extension of one of the filters takes the
// chosen filter's (the first filter's when the chosen one has none). The dialog asked only about the
// name as typed, so when the extension is added and names a file that exists, the user is asked
// before it is replaced.
QString getSaveFileName(QWidget *parent, const QString &caption, const QString &proposed,
                        const QStringList &filters);

// The name with the extension added as getSaveFileName adds it.
QString withExtension(const QString &fileName, const QStringList &filters, const QString &chosenFilter);

} // namespace SaveFileDialog
