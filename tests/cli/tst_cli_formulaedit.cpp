// lanheng-cli formula add|modify|delete|import: the user's formulas stored in the custom formula
// file of the program folder given, then seen by formulas and intensity.

#include "TestSupport.h"

#include "catalogue/CustomFormulaFile.h"
#include "platform/GbkText.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// lanheng-cli with the program folder of the test.
int Run(const QTemporaryDir &dir, const QStringList &args, QString *out = nullptr, QString *err = nullptr)
{
    // The program folder is always the test's temporary folder, so the custom formula file is read
    // and written there and each test starts from no file.
    return RunCli(QStringList{u"--program-folder"_s, dir.path()} + args, out, err);
}

QString customFile(const QTemporaryDir &dir)
{
    return dir.filePath(CustomFormulaFile::fileName());
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A missing file reads as an empty array, just like an empty file. Tests that need the file to
    // be absent check QFile::exists instead.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Option/value pairs. The refusal rows patch values by index: 7 is the style, 11 a1, 13 c, 15 b,
// and 16–17 are --n and its value, the last pair.
const QStringList kWuxi = {u"--province"_s, u"江苏"_s,  u"--city"_s, u"无锡"_s, u"--unit"_s, u"q"_s,
                           u"--style"_s,    u"1"_s,     u"--log"_s,  u"lg"_s,   u"--a1"_s,   u"2011"_s,
                           u"--c"_s,        u"0.811"_s, u"--b"_s,    u"8"_s,    u"--n"_s,    u"0.711"_s};

} // namespace

// Drives formula add, modify, delete and import through lanheng-cli. Each run is checked through
// the bytes of the custom formula file, its GBK encoding and CRLF lines, and what formulas, cities
// and intensity then report.
class TestCliFormulaEdit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void addListCalculateModifyDelete();
    void changedCatalogueFormula();
    void refusals_data();
    void refusals();
    void durationWhereTPlusBVanishes();
    void importIsAllOrNothing();
    void unusableLinesAreNamedAndSkipped();
    void twoProcessesAddingLoseNothing();
    void readOnlyProgramFolderKeepsItsFormulas();
};

void TestCliFormulaEdit::addListCalculateModifyDelete()
{
    QTemporaryDir dir;
    QString out, err;
    // The first add into an empty folder prints only the new id, 50001. The stored line is
    // id|province|city|…|a1|c|a1c|b|n, with the a1c field empty for style 1.
    QCOMPARE(Run(dir, QStringList{u"formula"_s, u"add"_s} + kWuxi, &out, &err), 0);
    QCOMPARE(out, u"50001\n"_s);
    QVERIFY(err.isEmpty());
    QCOMPARE(readFile(customFile(dir)), GbkText::encode(u"50001|江苏|无锡|4369|2011|0.811||8|0.711\r\n"_s));

    QCOMPARE(Run(dir, {u"formulas"_s, u"江苏"_s, u"无锡"_s}, &out), 0);
    QCOMPARE(
        out,
        u"[江苏-无锡] 共包括1个公式\n公式一 自定义\tq=2011(1+0.811lgP)/(t+8)^0.711 (L/s.ha)\t50001\t自定义\n"_s);
    QCOMPARE(Run(dir, {u"intensity"_s, u"江苏"_s, u"无锡"_s, u"-P"_s, u"5"_s, u"-t"_s, u"10"_s}, &out), 0);
    // P = 5 and t = 10, so t + b = 18 and q = 2011(1 + 0.811 lg 5)/18^0.711.
    const double q = 2011 * (1 + 0.811 * std::log10(5.0)) / std::pow(18.0, 0.711);
    QVERIFY(out.startsWith(u"公式：q=2011(1+0.811lgP)/(t+8)^0.711 (L/s.ha)\nq = "_s));
    // The number is the third space-separated word of the second stdout line.
    EXPECT_NEAR(out.section(u'\n', 1, 1).section(u' ', 2, 2).toDouble(), q, 1e-13, 1e-12);

    // Only what is given changes; the second parameter box keeps its text when the style changes.
    QCOMPARE(Run(dir, {u"formula"_s, u"modify"_s, u"50001"_s, u"--style"_s, u"2"_s, u"--unit"_s, u"i-h"_s}),
             0);
    QCOMPARE(readFile(customFile(dir)), GbkText::encode(u"50001|江苏|无锡|4658|2011||0.811|8|0.711\r\n"_s));
    QCOMPARE(Run(dir, {u"formulas"_s, u"江苏"_s, u"无锡"_s}, &out), 0);
    QVERIFY(out.contains(u"i=(2011+0.811lgP)/(t+8)^0.711 (mm/h)\t50001"_s));

    // Deleting the only added formula leaves an empty file rather than removing it, and 无锡 then
    // drops out of cities.
    QCOMPARE(Run(dir, {u"formula"_s, u"delete"_s, u"50001"_s}), 0);
    QCOMPARE(readFile(customFile(dir)), QByteArray());
    QCOMPARE(Run(dir, {u"cities"_s, u"江苏"_s}, &out, &err), 0);
    QVERIFY(!out.contains(u"无锡"_s));
}

// 上海 has the single catalogue formula 301: changed, it is listed as the user's; deleted, it is gone.
void TestCliFormulaEdit::changedCatalogueFormula()
{
    QTemporaryDir dir;
    QString out, err;
    // Only --n is given; the other parameters of 301 are copied from the catalogue, so the listing
    // shows 1600, 0.846 and 7.0 with n 0.7.
    QCOMPARE(Run(dir, {u"formula"_s, u"modify"_s, u"301"_s, u"--n"_s, u"0.7"_s}, &out, &err), 0);
    QCOMPARE(Run(dir, {u"formulas"_s, u"上海"_s, u"上海"_s}, &out), 0);
    QCOMPARE(
        out,
        u"[上海-上海] 共包括1个公式\n公式一 自定义\tq=1600(1+0.846lgP)/(t+7.0)^0.7 (L/s.ha)\t301\t自定义\n"_s);
    QCOMPARE(Run(dir, {u"formula"_s, u"delete"_s, u"301"_s}), 0);
    // Deleting a catalogue formula writes a marker line, 0 followed by its id, that hides 301.
    // After that, a second delete finds no formula with that id.
    QCOMPARE(readFile(customFile(dir)), QByteArray("0|301\r\n"));
    QCOMPARE(Run(dir, {u"formula"_s, u"delete"_s, u"301"_s}, &out, &err), 1);
    QCOMPARE(err, u"出错：没有编号为301的公式\n"_s);
}

void TestCliFormulaEdit::refusals_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    // Drops the last pair, --n and its value.
    QStringList noN = kWuxi.mid(0, kWuxi.size() - 2);
    QStringList styleTwoWithC = kWuxi;
    styleTwoWithC[7] = u"2"_s;
    QStringList badB = kWuxi;
    badB[15] = u"-8"_s;
    QStringList longB = kWuxi;
    // "8." plus 98 zeros is 100 characters, over the 64-character limit.
    longB[15] = u"8."_s + QString(98, u'0');
    QTest::newRow("missing option") << QStringList{u"formula"_s, u"add"_s} + noN << 2
                                    << u"formula add 缺少选项 --n\n"_s;
    QTest::newRow("c with style two")
        << QStringList{u"formula"_s, u"add"_s} + styleTwoWithC << 2 << u"样式二的公式用 --a1c，不用 --c\n"_s;
    QTest::newRow("formula that cannot calculate")
        << QStringList{u"formula"_s, u"add"_s} + badB << 1 << u"出错：[b]数值有误，请检查！\n"_s;
    QStringList negativeC = kWuxi;
    negativeC[13] = u"-0.5"_s;
    QTest::newRow("negative c names c")
        << QStringList{u"formula"_s, u"add"_s} + negativeC << 1
        << u"出错：[C]不能为负数：暴雨强度不会随重现期增大而减小，请检查！\n"_s;
    QStringList hugeA1 = kWuxi;
    // a1 = 10^60. At P = 1, lg P = 0, so q = 10^60/(5 + 8)^0.711 ≈ 10^60/6.195 ≈ 1.61e59, far
    // above 10000.
    hugeA1[11] = u"1"_s + QString(60, u'0');
    QTest::newRow("a1 of 10^60")
        << QStringList{u"formula"_s, u"add"_s} + hugeA1 << 1
        << u"出错：公式在P=1年、t=5min时的暴雨强度为1.61e+59 L/(s·ha)，不在1～10000 L/(s·ha)的合理范围内，"
           u"请检查[167A1]、[b]与[n]！\n"_s;
    QTest::newRow("b of 100 characters") << QStringList{u"formula"_s, u"add"_s} + longB << 1
                                         << u"出错：[b]的数字过长（100个字符，最多64个）\n"_s;
    // 1001 belongs to a city whose formula is chosen by P and t, so it can be neither modified nor
    // deleted.
    QTest::newRow("automatic city")
        << QStringList{u"formula"_s, u"modify"_s, u"1001"_s, u"--n"_s, u"1"_s} << 1
        << u"出错：广东-深圳（西部流域）按P-t自动选择公式，其公式不能修改或删除\n"_s;
    QTest::newRow("unknown id") << QStringList{u"formula"_s, u"delete"_s, u"49999"_s} << 1
                                << u"出错：没有编号为49999的公式\n"_s;
    QTest::newRow("another city") << QStringList{u"formula"_s, u"modify"_s, u"301"_s, u"--city"_s, u"浦东"_s}
                                  << 1 << u"出错：公式301属于上海-上海，修改时不能改变省/直辖市或市/地\n"_s;
    // An id that is not a positive integer is a usage error with status 2, not a lookup failure.
    QTest::newRow("id not a number") << QStringList{u"formula"_s, u"delete"_s, u"abc"_s} << 2
                                     << u"公式编号应为正整数：abc\n"_s;
}

void TestCliFormulaEdit::refusals()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QString out, err;
    // Every refusal leaves stdout empty and creates no custom file at all.
    QCOMPARE(Run(dir, args, &out, &err), status);
    QCOMPARE(err, message);
    QVERIFY(out.isEmpty());
    QVERIFY(!QFile::exists(customFile(dir)));
}

// b = −3 is a formula for t ≥ 5; asked at t = 3 or below, t + b is the cause, not P.
void TestCliFormulaEdit::durationWhereTPlusBVanishes()
{
    QTemporaryDir dir;
    QStringList negativeB = kWuxi;
    negativeB[15] = u"-3"_s;
    QCOMPARE(Run(dir, QStringList{u"formula"_s, u"add"_s} + negativeB), 0);
    QString out, err;
    // With b = −3, t = 3 gives t + b = 0 and t = 2.5 gives −0.5; both are refused. t = 5 gives 2
    // and succeeds.
    QCOMPARE(Run(dir, {u"intensity"_s, u"江苏"_s, u"无锡"_s, u"-P"_s, u"2"_s, u"-t"_s, u"3"_s}, &out, &err),
             1);
    QCOMPARE(err, u"出错：降雨历时t=3分钟时公式的t+b=0，不大于0，公式在这一历时无法计算，请加大降雨历时\n"_s);
    QCOMPARE(Run(dir, {u"intensity"_s, u"江苏"_s, u"无锡"_s, u"-P"_s, u"2"_s, u"-t"_s, u"2.5"_s}, &out, &err),
             1);
    QCOMPARE(err,
             u"出错：降雨历时t=2.5分钟时公式的t+b=-0.5，不大于0，公式在这一历时无法计算，请加大降雨历时\n"_s);
    QCOMPARE(Run(dir, {u"intensity"_s, u"江苏"_s, u"无锡"_s, u"-P"_s, u"2"_s, u"-t"_s, u"5"_s}, &out, &err),
             0);
}

void TestCliFormulaEdit::importIsAllOrNothing()
{
    QTemporaryDir dir;
    const QString csv = dir.filePath(u"公式.csv"_s);
    QFile file(csv);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("province,city,unit,style,log,a1,c,a1c,b,n\n"
               "江苏,无锡,q,1,lg,2011,0.811,,8,0.711\n"
               "江苏,苏州,i-min,2,ln,12,,1.1,8,0.7\n"
               "浙江,杭州,q,1,lg,2011,0.811,,8,\n");
    file.close();
    QString out, err;
    QCOMPARE(Run(dir, {u"formula"_s, u"import"_s, csv}, &out, &err), 1);
    QCOMPARE(err, u"出错：CSV文件第4行：[n]数值有误，请检查！\n"_s);
    QVERIFY(!QFile::exists(customFile(dir)));

    // A b of 2 million characters is refused at once, not stored for the picture to choke on.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The b field is "8." followed by 1999998 zeros, 2,000,000 characters in all. The length must
    // be reported before any parsing that could take long, hence the 10-second bound.
    file.write("province,city,unit,style,log,a1,c,a1c,b,n\n江苏,无锡,q,1,lg,2011,0.811,,8.");
    file.write(QByteArray(2000000 - 2, '0'));
    file.write(",0.711\n");
    file.close();
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(Run(dir, {u"formula"_s, u"import"_s, csv}, &out, &err), 1);
    QVERIFY2(timer.elapsed() < 10000, QByteArray::number(timer.elapsed()));
    QCOMPARE(err, u"出错：CSV文件第2行：[b]的数字过长（2000000个字符，最多64个）\n"_s);
    QVERIFY(!QFile::exists(customFile(dir)));

    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("province,city,unit,style,log,a1,c,a1c,b,n\n"
               "江苏,无锡,q,1,lg,2011,0.811,,8,0.711\n"
               "江苏,苏州,i-min,2,ln,12,,1.1,8,0.7\n"
               "浙江,杭州,q,1,lg,2011,0.811,,8,0.6\n");
    file.close();
    QCOMPARE(Run(dir, {u"formula"_s, u"import"_s, csv}, &out, &err), 0);
    // Ids are handed out in file order. Stderr reports which encoding was used to read the CSV,
    // even on success.
    QCOMPARE(out, u"50001\n50002\n50003\n"_s);
    QCOMPARE(err, u"按UTF-8编码读取CSV文件\n"_s);

    // What Chinese Excel saves: GBK without a mark.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(GbkText::encode(u"province,city,unit,style,log,a1,c,a1c,b,n\r\n"
                               u"浙江,宁波,q,1,lg,2011,0.811,,8,0.6\r\n"_s));
    file.close();
    QCOMPARE(Run(dir, {u"formula"_s, u"import"_s, csv}, &out, &err), 0);
    // Numbering continues from the three earlier imports, so 宁波 becomes 50004.
    QCOMPARE(out, u"50004\n"_s);
    QCOMPARE(err, u"按GBK编码读取CSV文件\n"_s);
    QCOMPARE(Run(dir, {u"cities"_s, u"浙江"_s}, &out), 0);
    QCOMPARE(out, u"杭州\n宁波\n"_s);
}

// A NUL byte or a line cut short is named once by its line number and skipped; the rest of the file
// still counts, and no formula is printed cut off at the NUL.
void TestCliFormulaEdit::unusableLinesAreNamedAndSkipped()
{
    QTemporaryDir dir;
    QFile file(customFile(dir));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(GbkText::encode(u"1|北京\r\n50001|江苏|无锡|4369|20"_s) + QByteArray(1, '\0') +
               GbkText::encode(u"11|0.811||8|0.711\r\n50002|江苏|无锡|4369|2011|0.811||8|0.711\r\n"_s));
    file.close();
    QString out, err;
    QCOMPARE(Run(dir, {u"formulas"_s, u"江苏"_s, u"无锡"_s}, &out, &err), 0);
    QCOMPARE(err, u"自定义公式文件第1、2行的格式有误，已跳过。\n"_s);
    QCOMPARE(
        out,
        u"[江苏-无锡] 共包括1个公式\n公式一 自定义\tq=2011(1+0.811lgP)/(t+8)^0.711 (L/s.ha)\t50002\t自定义\n"_s);

    // A later write keeps the skipped lines as they were.
    const QByteArray before = readFile(customFile(dir));
    // The add appends after the existing bytes, leaving the two bad lines untouched.
    QCOMPARE(Run(dir, QStringList{u"formula"_s, u"add"_s} + kWuxi, &out), 0);
    QCOMPARE(out, u"50003\n"_s);
    QCOMPARE(readFile(customFile(dir)),
             before + GbkText::encode(u"50003|江苏|无锡|4369|2011|0.811||8|0.711\r\n"_s));
}

// Two programs adding to one file at once (two windows, a window and a script): each add reads,
// edits and replaces the file under one lock, so every id printed is in the file, once.
void TestCliFormulaEdit::twoProcessesAddingLoseNothing()
{
    QTemporaryDir dir;
    // 20 rounds of two processes make 40 adds in all.
    const int rounds = 20;
    const QStringList args = QStringList{u"--program-folder"_s, dir.path(), u"formula"_s, u"add"_s} + kWuxi;
    QList<int> printed;
    for (int round = 0; round < rounds; ++round) {
        QProcess first, second;
        // Both processes are started before either is waited on, so their adds overlap.
        first.start(QStringLiteral(LANHENG_CLI), args);
        second.start(QStringLiteral(LANHENG_CLI), args);
        for (QProcess *process : {&first, &second}) {
            QVERIFY(process->waitForFinished(60000));
            QCOMPARE(process->exitStatus(), QProcess::NormalExit);
            QVERIFY2(process->exitCode() == 0, process->readAllStandardError().constData());
            bool ok = false;
            // A successful add prints only the id, so the trimmed stdout must parse as an integer.
            printed << QString::fromUtf8(process->readAllStandardOutput()).trimmed().toInt(&ok);
            QVERIFY(ok);
        }
    }
    const QSet<int> distinct(printed.cbegin(), printed.cend());
    QCOMPARE(distinct.size(), printed.size()); // no id given twice

    QList<int> stored;
    // Every stored line must yield an id through lineId; a damaged line fails here.
    for (const QString &line : CustomFormulaFile::Document::read(customFile(dir)).lines()) {
        int id = 0;
        QVERIFY(CustomFormulaFile::lineId(line, &id));
        stored << id;
    }
    std::sort(printed.begin(), printed.end());
    QCOMPARE(stored.size(), 2 * rounds); // no add lost
    std::sort(stored.begin(), stored.end());
    // The ids in the file, sorted, must equal the printed ones, sorted: nothing lost, nothing
    // extra.
    QCOMPARE(stored, printed);
    // Each program removes its lock when done.
    QVERIFY(!QFile::exists(customFile(dir) + u".lock"_s));
}

// A program folder that cannot be written: its formulas stay listed, stderr names the read-only
// file, and the next add goes to the settings folder with an id the program folder does not use.
// Root is not stopped by permission bits, so as root lanheng-cli runs as the user nobody.
void TestCliFormulaEdit::readOnlyProgramFolderKeepsItsFormulas()
{
    // dir is the program folder, and config becomes XDG_CONFIG_HOME, the settings folder.
    QTemporaryDir dir, config;
    const QByteArray programBytes = GbkText::encode(u"50001|江苏|无锡|4369|2011|0.811||8|0.711\r\n"_s);
    {
        QFile file(customFile(dir));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(programBytes) == programBytes.size());
    }
    const auto all = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                     QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther |
                     QFile::ExeOther;
    // The settings folder is open to all, so the unprivileged user the test may switch to can
    // still write there. Only the program folder loses write permission.
    QVERIFY(QFile::setPermissions(config.path(), all));
    QVERIFY(QFile::setPermissions(dir.path(),
                                  all & ~(QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther)));

    const auto run = [&](const QStringList &args, QString *out, QString *err) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"XDG_CONFIG_HOME"_s, config.path());
        process.setProcessEnvironment(env);
        QStringList command = QStringList{u"--program-folder"_s, dir.path()} + args;
        if (geteuid() == 0) {
            command = QStringList{u"--reuid=65534"_s, u"--regid=65534"_s, u"--clear-groups"_s,
                                  QStringLiteral(LANHENG_CLI)} +
                      command;
            process.start(u"setpriv"_s, command);
        } else {
            process.start(QStringLiteral(LANHENG_CLI), command);
        }
        process.waitForFinished(60000);
        *out = QString::fromUtf8(process.readAllStandardOutput());
        *err = QString::fromUtf8(process.readAllStandardError());
        // A process that did not exit normally returns -1, which never matches an expected status.
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    };
    QString out, err;
    QCOMPARE(run({u"formulas"_s, u"江苏"_s, u"无锡"_s}, &out, &err), 0);
    QVERIFY2(out.contains(u"\t50001\t自定义"_s), qPrintable(out + err));
    QVERIFY2(err.contains(u"自定义公式文件“%1”是只读的"_s.arg(customFile(dir))), qPrintable(err));
    QCOMPARE(run(QStringList{u"formula"_s, u"add"_s} + kWuxi, &out, &err), 0);
    // The program folder's file already holds 50001, so the add in the settings folder takes
    // 50002.
    QCOMPARE(out, u"50002\n"_s);
    QCOMPARE(readFile(config.filePath(u"tarmon/Pluvix/"_s + CustomFormulaFile::fileName())),
             GbkText::encode(u"50002|江苏|无锡|4369|2011|0.811||8|0.711\r\n"_s));
    // The read-only file keeps its bytes.
    QCOMPARE(readFile(customFile(dir)), programBytes);
    QCOMPARE(run({u"formulas"_s, u"江苏"_s, u"无锡"_s}, &out, &err), 0);
    // The listing combines both files, 50001 and 50002, for two formulas.
    QVERIFY2(out.contains(u"共包括2个公式"_s), qPrintable(out));
    // Write permission is restored so that QTemporaryDir can remove the folder.
    QVERIFY(QFile::setPermissions(dir.path(), all));
}

QTEST_APPLESS_MAIN(TestCliFormulaEdit)
#include "tst_cli_formulaedit.moc"
