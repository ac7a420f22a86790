// The formula dialog's share group and the main window's sharing after a formula is stored, against
// a server the test runs on 127.0.0.1: "+" and "-", the package the server receives, the answer in
// "信息", an unchecked box that sends nothing, a failed upload that keeps the stored formula, and a
// site without a server, where neither sharing nor the update check is offered.

#include "LoopbackServer.h"
#include "ModalWatcher.h"
#include "TestSupport.h"

#include "app/FormulaDialog.h"
#include "app/MainWindow.h"
#include "catalogue/CustomFormulaFile.h"
#include "platform/GbkText.h"
#include "platform/ZipArchive.h"
#include "services/UpdateDialog.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

using Response = LoopbackServer::Response;

namespace {

// The two paths the fake server answers on. init maps kUploadPath to a thank-you text, and
// checkForUpdateFromTheMenu maps kCheckPath. Any other path gets the 404 from the handler set up
// in initTestCase.
const QByteArray kUploadPath = "/zb_users/upload/pluvix/upload.php";
const QByteArray kCheckPath = "/zb_users/upload/pluvix/update.php";
// The custom formula file before the test, as Windows writes it: GBK.
QByteArray storedBefore()
{
    return GbkText::encode(u"50001|江苏|无锡|4369|2011|0.811||8|0.711\r\n"_s);
}

// Missing parent folders are created first, so paths such as a/图.png can be written under a fresh
// temporary folder. A failed open records a test failure and returns from this helper only.
void write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Returns an empty array when the file cannot be opened, so a missing file compares as empty and
// does not abort here.
QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Fills the dialog with a new formula of 江苏 新城.
void fillFormula(QWidget *dialog)
{
    // The fields are keyed by object name. The values repeat storedBefore's except the city, so
    // the expected new line differs from the earlier one only in its code and city.
    const QList<std::pair<const char *, QString>> fields = {
        {"EditProvince", u"江苏"_s}, {"EditCity", u"新城"_s}, {"Edit_a1_1", u"2011"_s},
        {"Edit_c_1", u"0.811"_s},    {"Edit_b_1", u"8"_s},    {"Edit_n_1", u"0.711"_s}};
    for (const auto &[name, text] : fields)
        dialog->findChild<QLineEdit *>(QLatin1String(name))->setText(text);
}

} // namespace

// initTestCase makes the server, the temporary folders and the attachment files once for all
// functions. init opens a fresh window on the site with a server before each function, and cleanup
// deletes it.
class TestShareGroup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void attachmentsPlusAndMinus();
    void sharesTheStoredFormula();
    void uncheckedShareSendsNothing();
    void failedUploadKeepsTheStoredFormula();
    void withoutAServer();
    void checkForUpdateFromTheMenu();

private:
    // The server keeps its log across test functions, so this drops the m_requestsBefore requests
    // counted in init.
    QList<LoopbackServer::Request> requests() const { return m_server->requests().mid(m_requestsBefore); }
    // The main window over the built catalogue with the program folder of the test and the site.
    void openWindow(const QString &site);
    // Runs "添加": the dialog gets the new formula and what fillDialog adds, every box after it OK.
    // The watcher returned has seen them.
    std::unique_ptr<ModalWatcher> addFormula(const std::function<void(FormulaDialog *)> &fillDialog);
    // This sits under QDir::tempPath, which initTestCase points at m_temporary through TMPDIR. The
    // tests check that it no longer exists after each add.
    QString stagingFolder() const { return QDir(QDir::tempPath()).filePath(u"formula_share"_s); }
    // The custom formula file lives in the program folder that openWindow passes to MainWindow.
    QString customFile() const { return m_program.filePath(CustomFormulaFile::fileName()); }

    // m_config is XDG_CONFIG_HOME and holds both site files. m_temporary is the temp folder.
    // m_files holds the attachments and the received zip.
    QTemporaryDir m_config, m_temporary, m_files;
    QTemporaryDir m_program;
    std::unique_ptr<LoopbackServer> m_server;
    // The server's handler reads this on every request, so a test can change an answer before it
    // triggers the request.
    QMap<QByteArray, Response> m_answers;
    qsizetype m_requestsBefore = 0; // the server's requests before the test function
    QString m_siteWithServer, m_siteWithout;
    MainWindow *m_window = nullptr;
};

void TestShareGroup::initTestCase()
{
    // The environment is set before any window exists, so the settings and the staging folder land
    // in this test's folders. The QCOMPARE compares canonical paths to prove that QDir::tempPath
    // follows TMPDIR even through a symlink.
    qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
    // The staging folder of this test only.
    qputenv("TMPDIR", m_temporary.path().toLocal8Bit());
    QCOMPARE(QDir(QDir::tempPath()).canonicalPath(), QDir(m_temporary.path()).canonicalPath());
    m_server = std::make_unique<LoopbackServer>(
        [this](const LoopbackServer::Request &request) {
            return m_answers.value(request.path, Response::text("not found", 404));
        },
        200);
    m_siteWithServer = SiteFileWithServer(m_config.path(), m_server->address());
    QDir().mkpath(m_config.filePath(u"without"_s));
    // An empty server address gives the second site. Both site files must exist, as checked next.
    m_siteWithout = SiteFileWithServer(m_config.filePath(u"without"_s), QString());
    QVERIFY(!m_siteWithServer.isEmpty() && !m_siteWithout.isEmpty());
    // Two files named 图.png in different folders let attachmentsPlusAndMinus show that only the
    // full path, not the name, counts as a duplicate.
    write(m_files.filePath(u"a/图.png"_s), "picture a");
    write(m_files.filePath(u"a/说明.pdf"_s), "pdf");
    write(m_files.filePath(u"b/图.png"_s), "picture b");
}

void TestShareGroup::init()
{
    // Answers are reset so that the 500 or update answers of one function never reach the next.
    // The settings file is removed and the custom file rewritten, so each function starts from
    // storedBefore alone.
    m_answers.clear();
    m_requestsBefore = m_server->requests().size();
    m_answers.insert(kUploadPath, Response::text("收到，谢谢！"));
    QFile::remove(m_config.path() + u"/tarmon/Pluvix/options.ini"_s);
    write(customFile(), storedBefore());
    openWindow(m_siteWithServer);
}

void TestShareGroup::cleanup()
{
    // openWindow also deletes the earlier window, so withoutAServer can switch sites inside one
    // function.
    delete m_window;
    m_window = nullptr;
}

void TestShareGroup::openWindow(const QString &site)
{
    delete m_window;
    // The third field is left empty. unusableCatalogueEndsTheProgram fills it with a catalogue
    // file.
    m_window = new MainWindow({site, m_program.path(), QString()});
    m_window->show();
    // QTRY_VERIFY runs the event loop until the deferred start has finished.
    QTRY_VERIFY(m_window->isStarted());
}

std::unique_ptr<ModalWatcher>
TestShareGroup::addFormula(const std::function<void(FormulaDialog *)> &fillDialog)
{
    // The watcher must exist before buttonAddClick, because the dialog is modal and the call
    // returns only when it and any later boxes are closed. The formula dialog is filled, given
    // fillDialog's extras and confirmed. Every other modal, such as the server's answer, gets Ok.
    auto watcher = std::make_unique<ModalWatcher>([fillDialog](QWidget *modal) {
        if (auto *dialog = qobject_cast<FormulaDialog *>(modal)) {
            fillFormula(dialog);
            fillDialog(dialog);
            dialog->ButtonOKClick();
        } else {
            ModalWatcher::press(modal, QMessageBox::Ok);
        }
    });
    m_window->buttonAddClick(1);
    return watcher;
}

void TestShareGroup::attachmentsPlusAndMinus()
{
    // The dialog is driven directly, and chooseAttachments is replaced so that no file picker
    // opens.
    FormulaDialog dialog(m_window);
    dialog.prepareAdd();
    dialog.show();
    auto *list = dialog.findChild<QListWidget *>(u"ListBoxAboutFiles"_s);
    const QString a = m_files.filePath(u"a/图.png"_s), pdf = m_files.filePath(u"a/说明.pdf"_s),
                  b = m_files.filePath(u"b/图.png"_s);
    QStringList chosen;
    dialog.chooseAttachments = [&chosen] { return chosen; };
    // Several at once; the same full path again is ignored; the same name from elsewhere is kept.
    for (const QStringList &files : {QStringList{a, pdf}, QStringList{a}, QStringList{b}, QStringList{}}) {
        chosen = files;
        dialog.ButtonAddClick();
    }
    QStringList shown;
    for (int i = 0; i < list->count(); ++i)
        shown << list->item(i)->text();
    QCOMPARE(shown, (QStringList{u"图.png"_s, u"说明.pdf"_s, u"图.png"_s}));
    QCOMPARE(dialog.attachments(), (QStringList{a, pdf, b}));

    // "-" asks first; without a selection it does nothing.
    {
        // Cancel is answered to every box. With no current item, ButtonDelClick asks nothing and
        // the count stays 0. With row 1 current, it asks about 说明.pdf, and Cancel keeps all three.
        ModalWatcher no([](QWidget *modal) { ModalWatcher::press(modal, QMessageBox::Cancel); });
        list->clearSelection();
        list->setCurrentItem(nullptr);
        dialog.ButtonDelClick();
        QCOMPARE(no.count(), 0);
        list->setCurrentRow(1);
        dialog.ButtonDelClick();
        QCOMPARE(no.count(), 1);
        QCOMPARE(no.boxes().first().title, u"确认"_s);
        QCOMPARE(no.boxes().first().text, u"确认删除“说明.pdf”吗？"_s);
        QCOMPARE(no.boxes().first().icon, QMessageBox::Question);
        QCOMPARE(dialog.attachments().size(), 3);
    }
    // Ok to the same question removes row 1, leaving a and b.
    ModalWatcher yes([](QWidget *modal) { ModalWatcher::press(modal, QMessageBox::Ok); });
    list->setCurrentRow(1);
    dialog.ButtonDelClick();
    QCOMPARE(yes.count(), 1);
    QCOMPARE(dialog.attachments(), (QStringList{a, b}));

    // The fields are emptied when the dialog opens again, with sharing checked.
    dialog.findChild<QCheckBox *>(u"CheckBoxShare"_s)->setChecked(false);
    dialog.findChild<QLineEdit *>(u"EditMemo"_s)->setText(u"留言"_s);
    // Hiding and showing again resets the list, the memo and the share box. A reopened dialog
    // therefore starts without the previous formula's attachments.
    dialog.hide();
    dialog.show();
    QCOMPARE(list->count(), 0);
    QVERIFY(dialog.findChild<QLineEdit *>(u"EditMemo"_s)->text().isEmpty());
    QVERIFY(dialog.findChild<QCheckBox *>(u"CheckBoxShare"_s)->isChecked());
}

void TestShareGroup::sharesTheStoredFormula()
{
    // Left over from an interrupted run: not sent.
    write(QDir(stagingFolder()).filePath(u"旧文件.txt"_s), "old");
    const QString gone = m_files.filePath(u"gone.txt"_s);
    write(gone, "removed before 确定");
    bool groupShown = false;
    const std::unique_ptr<ModalWatcher> watcher = addFormula([&](FormulaDialog *dialog) {
        // This records the default state inside the dialog before OK: share box checked and group
        // visible.
        groupShown = dialog->findChild<QCheckBox *>(u"CheckBoxShare"_s)->isChecked() &&
                     dialog->findChild<QGroupBox *>(u"GroupBox_Share"_s)->isVisible();
        dialog->findChild<QLineEdit *>(u"EditMemo"_s)->setText(u"请联系 13800000000"_s);
        dialog->findChild<QLineEdit *>(u"EditFormulaSourth"_s)->setText(u"《新城暴雨强度公式》"_s);
        const QStringList files{m_files.filePath(u"a/图.png"_s), gone};
        dialog->chooseAttachments = [files] { return files; };
        dialog->ButtonAddClick();
        QFile::remove(gone); // deleted after it was chosen: skipped
    });
    QVERIFY(groupShown);

    // The new formula is appended as 50002 after the earlier line, in GBK with CRLF.
    const QByteArray stored =
        storedBefore() + GbkText::encode(u"50002|江苏|新城|4369|2011|0.811||8|0.711\r\n"_s);
    QCOMPARE(read(customFile()), stored);
    QCOMPARE(m_window->findChild<QComboBox *>(u"cbb_City"_s)->currentText(), u"新城"_s);

    // Exactly one request is expected since init: the upload, with no update check.
    QCOMPARE(requests().size(), 1);
    const LoopbackServer::Request request = requests().first();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.path, kUploadPath);
    const MultipartFile part = ParseMultipartFile(request);
    // The part must be named as a four-digit number with .zip. The check that follows bounds that
    // number to 1000–9998.
    const QRegularExpressionMatch name = QRegularExpression(u"name=\"file\"; filename=\"(\\d{4})\\.zip\""_s)
                                             .match(QString::fromUtf8(part.headers));
    QVERIFY2(name.hasMatch(), part.headers.constData());
    QVERIFY(name.captured(1).toInt() >= 1000 && name.captured(1).toInt() <= 9998);
    QVERIFY(part.headers.contains("Content-Type: application/zip"));

    const QString zip = m_files.filePath(u"received.zip"_s);
    // The received bytes are written to disk so ZipReader can open them. Each entry is read up to
    // 1 MiB, which is ample for these files. QMap sorts the names, so the comparison does not
    // depend on the order inside the zip.
    write(zip, part.content);
    ZipReader archive(zip);
    QMap<QString, QByteArray> entries;
    for (qint64 i = 0; i < archive.entryCount(); ++i)
        entries.insert(archive.entry(i).name, archive.readAll(i, 1024 * 1024));
    QCOMPARE(entries.keys(), (QStringList{u"信息.txt"_s, u"图.png"_s}));
    QCOMPARE(entries.value(u"图.png"_s), QByteArray("picture a"));
    // The whole custom formula file as stored, the earlier formula with the new one.
    QCOMPARE(entries.value(u"信息.txt"_s),
             GbkText::encode(u"手机=\r\n留言=请联系 13800000000\r\n出处=《新城暴雨强度公式》\r\n"_s) +
                 stored);

    // The only box is the server's reply text, shown as information titled 信息. The staging folder
    // is removed after the upload.
    QCOMPARE(watcher->boxes().size(), 1);
    QCOMPARE(watcher->boxes().first().title, u"信息"_s);
    QCOMPARE(watcher->boxes().first().text, u"收到，谢谢！"_s);
    QCOMPARE(watcher->boxes().first().icon, QMessageBox::Information);
    QVERIFY(!QFileInfo::exists(stagingFolder()));
}

void TestShareGroup::uncheckedShareSendsNothing()
{
    const std::unique_ptr<ModalWatcher> watcher = addFormula([](FormulaDialog *dialog) {
        auto *share = dialog->findChild<QCheckBox *>(u"CheckBoxShare"_s);
        QVERIFY(share->isChecked());
        // Clicking near the left edge at half height toggles the box as a user would. Unchecking
        // must hide the share group at once.
        QTest::mouseClick(share, Qt::LeftButton, {}, QPoint(8, share->height() / 2));
        QVERIFY(!share->isChecked());
        QVERIFY(!dialog->findChild<QGroupBox *>(u"GroupBox_Share"_s)->isVisible());
        dialog->findChild<QLineEdit *>(u"EditMemo"_s)->setText(u"不发送"_s);
    });
    QVERIFY(read(customFile()).contains(GbkText::encode(u"50002|江苏|新城|"_s)));
    // The wait gives a late upload time to reach the server before the test asserts that none
    // came.
    QTest::qWait(100);
    QVERIFY(requests().isEmpty());
    QVERIFY(watcher->boxes().isEmpty());
    QVERIFY(!QFileInfo::exists(stagingFolder()));
}

void TestShareGroup::failedUploadKeepsTheStoredFormula()
{
    // A 500 answer must give one error box, while the formula stays stored and selected in both
    // combo boxes of the main window.
    m_answers.insert(kUploadPath, Response::text("<h1>Internal Server Error</h1>", 500));
    const std::unique_ptr<ModalWatcher> watcher = addFormula([](FormulaDialog *) {});
    QCOMPARE(requests().size(), 1);
    QCOMPARE(watcher->boxes().size(), 1);
    QCOMPARE(watcher->boxes().first().title, u"错误"_s);
    QCOMPARE(watcher->boxes().first().text, u"出错：服务器返回错误 500 Error"_s);
    QVERIFY(read(customFile()).contains(GbkText::encode(u"50002|江苏|新城|"_s)));
    QCOMPARE(m_window->findChild<QComboBox *>(u"cbb_City"_s)->currentText(), u"新城"_s);
    QCOMPARE(m_window->findChild<QComboBox *>(u"ComboBoxFormulaInCity"_s)->currentText(), u"公式一 自定义"_s);
    QVERIFY(!QFileInfo::exists(stagingFolder()));
}

void TestShareGroup::withoutAServer()
{
    // The site without a server: the share box is hidden and unchecked. The dialog shrinks to end
    // 8 pixels below OK, because QRect::bottom is inclusive and bottom()+1 is the first row under
    // the button.
    openWindow(m_siteWithout);
    bool hidden = false;
    const std::unique_ptr<ModalWatcher> watcher = addFormula([&hidden](FormulaDialog *dialog) {
        auto *share = dialog->findChild<QCheckBox *>(u"CheckBoxShare"_s);
        auto *ok = dialog->findChild<QPushButton *>(u"ButtonOK"_s);
        hidden = share->isHidden() && !share->isChecked() &&
                 dialog->findChild<QGroupBox *>(u"GroupBox_Share"_s)->isHidden() &&
                 dialog->height() == ok->geometry().bottom() + 1 + 8;
    });
    QVERIFY(hidden);
    QVERIFY(read(customFile()).contains(GbkText::encode(u"50002|江苏|新城|"_s)));
    QVERIFY(watcher->boxes().isEmpty());

    // 检查更新 says that no server is set, and opens no window.
    m_window->findChild<QAction *>(u"menu_CheckUpdate"_s)->trigger();
    QCOMPARE(watcher->boxes().size(), 1);
    QCOMPARE(watcher->boxes().first().title, u"提示"_s);
    QCOMPARE(watcher->boxes().first().text, u"没有设置更新服务器，不能检查更新"_s);
    QCOMPARE(watcher->count(), 2); // the dialog and the box, no update window
    QVERIFY(requests().isEmpty());
}

// The check answer is version|link|text ending in @@@@. 2.13 is treated as not newer than the
// running program, and 2.14 as newer.
void TestShareGroup::checkForUpdateFromTheMenu()
{
    QAction *menu = m_window->findChild<QAction *>(u"menu_CheckUpdate"_s);
    QVERIFY(menu->isEnabled());
    QCOMPARE(menu->text(), u"检查更新..."_s);

    // Not newer: a message, no window.
    m_answers.insert(kCheckPath, Response::text("2.13|http://h/p.zip|说明@@@@"));
    {
        ModalWatcher watcher;
        menu->trigger();
        QCOMPARE(watcher.count(), 1);
        QCOMPARE(watcher.boxes().first().text, u"已经是最新版本了"_s);
    }
    // Newer: the window with what is new, closed with "取消".
    m_answers.insert(kCheckPath, Response::text("2.14|http://h/p.zip|新增：自动升级@@@@"));
    QString shown;
    {
        // Cancel closes the update window. The watcher sees that one modal and no box, and the
        // text shown is the part after the link without @@@@.
        ModalWatcher watcher([&shown](QWidget *modal) {
            if (auto *form = qobject_cast<UpdateDialog *>(modal)) {
                shown = form->findChild<QPlainTextEdit *>(u"Memo_WhatNew"_s)->toPlainText();
                QTest::mouseClick(form->findChild<QPushButton *>(u"Button_Cancle"_s), Qt::LeftButton);
            }
        });
        menu->trigger();
        QCOMPARE(watcher.count(), 1);
        QVERIFY(watcher.boxes().isEmpty());
    }
    QCOMPARE(shown, u"新增：自动升级"_s);
    // Two requests: one for each trigger.
    QCOMPARE(requests().size(), 2);
    QVERIFY(m_window->isVisible());
}

QTEST_MAIN(TestShareGroup)
#include "tst_sharegroup.moc"
