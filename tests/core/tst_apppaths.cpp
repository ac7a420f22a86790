// The pictures folder seeded from a staged update, unique temporary files, and where the user's
// own files live.

#include "TestSupport.h"

#include "platform/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QTest>

// Each test builds its program folder inside a fresh QTemporaryDir, which is removed on return,
// and passes that folder with a trailing slash.
class TestAppPaths : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void seedsPicturesFromTheUpdateFolder();
    void leavesAnExistingPicturesFolderAlone();
    void createsAnEmptyPicturesFolder();
    void userFilesLiveBesideAWritableProgram();

private:
    // Creates the parent folders first so that nested paths such as update/res/sub can be written,
    // then writes one byte; a failing QVERIFY here returns only from this helper.
    static void touch(const QString &path)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
};

// Pictures under update/res, including a non-Latin name and a subfolder, must arrive under res
// with their tree kept. The whole update folder must be gone afterwards, other.txt included.
void TestAppPaths::seedsPicturesFromTheUpdateFolder()
{
    QTemporaryDir dir;
    const QString program = dir.path() + QLatin1Char('/');
    touch(program + QStringLiteral("update/res/北京.png"));
    touch(program + QStringLiteral("update/res/sub/a.jpg"));
    touch(program + QStringLiteral("update/other.txt"));
    AppPaths::seedPicturesFolder(program);
    QVERIFY(QFile::exists(program + QStringLiteral("res/北京.png")));
    QVERIFY(QFile::exists(program + QStringLiteral("res/sub/a.jpg")));
    QVERIFY(!QDir(program + QStringLiteral("update")).exists());
}

// An existing res, even an empty one, stops seeding: nothing is copied and the staged picture
// stays in update.
void TestAppPaths::leavesAnExistingPicturesFolderAlone()
{
    QTemporaryDir dir;
    const QString program = dir.path() + QLatin1Char('/');
    QDir().mkpath(program + QStringLiteral("res"));
    touch(program + QStringLiteral("update/res/a.png"));
    AppPaths::seedPicturesFolder(program);
    QVERIFY(!QFile::exists(program + QStringLiteral("res/a.png")));
    QVERIFY(QFile::exists(program + QStringLiteral("update/res/a.png")));
}

// With no update folder at all, the call still leaves an empty res.
void TestAppPaths::createsAnEmptyPicturesFolder()
{
    QTemporaryDir dir;
    const QString program = dir.path() + QLatin1Char('/');
    AppPaths::seedPicturesFolder(program);
    QVERIFY(QDir(program + QStringLiteral("res")).exists());
    QVERIFY(QDir(program + QStringLiteral("res")).isEmpty());
}

void TestAppPaths::userFilesLiveBesideAWritableProgram()
{
    QTemporaryDir dir;
    int asked = 0;
    // The count shows whether userFilesFolder fell back to the settings folder.
    auto settings = [&asked] {
        ++asked;
        return QStringLiteral("/settings/");
    };
    QCOMPARE(AppPaths::userFilesFolder(dir.path(), settings), dir.path() + QLatin1Char('/'));
    QCOMPARE(asked, 0); // a writable program folder never creates the settings folder
    // A folder nothing can be created in (tests run as root, so one below a plain file).
    touch(dir.path() + QStringLiteral("/file"));
    // The path runs through a regular file, so no folder can exist there; the fallback's answer
    // comes back unchanged after one call.
    QCOMPARE(AppPaths::userFilesFolder(dir.path() + QStringLiteral("/file/bin/"), settings),
             QStringLiteral("/settings/"));
    QCOMPARE(asked, 1);
}

QTEST_APPLESS_MAIN(TestAppPaths)
#include "tst_apppaths.moc"
