// The program's whole start-up and shutdown, run as a user would start it but without a screen.

#include "TestSupport.h"

#include "catalogue/CustomFormulaFile.h"
#include "platform/GbkText.h"
#include "platform/IniProfile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <csignal>

namespace {

// Whether the process has a handler for the signal: the SigCgt mask of /proc/PID/status.
bool catchesSignal(qint64 pid, int signal)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1)) & 1;
    }
    return false;
}

} // namespace

class TestSmoke : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void quitAfterStartLeavesTheSettingsAndNoCatalogue();
    void signalEndsTheProgramAsClosingDoes_data();
    void signalEndsTheProgramAsClosingDoes();
    void badCustomLineIsNamedOnceAndTheRegionSurvives();
};

void TestSmoke::quitAfterStartLeavesTheSettingsAndNoCatalogue()
{
    QTemporaryDir config;
    QTemporaryDir temp;
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    env.insert(QStringLiteral("TMPDIR"), temp.path());
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(LANHENG_APP), {QStringLiteral("--quit-after-start")});
    QVERIFY(program.waitForFinished(60000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QVERIFY2(!program.readAllStandardError().contains("出错"), "start-up showed an error");

    const IniProfile ini = IniProfile::load(config.path() + QStringLiteral("/tarmon/Pluvix/options.ini"));
    QCOMPARE(ini.keys(QStringLiteral("OPTIONS")).size(), 1);
    QCOMPARE(ini.keys(QStringLiteral("LASTDATA")).size(), 19);
    QCOMPARE(ini.readString(QStringLiteral("LASTDATA"), QStringLiteral("计算类型序号")), QStringLiteral("1"));
    // The temporary catalogue is gone with the program.
    QCOMPARE(QDir(temp.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList());
}

void TestSmoke::signalEndsTheProgramAsClosingDoes_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

// Killed by the session's end or by Ctrl+C, the program saves the settings and leaves no file in
// the temporary folder, as closing the window would.
void TestSmoke::signalEndsTheProgramAsClosingDoes()
{
    QFETCH(int, signal);
    QTemporaryDir config;
    QTemporaryDir temp;
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    env.insert(QStringLiteral("TMPDIR"), temp.path());
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(LANHENG_APP), QStringList());
    QVERIFY(program.waitForStarted());
    // The program catches the signal once its window exists; the deferred start follows at once.
    QTRY_VERIFY_WITH_TIMEOUT(catchesSignal(program.processId(), signal), 20000);
    QTest::qWait(1500);
    ::kill(pid_t(program.processId()), signal);
    QVERIFY(program.waitForFinished(20000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(QDir(temp.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList());
    const IniProfile ini = IniProfile::load(config.path() + QStringLiteral("/tarmon/Pluvix/options.ini"));
    QCOMPARE(ini.keys(QStringLiteral("LASTDATA")).size(), 19);
}

// The program in a folder of its own, with a custom formula file holding one line it cannot use and
// the last run's region in the settings: the start names the line once, shows the stored region, and
// the close keeps it.
void TestSmoke::badCustomLineIsNamedOnceAndTheRegionSurvives()
{
    QTemporaryDir config;
    QTemporaryDir temp;
    QTemporaryDir program;
    const QString binary = program.filePath(QStringLiteral("lanheng"));
    QVERIFY(QFile::copy(QStringLiteral(LANHENG_APP), binary));
    QVERIFY(QFile::copy(QStringLiteral(LANHENG_SITE_INI), program.filePath(QStringLiteral("site.ini"))));
    QFile custom(program.filePath(CustomFormulaFile::fileName()));
    QVERIFY(custom.open(QIODevice::WriteOnly));
    custom.write("abc\r\n");
    custom.close();
    const QString settings = config.path() + QStringLiteral("/tarmon/Pluvix/options.ini");
    QVERIFY(QDir().mkpath(config.path() + QStringLiteral("/tarmon/Pluvix")));
    QFile stored(settings);
    QVERIFY(stored.open(QIODevice::WriteOnly));
    stored.write(GbkText::encode(QStringLiteral("[LASTDATA]\r\n省=重庆\r\n市=巴南区\r\n")));
    stored.close();

    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    env.insert(QStringLiteral("TMPDIR"), temp.path());
    run.setProcessEnvironment(env);
    run.start(binary, {QStringLiteral("--quit-after-start")});
    QVERIFY(run.waitForFinished(60000));
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.exitCode(), 1); // a message was shown
    const QString err = QString::fromUtf8(run.readAllStandardError());
    QCOMPARE(err.count(QStringLiteral("自定义公式文件第1行的格式有误，已跳过。")), 1);
    QVERIFY2(!err.contains(QStringLiteral("出错")), qPrintable(err));

    const IniProfile ini = IniProfile::load(settings);
    QCOMPARE(ini.readString(QStringLiteral("LASTDATA"), QStringLiteral("省")), QStringLiteral("重庆"));
    QCOMPARE(ini.readString(QStringLiteral("LASTDATA"), QStringLiteral("市")), QStringLiteral("巴南区"));
    QCOMPARE(ini.keys(QStringLiteral("LASTDATA")).size(), 19);
}

QTEST_MAIN(TestSmoke)
#include "tst_smoke.moc"
