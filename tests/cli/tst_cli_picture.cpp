// lanheng-cli picture: the formula picture of a city written by the tool, its format by extension.

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestCliPicture : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // As in a cron job or a service: Qt would warn on stderr that it is not set.
    void initTestCase() { qunsetenv("XDG_RUNTIME_DIR"); }
    void writesByExtension_data();
    void writesByExtension();
    void refused_data();
    void refused();
    void headlessStderrStaysEmpty_data();
    void headlessStderrStaysEmpty();
};

void TestCliPicture::writesByExtension_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("magic"); // the format's signature at the start of the file
    QTest::newRow("png") << u"北京.png"_s << QByteArray("\x89PNG\r\n");
    QTest::newRow("jpg") << u"北京.JPG"_s << QByteArray("\xFF\xD8\xFF");
    QTest::newRow("bmp") << u"北京.bmp"_s << QByteArray("BM");
}

void TestCliPicture::writesByExtension()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, magic);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QString out, err;
    QCOMPARE(RunCli({u"picture"_s, u"北京"_s, u"北京（I区）"_s, path}, &out, &err), 0);
    QCOMPARE(out, path + u'\n');
    QCOMPARE(err, QString());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY2(bytes.startsWith(magic), qPrintable(err));
    QVERIFY(bytes.size() > 1000); // a drawn formula, not an empty picture
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{name});
}

void TestCliPicture::refused_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::newRow("extension") << QStringList{u"北京"_s, u"北京（I区）"_s, u"公式.gif"_s}
                               << u"公式图片只能保存为"_s;
    QTest::newRow("folder") << QStringList{u"北京"_s, u"北京（I区）"_s, u"没有的文件夹/公式.png"_s}
                            << u"无法写入文件"_s;
    QTest::newRow("formula number") << QStringList{u"北京"_s, u"北京（I区）"_s, u"公式.png"_s, u"--formula"_s,
                                                   u"9"_s}
                                    << u"公式序号9超出范围"_s;
}

void TestCliPicture::refused()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString before = QDir::currentPath();
    QDir::setCurrent(dir.path()); // the relative file names land here
    QString err;
    const int status = RunCli(QStringList{u"picture"_s} + args, nullptr, &err);
    QDir::setCurrent(before);
    QCOMPARE(status, 1);
    QVERIFY2(err.contains(message), qPrintable(err));
    QVERIFY(QDir(dir.path()).isEmpty());
}

void TestCliPicture::headlessStderrStaysEmpty_data()
{
    QTest::addColumn<bool>("runtimeFolder"); // XDG_RUNTIME_DIR names a folder open to all (0755)
    QTest::newRow("no display, no platform, no runtime folder") << false;
    QTest::newRow("runtime folder with the wrong permissions") << true;
}

// On a server without a display and without QT_QPA_PLATFORM, as in a cron job or under sudo: the
// picture is drawn, and stderr carries no warning of Qt's (platform plugin, runtime folder).
void TestCliPicture::headlessStderrStaysEmpty()
{
    QFETCH(bool, runtimeFolder);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(u"runtime"_s));
    const QString runtime = dir.filePath(u"runtime"_s);
    QVERIFY(QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                               QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                               QFileDevice::ExeOther));
    const QByteArrayList names{"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    QList<QByteArray> saved;
    for (const QByteArray &name : names) {
        saved << qgetenv(name.constData());
        qunsetenv(name.constData());
    }
    if (runtimeFolder)
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    const QString path = dir.filePath(u"北京.png"_s);
    QString err;
    const int status = RunCli({u"picture"_s, u"北京"_s, u"北京（I区）"_s, path}, nullptr, &err);
    qunsetenv("XDG_RUNTIME_DIR");
    for (int i = 0; i < names.size(); ++i) {
        if (!saved.at(i).isNull())
            qputenv(names.at(i).constData(), saved.at(i));
    }
    QCOMPARE(err, QString());
    QCOMPARE(status, 0);
    QVERIFY(QFileInfo(path).size() > 1000);
}

QTEST_APPLESS_MAIN(TestCliPicture)
#include "tst_cli_picture.moc"
