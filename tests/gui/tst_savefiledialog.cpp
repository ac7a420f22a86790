// The save dialog of the exports and the panel's files: the extension a typed name takes, and the
// question before a file that the added extension names is replaced.

#include "ModalWatcher.h"

#include "widgets/SaveFileDialog.h"

#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Checks the extension rule of SaveFileDialog::withExtension row by row, then the overwrite
// question getSaveFileName asks after it adds the extension.
class TestSaveFileDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void extension_data();
    void extension();
    void replacingAFileTheExtensionNames_data();
    void replacingAFileTheExtensionNames();
};

void TestSaveFileDialog::extension_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("filters");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<QString>("written");

    const QStringList pictures{u"PNG 图片 (*.png)"_s, u"SVG 矢量图 (*.svg)"_s};
    // The second data filter is "(*)", which accepts any file name.
    const QStringList data{u"文本文件（*.txt） (*.txt)"_s, u"文本文件（*.*） (*)"_s};
    // The typed extension matches a filter regardless of case, so the name is kept as typed
    // although filter 0 is chosen.
    QTest::newRow("extension of a filter, any case") << u"曲线.SVG"_s << pictures << 0 << u"曲线.SVG"_s;
    QTest::newRow("none: the chosen filter's") << u"曲线"_s << pictures << 1 << u"曲线.svg"_s;
    // .txt matches no picture filter, so the chosen filter's .png is appended after it.
    QTest::newRow("another extension is kept and extended")
        << u"曲线.txt"_s << pictures << 0 << u"曲线.txt.png"_s;
    // Only the part after the last slash counts: "a.b" is a folder, so the name has no extension
    // and gets .png.
    QTest::newRow("a dot in a folder's name") << u"a.b/曲线"_s << pictures << 0 << u"a.b/曲线.png"_s;
    QTest::newRow("any file: any extension stays") << u"管线.dat"_s << data << 1 << u"管线.dat"_s;
    // With the "(*)" filter chosen and no extension typed, the first filter's .txt is used.
    QTest::newRow("any file, no extension: the first filter's") << u"管线"_s << data << 1 << u"管线.txt"_s;
}

void TestSaveFileDialog::extension()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, filters);
    QFETCH(int, chosen);
    // Each row passes the chosen filter by its index into filters.
    QTEST(SaveFileDialog::withExtension(typed, filters, filters.at(chosen)), "written");
}

void TestSaveFileDialog::replacingAFileTheExtensionNames_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("replace"); // the answer to the question
    QTest::addColumn<int>("questions");
    QTest::addColumn<QString>("chosen");
    QTest::newRow("replaced") << u"雨型"_s << true << 1 << u"雨型.png"_s;
    // An empty chosen means the dialog returns an empty string.
    QTest::newRow("kept") << u"雨型"_s << false << 1 << QString();
    QTest::newRow("no such file: no question") << u"雨型2"_s << false << 0 << u"雨型2.png"_s;
}

void TestSaveFileDialog::replacingAFileTheExtensionNames()
{
    QFETCH(QString, typed);
    QFETCH(bool, replace);
    QTemporaryDir dir;
    // An empty 雨型.png exists, so typing 雨型 names it only once .png is added.
    QFile existing(dir.filePath(u"雨型.png"_s));
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.close();
    int questions = 0;
    QString question;
    // Answers each modal window as it opens. The file dialog gets the typed name and is accepted;
    // a message box is counted, its text kept, and pressed Ok or Cancel as the row says.
    ModalWatcher watcher([&](QWidget *window) {
        if (auto *dialog = qobject_cast<QFileDialog *>(window)) {
            dialog->selectFile(dir.filePath(typed));
            QMetaObject::invokeMethod(dialog, "accept");
        } else if (qobject_cast<QMessageBox *>(window)) {
            ++questions;
            question = qobject_cast<QMessageBox *>(window)->text();
            ModalWatcher::press(window, replace ? QMessageBox::Ok : QMessageBox::Cancel);
        }
    });
    QWidget parent;
    const QString result = SaveFileDialog::getSaveFileName(&parent, u"导出雨型图片"_s,
                                                           dir.filePath(u"x.png"_s), {u"PNG 图片 (*.png)"_s});
    QTEST(questions, "questions");
    QFETCH(QString, chosen);
    // Cancel yields an empty result; otherwise the path carries the added .png.
    QCOMPARE(result, chosen.isEmpty() ? QString() : dir.filePath(chosen));
    if (questions)
        QVERIFY2(question.contains(u"已存在"_s), qPrintable(question));
}

QTEST_MAIN(TestSaveFileDialog)
#include "tst_savefiledialog.moc"
