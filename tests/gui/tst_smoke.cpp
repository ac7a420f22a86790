// The program's whole start-up and shutdown, run as a user would start it but without a screen.

#include "TestSupport.h"

#include "platform/IniProfile.h"

#include <QDir>
#include <QProcess>
#include <QTest>

#include <csignal>

class TestSmoke : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void quitAfterStartLeavesTheSettingsAndNoCatalogue();
    void signalEndsTheProgramAsClosingDoes_data();
    void signalEndsTheProgramAsClosingDoes();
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
    QCOMPARE(ini.keys(QStringLiteral("LASTDATA")).size(), 17);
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

// Killed by the session's end or by Ctrl+C, the program saves the settings and removes its copy of
// the catalogue, as closing the window would.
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
    // The copy of the catalogue shows that the window exists; the deferred start follows at once.
    QTRY_VERIFY_WITH_TIMEOUT(!QDir(temp.path()).entryList(QDir::Files).isEmpty(), 20000);
    QTest::qWait(1500);
    ::kill(pid_t(program.processId()), signal);
    QVERIFY(program.waitForFinished(20000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(QDir(temp.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList());
    const IniProfile ini = IniProfile::load(config.path() + QStringLiteral("/tarmon/Pluvix/options.ini"));
    QCOMPARE(ini.keys(QStringLiteral("LASTDATA")).size(), 17);
}

QTEST_MAIN(TestSmoke)
#include "tst_smoke.moc"
