// The user manual the build renders: its Chinese text can be found and copied, its fonts travel
// with it, and every chapter made it into the PDF.

#include "ProgramOutput.h"

#include <QFileInfo>
#include <QTest>

using namespace Qt::StringLiterals;

class TestManual : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void textIsSearchable();
    void fontsAreEmbedded();
};

void TestManual::textIsSearchable()
{
    const QString pdf = QStringLiteral(LANHENG_MANUAL_PDF);
    QVERIFY(QFileInfo(pdf).size() > 10000);
    const QString text = ProgramOutput(u"pdftotext"_s, {pdf, u"-"_s});
    QVERIFY2(text.contains(u"室外详算"_s), "pdftotext found no Chinese text");
    for (const QString &chapter : {u"启动与主窗口"_s, u"四种计算方式"_s, u"计算书"_s, u"工具"_s,
                                   u"编辑公式"_s, u"更新"_s, u"文件位置"_s, u"命令行"_s})
        QVERIFY2(text.contains(chapter), qPrintable(chapter));
}

void TestManual::fontsAreEmbedded()
{
    const QString fonts = ProgramOutput(u"pdffonts"_s, {QStringLiteral(LANHENG_MANUAL_PDF)});
    const QStringList lines = fonts.split(u'\n', Qt::SkipEmptyParts);
    QVERIFY(lines.size() > 2);
    // Fixed columns under a heading line and a rule; "emb" says whether the font is in the file.
    const qsizetype emb = lines.first().indexOf(u"emb"_s);
    QVERIFY(emb > 0);
    for (const QString &line : lines.mid(2))
        QVERIFY2(line.mid(emb, 3) == u"yes"_s, qPrintable(line));
}

QTEST_APPLESS_MAIN(TestManual)
#include "tst_manual.moc"
