// The pipe editor window over a small catalogue and custom pipe file: loading a material (a typed
// name included), the grid's buttons, the delete question, saving and every refusal of the save
// check. The file format and the check are tested in the core (tst_custompipefile).

#include "TestSupport.h"

#include "ModalWatcher.h"
#include "calc/PipeHydraulics.h"
#include "platform/GbkText.h"
#include "platform/IniProfile.h"
#include "tools/PipeEditorWindow.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace {

const QString kCastIron = QStringLiteral("铸铁管甲");
// The one section already in the custom pipe file, encoded with GbkText and with CRLF line ends.
// Saves are compared byte for byte against this text, so a save must leave it untouched and append
// only after it. The section holds two rows, 75/70 and 110/103.
const QByteArray kCustomPipes = GbkText::encode(QStringLiteral("; 编辑管道参数\r\n"
                                                               "[自定义管]\r\n"
                                                               "Diamter=75|110\r\n"
                                                               "InnerDiamter=70|103\r\n"
                                                               "Prefix=de\r\n"
                                                               "CrudeRadio=0.009\r\n"
                                                               "PipeType=钢管\r\n"));

// Types the text key by key; characters beyond ASCII arrive as an input method would deliver them.
void typeText(QWidget *widget, const QString &text)
{
    // ASCII goes through keyClick with its Latin-1 key. Every other character is sent as
    // Qt::Key_unknown carrying only its text, so the line edit inserts it from the event text
    // alone.
    for (const QChar ch : text) {
        if (ch.unicode() < 0x80)
            QTest::keyClick(widget, ch.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

// Returns an empty array when the file cannot be opened, so a missing file never compares equal to
// kCustomPipes.
QByteArray readBytes(const QString &path)
{
    // The file is closed when it goes out of scope, after readAll has copied the whole content.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Each test gets a fresh fixture, session, custom file and window from init. The slots never
// depend on one another's edits.
class TestPipeInfo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void loadsTheSelectedMaterial_data();
    void loadsTheSelectedMaterial();
    void typedNames_data();
    void typedNames();
    void addAppendsAnEmptyCurrentRow();
    void deleteAsksWithBothDiameters_data();
    void deleteAsksWithBothDiameters();
    void upAndDown_data();
    void upAndDown();
    void draggingARowMovesIt();
    void savingACatalogueMaterialUnchanged();
    void savingANewName();
    void saveRefusals_data();
    void saveRefusals();
    void roughnessKeyFilter();

private:
    // Looks a control up by object name anywhere under the window. A missing name stops the whole
    // run through qFatal rather than handing a null pointer to the caller.
    template <typename T = QWidget> T *child(const char *name) const
    {
        auto *widget = m_form->findChild<T *>(QLatin1String(name));
        if (!widget)
            qFatal("no control %s", name);
        return widget;
    }
    // The pipe grid: column 0 is the nominal diameter and column 1 the calculation inner diameter,
    // one row per size.
    QTableWidget *grid() const { return child<QTableWidget>("StringGrid1"); }
    // Returns one grid column top to bottom. A cell with no item reads as an empty string.
    QStringList column(int c) const;
    // Clicks the named push button directly, with no mouse event, so any handler runs before the
    // call returns.
    void click(const char *button) { child<QPushButton>(button)->click(); }
    // Precondition: the cell must already hold an item, because the text is set on the existing
    // item.
    void setCell(int row, int column, const QString &text);

    // Replaced by the next init; cleanup does not reset it.
    std::unique_ptr<FixtureCatalogue> m_fixture;
    std::unique_ptr<Session> m_session;
    PipeEditorWindow *m_form = nullptr;
};

// Builds four catalogue rows: name, type, nominal list, inner list, prefix and roughness. Lists
// are separated by '|'. The third row's type is not one of the editor's four types, and it feeds
// the "unknown type" case.
void TestPipeInfo::init()
{
    m_fixture = std::make_unique<FixtureCatalogue>();
    m_fixture->pipe({{QStringLiteral("PVC管"), QStringLiteral("塑料管"), QStringLiteral("160|200|250"),
                      QStringLiteral("152|190.2|237.6"), QStringLiteral("dn"), QStringLiteral("0.009")},
                     {kCastIron, QStringLiteral("铸铁管"), QStringLiteral("100|150"),
                      QStringLiteral("103|152"), QStringLiteral("DN"), QStringLiteral("0.013")},
                     {QStringLiteral("奇类管"), QStringLiteral("其它"), QStringLiteral("100"),
                      QStringLiteral("100"), QStringLiteral("D"), QStringLiteral("0.011")},
                     {QStringLiteral("混凝土管乙"), QStringLiteral("混凝土管"), QStringLiteral("300|400"),
                      QStringLiteral("300|400"), QStringLiteral("DN"), QStringLiteral("0.013")}});
    // The custom pipe file is written before the window is created, because the constructor
    // receives its path.
    m_session = Session::open(m_fixture->sessionOptions());
    QFile custom(m_session->customPipeFile());
    // QVERIFY inside init fails the current test when the file cannot be opened.
    QVERIFY(custom.open(QIODevice::WriteOnly));
    custom.write(kCustomPipes);
    custom.close();
    // The window has no parent here, so cleanup deletes it explicitly.
    m_form = new PipeEditorWindow(m_session->pipes(), m_session->customPipeFile());
    // As the main window opens it in mode 3 with a ditch selected.
    m_form->setMaterials(PipeMaterialChoice(
        m_session->pipeMaterials() << QStringLiteral("矩形明沟") << QStringLiteral("梯形明沟"), 5));
    // The window must be exposed so that focus checks in saveRefusals see a real focus widget.
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
}

// The window goes first, then the session; the fixture stays until the next init replaces it.
void TestPipeInfo::cleanup()
{
    delete m_form;
    m_session.reset();
}

// Walks every row and does not stop at the first empty cell, so an appended blank row still shows
// up as "".
QStringList TestPipeInfo::column(int c) const
{
    QStringList texts;
    for (int row = 0; row < grid()->rowCount(); ++row)
        texts << (grid()->item(row, c) ? grid()->item(row, c)->text() : QString());
    return texts;
}

void TestPipeInfo::setCell(int row, int column, const QString &text)
{
    grid()->item(row, column)->setText(text);
}

// An empty material means no selection is made, so the row checks what init leaves shown. With the
// ditch entry chosen, that is the first material, PVC, with its three sizes.
void TestPipeInfo::loadsTheSelectedMaterial_data()
{
    QTest::addColumn<QString>("material");
    QTest::addColumn<QStringList>("nominal");
    QTest::addColumn<QStringList>("inner");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("roughness");
    QTest::newRow("first material, no ditch entries")
        << QString() << QStringList{QStringLiteral("160"), QStringLiteral("200"), QStringLiteral("250")}
        << QStringList{QStringLiteral("152"), QStringLiteral("190.2"), QStringLiteral("237.6")}
        << QStringLiteral("dn") << QStringLiteral("塑料管") << QStringLiteral("0.009");
    // A name found only in the custom file loads from its section: 75|110 and 70|103 split into
    // two rows.
    QTest::newRow("custom material") << QStringLiteral("自定义管")
                                     << QStringList{QStringLiteral("75"), QStringLiteral("110")}
                                     << QStringList{QStringLiteral("70"), QStringLiteral("103")}
                                     << QStringLiteral("de") << QStringLiteral("钢管")
                                     << QStringLiteral("0.009");
    QTest::newRow("concrete") << QStringLiteral("混凝土管乙")
                              << QStringList{QStringLiteral("300"), QStringLiteral("400")}
                              << QStringList{QStringLiteral("300"), QStringLiteral("400")}
                              << QStringLiteral("DN") << QStringLiteral("混凝土管")
                              << QStringLiteral("0.013");
    // A type that is not an entry of the list selects its first entry.
    QTest::newRow("unknown type") << QStringLiteral("奇类管") << QStringList{QStringLiteral("100")}
                                  << QStringList{QStringLiteral("100")} << QStringLiteral("D")
                                  << QStringLiteral("塑料管") << QStringLiteral("0.011");
}

// Checks the material list and the loaded fields together. The combo box lists exactly the
// session's materials, without the two ditch names passed in init.
void TestPipeInfo::loadsTheSelectedMaterial()
{
    QFETCH(QString, material);
    QFETCH(QStringList, nominal);
    QFETCH(QStringList, inner);
    QFETCH(QString, prefix);
    QFETCH(QString, type);
    QFETCH(QString, roughness);
    auto *list = child<QComboBox>("cbb_Pipe");
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->itemText(i);
    QCOMPARE(items, m_session->pipeMaterials());
    // If findText fails, it gives -1 and the selection is cleared, so a name missing from the list
    // fails the comparisons below.
    if (!material.isEmpty())
        list->setCurrentIndex(list->findText(material));
    QCOMPARE(grid()->horizontalHeaderItem(0)->text(), QStringLiteral("管径"));
    QCOMPARE(grid()->horizontalHeaderItem(1)->text(), QStringLiteral("计算内径(mm)"));
    // Each '|' separated entry of the nominal and inner lists becomes one grid row, in file order.
    QCOMPARE(column(0), nominal);
    QCOMPARE(column(1), inner);
    QCOMPARE(child<QLineEdit>("edt_Pre")->text(), prefix);
    QCOMPARE(child<QComboBox>("cbb_PipeType")->currentText(), type);
    QCOMPARE(child<QLineEdit>("edt_HW")->text(), roughness);
    // The roughness is Manning's n, and concrete is a type of its own.
    QCOMPARE(child<QAbstractButton>("btn_HW")->text(), QStringLiteral("粗糙系数n："));
    // The type list holds four fixed entries in this order. savingANewName relies on index 2 being
    // the third one.
    auto *types = child<QComboBox>("cbb_PipeType");
    QStringList typeItems;
    for (int i = 0; i < types->count(); ++i)
        typeItems << types->itemText(i);
    QCOMPARE(typeItems, (QStringList{QStringLiteral("塑料管"), QStringLiteral("铸铁管"),
                                     QStringLiteral("钢管"), QStringLiteral("混凝土管")}));
}

// Typing happens after clearing the edit line, so the PVC fields loaded by init are what a
// non-matching name must leave in place.
void TestPipeInfo::typedNames_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("nominal"); // afterwards
    QTest::addColumn<QString>("prefix");
    const QStringList pvc{QStringLiteral("160"), QStringLiteral("200"), QStringLiteral("250")};
    QTest::newRow("a new name keeps the fields") << QStringLiteral("新管材") << pvc << QStringLiteral("dn");
    // An empty name types nothing after the clear, and the fields still hold PVC.
    QTest::newRow("empty text keeps the fields") << QString() << pvc << QStringLiteral("dn");
    QTest::newRow("a custom name loads its section")
        << QStringLiteral("自定义管") << QStringList{QStringLiteral("75"), QStringLiteral("110")}
        << QStringLiteral("de");
    QTest::newRow("a catalogue name loads its row")
        << kCastIron << QStringList{QStringLiteral("100"), QStringLiteral("150")} << QStringLiteral("DN");
}

// While a name is typed, the load step reads the typed text; a name neither source knows leaves the
// fields ready for a new material, and nothing is raised.
void TestPipeInfo::typedNames()
{
    // A custom name and a catalogue name are both loaded while typing, from the section and from
    // the catalogue row respectively.
    QFETCH(QString, typed);
    QFETCH(QStringList, nominal);
    QFETCH(QString, prefix);
    auto *list = child<QComboBox>("cbb_Pipe");
    // The watcher records every dialog raised during typing; none is expected.
    ModalWatcher boxes;
    list->lineEdit()->clear();
    // typeText sends the Chinese characters as text events, so each intermediate partial name is
    // also read by the load step.
    typeText(list->lineEdit(), typed);
    QCOMPARE(list->currentText(), typed);
    QCOMPARE(column(0), nominal);
    QCOMPARE(child<QLineEdit>("edt_Pre")->text(), prefix);
    QCOMPARE(boxes.count(), 0);
}

// PVC has three rows, so Button2 appends a fourth at index 3. It becomes the current cell in
// column 0 with both cells blank.
void TestPipeInfo::addAppendsAnEmptyCurrentRow()
{
    click("Button2");
    QCOMPARE(grid()->rowCount(), 4);
    QCOMPARE(grid()->currentRow(), 3);
    QCOMPARE(grid()->currentColumn(), 0);
    QCOMPARE(column(0).last(), QString());
    QCOMPARE(column(1).last(), QString());
}

void TestPipeInfo::deleteAsksWithBothDiameters_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("nominal");
    QTest::newRow("Cancel keeps the row")
        << int(QMessageBox::Cancel)
        << QStringList{QStringLiteral("160"), QStringLiteral("200"), QStringLiteral("250")};
    QTest::newRow("OK deletes it") << int(QMessageBox::Ok)
                                   << QStringList{QStringLiteral("160"), QStringLiteral("250")};
}

// The current cell is in row 1, the 200/190.2 size, and in the inner column. The question still
// names both diameters of that row.
void TestPipeInfo::deleteAsksWithBothDiameters()
{
    QFETCH(int, answer);
    QFETCH(QStringList, nominal);
    grid()->setCurrentCell(1, 1);
    // The answer is carried as int in the data table and cast back to a standard button when the
    // dialog is pressed.
    ModalWatcher boxes(
        [answer](QWidget *box) { ModalWatcher::press(box, QMessageBox::StandardButton(answer)); });
    // Exactly one question is raised whether the answer deletes or keeps the row.
    click("Button3");
    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes().first().text, QStringLiteral("确定删除[直径-200 计算内径-190.2]吗？"));
    QCOMPARE(boxes.boxes().first().title, QStringLiteral("确认"));
    QCOMPARE(boxes.boxes().first().icon, QMessageBox::Question);
    // On OK, row 1 is gone and 160 and 250 remain.
    QCOMPARE(column(0), nominal);
}

// Button5 moves the current row up and Button4 moves it down. At the grid's edges nothing moves
// and the current row stays put.
void TestPipeInfo::upAndDown_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("nominal");
    QTest::addColumn<int>("currentAfter");
    const QStringList unchanged{QStringLiteral("160"), QStringLiteral("200"), QStringLiteral("250")};
    QTest::newRow("up on the first row") << 0 << "Button5" << unchanged << 0;
    QTest::newRow("down on the last row") << 2 << "Button4" << unchanged << 2;
    // Moving row 2 up swaps it with row 1 and the current row follows to 1: 160, 250, 200.
    QTest::newRow("up") << 2 << "Button5"
                        << QStringList{QStringLiteral("160"), QStringLiteral("250"), QStringLiteral("200")}
                        << 1;
    QTest::newRow("down") << 0 << "Button4"
                          << QStringList{QStringLiteral("200"), QStringLiteral("160"), QStringLiteral("250")}
                          << 1;
}

// The current cell is set in column 0 before the click, so the move acts on that row.
void TestPipeInfo::upAndDown()
{
    QFETCH(int, row);
    QFETCH(QString, button);
    QFETCH(QStringList, nominal);
    QFETCH(int, currentAfter);
    grid()->setCurrentCell(row, 0);
    click(qPrintable(button));
    QCOMPARE(column(0), nominal);
    QCOMPARE(grid()->currentRow(), currentAfter);
    // The inner diameters travel with their row.
    const QStringList inner = column(1);
    for (int k = 0; k < nominal.size(); ++k) {
        // Maps each PVC nominal back to its inner diameter: 160 to 152, 200 to 190.2, otherwise
        // 250 to 237.6. Only these three nominals appear.
        const QString expected = nominal.at(k) == QStringLiteral("160")   ? QStringLiteral("152")
                                 : nominal.at(k) == QStringLiteral("200") ? QStringLiteral("190.2")
                                                                          : QStringLiteral("237.6");
        QCOMPARE(inner.at(k), expected);
    }
}

// A header section move stands in for a drag of the row number.
void TestPipeInfo::draggingARowMovesIt()
{
    QHeaderView *header = grid()->verticalHeader();
    // Moving visual section 0 to position 2 puts the 160 row last: 200, 250, 160.
    header->moveSection(0, 2); // as a drag of the first row's number below the last
    QCOMPARE(column(0), (QStringList{QStringLiteral("200"), QStringLiteral("250"), QStringLiteral("160")}));
    QCOMPARE(column(1),
             (QStringList{QStringLiteral("190.2"), QStringLiteral("237.6"), QStringLiteral("152")}));
    // The rows themselves moved: visual order is the grid's order.
    QCOMPARE(header->logicalIndex(0), 0);
    // The current row follows the moved 160 row to index 2.
    QCOMPARE(grid()->currentRow(), 2);
}

// The section repeats the catalogue row; the searches then read the section, so an edit saved later
// changes them.
void TestPipeInfo::savingACatalogueMaterialUnchanged()
{
    // The catalogue material is chosen, so saving writes a new section repeating its catalogue
    // values.
    auto *list = child<QComboBox>("cbb_Pipe");
    list->setCurrentIndex(list->findText(kCastIron));
    int width = 0;
    // The box's width is captured while it is open, then OK dismisses it.
    ModalWatcher boxes([&width](QWidget *box) {
        width = box->width();
        ModalWatcher::press(box, QMessageBox::Ok);
    });
    click("Button6");
    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes().first().text, QStringLiteral("保存成功"));
    QCOMPARE(boxes.boxes().first().title, QStringLiteral("确认"));
    // The short text does not make the box too narrow for its title bar.
    QVERIFY2(width >= 240, qPrintable(QString::number(width)));
    QCOMPARE(boxes.boxes().first().icon, QMessageBox::Information);
    // The existing section stays byte for byte and the new section follows it with CRLF endings.
    // Its keys are in the same order as the existing section.
    QCOMPARE(readBytes(m_session->customPipeFile()),
             kCustomPipes +
                 GbkText::encode(QStringLiteral("[铸铁管甲]\r\nDiamter=100|150\r\nInnerDiamter=103|152\r\n"
                                                "Prefix=DN\r\nCrudeRadio=0.013\r\nPipeType=铸铁管\r\n")));

    // 125 over 120 stays below the second row's 150, so the increasing-order check passes and the
    // second save is accepted.
    setCell(0, 0, QStringLiteral("125"));
    setCell(0, 1, QStringLiteral("120"));
    click("Button6");
    PipeSizing sizing;
    // A first-row result of 125 over 120 shows the search now reads the saved section rather than
    // the catalogue's 100 over 103.
    QVERIFY(FindMinDiameter(m_session->pipes(), kCastIron, true, 0.001, 1.0, 10.0, &sizing));
    QCOMPARE(sizing.nominalDiameter_mm, 125.0);
    QCOMPARE(sizing.calculationDiameter_mm, 120.0);
}

// A typed unknown name keeps the PVC rows and roughness. Only the prefix and the type are changed
// before saving.
void TestPipeInfo::savingANewName()
{
    auto *list = child<QComboBox>("cbb_Pipe");
    list->lineEdit()->clear();
    typeText(list->lineEdit(), QStringLiteral("新管材"));
    child<QLineEdit>("edt_Pre")->setText(QStringLiteral("De"));
    // Index 2 is the third type entry, which the saved PipeType below must match.
    child<QComboBox>("cbb_PipeType")->setCurrentIndex(2);
    ModalWatcher boxes;
    click("Button6");
    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes().first().text, QStringLiteral("保存成功"));
    // The saved file is read back through IniProfile, so this test checks the values, not the
    // bytes.
    const IniProfile file = IniProfile::load(m_session->customPipeFile());
    // The new section comes after the existing custom section.
    QCOMPARE(file.sectionNames(), (QStringList{QStringLiteral("自定义管"), QStringLiteral("新管材")}));
    QCOMPARE(file.readString(QStringLiteral("新管材"), QStringLiteral("Diamter")),
             QStringLiteral("160|200|250"));
    QCOMPARE(file.readString(QStringLiteral("新管材"), QStringLiteral("InnerDiamter")),
             QStringLiteral("152|190.2|237.6"));
    QCOMPARE(file.readString(QStringLiteral("新管材"), QStringLiteral("Prefix")), QStringLiteral("De"));
    QCOMPARE(file.readString(QStringLiteral("新管材"), QStringLiteral("CrudeRadio")),
             QStringLiteral("0.009"));
    QCOMPARE(file.readString(QStringLiteral("新管材"), QStringLiteral("PipeType")), QStringLiteral("钢管"));
    // The list of the open editor is not refreshed; the name is listed at the next start.
    QCOMPARE(list->findText(QStringLiteral("新管材")), -1);
    QVERIFY(m_session->pipeMaterials().contains(QStringLiteral("新管材")));
}

// Each edit is a small command that saveRefusals applies: "name=" sets the typed name and "rows=0"
// empties the grid. "add" appends a row and "down" moves row 0 down. "cell=r,c,text" sets one cell
// and "roughness=" sets the roughness field.
void TestPipeInfo::saveRefusals_data()
{
    QTest::addColumn<QString>("edit"); // what is changed before saving
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus"); // the control focused afterwards
    QTest::addColumn<int>("row");       // the grid's current cell afterwards
    QTest::addColumn<int>("col");

    // A row of -1 means the grid's current cell is not checked.
    QTest::newRow("blank name") << "name=" << QStringLiteral("出错：请输入管道材质的名称") << "cbb_Pipe" << -1
                                << -1;
    QTest::newRow("ditch name") << "name=矩形明沟" << QStringLiteral("出错：“矩形明沟”不能用作管道材质的名称")
                                << "cbb_Pipe" << -1 << -1;
    QTest::newRow("no rows") << "rows=0" << QStringLiteral("出错：请至少输入一行管径") << "StringGrid1" << -1
                             << -1;
    // Messages count rows from 1, so the added row at index 3 is reported as row 4 with an empty
    // value.
    QTest::newRow("empty added row") << "add" << QStringLiteral("出错：第4行的管径“”不是有效的正数")
                                     << "StringGrid1" << 3 << 0;
    // Each bad text is tried in both columns. A nominal is placed in grid row 1 and reported as
    // row 2; an inner diameter is placed in row 2 and reported as row 3.
    for (const char *bad : {".", "1.2.3", "0", "1e308x"}) {
        QTest::addRow("nominal \"%s\"", bad)
            << QStringLiteral("cell=1,0,%1").arg(QString::fromLatin1(bad))
            << QStringLiteral("出错：第2行的管径“%1”不是有效的正数").arg(QString::fromLatin1(bad))
            << "StringGrid1" << 1 << 0;
        QTest::addRow("inner \"%s\"", bad)
            << QStringLiteral("cell=2,1,%1").arg(QString::fromLatin1(bad))
            << QStringLiteral("出错：第3行的计算内径“%1”不是有效的正数").arg(QString::fromLatin1(bad))
            << "StringGrid1" << 2 << 1;
    }
    // Setting row 2 to 200 equals row 1's 200, and equal sizes are refused just as smaller ones
    // are: the order must strictly increase.
    QTest::newRow("not increasing") << "cell=2,0,200"
                                    << QStringLiteral(
                                           "出错：第3行的管径200不大于上一行的管径200，管径须从小到大排列")
                                    << "StringGrid1" << 2 << 0;
    // Moving row 0 down gives 200, 160, 250. The second row, 160, is the first one not larger than
    // the row before it.
    QTest::newRow("moved out of order")
        << "down" << QStringLiteral("出错：第2行的管径160不大于上一行的管径200，管径须从小到大排列")
        << "StringGrid1" << 1 << 0;
    // The roughness also refuses empty text, which the diameter cases cover only through the added
    // row.
    for (const char *bad : {"", ".", "1.2.3", "0"}) {
        QTest::addRow("roughness \"%s\"", bad)
            << QStringLiteral("roughness=%1").arg(QString::fromLatin1(bad))
            << QStringLiteral("出错：粗糙系数n“%1”不是有效的正数").arg(QString::fromLatin1(bad)) << "edt_HW"
            << -1 << -1;
    }
}

// Each refusal names the row and the field, focuses it and writes nothing.
void TestPipeInfo::saveRefusals()
{
    // Applies one edit command, clears the current cell, saves, and expects one error box. The box
    // names the field; focus and the current cell land on it, and the file is left unchanged.
    QFETCH(QString, edit);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    QFETCH(int, row);
    QFETCH(int, col);

    // The text after the first '='. For "name=" this is empty and the name is blanked.
    const QString value = edit.section(QLatin1Char('='), 1);
    if (edit.startsWith(QStringLiteral("name=")))
        child<QComboBox>("cbb_Pipe")->lineEdit()->setText(value);
    else if (edit == QStringLiteral("rows=0"))
        grid()->setRowCount(0);
    else if (edit == QStringLiteral("add"))
        click("Button2");
    else if (edit == QStringLiteral("down")) {
        grid()->setCurrentCell(0, 0);
        click("Button4");
    } else if (edit.startsWith(QStringLiteral("cell="))) {
        // Splits "r,c,text" into the row, column and new text. None of the bad texts contains a
        // comma.
        const QStringList parts = value.split(QLatin1Char(','));
        setCell(parts.at(0).toInt(), parts.at(1).toInt(), parts.at(2));
    } else if (edit.startsWith(QStringLiteral("roughness=")))
        child<QLineEdit>("edt_HW")->setText(value);
    // The current cell is cleared so that any current cell seen afterwards was set by the refusal.
    grid()->setCurrentCell(-1, -1);
    // For the added row the current cell is moved elsewhere, to (0,1), so that (3,0) must come
    // from the refusal itself.
    if (edit == QStringLiteral("add"))
        grid()->setCurrentCell(0, 1);

    ModalWatcher boxes;
    click("Button6");
    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes().first().text, message);
    QCOMPARE(boxes.boxes().first().title, QStringLiteral("错误"));
    // The control or its inner editor (the combo box's line edit, the grid's viewport).
    QWidget *focused = m_form->focusWidget();
    QVERIFY(focused);
    // The expected focus is the named control itself or a widget inside it.
    QWidget *control = child(qPrintable(focus));
    QVERIFY2(focused == control || control->isAncestorOf(focused), qPrintable(focused->objectName()));
    // Only refusals tied to a grid cell check the current cell.
    if (row >= 0) {
        QCOMPARE(grid()->currentRow(), row);
        QCOMPARE(grid()->currentColumn(), col);
    }
    // A refused save must leave the custom file exactly as init wrote it.
    QCOMPARE(readBytes(m_session->customPipeFile()), kCustomPipes);
}

// Comma, minus and the letter are dropped as keys, so "0,0-1a3" leaves only the digits "0013".
void TestPipeInfo::roughnessKeyFilter()
{
    auto *edit = child<QLineEdit>("edt_HW");
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("0,0-1a3"));
    QCOMPARE(edit->text(), QStringLiteral("0013"));
    // The prefix takes any text.
    auto *prefix = child<QLineEdit>("edt_Pre");
    prefix->clear();
    // The prefix keeps the minus sign that the roughness field drops.
    QTest::keyClicks(prefix, QStringLiteral("De-"));
    QCOMPARE(prefix->text(), QStringLiteral("De-"));
}

// The class is declared in this .cpp file, so its moc output is included at the end of the file.
QTEST_MAIN(TestPipeInfo)
#include "tst_pipeinfo.moc"
