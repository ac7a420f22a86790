#pragma once

#include "NetworkDrawing.h"
#include "network/CalcBook.h"
#include "network/LineSettings.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The calculation report (计算书) as a PDF to hand in: A3 landscape, the fonts embedded, the text
// searchable, the drawings painted as vectors. It holds a cover, the basis, the segment table with
// its findings marked (headers repeated on every page), the findings with their clauses, the
// network sketch and the profile of the main path and of the paths the user chose, every page
// numbered "第 N 页 共 M 页". Nothing is computed here: every number is the table's text.
struct CalcReportData
{
    QString title; // blank: CalcReportDefaultTitle()
    QString date;  // "2026-12-16"
    ProjectInfo project;
    CalcBookBasis basis;
    // Further rows of the basis, "label：value" each: the connection rule, the minimum cover, the
    // flow rule.
    QStringList settings;
    QStringList headers;
    QList<QStringList> rows;
    QString totalLength, totalArea;
    NetworkDrawingData drawing;
    // Heads of the paths whose profile follows that of the main path (the longest by flow time).
    QList<int> extraHeads;
};

QString CalcReportDefaultTitle();
// The basis rows of the branched network's settings: 管道连接, 最小覆土, 流量规则.
QStringList CalcReportSettingsOf(const LineSettings &settings);

// The report's bytes; the number of pages when pages is given.
QByteArray BuildCalcReport(const CalcReportData &data, int *pages = nullptr);
// Builds the report and replaces the file whole or not at all; throws LanhengError naming the file.
void ExportCalcReport(const CalcReportData &data, const QString &fileName);
