#include "network/CalcBook.h"

#include <algorithm>

// The book's names and messages, kept in the core: the window and lanheng-cli show them without
// loading the services plug-in that writes the book.

QString CalcBookSeveralFormulasText()
{
    return QStringLiteral("按P-t自动选择（见计算依据）");
}

QString CalcBookEmptyMessage()
{
    return QStringLiteral("没有计算结果可以输出！");
}

QString CalcBookTargetBusyMessage()
{
    return QStringLiteral("创建文件不成功，请确定文件是否被占用！");
}

QString ProposedCalcBookName(const QString &province, const QString &city)
{
    return QStringLiteral("%1-%2 室外详算结果.xlsx").arg(province, city);
}

QString CalcBookTargetPath(const QString &chosen)
{
    // The extension is what follows the last point of the file name, the folders left aside.
    const qsizetype nameStart =
        std::max(chosen.lastIndexOf(QLatin1Char('/')), chosen.lastIndexOf(QLatin1Char('\\'))) + 1;
    const qsizetype point = chosen.lastIndexOf(QLatin1Char('.'));
    const QString base = point >= nameStart ? chosen.left(point) : chosen;
    return base + QStringLiteral(".xlsx");
}
