// The formula dialog and the main window's formula editing over the built-in catalogue: the skeleton
// per style and symbol, the balloon order, the height rule, add, modify, cancel and delete, and the
// type-ahead of the province and city selectors.

#include "TestSupport.h"

#include "app/FormulaDialog.h"
#include "app/InputPanel.h"
#include "app/MainWindow.h"
#include "catalogue/CustomFormulaFile.h"
#include "catalogue/RegionSelection.h"
#include "platform/GbkText.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Collects every item text of a combo box in index order, so that a whole list can be compared in
// one QCOMPARE; an empty box gives an empty list.
QStringList itemsOf(const QComboBox *box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// Returns the whole file as bytes, or an empty array when the file cannot be opened, so a missing
// file simply compares unequal to any expected content.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs `answer` once the modal dialog or message box is up.
void whenModal(const std::function<void(QWidget *)> &answer)
{
    // A zero-delay single shot fires only when the event loop next runs, which is inside the modal
    // loop entered by the click that follows each call, so whenModal must be called before that
    // click.
    QTimer::singleShot(0, [answer] {
        QWidget *modal = QApplication::activeModalWidget();
        // QVERIFY here returns from this lambda, not from the test function that queued it, so
        // answer runs only when a modal widget exists.
        QVERIFY(modal);
        answer(modal);
    });
}

} // namespace

// Drives the dialog both directly and through the main window; each test function gets a new
// window over the same two temporary directories.
class TestFormulaDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void skeletonFollowsStyleAndSymbol_data();
    void skeletonFollowsStyleAndSymbol();
    void balloonNamesTheFirstFieldAtFault();
    void heightFollowsTheShareBox();
    void addStoresSelectsAndCalculates();
    void modifyShowsTheFormulaAndStoresIt();
    void cancelWritesNothing();
    void deleteAsksFirst();
    void automaticCityCannotBeEdited();
    void typeAheadNarrowsTheProvinces();
    void typeAheadOfTheCity();

private:
    // edit searches the children of m_dialog and box those of m_window; both return null when no
    // child carries the name.
    QLineEdit *edit(const char *name) const { return m_dialog->findChild<QLineEdit *>(QLatin1String(name)); }
    QComboBox *box(const char *name) const { return m_window->findChild<QComboBox *>(QLatin1String(name)); }
    // Sets the index and then emits activated by hand, because setCurrentIndex alone does not emit
    // activated, and the window's reaction to a user's choice is driven through that signal.
    void pick(const char *name, const QString &text);
    // The custom formula file lives in the program directory, not in the configuration directory.
    QString customFile() const { return m_program.filePath(CustomFormulaFile::fileName()); }

    // m_config is the configuration root for the whole run and m_program the program directory
    // given to every MainWindow; both are removed with the test object.
    QTemporaryDir m_config;
    QTemporaryDir m_program;
    // Path of the site file built once in initTestCase and shared by every window.
    QString m_site;
    MainWindow *m_window = nullptr;
    // Parented to m_window, so it is destroyed with the window in cleanup.
    FormulaDialog *m_dialog = nullptr;
};

void TestFormulaDialog::initTestCase()
{
    // Set before any window exists, so options are read and written under the temporary directory
    // rather than the user's own.
    qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
    // No server: storing a formula sends nothing anywhere (sharing has its own test).
    m_site = SiteFileWithServer(m_config.path(), QString());
    QVERIFY(!m_site.isEmpty());
}

void TestFormulaDialog::init()
{
    // Options and custom formulas are removed before each window is built, so no test sees what an
    // earlier one stored.
    QFile::remove(m_config.path() + u"/tarmon/Pluvix/options.ini"_s);
    QFile::remove(customFile());
    m_window = new MainWindow({m_site, m_program.path(), QString()});
    m_window->show();
    // Start-up finishes asynchronously; QTRY_VERIFY polls isStarted until it turns true or the
    // default timeout runs out.
    QTRY_VERIFY(m_window->isStarted());
    m_dialog = new FormulaDialog(m_window);
}

void TestFormulaDialog::cleanup()
{
    // Deleting the window also deletes m_dialog and any dialog a test parented to it; the pointer
    // only has to be cleared.
    delete m_window;
    m_dialog = nullptr;
}

void TestFormulaDialog::pick(const char *name, const QString &text)
{
    QComboBox *selector = box(name);
    const int index = selector->findText(text);
    // A name not in the list fails here with the text in the message, so an index of -1 never
    // reaches setCurrentIndex.
    QVERIFY2(index >= 0, qPrintable(text));
    selector->setCurrentIndex(index);
    Q_EMIT selector->activated(index);
}

// Each row gives the unit, style and log indexes, then the expected symbol, bracket and log labels
// and the a1 and c placeholders and tooltips: unit 0 gives 167A1 with tooltips set, units 1 and 2
// give A1 with no tooltip, and style index 1 turns the left bracket into " + " and empties the
// right one.
void TestFormulaDialog::skeletonFollowsStyleAndSymbol_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("log");
    QTest::addColumn<QStringList>("labels"); // symbol, brackets, log
    QTest::addColumn<QStringList>("placeholders");
    QTest::addColumn<QStringList>("tips");
    QTest::newRow("q style one lg") << 0 << 0 << 0 << QStringList{u"q="_s, u"(1+"_s, u")"_s, u"lgP"_s}
                                    << QStringList{u"167A1"_s, u"C"_s} << QStringList{u"167A1"_s, u"C"_s};
    QTest::newRow("q style two ln") << 0 << 1 << 1 << QStringList{u"q="_s, u" + "_s, QString(), u"lnP"_s}
                                    << QStringList{u"167A1"_s, u"167A1C"_s}
                                    << QStringList{u"167A1"_s, u"167A1C"_s};
    QTest::newRow("i mm/min style one") << 1 << 0 << 0 << QStringList{u"i="_s, u"(1+"_s, u")"_s, u"lgP"_s}
                                        << QStringList{u"A1"_s, u"C"_s} << QStringList{QString(), QString()};
    QTest::newRow("i mm/h style two") << 2 << 1 << 0 << QStringList{u"i="_s, u" + "_s, QString(), u"lgP"_s}
                                      << QStringList{u"A1"_s, u"C"_s} << QStringList{QString(), QString()};
}

void TestFormulaDialog::skeletonFollowsStyleAndSymbol()
{
    QFETCH(int, unit);
    QFETCH(int, style);
    QFETCH(int, log);
    QFETCH(QStringList, labels);
    QFETCH(QStringList, placeholders);
    QFETCH(QStringList, tips);
    // A fresh dialog: the tooltips are those of the skeleton shown, not of one shown before.
    auto *dialog = new FormulaDialog(m_window);
    auto *units = dialog->findChild<QComboBox *>(u"ComboBoxType_DanWei"_s);
    QCOMPARE(itemsOf(units),
             (QStringList{u"暴雨强度 q (L/s·ha)"_s, u"暴雨强度 i (mm/min)"_s, u"暴雨强度 i (mm/h)"_s}));
    QCOMPARE(itemsOf(dialog->findChild<QComboBox *>(u"ComboBoxType_DuiShu"_s)),
             (QStringList{u"   lg"_s, u"   ln"_s}));
    if (unit != 0) {
        // The tooltips of the q skeleton stay set, as only the symbol q sets them.
        dialog->findChild<QLineEdit *>(u"Edit_a1_1"_s)->setToolTip(QString());
        dialog->findChild<QLineEdit *>(u"Edit_c_1"_s)->setToolTip(QString());
    }
    units->setCurrentIndex(unit);
    dialog->findChild<QComboBox *>(u"ComboBoxType_YangShi"_s)->setCurrentIndex(style);
    dialog->findChild<QComboBox *>(u"ComboBoxType_DuiShu"_s)->setCurrentIndex(log);
    QStringList shown;
    // Reads the four skeleton labels in the same order as the labels column.
    for (const char *name : {"Label_qi_1", "Label_LeftBracket_1", "Label_RightBracket_1", "Label_LGLN_1"})
        shown << dialog->findChild<QLabel *>(QLatin1String(name))->text();
    QCOMPARE(shown, labels);
    auto *a1 = dialog->findChild<QLineEdit *>(u"Edit_a1_1"_s);
    auto *c = dialog->findChild<QLineEdit *>(u"Edit_c_1"_s);
    QCOMPARE((QStringList{a1->placeholderText(), c->placeholderText()}), placeholders);
    QCOMPARE((QStringList{a1->toolTip(), c->toolTip()}), tips);
    QCOMPARE(dialog->findChild<QLineEdit *>(u"Edit_b_1"_s)->placeholderText(), u"b"_s);
    QCOMPARE(dialog->findChild<QLineEdit *>(u"Edit_n_1"_s)->placeholderText(), u"n"_s);
    // Deleted here so that one dialog per data row does not pile up under the window until
    // cleanup.
    delete dialog;
}

void TestFormulaDialog::balloonNamesTheFirstFieldAtFault()
{
    // prepareAdd opens the dialog in its add state with empty fields, so the first press of OK
    // fails on the province.
    m_dialog->prepareAdd();
    m_dialog->show();
    auto *ok = m_dialog->findChild<QPushButton *>(u"ButtonOK"_s);
    // The fields in the order the balloon reports them, each with a valid value; the loop fills
    // them one at a time, so each press moves the fault one field on.
    const QList<std::pair<const char *, QString>> steps = {
        {"EditProvince", u"江苏"_s}, {"EditCity", u"无锡"_s}, {"Edit_a1_1", u"2011"_s},
        {"Edit_c_1", u"0.811"_s},    {"Edit_b_1", u"8"_s},    {"Edit_n_1", u"0.711"_s}};
    // The bracketed names the balloon shows, index-aligned with steps.
    const QStringList labels = {u"[省/直辖市]"_s, u"[市/地]"_s, u"[167A1]"_s, u"[C]"_s, u"[b]"_s, u"[n]"_s};
    for (qsizetype i = 0; i < steps.size(); ++i) {
        QTest::mouseClick(ok, Qt::LeftButton);
        QCOMPARE(m_dialog->balloonText(), u"出错："_s + labels.at(i) + u"数值有误，请检查！"_s);
        QCOMPARE(m_dialog->focusWidget(), edit(steps.at(i).first));
        QVERIFY(m_dialog->isVisible());
        // A text that is not a plain number is refused the same way.
        edit(steps.at(i).first)->setText(i >= 2 ? u"1e3"_s : u"   "_s);
        QTest::mouseClick(ok, Qt::LeftButton);
        QCOMPARE(m_dialog->balloonText(), u"出错："_s + labels.at(i) + u"数值有误，请检查！"_s);
        edit(steps.at(i).first)->setText(steps.at(i).second);
    }
    // The balloon goes after 1.5 s.
    QTRY_VERIFY_WITH_TIMEOUT(m_dialog->balloonText().isEmpty(), 3000);
    QTest::mouseClick(ok, Qt::LeftButton);
    // With all six fields valid, OK accepts and hides the dialog, and draft() carries the c value
    // as its second parameter.
    QVERIFY(!m_dialog->isVisible());
    QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
    QCOMPARE(m_dialog->draft().secondParameter(), u"0.811"_s);
}

void TestFormulaDialog::heightFollowsTheShareBox()
{
    m_dialog->prepareAdd();
    m_dialog->show();
    auto *share = m_dialog->findChild<QCheckBox *>(u"CheckBoxShare"_s);
    auto *group = m_dialog->findChild<QGroupBox *>(u"GroupBox_Share"_s);
    auto *ok = m_dialog->findChild<QPushButton *>(u"ButtonOK"_s);
    // Sharing is checked whenever the dialog opens, with its group in sight.
    QVERIFY(share->isChecked() && share->isVisible() && group->isVisible());
    // QRect::bottom is inclusive, hence the added 1, and 8 more follow below: a group at y 200
    // with height 100 has bottom 299, so the dialog must be 308 high.
    QCOMPARE(m_dialog->height(), group->geometry().bottom() + 1 + 8);
    // The click lands near the left edge at half the box's height, inside the check indicator.
    QTest::mouseClick(share, Qt::LeftButton, {}, QPoint(8, share->height() / 2));
    QVERIFY(!share->isChecked() && group->isHidden());
    // With the group hidden, the OK button is the lowest control and sets the height by the same
    // rule.
    QCOMPARE(m_dialog->height(), ok->geometry().bottom() + 1 + 8);
    m_dialog->hide();
    m_dialog->show();
    // Reopening checks the box again, so an unchecked state does not carry over to the next
    // opening.
    QVERIFY(share->isChecked() && group->isVisible());
    QCOMPARE(m_dialog->height(), group->geometry().bottom() + 1 + 8);

    // Without a server the box and the group stay hidden and unchecked, also on the next opening.
    m_dialog->setSharingOffered(false);
    QVERIFY(!share->isChecked() && share->isHidden() && group->isHidden());
    // shareChecked agrees with the hidden, unchecked box.
    QVERIFY(!m_dialog->shareChecked());
    m_dialog->hide();
    m_dialog->show();
    QVERIFY(!share->isChecked() && share->isHidden() && group->isHidden());
    QCOMPARE(m_dialog->height(), ok->geometry().bottom() + 1 + 8);
}

void TestFormulaDialog::addStoresSelectsAndCalculates()
{
    // Queued before the Add click below, which enters the dialog's modal loop and returns only
    // after this lambda presses OK.
    whenModal([](QWidget *modal) {
        auto *dialog = qobject_cast<FormulaDialog *>(modal);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), u"添加"_s);
        QVERIFY(dialog->findChild<QLineEdit *>(u"EditProvince"_s)->isEnabled());
        dialog->findChild<QLineEdit *>(u"EditProvince"_s)->setText(u"江苏"_s);
        dialog->findChild<QLineEdit *>(u"EditCity"_s)->setText(u"新城"_s);
        // Index 2 is the mm/h unit, so the stored formula and the result take the i form with the
        // mm/h suffix.
        dialog->findChild<QComboBox *>(u"ComboBoxType_DanWei"_s)->setCurrentIndex(2);
        dialog->findChild<QLineEdit *>(u"Edit_a1_1"_s)->setText(u"2011"_s);
        dialog->findChild<QLineEdit *>(u"Edit_c_1"_s)->setText(u"0.811"_s);
        dialog->findChild<QLineEdit *>(u"Edit_b_1"_s)->setText(u"8"_s);
        dialog->findChild<QLineEdit *>(u"Edit_n_1"_s)->setText(u"0.711"_s);
        QTest::mouseClick(dialog->findChild<QPushButton *>(u"ButtonOK"_s), Qt::LeftButton);
    });
    QTest::mouseClick(m_window->findChild<QPushButton *>(u"ButtonAdd"_s), Qt::LeftButton);
    // The file did not exist before, so the new record is its only line, GBK-encoded with a CRLF
    // ending.
    QCOMPARE(readFile(customFile()), GbkText::encode(u"50001|江苏|新城|4402|2011|0.811||8|0.711\r\n"_s));
    // After storing, the window selects the new province and city and makes the new formula the
    // city's first and current one.
    QCOMPARE(box("cbb_Province")->currentText(), u"江苏"_s);
    QCOMPARE(box("cbb_City")->currentText(), u"新城"_s);
    QCOMPARE(box("ComboBoxFormulaInCity")->currentText(), u"公式一 自定义"_s);
    // The result shows the formula in style one, with the c value multiplying lgP.
    QVERIFY(m_window->inputPanel()->resultText().contains(u"i=2011(1+0.811lgP)/(t+8)^0.711 (mm/h)"_s));
}

void TestFormulaDialog::modifyShowsTheFormulaAndStoresIt()
{
    // The file is written with a UTF-8 byte order mark before the window starts, to check that
    // modifying keeps the file's encoding.
    QFile file(customFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("\xEF\xBB\xBF");
    // Here the sixth field is empty and the seventh holds 163; the dialog must open this record in
    // style two with 163 in the c field.
    file.write(u"50007|江苏|新城|4658|2011||163|8|0.711\r\n"_s.toUtf8());
    file.close();
    // The file is read by the next start.
    delete m_window;
    m_window = new MainWindow({m_site, m_program.path(), QString()});
    m_window->show();
    QTRY_VERIFY(m_window->isStarted());
    // Choosing the province and then the city through activated makes the custom formula current,
    // which enables Modify.
    pick("cbb_Province", u"江苏"_s);
    pick("cbb_City", u"新城"_s);

    whenModal([](QWidget *modal) {
        auto *dialog = qobject_cast<FormulaDialog *>(modal);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), u"修改"_s);
        auto *province = dialog->findChild<QLineEdit *>(u"EditProvince"_s);
        // In modify mode the province is shown but disabled, so the place of a stored formula
        // cannot change.
        QVERIFY(!province->isEnabled());
        QCOMPARE(province->text(), u"江苏"_s);
        QCOMPARE(dialog->findChild<QComboBox *>(u"ComboBoxType_DanWei"_s)->currentText(),
                 u"暴雨强度 i (mm/h)"_s);
        QCOMPARE(dialog->findChild<QComboBox *>(u"ComboBoxType_YangShi"_s)->currentText(), u"样式二"_s);
        QCOMPARE(dialog->findChild<QLabel *>(u"Label_LeftBracket_1"_s)->text(), u" + "_s);
        QCOMPARE(dialog->findChild<QLineEdit *>(u"Edit_c_1"_s)->text(), u"163"_s);
        // Only n changes, so the stored record may differ from the old one in its last field
        // alone.
        dialog->findChild<QLineEdit *>(u"Edit_n_1"_s)->setText(u"0.72"_s);
        QTest::mouseClick(dialog->findChild<QPushButton *>(u"ButtonOK"_s), Qt::LeftButton);
    });
    // Returns only after the queued callback has pressed OK and the dialog has closed.
    QTest::mouseClick(m_window->findChild<QPushButton *>(u"ButtonModify"_s), Qt::LeftButton);
    // One line for the id, still UTF-8 with its mark.
    QCOMPARE(readFile(customFile()),
             "\xEF\xBB\xBF" + u"50007|江苏|新城|4658|2011||163|8|0.72\r\n"_s.toUtf8());
    // The modified formula stays the city's first and current one, and the result is recomputed
    // with the new exponent.
    QCOMPARE(box("ComboBoxFormulaInCity")->currentText(), u"公式一 自定义"_s);
    QVERIFY(m_window->inputPanel()->resultText().contains(u"(t+8)^0.72 (mm/h)"_s));
}

void TestFormulaDialog::cancelWritesNothing()
{
    // 上海's current formula can be modified and deleted, as automaticCityCannotBeEdited checks.
    pick("cbb_Province", u"上海"_s);
    // Read before either dialog opens, so any rebuild of the formula list during the two cancelled
    // dialogs would show as a change.
    const quint64 generation = m_window->session().selection().formulaListGeneration();
    for (const char *button : {"ButtonAdd", "ButtonModify"}) {
        whenModal([](QWidget *modal) {
            // Each dialog gets an edited n before Cancel, so a cancel that stored anything would
            // be seen.
            modal->findChild<QLineEdit *>(u"Edit_n_1"_s)->setText(u"0.9"_s);
            QTest::mouseClick(modal->findChild<QPushButton *>(u"ButtonCancle"_s), Qt::LeftButton);
        });
        QTest::mouseClick(m_window->findChild<QPushButton *>(QLatin1String(button)), Qt::LeftButton);
    }
    // Not even an empty file may exist, which shows that neither cancel wrote.
    QVERIFY(!QFile::exists(customFile()));
    QCOMPARE(m_window->session().selection().formulaListGeneration(), generation);
}

void TestFormulaDialog::deleteAsksFirst()
{
    pick("cbb_Province", u"上海"_s);
    // Cancel keeps everything; OK deletes the catalogue formula by listing it on the deleted line.
    for (const auto button : {QMessageBox::Cancel, QMessageBox::Ok}) {
        QString question;
        // question is captured by reference and read only after trigger returns, by which time the
        // box has closed.
        whenModal([&question, button](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            QVERIFY(box);
            QCOMPARE(box->windowTitle(), u"确认"_s);
            QCOMPARE(box->icon(), QMessageBox::Question);
            question = box->text();
            box->button(button)->click();
        });
        // Triggering the action shows the confirmation box modally, and the queued callback
        // answers it.
        m_window->findChild<QAction *>(u"menu_Del"_s)->trigger();
        // The box names the province, the city and the formula's caption, then the formula in
        // full, and both answers must see the same text.
        QCOMPARE(
            question,
            u"即将删除“上海-上海 公式一 总公式”\nq=1600(1+0.846lgP)/(t+7.0)^0.656 (L/s.ha)\n是否确定？"_s);
    }
    // Only the OK round writes; the Cancel round before it left no file.
    QCOMPARE(readFile(customFile()), QByteArray("0|301\r\n"));
    // 上海 had no other formula: the province stays selected without a city or a formula.
    QCOMPARE(box("cbb_Province")->currentText(), u"上海"_s);
    QCOMPARE(box("cbb_City")->count(), 0);
    QCOMPARE(box("ComboBoxFormulaInCity")->count(), 0);
}

void TestFormulaDialog::automaticCityCannotBeEdited()
{
    // The first city of 北京 chooses its formula by P and t.
    QCOMPARE(box("cbb_Province")->currentText(), u"北京"_s);
    // For 北京's automatic city, Modify and both delete actions are off while adding stays possible;
    // choosing 上海 turns them on.
    QVERIFY(!m_window->findChild<QPushButton *>(u"ButtonModify"_s)->isEnabled());
    for (const char *name : {"menu_modify", "menu_Del", "pm_Del"})
        QVERIFY2(!m_window->findChild<QAction *>(QLatin1String(name))->isEnabled(), name);
    QVERIFY(m_window->findChild<QAction *>(u"menu_Add"_s)->isEnabled());
    pick("cbb_Province", u"上海"_s);
    for (const char *name : {"menu_modify", "menu_Del", "pm_Del"})
        QVERIFY2(m_window->findChild<QAction *>(QLatin1String(name))->isEnabled(), name);
}

void TestFormulaDialog::typeAheadNarrowsTheProvinces()
{
    QComboBox *province = box("cbb_Province");
    const QStringList all = itemsOf(province);
    // The size check makes sure that a narrowed list is really shorter than all.
    QVERIFY(all.contains(u"广东"_s) && all.size() >= 6);
    QCOMPARE(province->lineEdit()->placeholderText(), u"输入首字母搜索"_s);
    // Selecting all first makes the typed letters replace the current province name instead of
    // being added to it.
    province->lineEdit()->selectAll();
    QTest::keyClicks(province->lineEdit(), u"gd"_s);
    // Typing filters the combo's own item list, not only the completer; the line keeps the typed
    // text with the cursor after it.
    QCOMPARE(itemsOf(province), QStringList{u"广东"_s});
    QCOMPARE(province->currentText(), u"gd"_s);
    QCOMPARE(province->lineEdit()->cursorPosition(), 2);
    QVERIFY(province->completer()->popup()->isVisible());

    // Deleting the typed text shows every province again.
    QTest::keyClick(province->lineEdit(), Qt::Key_Backspace);
    QTest::keyClick(province->lineEdit(), Qt::Key_Backspace);
    QCOMPARE(itemsOf(province), all);

    // Chinese text from an input method is reduced to its initials the same way.
    QInputMethodEvent commit;
    commit.setCommitString(u"广"_s);
    QApplication::sendEvent(province->lineEdit(), &commit);
    QCOMPARE(itemsOf(province), QStringList{u"广东"_s}); // the only province of initial G

    // Choosing from the narrowed list runs the normal change.
    const int guangdong = province->findText(u"广东"_s);
    QAbstractItemView *popup = province->completer()->popup();
    QTRY_VERIFY(popup->isVisible());
    const QRect rect = popup->visualRect(popup->model()->index(guangdong, 0));
    // The click goes through the completer's popup, so the choice reaches the session as a normal
    // province change and the city list is refilled.
    QTest::mouseClick(popup->viewport(), Qt::LeftButton, {}, rect.center());
    QCOMPARE(province->currentText(), u"广东"_s);
    QCOMPARE(m_window->session().selection().CurrentProvince(), u"广东"_s);
    // 广东 has ten cities in the catalogue.
    QCOMPARE(box("cbb_City")->count(), 10);

    // Opening the list with an entry selected makes it whole again.
    province->showPopup();
    QCOMPARE(itemsOf(province), all);
    QCOMPARE(province->currentText(), u"广东"_s);
    // Closes the popup opened above, so it stays no longer open.
    province->hidePopup();
}

void TestFormulaDialog::typeAheadOfTheCity()
{
    pick("cbb_Province", u"重庆"_s);
    QComboBox *city = box("cbb_City");
    city->lineEdit()->selectAll();
    // bn narrows 重庆's cities to a single entry.
    QTest::keyClicks(city->lineEdit(), u"bn"_s);
    QCOMPARE(itemsOf(city), QStringList{u"巴南区"_s});
    // activated is emitted for index 0, the only entry left, as a user's choice would emit it.
    Q_EMIT city->activated(0);
    QCOMPARE(m_window->session().selection().CurrentCity(), u"巴南区"_s);
    // The result is recomputed for the chosen city and only has to contain 1898 somewhere in its
    // text.
    QVERIFY(m_window->inputPanel()->resultText().contains(u"1898"_s));
}

QTEST_MAIN(TestFormulaDialog)
#include "tst_formuladialog.moc"
