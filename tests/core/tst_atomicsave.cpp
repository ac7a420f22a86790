// Saving a user file whole or not at all: a write that fails on the way to the disk (a full disk,
// here a file-size limit on this process) leaves the old file byte for byte and no intermediate
// file beside it, and says so. A save replaces only a regular file its user may write, and the new
// file keeps the owner, group and permissions of the old one (these tests also run as root).

#include "TestSupport.h"

#include "LanhengError.h"
#include "platform/AtomicSave.h"
#include "platform/IniProfile.h"

#include <QDir>
#include <QFile>
#include <QTest>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace {

#ifdef Q_OS_UNIX
// Writes beyond `bytes` fail with EFBIG for as long as it lives, as they would on a full disk.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_saved{};
    void (*m_oldHandler)(int) = nullptr;
};
#endif

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

} // namespace

class TestAtomicSave : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void replacesTheWholeFile();
    void failedWriteKeepsTheOldFile_data();
    void failedWriteKeepsTheOldFile();
    void refusesWhatItMayNotReplace_data();
    void refusesWhatItMayNotReplace();
    void keepsOwnerGroupAndMode_data();
    void keepsOwnerGroupAndMode();
};

void TestAtomicSave::replacesTheWholeFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"options.ini"_s);
    SaveFileAtomically(path, "old");
    SaveFileAtomically(path, "new and longer");
    QCOMPARE(readFile(path), QByteArray("new and longer"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"options.ini"_s});
}

void TestAtomicSave::failedWriteKeepsTheOldFile_data()
{
    QTest::addColumn<int>("size");
    // A small save stays in QSaveFile's buffer until the commit; a large one fails while written.
    QTest::newRow("buffered") << 200;
    QTest::newRow("written through") << 100000;
}

void TestAtomicSave::failedWriteKeepsTheOldFile()
{
#ifdef Q_OS_UNIX
    QFETCH(int, size);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"options.ini"_s);
    const QByteArray old = "[LASTDATA]\r\n省=江苏\r\n";
    SaveFileAtomically(path, old);
    {
        const FileSizeLimit limit(64);
        try {
            SaveFileAtomically(path, QByteArray(size, 'x'));
            QFAIL("the save did not fail");
        } catch (const LanhengError &e) {
            QVERIFY2(e.message().startsWith(u"无法写入文件“"_s), qPrintable(e.message()));
        }
        // The settings file goes through the same path.
        IniProfile ini = IniProfile::fromBytes(old);
        ini.writeString(u"LASTDATA"_s, u"汇水面积"_s, QString(size, u'9'));
        QVERIFY_THROWS_EXCEPTION(LanhengError, ini.save(path));
    }
    QCOMPARE(readFile(path), old);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"options.ini"_s});
#else
    QSKIP("needs a per-process file-size limit");
#endif
}

void TestAtomicSave::refusesWhatItMayNotReplace_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    const QString notRegular = u"这不是普通文件"_s;
    const QString readOnly = u"文件为只读，不能替换"_s;
    // A pipe stands for every node that is not a file (/dev/null, /dev/full): renaming over it
    // would put a file in its place.
    QTest::newRow("pipe") << u"pipe"_s << notRegular;
    QTest::newRow("link to a pipe") << u"link to pipe"_s << notRegular;
    QTest::newRow("folder") << u"folder"_s << u"同名的文件夹已存在"_s;
    QTest::newRow("read-only file") << u"0444"_s << readOnly;
    QTest::newRow("read-only for everyone but executable") << u"0555"_s << readOnly;
    QTest::newRow("link to a read-only file") << u"link to 0444"_s << readOnly;
}

void TestAtomicSave::refusesWhatItMayNotReplace()
{
#ifdef Q_OS_UNIX
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString target = dir.filePath(u"目标"_s);
    const QByteArray old = "old";
    if (kind.endsWith(u"pipe"_s)) {
        QCOMPARE(::mkfifo(QFile::encodeName(target).constData(), 0666), 0);
    } else if (kind == u"folder"_s) {
        QVERIFY(QDir(dir.path()).mkdir(u"目标"_s));
    } else {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(old) == old.size());
        file.close();
        const bool executable = kind.endsWith(u"0555"_s);
        QVERIFY(file.setPermissions(
            QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther |
            (executable ? QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther : QFile::Permissions())));
    }
    QString path = target;
    if (kind.startsWith(u"link"_s)) {
        path = dir.filePath(u"链接.txt"_s);
        QVERIFY(QFile::link(target, path));
    }
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
    try {
        SaveFileAtomically(path, "new");
        QFAIL("the save was not refused");
    } catch (const LanhengError &e) {
        QVERIFY2(e.message().startsWith(u"无法写入文件“%1”："_s.arg(QDir::toNativeSeparators(path))),
                 qPrintable(e.message()));
        QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
    }
    // The node is still what it was, and nothing was left beside it.
    const QFileInfo after(target);
    QCOMPARE(after.isFile(), !kind.endsWith(u"pipe"_s) && kind != u"folder"_s);
    QCOMPARE(after.isDir(), kind == u"folder"_s);
    if (after.isFile())
        QCOMPARE(readFile(target), old);
    QCOMPARE(QFileInfo(path).isSymLink(), kind.startsWith(u"link"_s));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System), before);
#else
    QSKIP("needs named pipes");
#endif
}

void TestAtomicSave::keepsOwnerGroupAndMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("otherOwner"); // given to another user when the test runs as root
    QTest::newRow("another user's 640 file") << 0640 << true;
    QTest::newRow("private 600 file") << 0600 << false;
    QTest::newRow("group-writable 664 file") << 0664 << false;
    QTest::newRow("executable 755 file") << 0755 << false;
}

void TestAtomicSave::keepsOwnerGroupAndMode()
{
#ifdef Q_OS_UNIX
    QFETCH(int, mode);
    QFETCH(bool, otherOwner);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"计算.txt"_s);
    SaveFileAtomically(path, "old");
    const QByteArray name = QFile::encodeName(path);
    QCOMPARE(::chmod(name.constData(), mode_t(mode)), 0);
    if (otherOwner && ::geteuid() == 0)
        QCOMPARE(::chown(name.constData(), 4321, 4322), 0);
    const QFileInfo before(path);
    const uint owner = before.ownerId();
    const uint group = before.groupId();

    SaveFileAtomically(path, "new");
    QCOMPARE(readFile(path), QByteArray("new"));
    QFileInfo after(path);
    after.refresh();
    QCOMPARE(after.ownerId(), owner);
    QCOMPARE(after.groupId(), group);
    struct stat info;
    QCOMPARE(::stat(name.constData(), &info), 0);
    QCOMPARE(int(info.st_mode & 07777), mode);
#else
    QSKIP("needs POSIX owners");
#endif
}

QTEST_APPLESS_MAIN(TestAtomicSave)
#include "tst_atomicsave.moc"
