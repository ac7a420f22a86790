// A process ended by SIGTERM, SIGINT or SIGHUP removes the files and folders it registered and still
// ends by that signal, so its parent sees how it ended.

#include "TestSupport.h"

#include "platform/TerminationSignals.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#endif

class TestTerminationSignals : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void signalRemovesTheRegisteredFiles_data();
    void signalRemovesTheRegisteredFiles();
    void signalRemovesTheRegisteredFolders();
};

void TestTerminationSignals::signalRemovesTheRegisteredFiles_data()
{
#ifdef Q_OS_UNIX
    // On other platforms no rows are added and the test skips.
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
#endif
}

void TestTerminationSignals::signalRemovesTheRegisteredFiles()
{
#ifdef Q_OS_UNIX
    QFETCH(int, signal);
    QTemporaryDir dir;
    const QString registered = dir.filePath(QStringLiteral("tmpcatalogue"));
    const QString forgotten = dir.filePath(QStringLiteral("kept"));
    // Both files exist before the fork, so only the handler can remove one of them.
    for (const QString &path : {registered, forgotten}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // The signal is raised in a child, so only the child ends and the test process can inspect how
    // it ended.
    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // The handler is installed first. Then both paths are registered and "forgotten" is taken
        // off the list again, so the handler must leave it alone.
        TerminationSignals::install();
        TerminationSignals::removeOnTermination(registered);
        TerminationSignals::removeOnTermination(forgotten);
        TerminationSignals::forget(forgotten);
        ::raise(signal);
        _exit(0); // not reached: the signal ends the process
    }
    int status = 0;
    // Waiting reaps the child. By the time waitpid returns, the handler has finished deleting.
    QCOMPARE(waitpid(child, &status, 0), child);
    // The child ending by the same signal, and not by a normal exit, shows the handler re-raised
    // it after cleaning up.
    QVERIFY(WIFSIGNALED(status));
    QCOMPARE(WTERMSIG(status), signal);
    QVERIFY(!QFile::exists(registered));
    QVERIFY(QFile::exists(forgotten));
#else
    QSKIP("POSIX signals");
#endif
}

// The calculation book's work folder goes with everything in it, several levels deep.
void TestTerminationSignals::signalRemovesTheRegisteredFolders()
{
#ifdef Q_OS_LINUX
    QTemporaryDir dir;
    const QString work = dir.filePath(QStringLiteral("lanheng-calcbook-1-aB3xY9"));
    const QString kept = dir.filePath(QStringLiteral("kept"));
    // The work folder gets files several levels deep, and the kept folder holds one nested file
    // that must survive.
    for (const QString &path :
         {work + QStringLiteral("/[Content_Types].xml"), work + QStringLiteral("/xl/worksheets/sheet1.xml"),
          work + QStringLiteral("/xl/_rels/workbook.xml.rels"), work + QStringLiteral("/docProps/app.xml"),
          kept + QStringLiteral("/a/b.txt")}) {
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    for (int i = 0; i < 300; ++i) { // more entries than one read of the folder returns
        QFile file(work + QStringLiteral("/xl/media%1.png").arg(i));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        TerminationSignals::install();
        TerminationSignals::removeFolderOnTermination(work);
        TerminationSignals::removeFolderOnTermination(kept);
        // The kept folder is registered and then forgotten, so only the work folder is removed.
        TerminationSignals::forgetFolder(kept);
        ::raise(SIGTERM);
        _exit(0);
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY(WIFSIGNALED(status));
    QCOMPARE(WTERMSIG(status), SIGTERM);
    // The whole work tree must be gone, not just its files, while the forgotten folder keeps its
    // contents.
    QVERIFY(!QFileInfo::exists(work));
    QVERIFY(QFile::exists(kept + QStringLiteral("/a/b.txt")));
#else
    QSKIP("POSIX signals");
#endif
}

QTEST_APPLESS_MAIN(TestTerminationSignals)
#include "tst_terminationsignals.moc"
