// Installing an unpacked release into the program folder: the plan from the two file lists, the
// safe order of its execution, and the batch file of the Windows hand-over.

#include "FolderFiles.h"
#include "LanhengError.h"
#include "platform/UpdateHandOver.h"
#include "services/UpdateFileList.h"
#include "services/UpdateInstaller.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Walks the folder recursively, hidden files included, and returns each file's path relative to it
// with '/' separators, sorted so that two listings compare regardless of the iterator's order.
// Folders are not listed, so an empty folder left behind would not show.
QStringList contents(const QString &folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(folder).relativeFilePath(it.next());
    found.sort();
    return found;
}

// An old release in program/ and an unpacked new one in program/update/.
struct Folders
{
    // Builds the old release: the two lanheng files written with the executable flag, a picture
    // the old list names, the old list itself, and two user files no list names. The unpacked
    // folder lies inside program/, so a listing of program/ also shows what is under update/.
    Folders()
    {
        program = dir.filePath(u"program"_s);
        unpacked = program + u"/update"_s;
        for (const char *name : {"lanheng", "lanheng-cli"})
            WriteFile(program + u'/' + QString::fromLatin1(name), "old " + QByteArray(name), true);
        WriteFile(program + u"/res/旧.jpg"_s, "old picture");
        WriteFile(program + u"/res/用户的.jpg"_s, "the user's own picture");
        WriteFile(program + u"/update.ini"_s, "old list");
        WriteFile(program + u"/自定义暴雨强度公式.txt"_s, "the user's formulas");
    }
    QTemporaryDir dir;
    QString program, unpacked;
    // The picture's line uses a backslash, as a list written on Windows would. The user's picture
    // and formulas are absent on purpose: a plan built from this list must never remove them.
    const QStringList oldList{u"lanheng"_s, u"lanheng-cli"_s, u"res\\旧.jpg"_s, u"update.ini"_s};
};

} // namespace

class TestUpdateInstall : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void plan_data();
    void plan();
    void installsInASafeOrder();
    void aFileThatCannotBeStagedChangesNothing();
    void anIncompletePackageKeepsTheOldFiles();
    void listEncodings_data();
    void listEncodings();
    void builtInListOfThisRelease();
    void manualUnderThisReleaseList_data();
    void manualUnderThisReleaseList();
    void handOverBatch();
};

void TestUpdateInstall::plan_data()
{
    QTest::addColumn<QStringList>("newList");
    QTest::addColumn<QStringList>("install");
    QTest::addColumn<QStringList>("remove");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("skipped");

    // A local copy of Folders::oldList, because the data rows are built before any Folders exists.
    const QStringList oldList{u"lanheng"_s, u"lanheng-cli"_s, u"res\\旧.jpg"_s, u"update.ini"_s};
    // The new list's backslash becomes '/' in the install list and matches the old line, so
    // nothing is removed. The program is lanheng, a file plan() writes as executable.
    QTest::newRow("same names: nothing to remove")
        << oldList << QStringList{u"lanheng"_s, u"lanheng-cli"_s, u"res/旧.jpg"_s, u"update.ini"_s}
        << QStringList{} << u"lanheng"_s << QStringList{};
    // Removal is the old lines missing from the new list after separators are unified: lanheng,
    // lanheng-cli and res/旧.jpg go, and update.ini stays because both lists hold it.
    QTest::newRow("a new executable name: the old one goes")
        << QStringList{u"lanheng-2.14"_s, u"res/北京.jpg"_s, u"update.ini"_s}
        << QStringList{u"lanheng-2.14"_s, u"res/北京.jpg"_s, u"update.ini"_s}
        << QStringList{u"lanheng"_s, u"lanheng-cli"_s, u"res/旧.jpg"_s} << u"lanheng-2.14"_s << QStringList{};
    // res\北京.jpg and res/北京.jpg are one file and are installed once. No line starts with lanheng,
    // so plan() writes no executable and the expected program is empty.
    QTest::newRow("both separators, repeated lines")
        << QStringList{u"res\\北京.jpg"_s, u"res/北京.jpg"_s, u"update.ini"_s}
        << QStringList{u"res/北京.jpg"_s, u"update.ini"_s}
        << QStringList{u"lanheng"_s, u"lanheng-cli"_s, u"res/旧.jpg"_s} << QString() << QStringList{};
    // Each refused line is kept out of the install list and reported under its raw text. One of
    // them is under update\, the folder the release is unpacked into. The old files are still
    // planned for removal, since the new list does not name them.
    QTest::newRow("lines that leave the folder are refused")
        << QStringList{u"../x"_s,  u"/etc/x"_s,    u"res\\..\\..\\x"_s,
                       u"C:\\x"_s, u"update\\x"_s, u"update.ini"_s}
        << QStringList{u"update.ini"_s} << QStringList{u"lanheng"_s, u"lanheng-cli"_s, u"res/旧.jpg"_s}
        << QString() << QStringList{u"../x"_s, u"/etc/x"_s, u"res\\..\\..\\x"_s, u"C:\\x"_s, u"update\\x"_s};
}

void TestUpdateInstall::plan()
{
    QFETCH(QStringList, newList);
    Folders folders;
    // The unpacked files: executables are recognised by their permission.
    for (const QString &line : newList) {
        QString reason;
        // Only lines that safeRelativePath accepts get a file, so the refused rows have nothing
        // unpacked for them. Files whose path starts with lanheng are written executable, which is
        // how makePlan finds the program.
        const QString relative = UpdateFileList::safeRelativePath(line, &reason);
        if (!relative.isEmpty())
            WriteFile(folders.unpacked + u'/' + relative, "new", relative.startsWith(u"lanheng"_s));
    }
    const UpdateInstaller::Plan plan = UpdateInstaller::makePlan(newList, folders.oldList, folders.unpacked);
    QTEST(plan.install, "install");
    QTEST(plan.remove, "remove");
    QTEST(plan.program, "program");
    QStringList skipped;
    // Skipped entries are compared by name only; their reasons are not checked here.
    for (const PackageArchive::SkippedEntry &entry : plan.skipped)
        skipped << entry.name;
    QTEST(skipped, "skipped");
}

void TestUpdateInstall::installsInASafeOrder()
{
    Folders folders;
    // Without res/, the old list names res/旧.jpg, which no longer exists, and installing
    // res/北京.jpg has to create the folder.
    QDir(folders.program + u"/res"_s).removeRecursively();
    WriteFile(folders.unpacked + u"/lanheng-2.14"_s, "new program", true);
    WriteFile(folders.unpacked + u"/lanheng-cli"_s, "new cli", true);
    WriteFile(folders.unpacked + u"/res/北京.jpg"_s, "new picture");
    WriteFile(folders.unpacked + u"/更新日志.txt"_s, "log");
    WriteFile(folders.unpacked + u"/update.ini"_s, "new list");
    QVERIFY(!QDir(folders.program + u"/res"_s).exists());

    // lanheng-cli is in both lists, so it is replaced, not removed. lanheng is only in the old
    // list, so it is removed even though it is passed as the running executable.
    const QStringList newList{u"lanheng-2.14"_s, u"lanheng-cli"_s, u"res\\北京.jpg"_s, u"更新日志.txt"_s,
                              u"update.ini"_s};
    const UpdateInstaller::Plan plan = UpdateInstaller::makePlan(newList, folders.oldList, folders.unpacked);
    const UpdateInstaller::Result result =
        UpdateInstaller::execute(plan, folders.program, folders.unpacked, folders.program + u"/lanheng"_s);

    QCOMPARE(result.installed, plan.install);
    QCOMPARE(result.removed, QStringList{u"lanheng"_s}); // res/旧.jpg was never there
    QVERIFY(result.skipped.isEmpty());
    // Compared through the canonical path, because the temporary folder's path may pass through a
    // link and programToStart is resolved.
    QCOMPARE(result.programToStart, QFileInfo(folders.program).canonicalFilePath() + u"/lanheng-2.14"_s);
    QVERIFY(result.removeAfterExit.isEmpty()); // Linux lets a running program's file go
    QCOMPARE(ReadFile(folders.program + u"/lanheng-2.14"_s), QByteArray("new program"));
    QVERIFY(QFileInfo(folders.program + u"/lanheng-2.14"_s).isExecutable());
    QCOMPARE(ReadFile(folders.program + u"/res/北京.jpg"_s), QByteArray("new picture")); // res/ created
    QCOMPARE(ReadFile(folders.program + u"/lanheng-cli"_s), QByteArray("new cli"));
    // No temporary file is left beside the targets.
    QStringList expected{u"lanheng-2.14"_s, u"lanheng-cli"_s,  u"res/北京.jpg"_s,
                         u"update.ini"_s,   u"更新日志.txt"_s, u"自定义暴雨强度公式.txt"_s};
    // The unpacked copies stay under update/ after execute. The listing must equal exactly the
    // targets plus these copies, so a leftover staging file would fail the comparison.
    for (const QString &file : newList)
        expected << u"update/"_s + QString(file).replace(u'\\', u'/');
    expected.sort();
    QCOMPARE(contents(folders.program), expected);
}

// A target whose folder cannot be made (a file is in the way): the files staged before it are
// deleted and nothing of the old release is touched.
void TestUpdateInstall::aFileThatCannotBeStagedChangesNothing()
{
    Folders folders;
    WriteFile(folders.unpacked + u"/lanheng"_s, "new program", true);
    // The program folder already has update.ini as a file, so the folder update.ini/ for
    // update.ini\x cannot be made there.
    WriteFile(folders.unpacked + u"/update.ini/x"_s, "blocked"); // update.ini is a file in the program folder
    const QStringList before = contents(folders.program);
    const UpdateInstaller::Plan plan =
        UpdateInstaller::makePlan({u"lanheng"_s, u"update.ini\\x"_s}, folders.oldList, folders.unpacked);
    try {
        UpdateInstaller::execute(plan, folders.program, folders.unpacked, folders.program + u"/lanheng"_s);
        QFAIL("no error raised");
    } catch (const LanhengError &raised) {
        // The message must end with the clause saying the program files were not changed.
        QVERIFY2(raised.message().endsWith(u"；程序文件没有改动"_s), qPrintable(raised.message()));
    }
    QCOMPARE(contents(folders.program), before);
    QCOMPARE(ReadFile(folders.program + u"/lanheng"_s), QByteArray("old lanheng"));
}

// The list names a file the package does not hold: the others are installed, but the old files are
// kept so that a program is still there.
void TestUpdateInstall::anIncompletePackageKeepsTheOldFiles()
{
    Folders folders;
    WriteFile(folders.unpacked + u"/update.ini"_s, "new list");
    // lanheng-2.14 is listed but never unpacked, so it is skipped. Because of that, no old file is
    // removed and no program is reported to start.
    const UpdateInstaller::Plan plan =
        UpdateInstaller::makePlan({u"lanheng-2.14"_s, u"update.ini"_s}, folders.oldList, folders.unpacked);
    const UpdateInstaller::Result result =
        UpdateInstaller::execute(plan, folders.program, folders.unpacked, folders.program + u"/lanheng"_s);
    QCOMPARE(result.installed, QStringList{u"update.ini"_s});
    QCOMPARE(result.skipped.size(), 1);
    QCOMPARE(result.skipped.first().name, u"lanheng-2.14"_s);
    QVERIFY(result.removed.isEmpty());
    QVERIFY(result.programToStart.isEmpty());
    // Without the rule that keeps old files, res/旧.jpg would go, since the new list does not name
    // it.
    QVERIFY(QFile::exists(folders.program + u"/res/旧.jpg"_s));
    QCOMPARE(ReadFile(folders.program + u"/lanheng"_s), QByteArray("old lanheng"));
}

void TestUpdateInstall::listEncodings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");

    // Both rows must parse to these same lines. The backslash is kept as it is: separators are
    // unified later, by safeRelativePath.
    const QStringList lines{u"澜衡Ver2.14.exe"_s, u"res\\北京.jpg"_s, u"update.ini"_s};
    QTest::newRow("GBK with CR LF")
        << QByteArray("\xC0\xBD\xBA\xE2Ver2.14.exe\r\nres\\\xB1\xB1\xBE\xA9.jpg\r\nupdate.ini\r\n") << lines;
    // A BOM, blanks around lines, empty lines, mixed line ends and no final line end are all
    // dropped by parse.
    QTest::newRow("UTF-8 with BOM, blank lines and blanks")
        << QByteArray("\xEF\xBB\xBF  澜衡Ver2.14.exe \n\n res\\北京.jpg\r\n\r\nupdate.ini") << lines;
}

void TestUpdateInstall::listEncodings()
{
    QFETCH(QByteArray, bytes);
    QTEST(UpdateFileList::parse(bytes), "lines");
}

void TestUpdateInstall::builtInListOfThisRelease()
{
    // The list shipped with the sources of this release. Every line must pass safeRelativePath, or
    // an update to this release would skip that file.
    QFile file(QStringLiteral(LANHENG_SOURCE_DIR) + u"/resources/UpdateINI"_s);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = UpdateFileList::parse(file.readAll());
    QCOMPARE(lines, (QStringList{u"lanheng"_s, u"lanheng-cli"_s, u"update.ini"_s}));
    for (const QString &line : lines)
        QVERIFY(!UpdateFileList::safeRelativePath(line, nullptr).isEmpty());
}

void TestUpdateInstall::manualUnderThisReleaseList_data()
{
    QTest::addColumn<bool>("packageHasManual");
    QTest::addColumn<QByteArray>("manualAfter");
    QTest::newRow("a package without the manual keeps it") << false << QByteArray("old manual");
    QTest::newRow("a package with a new manual replaces it") << true << QByteArray("new manual");
}

// The manual is not in this release's list: an update never deletes it by leaving it out, and a
// release that brings a new manual names it in its own list, which replaces the old one.
void TestUpdateInstall::manualUnderThisReleaseList()
{
    QFETCH(bool, packageHasManual);
    QFile file(QStringLiteral(LANHENG_SOURCE_DIR) + u"/resources/UpdateINI"_s);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The shipped list serves as the old list, as it will on a user's machine after this release
    // is installed.
    const QStringList releaseList = UpdateFileList::parse(file.readAll());
    Folders folders;
    const QString manual = u"软件说明书.pdf"_s;
    WriteFile(folders.program + u'/' + manual, "old manual");
    QStringList newList{u"lanheng"_s, u"lanheng-cli"_s, u"update.ini"_s};
    for (const QString &name : newList)
        WriteFile(folders.unpacked + u'/' + name, "new", name.startsWith(u"lanheng"_s));
    if (packageHasManual) {
        newList << manual;
        WriteFile(folders.unpacked + u'/' + manual, "new manual");
    }
    const UpdateInstaller::Plan plan = UpdateInstaller::makePlan(newList, releaseList, folders.unpacked);
    // The manual is not in the old list, so the plan never removes it, whether or not the package
    // brings one.
    QVERIFY(!plan.remove.contains(manual));
    const UpdateInstaller::Result result =
        UpdateInstaller::execute(plan, folders.program, folders.unpacked, folders.program + u"/lanheng"_s);
    QVERIFY(result.skipped.isEmpty());
    QTEST(ReadFile(folders.program + u'/' + manual), "manualAfter");
}

void TestUpdateInstall::handOverBatch()
{
    const QString exe = u"C:/Program Files/澜衡/澜衡Ver2.13.exe"_s;
    // Builds the batch text for one file to delete, with 30 as the retry bound checked below.
    const QByteArray batch = UpdateHandOver::batchText({exe}, 30);
    // The path gets backslash separators and is quoted, because it contains a space.
    QVERIFY(batch.contains(
        "del \"C:\\Program Files\\\xC0\xBD\xBA\xE2\\\xC0\xBD\xBA\xE2Ver2.13.exe\"\r\n")); // GBK
    QVERIFY(batch.contains("if %tries% geq 30 goto done1\r\n"));                          // bounded
    QVERIFY(batch.endsWith("del \"%~f0\"\r\n"));                                          // removes itself
    // Every line feed must be part of a CR LF pair.
    QCOMPARE(batch.count("\n"), batch.count("\r\n"));                                     // CR LF only
}

// Runs the tests without creating an application object.
QTEST_APPLESS_MAIN(TestUpdateInstall)
#include "tst_updateinstall.moc"
