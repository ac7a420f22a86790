/*
 * Builds StormFormula records from two sources: a row of a catalogue query, and a line of the
 * custom formula file. The row path copies column texts as stored and turns the integer id into
 * decimal text. The line path checks the field count and an integer type before trimming each
 * field. Neither path fills the display or computation texts.
 */
#include "StormFormula.h"

#include "CatalogueDatabase.h"
#include "CustomFormulaFile.h"
#include "LanhengError.h"

StormFormula StormFormula::fromStormRow(const CatalogueRows &rows, qsizetype row)
{
    StormFormula f;
    f.id = QString::number(rows.integer(row, QStringLiteral("id")));
    f.Formula_Type = static_cast<qint32>(rows.integer(row, QStringLiteral("type")));
    f.a1 = rows.text(row, QStringLiteral("a1"));
    f.c = rows.text(row, QStringLiteral("c"));
    f.a1c = rows.text(row, QStringLiteral("a1c"));
    f.b = rows.text(row, QStringLiteral("b"));
    f.n = rows.text(row, QStringLiteral("n"));
    f.A_Area = rows.text(row, QStringLiteral("area"));
    f.A_source = rows.text(row, QStringLiteral("source"));
    f.A_title = rows.text(row, QStringLiteral("title"));
    f.A_condition = rows.text(row, QStringLiteral("condition"));
    return f;
}

StormFormula StormFormula::fromCustomLine(const QString &line)
{
    const QStringList fields = CustomFormulaFile::splitFields(line);
    // Fields 0 to 8 run id|province|city|type|a1|c|a1c|b|n. Province and city are not read here,
    // and any extra fields are ignored.
    if (fields.size() < 9)
        throw LanhengError(QStringLiteral("自定义公式文件中的行格式有误：%1").arg(line));
    bool ok = false;
    const QString typeText = fields.at(3).trimmed();
    // The type is read in base 10 after trimming, so " 17 " gives 17 and "0x10" throws.
    const int type = typeText.toInt(&ok, 10);
    if (!ok)
        throw LanhengError(QStringLiteral("自定义公式的类型“%1”不是整数：%2").arg(typeText, line));

    StormFormula f;
    f.id = fields.at(0).trimmed();
    f.Formula_Type = type;
    f.a1 = fields.at(4).trimmed();
    f.c = fields.at(5).trimmed();
    f.a1c = fields.at(6).trimmed();
    f.b = fields.at(7).trimmed();
    f.n = fields.at(8).trimmed();
    // Area, source and condition stay empty for a custom line.
    f.A_title = QStringLiteral("自定义");
    return f;
}
