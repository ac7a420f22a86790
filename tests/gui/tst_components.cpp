// The plug-ins loaded on first use (lanheng-services, lanheng-windows), run from a copy of the
// program folder: a folder without a plug-in, or with a damaged one, still starts; the window or
// command that needs it says which component is missing.

#include "TestSupport.h"

#include "platform/PluginLoader.h"
#include "services/HintPopup.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

enum class Plugin { Present, Missing, Damaged };

// The program (and the command-line tool) with site.ini beside it, as in the build folder, and the
// plug-ins as asked.
void makeProgramFolder(const QString &folder, Plugin services, Plugin windows)
{
    const QString bin = QFileInfo(QStringLiteral(LANHENG_APP)).absolutePath() + u'/';
    for (const QString &name : {u"lanheng"_s, u"lanheng-cli"_s})
        QVERIFY(QFile::copy(bin + name, folder + u'/' + name));
    QVERIFY(QFile::copy(QStringLiteral(LANHENG_SITE_INI), folder + u"/site.ini"_s));
    const QList<std::pair<QString, Plugin>> plugins{{u"lanheng-services.so"_s, services},
                                                    {u"lanheng-windows.so"_s, windows}};
    for (const auto &[name, state] : plugins) {
        if (state == Plugin::Present) {
            QVERIFY(QFile::copy(bin + name, folder + u'/' + name));
        } else if (state == Plugin::Damaged) {
            // Cut short, as by a broken download: the file is there, but no library.
            QFile source(bin + name);
            QVERIFY(source.open(QIODevice::ReadOnly));
            QFile cut(folder + u'/' + name);
            QVERIFY(cut.open(QIODevice::WriteOnly));
            cut.write(source.read(4096));
        }
    }
}

struct Run
{
    int status = -1;
    QString out;
    QString err;
};

Run run(const QString &program, const QStringList &arguments, const QString &config,
        const QStringList &extraEnvironment = {})
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString &entry : extraEnvironment)
        environment.insert(entry.section(u'=', 0, 0), entry.section(u'=', 1));
    environment.insert(u"XDG_CONFIG_HOME"_s, config);
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    process.waitForFinished(60000);
    Run result;
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

const QString kWindowsMissing = u"组件“曲线图与升级窗口”（lanheng-windows）缺失，请重新安装"_s;
const QString kServicesMissing = u"组件“联网与文件导出服务”（lanheng-services）缺失，请重新安装"_s;

} // namespace

class TestComponents : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startLoadsNothingDeferred_data();
    void startLoadsNothingDeferred();
    void curveWindowNeedsItsPlugin_data();
    void curveWindowNeedsItsPlugin();
    void cliLoadsServicesOnlyForTheirCommands_data();
    void cliLoadsServicesOnlyForTheirCommands();
    void svgHintIsDrawnThroughTheServices();
};

void TestComponents::startLoadsNothingDeferred_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("window") << u"lanheng"_s << QStringList{u"--quit-after-start"_s};
    QTest::newRow("intensity") << u"lanheng-cli"_s
                               << QStringList{u"intensity"_s, u"广东"_s, u"广州（番禺区）"_s, u"-P"_s, u"5"_s,
                                              u"-t"_s,        u"10"_s};
}

// What the dynamic loader opens while the window starts or a calculation runs: none of the deferred
// libraries, neither linked nor loaded. Qt's own image format plug-ins are left aside: Qt loads them
// all (its SVG reader with Qt Svg among them) when the style draws its first check mark.
void TestComponents::startLoadsNothingDeferred()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QTemporaryDir folder;
    QTemporaryDir config;
    makeProgramFolder(folder.path(), Plugin::Present, Plugin::Present);
    const Run started = run(folder.filePath(program), arguments, config.path(), {u"LD_DEBUG=files"_s});
    QVERIFY2(started.status == 0, qPrintable(started.err.right(2000)));
    QVERIFY(started.err.contains(u"file=libQt6Core"_s)); // the loader did report
    static const QRegularExpression deferred(
        u"file=\\S*(libQt6Network|libQt6Charts|libQt6OpenGL|libQt6Svg|libzip|libsodium|lanheng-services|"
        u"lanheng-windows)"_s);
    for (const QString &line : started.err.split(u'\n')) {
        // "file=X [0];  needed by Y" and "file=X [0];  dynamically loaded by Y": who brought X in.
        const QString by = line.section(u" by "_s, 1);
        if (by.isEmpty() || by.contains(u"/qt6/plugins/imageformats/"_s) ||
            by.contains(u"/qt6/plugins/iconengines/"_s))
            continue;
        QVERIFY2(!deferred.match(line).hasMatch(), qPrintable(line));
    }
}

void TestComponents::curveWindowNeedsItsPlugin_data()
{
    QTest::addColumn<int>("windows");
    QTest::newRow("present") << int(Plugin::Present);
    QTest::newRow("removed") << int(Plugin::Missing);
    QTest::newRow("damaged") << int(Plugin::Damaged);
}

// The program starts whatever became of the plug-in; opening 暴雨强度曲线 shows the window, or says
// which component is missing and goes on (exit status 1 only for the message shown).
void TestComponents::curveWindowNeedsItsPlugin()
{
    QFETCH(int, windows);
    QTemporaryDir folder;
    QTemporaryDir config;
    makeProgramFolder(folder.path(), Plugin::Present, Plugin(windows));
    const QString program = folder.filePath(u"lanheng"_s);

    const Run start = run(program, {u"--quit-after-start"_s}, config.path());
    QVERIFY2(start.status == 0, qPrintable(start.err));
    QVERIFY(QFile::exists(config.filePath(u"tarmon/Pluvix/options.ini"_s)));

    const Run curves = run(program, {u"--quit-after-start"_s, u"--open-curves"_s}, config.path());
    if (Plugin(windows) == Plugin::Present) {
        QVERIFY2(curves.status == 0, qPrintable(curves.err));
        QCOMPARE(curves.out.trimmed(), u"暴雨强度曲线"_s);
    } else {
        QCOMPARE(curves.status, 1);
        QVERIFY(curves.out.trimmed().isEmpty());
        QVERIFY2(curves.err.contains(kWindowsMissing), qPrintable(curves.err));
    }
}

void TestComponents::cliLoadsServicesOnlyForTheirCommands_data()
{
    QTest::addColumn<int>("services");
    QTest::newRow("removed") << int(Plugin::Missing);
    QTest::newRow("damaged") << int(Plugin::Damaged);
}

// lanheng-cli without its services: the calculation runs; the update says what is missing.
void TestComponents::cliLoadsServicesOnlyForTheirCommands()
{
    QFETCH(int, services);
    QTemporaryDir folder;
    QTemporaryDir config;
    makeProgramFolder(folder.path(), Plugin(services), Plugin::Missing);
    const QString cli = folder.filePath(u"lanheng-cli"_s);

    const Run intensity =
        run(cli, {u"intensity"_s, u"广东"_s, u"广州（番禺区）"_s, u"-P"_s, u"5"_s, u"-t"_s, u"10"_s},
            config.path());
    QVERIFY2(intensity.status == 0, qPrintable(intensity.err));
    QVERIFY(!intensity.out.trimmed().isEmpty());

    const QString site = SiteFileWithServer(folder.path(), u"http://127.0.0.1:9"_s);
    const Run update = run(cli, {u"--site"_s, site, u"update"_s, u"--check"_s}, config.path());
    QVERIFY(update.status != 0);
    QVERIFY2(update.err.contains(kServicesMissing), qPrintable(update.err));
}

// The SVG hint picture is drawn by Qt Svg in the services plug-in; without it the picture says what
// is missing instead of staying blank.
void TestComponents::svgHintIsDrawnThroughTheServices()
{
    const auto darkPixels = [](const QImage &image) {
        int dark = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                dark += qGray(image.pixel(x, y)) < 128;
        }
        return dark;
    };
    HintPicture picture(9, nullptr);
    QTemporaryDir empty;
    PluginLoader::setSearchFolders({empty.path()});
    const QImage missing = picture.grab().toImage();
    PluginLoader::setSearchFolders({});
    const QImage drawn = picture.grab().toImage();
    QVERIFY(darkPixels(missing) > 0); // the message
    QVERIFY(darkPixels(drawn) > 0);
    QVERIFY(drawn != missing);
}

QTEST_MAIN(TestComponents)
#include "tst_components.moc"
