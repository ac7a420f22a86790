// Saving a user file whole or not at all: a write that fails on the way to the disk (a full disk,
// here a file-size limit on this process) leaves the old file byte for byte and no intermediate
// file beside it, and says so.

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

QTEST_APPLESS_MAIN(TestAtomicSave)
#include "tst_atomicsave.moc"
