// The sketch and profile windows of the detailed mode, offscreen, on the built-in catalogue: what
// they say before a run, that they follow every run, the path chooser, zoom, export, and the PDF
// report from the panel with a ticked path.

#include "TestSupport.h"

#include "app/InputPanel.h"
#include "app/MainWindow.h"
#include "network/DetailDataFile.h"
#include "network/NetworkDrawingWindow.h"
#include "network/SegmentPanel.h"
#include "widgets/MessageHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using T = SegmentTable;

namespace {

// Two branches A1 → A2 → J and B1 → J, then J → O; pipes with ground levels.
SegmentTable branchedLine()
{
    struct Seg
    {
        QString start, end, length, area, groundStart, groundEnd;
    };
    const Seg segs[] = {{u"A1"_s, u"A2"_s, u"60.00"_s, u"0.5000"_s, u"12.400"_s, u"12.300"_s},
                        {u"A2"_s, u"J"_s, u"70.00"_s, u"0.4000"_s, u"12.300"_s, u"12.150"_s},
                        {u"B1"_s, u"J"_s, u"30.00"_s, u"0.3000"_s, u"12.250"_s, u"12.150"_s},
                        {u"J"_s, u"O"_s, u"80.00"_s, u"0.2000"_s, u"12.150"_s, u"12.000"_s}};
    SegmentTable table;
    QList<QStringList> rows;
    for (const Seg &s : segs) {
        QStringList row(T::kColumns, QString());
        row[T::Length] = s.length;
        row[T::Area] = s.area;
        row[T::ReturnPeriod] = u"3.0"_s;
        row[T::RunoffCoefficient] = u"0.650"_s;
        row[T::ExtraFlow] = u"0.00"_s;
        row[T::Material] = u"钢筋混凝土管"_s;
        row[T::Slope] = u"3.0"_s;
        row[T::StartNode] = s.start;
        row[T::EndNode] = s.end;
        row[T::GroundStart] = s.groundStart;
        row[T::GroundEnd] = s.groundEnd;
        rows << row;
    }
    table.setRows(rows);
    table.renumber();
    return table;
}

} // namespace

class TestNetworkDrawingWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void windowsFollowTheTable();
    void exportAndReport();

private:
    void loadLine(const SegmentTable &line);
    QTemporaryDir m_config;
    QTemporaryDir m_program;
    QTemporaryDir m_files;
    MainWindow *m_window = nullptr;
    SegmentPanel *m_panel = nullptr;
};

void TestNetworkDrawingWindow::initTestCase()
{
    qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
    MessageHelpers::setHeadless(true);
}

void TestNetworkDrawingWindow::init()
{
    QFile::remove(SegmentPanel::autosavePath());
    m_window = new MainWindow({QStringLiteral(LANHENG_SITE_INI), m_program.path(), QString()});
    m_window->show();
    QTRY_VERIFY(m_window->isStarted());
    auto *province = m_window->findChild<QComboBox *>(u"cbb_Province"_s);
    province->setCurrentIndex(province->findText(u"上海"_s));
    Q_EMIT province->activated(province->currentIndex());
    m_window->inputPanel()->selectMode(CalcMode::OutdoorDetailed);
    m_panel = m_window->segmentPanel();
    MessageHelpers::setHeadlessAnswer(false);
}

void TestNetworkDrawingWindow::cleanup()
{
    delete m_window;
    m_window = nullptr;
    MessageHelpers::setHeadlessSaveAnswer(MessageHelpers::SaveAnswer::Cancel);
}

void TestNetworkDrawingWindow::loadLine(const SegmentTable &line)
{
    const QString path = m_files.filePath(u"line.txt"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(DetailDataFile::bytes(line, u"www.example.cn"_s));
    file.close();
    MessageHelpers::setHeadlessAnswer(true);
    m_panel->chooseOpenFile = [path] { return path; };
    m_panel->LoadDetailData();
    MessageHelpers::setHeadlessAnswer(false);
}

void TestNetworkDrawingWindow::windowsFollowTheTable()
{
    // An empty table: both windows say what to do.
    m_panel->findChild<QPushButton *>(u"btn_NetworkSketch"_s)->click();
    m_panel->findChild<QPushButton *>(u"btn_Profile"_s)->click();
    auto *sketch = m_window->findChild<NetworkDrawingWindow *>(u"NetworkSketchWindow"_s);
    auto *profile = m_window->findChild<NetworkDrawingWindow *>(u"ProfileWindow"_s);
    QVERIFY(sketch && profile);
    QVERIFY(sketch->isVisible() && profile->isVisible());
    QVERIFY(sketch->statusLabel()->text().contains(u"输入数据"_s));

    // Loaded, not computed: the sketch draws what is there, the profile says why it cannot.
    loadLine(branchedLine());
    QCOMPARE(m_panel->table().rowCount(), 4);
    QVERIFY(sketch->statusLabel()->text().contains(u"初算"_s));
    QVERIFY(sketch->pictureTexts().contains(u"A1"_s));
    QVERIFY(sketch->pictureTexts().contains(u"L=70.00m"_s));
    QVERIFY(profile->pictureTexts().join(u'\n').contains(u"请先完成计算"_s));
    QCOMPARE(profile->pathChooser()->count(), 2);

    // After the run both redraw without being asked.
    m_panel->findChild<QPushButton *>(u"btn_XiangSuan4"_s)->click();
    const SegmentTable &table = m_panel->table();
    QVERIFY2(!table.cell(3, T::InvertEnd).isEmpty(), qPrintable(table.row(3).join(u'|')));
    QVERIFY(sketch->statusLabel()->isHidden());
    QVERIFY(sketch->pictureTexts().contains(
        u"Q=%1L/s"_s.arg(table.cell(3, T::DesignFlow)).prepend(u"i=3.0‰  "_s)));
    // The default path is the main one (A1, the longer by time), marked so in the chooser.
    QComboBox *paths = profile->pathChooser();
    QVERIFY(paths->currentText().startsWith(u"A1 → O"_s));
    QVERIFY(paths->currentText().contains(u"主干管"_s));
    QStringList texts = profile->pictureTexts();
    for (int row : {0, 1, 3}) {
        QVERIFY(texts.contains(table.cell(row, T::InvertStart)));
        QVERIFY(texts.contains(table.cell(row, T::DepthEnd)));
    }
    QVERIFY(!texts.contains(u"B1"_s));
    // Another path.
    paths->setCurrentIndex(paths->findData(u"B1"_s));
    texts = profile->pictureTexts();
    QVERIFY(texts.contains(u"B1"_s));
    QVERIFY(texts.contains(table.cell(2, T::InvertStart)));
    QVERIFY(!texts.contains(u"A2"_s));

    // Zoom scales the picture.
    const double before = profile->zoom();
    profile->findChild<QPushButton *>(u"btn_ZoomIn"_s)->click();
    QVERIFY(profile->zoom() > before);
    profile->fitToWindow();
    QVERIFY(profile->zoom() > 0);

    // A changed setting makes the results stale: the windows say so.
    m_panel->table().markStale(u"t1已更改"_s);
    m_panel->refresh();
    QVERIFY(profile->statusLabel()->text().contains(u"t1已更改"_s));
    // The chosen path stays chosen.
    QCOMPARE(paths->currentData().toString(), u"B1"_s);
}

void TestNetworkDrawingWindow::exportAndReport()
{
    loadLine(branchedLine());
    m_panel->findChild<QPushButton *>(u"btn_XiangSuan4"_s)->click();
    NetworkDrawingWindow *profile = m_panel->openProfileWindow();
    NetworkDrawingWindow *sketch = m_panel->openSketchWindow();

    // Export by the extension chosen; a failed write leaves nothing and says why.
    QTemporaryDir dir;
    for (const QString &name : {u"s.svg"_s, u"s.pdf"_s, u"s"_s}) {
        sketch->chooseExportFile = [&](const QString &) { return dir.filePath(name); };
        sketch->findChild<QPushButton *>(u"btn_ExportPicture"_s)->click();
    }
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), (QStringList{u"s.pdf"_s, u"s.png"_s, u"s.svg"_s}));
    const int boxes = MessageHelpers::shownCount();
    QVERIFY(!sketch->exportTo(dir.filePath(u"missing/s.svg"_s)));
    QVERIFY(!sketch->exportTo(dir.filePath(u"s.bmp"_s)));
    QCOMPARE(MessageHelpers::shownCount(), boxes + 2);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 3);

    // The report holds the main path and the ticked one.
    QComboBox *paths = profile->pathChooser();
    paths->setCurrentIndex(paths->findData(u"B1"_s));
    profile->reportTick()->setChecked(true);
    QCOMPARE(profile->tickedHeads(), QStringList{u"B1"_s});
    const QString pdf = dir.filePath(u"计算书.pdf"_s);
    m_panel->chooseReportFile = [&](const QString &proposed) {
        return proposed.contains(u"上海"_s) ? pdf : QString();
    };
    QString opened;
    m_panel->openDocument = [&](const QString &path) { opened = path; };
    m_panel->findChild<QPushButton *>(u"btn_ExportReportPdf"_s)->click();
    QCOMPARE(opened, pdf);
    QProcess pdftotext;
    pdftotext.start(u"pdftotext"_s, {pdf, u"-"_s});
    QVERIFY(pdftotext.waitForFinished(30000));
    const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput()).remove(u' ');
    QVERIFY(text.contains(u"纵断面图A1→O"_s));
    QVERIFY(text.contains(u"纵断面图B1→O"_s));
    QVERIFY(text.contains(u"管顶平接"_s));

    // Stale results give no report.
    m_panel->table().markStale(u"t1已更改"_s);
    m_panel->refresh();
    opened.clear();
    m_panel->ExportReportPdf();
    QVERIFY(opened.isEmpty());
}

QTEST_MAIN(TestNetworkDrawingWindow)
#include "tst_networkdrawingwindow.moc"
