/*
 * Runs a save dialog with name filters and makes sure the name it returns carries an extension
 * that one of the filters accepts. extensionsOf() reads the patterns in a filter's last
 * parentheses. withExtension() keeps a name whose suffix matches any filter and otherwise appends
 * an extension. getSaveFileName() asks before an appended name replaces an existing file.
 */
#include "SaveFileDialog.h"

#include "MessageHelpers.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace SaveFileDialog {

namespace {

// The extensions of a filter's patterns, lower case without the dot: "PNG 图片 (*.png)" gives
// {"png"}; "(*)" gives {""}, which takes any name.
QStringList extensionsOf(const QString &filter)
{
    // Only a parenthesised group at the very end of the filter matches, so "文本文件（*.txt） (*.txt)"
    // reads just "*.txt", and a filter with no trailing group gives no extensions.
    static const QRegularExpression patterns(QStringLiteral("\\(([^()]*)\\)\\s*$"));
    QStringList extensions;
    const QRegularExpressionMatch match = patterns.match(filter);
    for (const QString &pattern : match.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // "*" and "*.*" both become the empty extension; patterns that do not start with "*." are
        // skipped.
        if (pattern == QLatin1String("*") || pattern == QLatin1String("*.*"))
            extensions << QString();
        else if (pattern.startsWith(QLatin1String("*.")))
            extensions << pattern.mid(2).toLower();
    }
    return extensions;
}

} // namespace

QString withExtension(const QString &fileName, const QStringList &filters, const QString &chosenFilter)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    for (const QString &filter : filters) {
        for (const QString &extension : extensionsOf(filter)) {
            // An empty extension accepts any name that has a suffix: "plan.dat" is kept against
            // "(*)", but "plan" is not. Suffixes are compared in lower case, so "A.PNG" matches
            // "png".
            if (extension.isEmpty() ? !suffix.isEmpty() : suffix == extension)
                return fileName;
        }
    }
    QString extension = extensionsOf(chosenFilter).value(0);
    // A chosen "(*)" filter gives no extension, so the first filter's is tried. If that gives none
    // either, the name stays as typed. "storm" with "PNG 图片 (*.png)" chosen becomes "storm.png".
    if (extension.isEmpty() && !filters.isEmpty())
        extension = extensionsOf(filters.constFirst()).value(0);
    return extension.isEmpty() ? fileName : fileName + QLatin1Char('.') + extension;
}

QString getSaveFileName(QWidget *parent, const QString &caption, const QString &proposed,
                        const QStringList &filters)
{
    QFileDialog dialog(parent, caption);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Names that already show their patterns, as "文本文件（*.txt） (*.txt)", are not shown them twice.
    const bool namesShowPatterns = std::all_of(filters.cbegin(), filters.cend(), [](const QString &filter) {
        // The text before the last ASCII "(" is the filter's name; a "*" in it means the name
        // already shows its patterns.
        return filter.section(QLatin1Char('('), 0, -2).contains(QLatin1Char('*'));
    });
    dialog.setOption(QFileDialog::HideNameFilterDetails, namesShowPatterns);
    dialog.setNameFilters(filters);
    if (!proposed.isEmpty())
        dialog.selectFile(proposed);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    const QString typed = dialog.selectedFiles().constFirst();
    // A selection with no file name, or only spaces, is treated as a cancel.
    if (QFileInfo(typed).fileName().trimmed().isEmpty())
        return QString();
    const QString fileName = withExtension(typed, filters, dialog.selectedNameFilter());
    // The dialog only checked the name as typed, so the question is asked only when an extension
    // was added.
    if (fileName != typed && QFileInfo::exists(fileName) &&
        !MessageHelpers::askOkCancel(
            parent, QStringLiteral("文件“%1”已存在，要替换它吗？").arg(QDir::toNativeSeparators(fileName)),
            QStringLiteral("确认")))
        return QString();
    return fileName;
}

} // namespace SaveFileDialog
