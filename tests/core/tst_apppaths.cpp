// The pictures folder seeded from a staged update, and unique temporary files.

#include "TestSupport.h"

#include "platform/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QTest>

class TestAppPaths : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void seedsPicturesFromTheUpdateFolder();
    void leavesAnExistingPicturesFolderAlone();
    void createsAnEmptyPicturesFolder();
    void temporaryFilesAreUnique();

private:
    static void touch(const QString &path)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
};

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

void TestAppPaths::createsAnEmptyPicturesFolder()
{
    QTemporaryDir dir;
    const QString program = dir.path() + QLatin1Char('/');
    AppPaths::seedPicturesFolder(program);
    QVERIFY(QDir(program + QStringLiteral("res")).exists());
    QVERIFY(QDir(program + QStringLiteral("res")).isEmpty());
}

void TestAppPaths::temporaryFilesAreUnique()
{
    const QString a = AppPaths::writeTemporaryFile("abc");
    const QString b = AppPaths::writeTemporaryFile("abc");
    QVERIFY(a != b);
    QFile file(a);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("abc"));
    QFile::remove(a);
    QFile::remove(b);
}

QTEST_APPLESS_MAIN(TestAppPaths)
#include "tst_apppaths.moc"
