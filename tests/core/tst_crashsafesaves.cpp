// Saves survive a crash and a failing disk, proven by fault injection: a child process saves each
// kind of user file over an older one and is killed (SIGKILL) before its first, second, … file call
// of the save, or sees that call fail. Afterwards the file is the old or the new one byte for byte,
// never a mix or empty, and no intermediate file is left beside it. A failing call never ends in
// a save reported as done that did not happen.
//
// One moment cannot be made clean: killed between linking the complete file under its hidden
// intermediate name and renaming it over the target, a process leaves that file. Only that one
// call may leave it, and the next save of the file removes it. Nothing is ever left in the
// temporary folder.

#include "LanhengError.h"
#include "platform/ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

struct ChildRun
{
    bool killed = false;
    int exitCode = -1;
    long calls = -1; // file calls of the save, when it ran to the end
    QString errors;
};

QString temporaryFolderOf(const QString &path)
{
    return QFileInfo(path).absolutePath() + u"/../tmp"_s;
}

ChildRun runChild(const QString &kind, const QString &path, const QString &variant, long faultAt = 0,
                  const QString &mode = QString())
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"LANHENG_FAULT_AT"_s, QString::number(faultAt));
    env.insert(u"LANHENG_FAULT_MODE"_s, mode);
    // A temporary folder of the test's own shows whatever a killed save leaves there.
    env.insert(u"TMPDIR"_s, temporaryFolderOf(path));
    QDir().mkpath(temporaryFolderOf(path));
    child.setProcessEnvironment(env);
    child.start(QStringLiteral(LANHENG_SAVECHILD), {kind, path, variant});
    ChildRun run;
    if (!child.waitForFinished(60000)) {
        child.kill();
        child.waitForFinished();
        run.errors = u"timed out"_s;
        return run;
    }
    run.killed = child.exitStatus() == QProcess::CrashExit;
    run.exitCode = child.exitCode();
    run.errors = QString::fromUtf8(child.readAllStandardError());
    const auto match =
        QRegularExpression(u"calls (\\d+)"_s).match(QString::fromUtf8(child.readAllStandardOutput()));
    if (match.hasMatch())
        run.calls = match.captured(1).toLong();
    return run;
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The same workbook: the archive's stored times differ from run to run, so the parts are compared.
bool sameBook(const QByteArray &a, const QByteArray &b)
{
    try {
        const auto x = ZipReader(a, u"a"_s).readFiles(64 << 20), y = ZipReader(b, u"b"_s).readFiles(64 << 20);
        if (x.size() != y.size())
            return false;
        for (qsizetype i = 0; i < x.size(); ++i) {
            if (x.at(i).name != y.at(i).name || x.at(i).bytes != y.at(i).bytes)
                return false;
        }
        return true;
    } catch (const LanhengError &) {
        return false;
    }
}

// The calls to fault: every one of a short save; of a long one an even spread and the last 40,
// where the file takes the old one's place.
QList<long> faultPoints(long calls)
{
    QList<long> points;
    const long spread = 120;
    for (long n = 1; n <= calls; ++n) {
        if (calls <= spread + 40 || n > calls - 40 || n % (calls / spread) == 0)
            points.append(n);
    }
    return points;
}

} // namespace

class TestCrashSafeSaves : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void faultAtEveryCall_data();
    void faultAtEveryCall();
};

void TestCrashSafeSaves::faultAtEveryCall_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("mode");
    const QList<std::pair<QString, QString>> files = {{u"ini"_s, u"options.ini"_s},
                                                      {u"formula"_s, u"自定义暴雨强度公式.txt"_s},
                                                      {u"pipe"_s, u"自定义管道.ini"_s},
                                                      {u"data"_s, u"室外详算数据.txt"_s},
                                                      {u"book"_s, u"江苏省-南京市 室外详算结果.xlsx"_s}};
    for (const QString &mode : {u"kill"_s, u"fail"_s}) {
        for (const auto &[kind, fileName] : files)
            QTest::addRow("%s, %s", qPrintable(kind), qPrintable(mode)) << kind << fileName << mode;
    }
}

void TestCrashSafeSaves::faultAtEveryCall()
{
    QFETCH(QString, kind);
    QFETCH(QString, fileName);
    QFETCH(QString, mode);
    const bool isBook = kind == u"book"_s;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());

    // The old file, then the new one saved over it, without faults.
    QVERIFY(QDir().mkpath(dir.filePath(u"reference"_s)));
    const QString reference = dir.filePath(u"reference/"_s + fileName);
    ChildRun run = runChild(kind, reference, u"old"_s);
    QCOMPARE(run.exitCode, 0);
    const QByteArray oldBytes = readBytes(reference);
    run = runChild(kind, reference, u"new"_s);
    QCOMPARE(run.exitCode, 0);
    const QByteArray newBytes = readBytes(reference);
    QVERIFY2(run.calls > 3, qPrintable(u"file calls counted: %1"_s.arg(run.calls)));
    QVERIFY(!oldBytes.isEmpty() && oldBytes != newBytes);

    int killed = 0, refused = 0, leftBehind = 0;
    for (const long point : faultPoints(run.calls)) {
        const QString folder = dir.filePath(u"at%1"_s.arg(point));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + u'/' + fileName;
        QVERIFY(writeBytes(path, oldBytes));
        const ChildRun faulted = runChild(kind, path, u"new"_s, point, mode);
        const QByteArray after = readBytes(path);
        const bool isOld = after == oldBytes;
        const bool isNew = isBook ? sameBook(after, newBytes) : after == newBytes;
        const QString where =
            u"%1 at file call %2 of %3 (%4)"_s.arg(mode).arg(point).arg(run.calls).arg(faulted.errors);
        QVERIFY2(isOld || isNew, qPrintable(u"a mixed or empty file after a fault: "_s + where));
        QVERIFY2(faulted.killed || faulted.exitCode == 0 || faulted.exitCode == 3, qPrintable(where));
        // A save reported as done has written the new file.
        if (!faulted.killed && faulted.exitCode == 0)
            QVERIFY2(isNew, qPrintable(u"a failed save reported as done: "_s + where));
        killed += faulted.killed ? 1 : 0;
        refused += faulted.exitCode == 3 ? 1 : 0;
        // The edit lock of the custom files may stay after a kill; the next edit takes it over.
        const auto listBeside = [&] {
            QStringList names =
                QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
            names.removeAll(fileName + u".lock"_s);
            return names;
        };
        QStringList beside = listBeside();
        if (faulted.killed && beside.size() == 2) {
            ++leftBehind;
            QVERIFY(runChild(kind, path, u"new"_s).exitCode == 0);
            beside = listBeside();
        }
        QVERIFY2(beside == QStringList{fileName},
                 qPrintable(u"left beside the file: %1; "_s.arg(beside.join(u", "_s)) + where));
        const QStringList inTemporary =
            QDir(temporaryFolderOf(path)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        QVERIFY2(inTemporary.isEmpty(),
                 qPrintable(u"left in the temporary folder: %1; "_s.arg(inTemporary.join(u", "_s)) + where));
    }
    QVERIFY2(leftBehind <= 1, qPrintable(u"%1 calls left an intermediate file"_s.arg(leftBehind)));
    // The faults did happen: most points kill the child or make the save refuse.
    QVERIFY2(mode == u"kill"_s ? killed > 0 : refused > 0, qPrintable(u"%1 %2"_s.arg(killed).arg(refused)));
}

QTEST_APPLESS_MAIN(TestCrashSafeSaves)
#include "tst_crashsafesaves.moc"
