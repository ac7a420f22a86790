// The windows around the main window: the formula picture's save dialog, the about box, the help
// and group entries, the hint pictures of the input labels and the area window.

#include "TestSupport.h"

#include "ModalWatcher.h"
#include "app/InputPanel.h"
#include "app/MainWindow.h"
#include "services/AboutDialog.h"
#include "services/AreaPictureWindow.h"
#include "services/HintPopup.h"
#include "widgets/QtTranslations.h"

#include <QAction>
#include <QComboBox>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;

// Records the addresses the program hands to the system instead of opening them.
class OpenedUrls : public QObject
{
    Q_OBJECT

public:
    // Registers this object for the file and https schemes, so that QDesktopServices::openUrl
    // calls open with the address instead of handing it to the system. Any other scheme still goes
    // to the system.
    OpenedUrls()
    {
        QDesktopServices::setUrlHandler(u"file"_s, this, "open");
        QDesktopServices::setUrlHandler(u"https"_s, this, "open");
    }
    // Unregisters both schemes so that no later openUrl call reaches a destroyed object; each test
    // makes its own instance on the stack.
    ~OpenedUrls() override
    {
        QDesktopServices::unsetUrlHandler(u"file"_s);
        QDesktopServices::unsetUrlHandler(u"https"_s);
    }
    // The addresses in the order they were handed over, so a test can check both how many there
    // were and which ones.
    QList<QUrl> urls;

public Q_SLOTS:
    void open(const QUrl &url) { urls.append(url); }
};

class TestAuxWindows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void savePicture_data();
    void savePicture();
    void aboutBox();
    void helpOpensTheFirstManual();
    void helpNamesTheManualWhenNothingOpensIt();
    void qtDialogsSpeakChinese();
    void groupEntryHiddenWithoutAddress();
    void hintOfEachLabel_data();
    void hintOfEachLabel();
    void hintTextsMarkReferenceValues_data();
    void hintTextsMarkReferenceValues();
    void areaPictureLookup_data();
    void areaPictureLookup();
    void areaWindowFollowsTheCity();
    void areaMenuToggle();
    void areaEnlargeAndRestore();
    void damagedAreaPicture();

private:
    // A started main window over the built catalogue with the program folder of this test.
    MainWindow *start(const QString &siteFile = QStringLiteral(LANHENG_SITE_INI));
    void pick(const char *name, const QString &text);
    QAction *action(const char *name) const { return m_window->findChild<QAction *>(QLatin1String(name)); }
    // Used as XDG_CONFIG_HOME, so the options the windows write land here and not in the user's
    // own configuration.
    QTemporaryDir m_config;
    // The program folder given to every window; tests put manuals and res pictures in it, and
    // cleanup empties it after each test function.
    QTemporaryDir m_program;
    MainWindow *m_window = nullptr;
};

// Runs once before any window exists, so every window started later reads and writes its options
// under m_config.
void TestAuxWindows::initTestCase()
{
    qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
}

// Runs after each test function, so each one starts with no window, an empty program folder and no
// saved options file. The window is deleted before the folders are reset.
void TestAuxWindows::cleanup()
{
    delete m_window;
    m_window = nullptr;
    QDir(m_program.path()).removeRecursively();
    QDir().mkpath(m_program.path());
    QFile::remove(m_config.path() + u"/tarmon/Pluvix/options.ini"_s);
}

// On a timeout it returns null but keeps m_window set, so cleanup still deletes the window that
// failed to start.
MainWindow *TestAuxWindows::start(const QString &siteFile)
{
    m_window = new MainWindow({siteFile, m_program.path(), QString()});
    m_window->show();
    if (!QTest::qWaitFor([this] { return m_window->isStarted(); }))
        return nullptr;
    return m_window;
}

// setCurrentIndex alone does not emit activated, which is the signal for a user's choice, so it is
// emitted by hand with the same index. A text that is not in the box fails the check here.
void TestAuxWindows::pick(const char *name, const QString &text)
{
    auto *box = m_window->findChild<QComboBox *>(QLatin1String(name));
    const int index = box->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    box->setCurrentIndex(index);
    Q_EMIT box->activated(index);
}

void TestAuxWindows::savePicture_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QByteArray>("format");
    QTest::newRow("PNG entry, JPG type")
        << u"menu_SavePng"_s << 1 << u"公式.png"_s << u"公式.jpg"_s << QByteArray("jpeg");
    QTest::newRow("txt replaced") << u"pm_SavePng"_s << 2 << u"公式.txt"_s << u"公式.png"_s
                                  << QByteArray("png");
    QTest::newRow("BMP entry, no extension")
        << u"menu_SaveBmp"_s << 0 << u"公式"_s << u"公式.bmp"_s << QByteArray("bmp");
}

void TestAuxWindows::savePicture()
{
    QFETCH(QString, entry);
    QFETCH(int, type);
    QFETCH(QString, typed);
    QFETCH(QString, written);
    QFETCH(QByteArray, format);
    QVERIFY(start());
    pick("cbb_Province", u"江苏"_s);
    QAction *save = action(qPrintable(entry));
    QVERIFY(save->isEnabled());
    // The action's Tag runs from 1 to 3 and picks the proposed extension and the preselected
    // filter through index tag - 1; a tag of 3 gives ".png" and the PNG filter.
    const int tag = save->property("Tag").toInt();
    const QStringList types{u"位图文件 (*.bmp)"_s, u"JPG文件 (*.jpg)"_s, u"PNG文件 (*.png)"_s};
    const QStringList extensions{u".bmp"_s, u".jpg"_s, u".png"_s};
    QTemporaryDir target;
    QString proposed, preselected;
    // The handler records the proposal before changing the filter and file, then accepts. Any
    // other modal window returns untouched and the watcher closes it.
    ModalWatcher watcher([&](QWidget *window) {
        auto *dialog = qobject_cast<QFileDialog *>(window);
        if (!dialog)
            return;
        proposed = QFileInfo(dialog->selectedFiles().value(0)).fileName();
        preselected = dialog->selectedNameFilter();
        dialog->selectNameFilter(types.at(type));
        dialog->selectFile(target.filePath(typed));
        QMetaObject::invokeMethod(dialog, "accept"); // a slot, protected as a function
    });
    // Made before the trigger so the program's opening of the saved picture is caught; exactly one
    // address, that of the written file, is expected.
    OpenedUrls opened;
    save->trigger();
    QCOMPARE(proposed, u"暴雨强度公式(江苏-常州-公式一 总公式)"_s + extensions.at(tag - 1));
    QCOMPARE(preselected, types.at(tag - 1));
    const QString path = target.filePath(written);
    QCOMPARE(opened.urls, QList<QUrl>{QUrl::fromLocalFile(path)});
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    QCOMPARE(reader.format(), format);
    // A check on the shape of the picture: it must be more than twice as wide as it is tall.
    QVERIFY(reader.size().width() > 2 * reader.size().height());
}

void TestAuxWindows::aboutBox()
{
    QVERIFY(start());
    QString number, update, version, link;
    bool onTop = false, bold = false;
    int centreOffset = -1;
    // Every field is read while the box is shown, because only the handler sees it open; OK is
    // then clicked. The centre offset is the Manhattan distance between the two frame centres, and
    // up to 2 pixels is allowed for rounding.
    ModalWatcher watcher([&](QWidget *window) {
        auto *about = qobject_cast<AboutDialog *>(window);
        if (!about)
            return;
        number = about->Label_FormulaNum->text();
        update = about->Label_LastUpdateDate->text();
        version = about->Label_Version->text();
        link = about->LinkLabel1->text();
        bold = about->Label2->font().bold() && about->Label2->text() == u"澜衡"_s;
        onTop = about->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        centreOffset =
            (about->frameGeometry().center() - m_window->frameGeometry().center()).manhattanLength();
        about->findChild<QPushButton *>(u"ButtonOK"_s)->click();
    });
    action("menu_About")->trigger();
    QCOMPARE(number, u"公式总数："_s + m_window->formulaCount());
    QCOMPARE(update, u"最后更新："_s + m_window->lastUpdateText());
    QVERIFY(!m_window->formulaCount().isEmpty() && !m_window->lastUpdateText().isEmpty());
    QCOMPARE(version, u"版本：Ver2.13"_s);
    QVERIFY2(link.contains(m_window->session().site().webAddress), qPrintable(link));
    QVERIFY(bold && onTop);
    QVERIFY(centreOffset >= 0 && centreOffset <= 2);
    AboutDialog *first = m_window->aboutBox();
    // The second showing is counted only because the watcher's hide filter clears its current
    // window when the box hides. Without that, a reshown box that is the same object would be
    // skipped.
    action("menu_About")->trigger();
    QCOMPARE(m_window->aboutBox(), first); // created once
    QCOMPARE(watcher.count(), 2);
}

void TestAuxWindows::helpOpensTheFirstManual()
{
    QVERIFY(start());
    OpenedUrls opened;
    action("menu_HelpDoc")->trigger();
    QVERIFY(opened.urls.isEmpty()); // no manual: nothing happens
    QDir program(m_program.path());
    // The .txt file and the copy under doc are there to show that neither is opened. Only the two
    // PDFs in the program folder itself match.
    program.mkdir(u"doc"_s);
    for (const QString &name :
         {u"软件说明书.pdf"_s, u"软件说明书(第2版).pdf"_s, u"软件说明书.txt"_s, u"doc/软件说明书.pdf"_s}) {
        QFile file(program.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    action("menu_HelpDoc")->trigger();
    // Both match; the folder listing (by name) gives "(" before ".".
    QCOMPARE(opened.urls, QList<QUrl>{QUrl::fromLocalFile(program.filePath(u"软件说明书(第2版).pdf"_s))});
}

// A machine without a PDF viewer: the message says so and names the manual's file.
void TestAuxWindows::helpNamesTheManualWhenNothingOpensIt()
{
    QVERIFY(start());
    const QString manual = QDir(m_program.path()).filePath(u"软件说明书.pdf"_s);
    QFile file(manual);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QList<QUrl> asked;
    // The hook stands in for the system's opener; returning false acts as a machine with no PDF
    // viewer. The one address asked for is recorded.
    m_window->openDocument = [&asked](const QUrl &url) {
        asked.append(url);
        return false;
    };
    ModalWatcher watcher;
    action("menu_HelpDoc")->trigger();
    QCOMPARE(asked, QList<QUrl>{QUrl::fromLocalFile(manual)});
    QCOMPARE(watcher.boxes().size(), 1);
    QCOMPARE(watcher.boxes().first().title, u"提示"_s);
    QVERIFY(watcher.boxes().first().text.contains(u"没有可以打开PDF文件的程序"_s));
    QVERIFY(watcher.boxes().first().text.contains(QDir::toNativeSeparators(manual)));

    // Now the hook reports success. No message box follows, so the watcher's count stays at the
    // one from the failed attempt.
    m_window->openDocument = [](const QUrl &) { return true; };
    action("menu_HelpDoc")->trigger();
    QCOMPARE(watcher.count(), 1); // opened: nothing to say
}

// Qt's own dialogs and buttons in Chinese once the program's translation is installed.
void TestAuxWindows::qtDialogsSpeakChinese()
{
    // Installs the program's translation into the running application; the message box buttons and
    // the file dialog's title then come out in Chinese.
    QVERIFY(QtTranslations::install(qApp));
    QMessageBox box(QMessageBox::Question, u"询问"_s, u"?"_s, QMessageBox::Cancel | QMessageBox::Save);
    QCOMPARE(box.button(QMessageBox::Cancel)->text(), u"取消"_s);
    QCOMPARE(box.button(QMessageBox::Save)->text(), u"保存"_s);
    QFileDialog dialog;
    // Qt's own dialog is forced, because a native dialog would take its title from the platform
    // rather than from the translation.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    QCOMPARE(dialog.windowTitle(), u"打开"_s);
}

void TestAuxWindows::groupEntryHiddenWithoutAddress()
{
    QVERIFY(start());
    QVERIFY(action("menu_QQGroup")->isVisible());
    OpenedUrls opened;
    action("menu_QQGroup")->trigger();
    QCOMPARE(opened.urls, QList<QUrl>{QUrl(m_window->session().site().groupAddress)});
    // The first window is deleted by hand before start runs again. start overwrites m_window, so
    // cleanup would delete only the second window.
    delete m_window;
    m_window = nullptr;

    QFile built(QStringLiteral(LANHENG_SITE_INI));
    QVERIFY(built.open(QIODevice::ReadOnly));
    QString site = QString::fromUtf8(built.readAll());
    // Empties the group address by replacing everything up to the end of its line; the rest of the
    // site file is kept as built.
    site.replace(QRegularExpression(u"GroupAddress=[^\\n]*"_s), u"GroupAddress="_s);
    QFile copy(m_program.filePath(u"site.ini"_s));
    QVERIFY(copy.open(QIODevice::WriteOnly));
    copy.write(site.toUtf8());
    copy.close();
    QVERIFY(start(copy.fileName()));
    QVERIFY(!action("menu_QQGroup")->isVisible());
}

void TestAuxWindows::hintOfEachLabel_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("tag");
    // The tag is the number of the hint picture that the label's button shows; several buttons may
    // share one tag.
    QTest::newRow("return period") << u"btn_RepeatYear"_s << 1;
    QTest::newRow("duration") << u"btn_StormTime"_s << 2;
    QTest::newRow("area") << u"btn_FlowArea"_s << 4;
    // The outlet slope and the suspended-pipe slope share one picture.
    QTest::newRow("outlet slope") << u"btn_HengGuanPoDu"_s << 7;
    QTest::newRow("suspended-pipe slope") << u"btn_XuanDiaoGuanPoDu"_s << 7;
    QTest::newRow("side slope") << u"btn_BianPoXiShu"_s << 9;
}

void TestAuxWindows::hintOfEachLabel()
{
    QFETCH(QString, button);
    QFETCH(int, tag);
    QVERIFY(start());
    auto *label = m_window->inputPanel()->findChild<QToolButton *>(button);
    QVERIFY(label);
    int shownTag = 0;
    QString title;
    bool closedByClick = false;
    int centreOffset = -1;
    // The picture's tag and the popup's size and centre are checked while the popup is open. A
    // click on the picture must hide the popup before the handler returns.
    ModalWatcher watcher([&](QWidget *window) {
        auto *hint = qobject_cast<HintPopup *>(window);
        if (!hint)
            return;
        HintPicture *picture = hint->shownPicture();
        shownTag = picture ? picture->tag() : -1;
        title = hint->windowTitle();
        centreOffset =
            (hint->frameGeometry().center() - m_window->frameGeometry().center()).manhattanLength();
        if (picture) {
            QCOMPARE(hint->size(), picture->size());
            QTest::mouseClick(picture, Qt::LeftButton);
            closedByClick = !hint->isVisible();
        }
    });
    label->click();
    QCOMPARE(shownTag, tag);
    // The title is the button's text with its last character dropped.
    QCOMPARE(title, label->text().chopped(1));
    QVERIFY(!title.isEmpty());
    QVERIFY(closedByClick);
    QVERIFY(centreOffset >= 0 && centreOffset <= 2);
}

void TestAuxWindows::hintTextsMarkReferenceValues_data()
{
    QTest::addColumn<int>("tag");
    QTest::addColumn<QStringList>("clauses");
    // The clause numbers each hint picture's text must contain; tag 6 has none, so only its length
    // and size are checked.
    QTest::newRow("1") << 1 << QStringList{u"5.2.4"_s, u"5.3.12"_s, u"4.1.3"_s};
    QTest::newRow("2") << 2 << QStringList{u"5.2.3"_s, u"5.3.11"_s, u"4.1.11"_s};
    QTest::newRow("3") << 3 << QStringList{u"5.2.1"_s};
    QTest::newRow("4") << 4 << QStringList{u"5.2.7"_s, u"4.1.7"_s};
    QTest::newRow("5") << 5 << QStringList{u"5.2.6"_s, u"5.3.13"_s, u"4.1.8-1"_s};
    QTest::newRow("6") << 6 << QStringList{};
    QTest::newRow("7") << 7 << QStringList{u"5.2.38"_s, u"5.3.17"_s, u"5.2.10"_s};
    QTest::newRow("8") << 8 << QStringList{u"5.2.39"_s, u"5.3.9"_s, u"5.2.5"_s};
    QTest::newRow("9") << 9 << QStringList{u"5.13.2"_s};
}

void TestAuxWindows::hintTextsMarkReferenceValues()
{
    QFETCH(int, tag);
    QFETCH(QStringList, clauses);
    HintPicture picture(tag, nullptr);
    const QString text = picture.plainText();
    QVERIFY(text.size() > 20);
    for (const QString &clause : clauses)
        QVERIFY2(text.contains(clause), qPrintable(clause));
    // Every paragraph that quotes the building standard says its figures are reference values.
    for (const QString &paragraph : text.split(u'\n')) {
        if (paragraph.contains(u"GB 50015-2019"_s))
            QVERIFY2(paragraph.contains(u"以标准原文为准"_s), qPrintable(paragraph));
    }
    // Lower bounds on the picture's base size: wider than 300 and at least 39 tall.
    QVERIFY(picture.baseSize().width() > 300 && picture.baseSize().height() >= 39);
}

void TestAuxWindows::areaPictureLookup_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("found");
    // The rows fix the search order. Every .jpg comes before any .png, whatever the name, and .gif
    // before .bmp. Only for the same extension does the province's picture beat the city's. A
    // picture of another city of the province is never found, which gives an empty path.
    QTest::newRow("province beats city") << QStringList{u"江苏-常州.jpg"_s, u"江苏.jpg"_s} << u"江苏.jpg"_s;
    QTest::newRow("jpg beats png across names")
        << QStringList{u"江苏.png"_s, u"江苏-常州.jpg"_s} << u"江苏-常州.jpg"_s;
    QTest::newRow("gif before bmp") << QStringList{u"江苏.bmp"_s, u"江苏-常州.gif"_s} << u"江苏-常州.gif"_s;
    QTest::newRow("other city only") << QStringList{u"江苏-南京（江北）.jpg"_s} << QString();
}

void TestAuxWindows::areaPictureLookup()
{
    QFETCH(QStringList, files);
    QFETCH(QString, found);
    QTemporaryDir res;
    for (const QString &name : files) {
        QFile file(res.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const QString folder = res.path() + u'/';
    // The folder is passed with its trailing slash, and a hit comes back as the folder joined with
    // the file name.
    QCOMPARE(AreaPictureWindow::findPicture(folder, u"江苏"_s, u"常州"_s),
             found.isEmpty() ? QString() : folder + found);
}

namespace {
// Any picture that Qt can save will do; only its size matters to the window. A failed save stops
// only this helper, not the test that called it.
void writePicture(const QString &path, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QVERIFY(image.save(path));
}
} // namespace

void TestAuxWindows::areaWindowFollowsTheCity()
{
    QDir(m_program.path()).mkdir(u"res"_s);
    writePicture(m_program.filePath(u"res/江苏-常州.png"_s), {400, 300});
    QVERIFY(start());
    pick("cbb_Province", u"江苏"_s); // 常州 first
    AreaPictureWindow *area = m_window->areaWindow();
    QVERIFY(area && area->isVisible());
    // 300 by 350 is the default size, whatever the 400 by 300 picture gives. The window sits at
    // right() + 1 because QRect::right is the last pixel inside the frame.
    QCOMPARE(area->size(), QSize(300, 350));
    QCOMPARE(area->pos(), QPoint(m_window->frameGeometry().right() + 1, m_window->frameGeometry().top()));
    QCOMPARE(area->Image_AreaDefine->toolTip(), u"双击放大"_s);
    // 南京（江北） has no picture, so the window hides. It shows again for 常州 at the main window's new
    // place.
    pick("cbb_City", u"南京（江北）"_s);
    QVERIFY(!area->isVisible());
    const QPoint moved = m_window->pos() + QPoint(30, 20);
    m_window->move(moved);
    // Moves of top-level windows settle through events, so positions are polled rather than
    // compared at once.
    QTRY_COMPARE(m_window->pos(), moved);
    pick("cbb_City", u"常州"_s);
    QVERIFY(area->isVisible());
    QTRY_COMPARE(area->pos(), QPoint(m_window->frameGeometry().right() + 1, m_window->frameGeometry().top()));
    // It follows the main window when that moves.
    m_window->move(m_window->pos() + QPoint(-40, 10));
    QTRY_COMPARE(area->pos(), QPoint(m_window->frameGeometry().right() + 1, m_window->frameGeometry().top()));
}

void TestAuxWindows::areaMenuToggle()
{
    QDir(m_program.path()).mkdir(u"res"_s);
    writePicture(m_program.filePath(u"res/江苏.jpg"_s), {800, 600});
    QVERIFY(start());
    pick("cbb_Province", u"江苏"_s);
    QVERIFY(m_window->areaWindow());
    // The window is enlarged before the toggle. This shows that ticking the entry again makes a
    // new window at the default size, not one with the enlarged size.
    m_window->areaWindow()->enlargeOrRestore();
    QAction *toggle = action("menu_ShowAreaDefine");
    QVERIFY(toggle->isChecked());
    // Unticking destroys the window, so areaWindow reports null rather than a hidden window.
    toggle->trigger(); // untick
    QVERIFY(!m_window->areaWindow());
    toggle->trigger(); // tick: created again, at the default size
    QVERIFY(m_window->areaWindow() && m_window->areaWindow()->isVisible());
    QCOMPARE(m_window->areaWindow()->size(), QSize(300, 350));
}

void TestAuxWindows::areaEnlargeAndRestore()
{
    QTemporaryDir res;
    writePicture(res.filePath(u"江苏.png"_s), {800, 600});
    AreaPictureWindow area(nullptr);
    // At 96 dots per inch the default is 300 by 350. A double click enlarges the window to the
    // picture's 800 by 600, and a second one restores it.
    area.setDotsPerInch(96);
    area.resetSize();
    QVERIFY(area.loadPicture(res.filePath(u"江苏.png"_s)));
    area.show();
    QTest::mouseDClick(area.Image_AreaDefine, Qt::LeftButton);
    QCOMPARE(area.size(), QSize(800, 600));
    QTest::mouseDClick(area.Image_AreaDefine, Qt::LeftButton);
    QCOMPARE(area.size(), QSize(300, 350));
    // At 144 dots per inch the scale is 1.5. The default becomes 450 by 525, and enlarging gives
    // 800 × 1.5 by 600 × 1.5, which is 1200 by 900.
    area.setDotsPerInch(144);
    area.resetSize();
    QCOMPARE(area.size(), QSize(450, 525));
    area.enlargeOrRestore();
    QCOMPARE(area.size(), QSize(1200, 900));
}

void TestAuxWindows::damagedAreaPicture()
{
    QDir(m_program.path()).mkdir(u"res"_s);
    QFile damaged(m_program.filePath(u"res/江苏-南京（江北）.jpg"_s));
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    damaged.write("not a picture");
    damaged.close();
    writePicture(m_program.filePath(u"res/江苏-常州.png"_s), {400, 300});
    QVERIFY(start());
    pick("cbb_Province", u"江苏"_s);
    QVERIFY(m_window->areaWindow()->isVisible());
    ModalWatcher watcher;
    // Choosing the city with the unreadable picture shows one message, which names the file with
    // native separators, and hides the area window.
    pick("cbb_City", u"南京（江北）"_s);
    QCOMPARE(watcher.boxes().size(), 1);
    QVERIFY2(watcher.boxes().first().text.contains(QDir::toNativeSeparators(damaged.fileName())),
             qPrintable(watcher.boxes().first().text));
    QVERIFY(!m_window->areaWindow()->isVisible());
    // The city change went on.
    QCOMPARE(m_window->findChild<QLabel *>(u"Label_Notice"_s)->text(),
             u"[江苏-南京（江北）] 共包括1个公式"_s);
}

QTEST_MAIN(TestAuxWindows)
#include "tst_auxwindows.moc"
