// The update window "自动升级" against a server the test runs on 127.0.0.1: the check decides
// whether the window is shown and with what; "升级" runs the progress bar over the download and the
// steps after it, installs a signed package and starts the new program; "取消" aborts a running
// transfer; a refused package says why; an installation the program cannot write to names the
// package manager in place of "升级".

#include "LoopbackServer.h"
#include "ModalWatcher.h"
#include "SigningKey.h"
#include "TestSupport.h"

#include "platform/ZipArchive.h"
#include "services/UpdateDialog.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

using Response = LoopbackServer::Response;

namespace {

// The version check is requested while the dialog is being built: the checks run right after
// construction, with no event loop in between.
const QByteArray kCheckPath = "/zb_users/upload/pluvix/update.php";
// The new program: started, it leaves a mark beside itself.
const QByteArray kProgram = "#!/bin/sh\necho started > \"$(dirname \"$0\")/started.txt\"\n";

// Creates any missing parent folders and replaces existing content. On request it adds the owner's
// execute bits, so the file can be started as a program.
void write(const QString &path, const QByteArray &bytes, bool executable = false)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    if (executable)
        file.setPermissions(file.permissions() | QFile::ExeOwner | QFile::ExeUser);
}

// An absent file reads as a marker text instead of empty bytes, so a comparison tells a missing
// file apart from an empty one.
QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// Maps each file's path relative to the folder, including hidden files and subfolders, to its
// content. The QMap keeps keys sorted, so two snapshots compare equal regardless of listing order.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), read(path));
    }
    return files;
}

} // namespace

class TestUpdateWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void checkDecidesTheWindow_data();
    void checkDecidesTheWindow();
    void installStartsTheNewProgram();
    void cancelAbortsTheDownload();
    void refusedPackageSaysWhy();
    void packageManagerInstallation();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    UpdateDialog *window(const QString &programFolder, const QString &publicKey);
    template <typename T> T *child(UpdateDialog *form, const char *name) const
    {
        return form->findChild<T *>(QLatin1String(name));
    }

    QTemporaryDir m_dir;
    // m_key signs the package. Giving the dialog m_otherKey's public key makes the signature check
    // refuse the package.
    std::unique_ptr<SigningKey> m_key, m_otherKey;
    std::unique_ptr<LoopbackServer> m_server;
    // Read by the server's callback for each request. A path with no entry is answered 404.
    QMap<QByteArray, Response> m_answers; // by path
    // A separate installation folder for each test function and data row, rebuilt in init.
    QString m_program;
    // The dialogs' parent. Each test's unique_ptr deletes its dialog at the end of the test
    // function, before cleanup deletes this owner, so no dialog is deleted twice.
    QWidget *m_owner = nullptr;
};

void TestUpdateWindow::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_server = std::make_unique<LoopbackServer>(
        [this](const LoopbackServer::Request &request) {
            return m_answers.value(request.path, Response::text("not found", 404));
        },
        500);
    m_key = std::make_unique<SigningKey>(m_dir.path(), u"maker"_s);
    m_otherKey = std::make_unique<SigningKey>(m_dir.path(), u"other"_s);
    QVERIFY(m_key->isValid() && m_otherKey->isValid());

    // The package: a program of a new name, a picture in res/ and the list.
    const QString zip = path(u"lanheng-2.14.zip"_s);
    ZipWriter writer(zip);
    // The package's file list uses CR LF line ends and a backslash in the subfolder path, and
    // names the list itself.
    writer.addBytes(u"update.ini"_s, "lanheng-2.14\r\nres\\beijing.jpg\r\nupdate.ini\r\n");
    // The octal mode marks a regular file with execute bits, so the program can be started once
    // unpacked.
    writer.addBytes(u"lanheng-2.14"_s, kProgram, 0100755);
    writer.addBytes(u"res/beijing.jpg"_s, "picture of Beijing");
    writer.commit();
    // Signing leaves the signature beside the package, under the .minisig name that init serves.
    QVERIFY(m_key->sign(zip));
}

void TestUpdateWindow::init()
{
    m_answers.clear();
    // The default check answer is the version, the package URL and the notes on separate CR LF
    // lines, then the @@@@ end mark. Each | in the notes becomes a line break in the memo:
    // "新增：自动升级|修正：管径计算" shows as two lines.
    m_answers.insert(kCheckPath,
                     Response::text("2.14\r\n" + m_server->url(u"/p/lanheng-2.14.zip"_s).toString().toUtf8() +
                                    "\r\n新增：自动升级|修正：管径计算@@@@<html></html>"));
    m_answers.insert("/p/lanheng-2.14.zip", Response::text(read(path(u"lanheng-2.14.zip"_s))));
    m_answers.insert("/p/lanheng-2.14.zip.minisig",
                     Response::text(read(path(u"lanheng-2.14.zip.minisig"_s))));
    // Example: the row "the same version" of checkDecidesTheWindow gets the folder
    // "program-checkDecidesTheWindow-the same version".
    m_program =
        path(u"program-%1"_s.arg(QString::fromLatin1(QTest::currentTestFunction())) +
             (QTest::currentDataTag() ? u"-"_s + QString::fromUtf8(QTest::currentDataTag()) : QString()));
    // Clears anything a previous run left, so every test starts from the same old installation.
    QDir(m_program).removeRecursively();
    // The installed program that is running, under its old name. Its list below names the files of
    // this installation.
    write(m_program + u"/lanheng"_s, "program 2.13", true);
    write(m_program + u"/update.ini"_s, "lanheng\r\nupdate.ini\r\n");
    m_owner = new QWidget;
}

void TestUpdateWindow::cleanup()
{
    delete m_owner;
}

UpdateDialog *TestUpdateWindow::window(const QString &programFolder, const QString &publicKey)
{
    SiteSettings site;
    site.serverAddress = m_server->address();
    site.updatePublicKey = publicKey;
    UpdateService::Options options;
    options.http.transferTimeoutMs = 2000;
    options.releaseFiles = {u"lanheng"_s, u"update.ini"_s};
    // The running executable always points into m_program, even when programFolder names another
    // folder, as in packageManagerInstallation.
    options.runningExecutable = m_program + u"/lanheng"_s;
    return new UpdateDialog(site, programFolder, m_owner, options);
}

void TestUpdateWindow::checkDecidesTheWindow_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("memo");
    // Expected box title and text joined by one space.
    QTest::addColumn<QString>("box"); // title and text, empty for none
    QTest::addColumn<int>("icon");

    // An empty answer keeps the default answer inserted by init.
    QTest::newRow("newer: what is new, split at | and CR LF")
        << QByteArray() << true << u"新增：自动升级\n修正：管径计算"_s << QString() << 0;
    QTest::newRow("the same version")
        << QByteArray("2.13|http://h/p.zip|说明@@@@") << false << u"已经是最新版本"_s
        << u"提示 已经是最新版本了"_s << int(QMessageBox::Information);
    QTest::newRow("no end mark: the window opens with its design text")
        << QByteArray("2.14|http://h/p.zip|说明") << true << u"已经是最新版本"_s
        << u"错误 出错：更新信息无效：缺少结束标记“@@@@”"_s << int(QMessageBox::Critical);
    // 1e999 is beyond any finite double, so the version fails as a number while the answer is
    // otherwise well formed.
    QTest::newRow("a version that is no number")
        << QByteArray("1e999|http://h/p.zip@@@@") << true << u"已经是最新版本"_s
        << u"错误 出错：更新信息中的版本号“1e999”不是有效的数值"_s << int(QMessageBox::Critical);
}

void TestUpdateWindow::checkDecidesTheWindow()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, box);
    if (!answer.isEmpty())
        m_answers.insert(kCheckPath, Response::text(answer));
    // With no callback, the watcher only records the message boxes opened while it lives.
    ModalWatcher watcher;
    std::unique_ptr<UpdateDialog> form(window(m_program, m_key->publicKey()));
    QCOMPARE(form->windowTitle(), u"自动升级"_s);
    QTEST(form->isToBeShown(), "shown");
    QTEST(child<QPlainTextEdit>(form.get(), "Memo_WhatNew")->toPlainText(), "memo");
    // Any check result opens at most one box.
    QCOMPARE(watcher.boxes().size(), box.isEmpty() ? 0 : 1);
    if (!box.isEmpty()) {
        QCOMPARE(watcher.boxes().first().title + u' ' + watcher.boxes().first().text, box);
        QTEST(int(watcher.boxes().first().icon), "icon");
    }
    QCOMPARE(m_server->requests().last().headers.value("user-agent"), QByteArray("PluvixAgent"));
}

void TestUpdateWindow::installStartsTheNewProgram()
{
    ModalWatcher watcher;
    std::unique_ptr<UpdateDialog> form(window(m_program, m_key->publicKey()));
    QVERIFY(form->isToBeShown());
    form->show();
    auto *bar = child<QProgressBar>(form.get(), "ProgressBar1");
    QCOMPARE(bar->value(), 0);
    // The whole upgrade runs inside this click: when the click returns, the notice has been shown,
    // the files are in place and the dialog has closed.
    QTest::mouseClick(child<QPushButton>(form.get(), "Button_OK"), Qt::LeftButton);

    QCOMPARE(watcher.boxes().size(), 1);
    // The one box is the protection notice shown before the download. The upgrade itself raised no
    // error.
    QCOMPARE(watcher.boxes().first().text, UpdateService::kProtectionNotice);
    QVERIFY(form->isInstalled());
    QVERIFY(!form->isVisible());
    // The bar ran over the download and the three steps after it to its end.
    QCOMPARE(bar->maximum(), int(QFileInfo(path(u"lanheng-2.14.zip"_s)).size()) + 1000000);
    QCOMPARE(bar->value(), bar->maximum());
    QCOMPARE(read(m_program + u"/res/beijing.jpg"_s), QByteArray("picture of Beijing"));
    QCOMPARE(read(m_program + u"/lanheng-2.14"_s), kProgram);
    // Only the new name remains: the old executable is removed.
    QVERIFY(!QFile::exists(m_program + u"/lanheng"_s));
    // The new program, by its new name, was started.
    QTRY_COMPARE(read(m_program + u"/started.txt"_s), QByteArray("started\n"));
}

// "取消" is pressed while the package arrives: the window's events are handled during the
// transfer, which ends without a message; only the partial package is left.
void TestUpdateWindow::cancelAbortsTheDownload()
{
    // For this test the package download sends part of the package and then waits without
    // finishing.
    m_answers["/p/lanheng-2.14.zip"].mode = Response::Mode::Stall;
    const QMap<QString, QByteArray> before = snapshot(m_program);
    ModalWatcher watcher;
    std::unique_ptr<UpdateDialog> form(window(m_program, m_key->publicKey()));
    form->show();
    auto *cancel = child<QPushButton>(form.get(), "Button_Cancle");
    // Pressed once the server has sent half of the package and waits.
    QTimer press;
    // The timer fires every 10 ms inside the OK click, because events are handled during the
    // transfer. It clicks cancel only once the package download is the latest request and the
    // button is on show.
    connect(&press, &QTimer::timeout, cancel, [&] {
        if (m_server->requests().last().path == "/p/lanheng-2.14.zip" && cancel->isVisible())
            QTest::mouseClick(cancel, Qt::LeftButton);
    });
    press.start(10);
    QElapsedTimer timer;
    timer.start();
    QTest::mouseClick(child<QPushButton>(form.get(), "Button_OK"), Qt::LeftButton);
    // The limit of 1500 ms is below the 2000 ms transfer time-out set in window(), so a pass shows
    // the cancel ended the transfer.
    QVERIFY(timer.elapsed() < 1500); // not ended by the time-out
    QVERIFY(!form->isVisible());
    QVERIFY(!form->isInstalled());
    QCOMPARE(watcher.boxes().size(), 1); // the notice before the download, no error
    QMap<QString, QByteArray> after = snapshot(m_program);
    // The partial download lies at update/update.zip. Apart from that file, the folder must match
    // the snapshot taken before.
    QVERIFY(after.contains(u"update/update.zip"_s));
    after.remove(u"update/update.zip"_s);
    QCOMPARE(after, before);
}

void TestUpdateWindow::refusedPackageSaysWhy()
{
    const QMap<QString, QByteArray> before = snapshot(m_program);
    ModalWatcher watcher;
    std::unique_ptr<UpdateDialog> form(window(m_program, m_otherKey->publicKey()));
    form->show();
    auto *ok = child<QPushButton>(form.get(), "Button_OK");
    QTest::mouseClick(ok, Qt::LeftButton);
    // Two boxes appear: the protection notice, then the refusal.
    QCOMPARE(watcher.boxes().size(), 2);
    QCOMPARE(watcher.boxes().last().title, u"错误"_s);
    QVERIFY(watcher.boxes().last().text.startsWith(u"出错：升级包由另一把密钥签名"_s));
    QVERIFY(form->isVisible());
    QVERIFY(!ok->isEnabled()); // "升级" stays disabled for the window's life
    QVERIFY(!form->isInstalled());
    // A refused package changes nothing in the installation.
    QCOMPARE(snapshot(m_program), before);
}

void TestUpdateWindow::packageManagerInstallation()
{
    ModalWatcher watcher;
    // The program cannot write to this folder, because it does not exist. The running executable
    // still points into m_program.
    std::unique_ptr<UpdateDialog> form(window(m_program + u"/no such folder"_s, m_key->publicKey()));
    form->show();
    QVERIFY(form->isToBeShown());
    QCOMPARE(child<QPlainTextEdit>(form.get(), "Memo_WhatNew")->toPlainText(),
             u"新增：自动升级\n修正：管径计算"_s);
    QVERIFY(!child<QPushButton>(form.get(), "Button_OK")->isVisible());
    auto *label = child<QLabel>(form.get(), "Label_PackageManager");
    QVERIFY(label->isVisible());
    QCOMPARE(label->text(), UpdateService::kPackageManagerMessage);
    QVERIFY(child<QPushButton>(form.get(), "Button_Cancle")->isVisible());
    // Not even the protection notice appears, because no download is offered.
    QVERIFY(watcher.boxes().isEmpty());
}

QTEST_MAIN(TestUpdateWindow)
#include "tst_updatewindow.moc"
