// Leftovers of killed runs: named after the program and the process, removed at a later start when
// that process no longer runs; the work of a running process and other programs' files stay.

#include "platform/Leftovers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using Leftovers::Kind;

namespace {

// The id of a process that has ended.
qint64 deadPid()
{
    QProcess process;
    process.start(u"true"_s, QStringList());
    process.waitForFinished();
    const qint64 pid = process.processId();
    return pid > 0 ? pid : 999999;
}

void makeFile(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
}

} // namespace

class TestLeftovers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void namesCarryTheProcess();
    void onlyOurLeftoversOfEndedProcessesGo();
};

void TestLeftovers::namesCarryTheProcess()
{
    const QString pid = QString::number(QCoreApplication::applicationPid());
    QCOMPARE(Leftovers::templateName(Kind::BookFolder), u"lanheng-calcbook-%1-XXXXXX"_s.arg(pid));
    QCOMPARE(Leftovers::templateName(Kind::InstallCopy, u"lanheng-cli"_s),
             u".lanheng-cli.lanheng-update-%1-XXXXXX"_s.arg(pid));
    QCOMPARE(Leftovers::ownerOf(Kind::BookFolder, u"lanheng-calcbook-4711-aB3xY9"_s), 4711);
    QCOMPARE(Leftovers::ownerOf(Kind::InstallCopy, u".lanheng.lanheng-update-12-aB3xY9"_s), 12);
    QVERIFY(Leftovers::processRuns(QCoreApplication::applicationPid()));
    QVERIFY(Leftovers::processRuns(1));
    QVERIFY(!Leftovers::processRuns(deadPid()));
}

void TestLeftovers::onlyOurLeftoversOfEndedProcessesGo()
{
    QTemporaryDir temp, program;
    const QString dead = QString::number(deadPid());
    const QString live = u"1"_s; // init runs as long as the machine
    const QString t = temp.path() + u'/', p = program.path() + u'/';
    const QStringList removed = {
        t + u"lanheng-calcbook-%1-aB3xY9/xl/worksheets/sheet1.xml"_s.arg(dead),
        p + u".lanheng-cli.lanheng-update-%1-Zz9Zz9"_s.arg(dead),
        p + u"res/.图片.png.lanheng-update-%1-q1W2e3"_s.arg(dead),
    };
    const QStringList kept = {
        t + u"lanheng-calcbook-%1-aB3xY9/sheet.xml"_s.arg(live), // a run still going
        t + u"lanheng-calcbook-%1-aB3xY/sheet.xml"_s.arg(dead),  // not a name of ours
        t + u"lanheng-calcbooks-%1-aB3xY9/sheet.xml"_s.arg(dead),
        t + u"other-calcbook-%1-aB3xY9/sheet.xml"_s.arg(dead),
        t + u"lanheng-calcbook-%1-aB3xY9.txt"_s.arg(dead), // a file, not a folder
        p + u".lanheng-cli.lanheng-update-%1-Zz9Zz9"_s.arg(live),
        p + u".lanheng-cli.XyZ123"_s,                            // another program's copy
        p + u"lanheng-cli.lanheng-update-%1-Zz9Zz9"_s.arg(dead), // not hidden
        p + u"lanheng-cli"_s,
    };
    for (const QString &path : removed + kept)
        makeFile(path);

    const QByteArray oldTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    Leftovers::removeStaleAtStart(program.path());
    qputenv("TMPDIR", oldTemp);

    QVERIFY(!QFileInfo::exists(t + u"lanheng-calcbook-%1-aB3xY9"_s.arg(dead)));
    for (const QString &path : removed)
        QVERIFY2(!QFileInfo::exists(path), qPrintable(path));
    for (const QString &path : kept)
        QVERIFY2(QFileInfo::exists(path), qPrintable(path));
}

QTEST_GUILESS_MAIN(TestLeftovers)
#include "tst_leftovers.moc"
