// lanheng-cli network --sketch / --profile / --pdf: the drawings and the report written after the
// run, in the format the extension names; a wrong head, type or folder writes nothing.

#include "TestSupport.h"

#include "network/DetailDataFile.h"
#include "network/SegmentTable.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using T = SegmentTable;

namespace {

const QString kCity = u"上海"_s;

// Three computed-to-be pipes 1-2, 2-3, 3-4 without levels.
SegmentTable chain()
{
    SegmentTable table;
    QList<QStringList> rows;
    for (const QString &area : {u"0.5000"_s, u"0.3000"_s, u"0.2000"_s}) {
        QStringList row(T::kColumns, QString());
        row[T::Length] = u"50.00"_s;
        row[T::Area] = area;
        row[T::ReturnPeriod] = u"3.0"_s;
        row[T::RunoffCoefficient] = u"0.650"_s;
        row[T::ExtraFlow] = u"0.00"_s;
        row[T::Material] = u"钢筋混凝土管"_s;
        row[T::Slope] = u"3.0"_s;
        rows.append(row);
    }
    table.setRows(rows);
    table.renumber();
    return table;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestCliNetworkDrawings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void writesDrawingsAndReport_data();
    void writesDrawingsAndReport();
    void refusals_data();
    void refusals();

private:
    QTemporaryDir m_dir;
    QString m_input;
};

void TestCliNetworkDrawings::initTestCase()
{
    m_input = m_dir.filePath(u"输入.txt"_s);
    QFile file(m_input);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(DetailDataFile::bytes(chain(), u"www.example.cn"_s));
}

void TestCliNetworkDrawings::writesDrawingsAndReport_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("magic");
    QTest::newRow("sketch svg") << u"--sketch"_s << u"管网.svg"_s << QByteArray("<?xml");
    QTest::newRow("sketch png") << u"--sketch"_s << u"管网.PNG"_s << QByteArray("\x89PNG");
    QTest::newRow("profile pdf") << u"--profile"_s << u"纵断面.pdf"_s << QByteArray("%PDF");
    QTest::newRow("report") << u"--pdf"_s << u"计算书.pdf"_s << QByteArray("%PDF");
}

void TestCliNetworkDrawings::writesDrawingsAndReport()
{
    QFETCH(QString, option);
    QFETCH(QString, name);
    QFETCH(QByteArray, magic);
    const QString target = m_dir.filePath(name);
    QString out, err;
    QCOMPARE(RunCli({u"network"_s, kCity, kCity, m_input, option, target, u"--path"_s, u"1"_s}, &out, &err),
             0);
    const QByteArray bytes = readAll(target);
    QVERIFY2(bytes.startsWith(magic), qPrintable(err));
    if (name.endsWith(u".svg"_s)) {
        const QString svg = QString::fromUtf8(bytes);
        QVERIFY(svg.contains(u"管网示意图"_s));
        QVERIFY(svg.contains(u"上海-上海"_s));
        QVERIFY(svg.contains(u"DN"_s));
    }
    // Without ground levels the profile says why.
    if (option == u"--profile"_s)
        QVERIFY2(err.contains(u"没有地面标高"_s), qPrintable(err));
    if (option == u"--pdf"_s) {
        QProcess pdftotext;
        pdftotext.start(u"pdftotext"_s, {target, u"-"_s});
        QVERIFY(pdftotext.waitForFinished(30000));
        const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
        QVERIFY(text.contains(u"雨水管渠水力计算书"_s));
        for (const QString &segment : {u"1-2"_s, u"2-3"_s, u"3-4"_s})
            QVERIFY(text.contains(segment));
        QVERIFY(text.contains(u"公式出处"_s));
        QVERIFY(text.contains(u"GB 50014-2021"_s));
    }
    QFile::remove(target);
}

void TestCliNetworkDrawings::refusals_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown head") << QStringList{u"--profile"_s, u"p.svg"_s, u"--path"_s, u"Y9"_s}
                                  << u"没有以“Y9”为起点的管线，可选的起点：1"_s;
    QTest::newRow("a middle node is no head")
        << QStringList{u"--profile"_s, u"p.svg"_s, u"--path"_s, u"2"_s} << u"可选的起点：1"_s;
    QTest::newRow("picture type") << QStringList{u"--sketch"_s, u"s.bmp"_s} << u"无法识别的图片格式"_s;
    QTest::newRow("report type") << QStringList{u"--pdf"_s, u"r.svg"_s} << u"计算书只能存为 .pdf 文件"_s;
    QTest::newRow("missing folder") << QStringList{u"--pdf"_s, u"missing/r.pdf"_s} << u"r.pdf"_s;
}

void TestCliNetworkDrawings::refusals()
{
    QFETCH(QStringList, options);
    QFETCH(QString, message);
    QTemporaryDir dir;
    for (int i = 0; i < options.size(); ++i) {
        if (options.at(i) != u"--path"_s && i > 0 && options.at(i - 1).startsWith(u"--"_s) &&
            options.at(i - 1) != u"--path"_s)
            options[i] = dir.filePath(options.at(i));
    }
    QString out, err;
    QCOMPARE(RunCli(QStringList{u"network"_s, kCity, kCity, m_input} + options, &out, &err), 1);
    QVERIFY2(err.contains(message), qPrintable(err));
    // Nothing written, no intermediate file left.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList());
}

QTEST_APPLESS_MAIN(TestCliNetworkDrawings)
#include "tst_cli_networkdrawings.moc"
