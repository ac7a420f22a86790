// Every numeric input of the main window, the row editor and the three tools fed with the same
// list of bad texts, followed by the action that reads it: the answer is the input's own message
// (or, for a value the input takes, a normal result), never a crash, never "nan", "inf" or a
// number no design reaches in any text on screen, and a refused input changes no cell of the line.

#include "TestSupport.h"

#include "ModalWatcher.h"
#include "app/InputPanel.h"
#include "app/MainWindow.h"
#include "network/SegmentEditorDialog.h"
#include "network/SegmentPanel.h"
#include "network/SegmentTableModel.h"
#include "tools/DitchToolWindow.h"
#include "tools/PipeEditorWindow.h"
#include "tools/PipeToolWindow.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace Qt::StringLiterals;
using T = SegmentTable;

namespace {

// The texts every input gets, by the name a failing row reports.
const QList<std::pair<QString, QString>> &badValues()
{
    // Built once on first call and returned by reference. "empty" is a null QString. 1e308 is
    // still a finite double and 1e-320 is below the smallest normal double, so both parse as
    // numbers and must be refused by range, not by syntax. The full-width text is made of
    // non-ASCII digit characters.
    static const QList<std::pair<QString, QString>> values = {
        {u"empty"_s, QString()},
        {u"point"_s, u"."_s},
        {u"two points"_s, u"1.2.3"_s},
        {u"zero"_s, u"0"_s},
        {u"minus one"_s, u"-1"_s},
        {u"1e308"_s, u"1e308"_s},
        {u"1e-320"_s, u"1e-320"_s},
        {u"nan"_s, u"nan"_s},
        {u"inf"_s, u"inf"_s},
        {u"10000 digits"_s, QString(10000, u'7')},
        {u"full-width 12"_s, u"１２"_s},
    };
    return values;
}

// Compares the UTF-16 code unit, so full-width and other non-ASCII digits do not count.
// QChar::isDigit would accept them.
bool isAsciiDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// Only ASCII letters mark a word boundary: a Chinese character next to "nan" does not, so "nan"
// inside Chinese text is still caught.
bool isAsciiLetter(QChar c)
{
    return (c.unicode() >= u'a' && c.unicode() <= u'z') || (c.unicode() >= u'A' && c.unicode() <= u'Z');
}

// The part of a shown text that no answer may contain: a word nan or inf, an exponent, or a run of
// more digits than a double holds. Scanned by hand: the texts may be very long.
QString absurdity(const QString &text)
{
    // `size` is taken from the original text and is reused below as the end of the lowered copy.
    const qsizetype size = text.size();
    // Length of the current run of consecutive ASCII digits. Any other character, a decimal point
    // included, resets it, so "12345678.12345678" passes as two runs of 8.
    qsizetype run = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        run = isAsciiDigit(c) ? run + 1 : 0;
        // On the 16th digit in a row, returns those 16 digits. For "12345678901234567", at i = 15
        // the run is 16 and mid(0, 16) is returned.
        if (run > 15)
            return text.mid(i - 15, 16);
        // An exponent needs a digit before the e, an optional sign, then a digit. For "1.5e+3": e
        // is at 3, j moves past '+' to 5, which is '3', so mid(2, 4) gives "5e+3". A word like
        // "2em" is not caught, because no digit follows the e.
        if ((c == u'e' || c == u'E') && i > 0 && isAsciiDigit(text.at(i - 1))) {
            qsizetype j = i + 1;
            if (j < size && (text.at(j) == u'+' || text.at(j) == u'-'))
                ++j;
            if (j < size && isAsciiDigit(text.at(j)))
                return text.mid(i - 1, j - i + 2);
        }
    }
    // The words are matched case-insensitively, so "NaN" and "Inf" are caught too.
    const QString lower = text.toLower();
    for (const QString &word : {u"nan"_s, u"inf"_s}) {
        // Restarting at at + 1 visits every occurrence, so a rejected match such as "information"
        // does not hide a later real one.
        for (qsizetype at = lower.indexOf(word); at >= 0; at = lower.indexOf(word, at + 1)) {
            const qsizetype after = at + word.size();
            // A match counts only as a whole word: no ASCII letter on its left, and on its right
            // the end, a non-letter, or the letters of "infinity". So "Nanjing" and "info" pass,
            // while "nan", "-inf" and "Infinity" fail.
            if ((at == 0 || !isAsciiLetter(lower.at(at - 1))) &&
                (after == size || !isAsciiLetter(lower.at(after)) || lower.mid(at, 8) == u"infinity"_s))
                return text.mid(at, 8);
        }
    }
    // Empty means the text is sane. Callers rely on this, since an empty text also yields empty.
    return QString();
}

// Every text a window shows as output: labels, text areas, read-only boxes, fixed lists and lists.
// The edit boxes the user types into are inputs and left out.
QStringList outputTexts(const QWidget *root)
{
    // findChildren searches the whole subtree, so nested group boxes and panels are covered. The
    // texts come in type order, not screen order.
    QStringList texts;
    for (const QLabel *label : root->findChildren<QLabel *>())
        texts << label->text();
    for (const QPlainTextEdit *area : root->findChildren<QPlainTextEdit *>())
        texts << area->toPlainText();
    for (const QLineEdit *edit : root->findChildren<QLineEdit *>()) {
        if (edit->isReadOnly())
            texts << edit->text();
    }
    for (const QComboBox *box : root->findChildren<QComboBox *>()) {
        // An editable combo box is typed into, so only a fixed list's current choice counts. Its
        // other entries are not checked.
        if (!box->isEditable())
            texts << box->currentText();
    }
    // Every item of a list widget is collected, not just the selected one.
    for (const QListWidget *list : root->findChildren<QListWidget *>()) {
        for (int i = 0; i < list->count(); ++i)
            texts << list->item(i)->text();
    }
    return texts;
}

// Fails the current row with the first absurd output text of the window.
void verifySaneOutput(const QWidget *root, const QString &extra = QString())
{
    // `extra` carries text that is not in a read-only widget, such as joined model rows or a box
    // message. Appending an empty one is harmless.
    QStringList texts = outputTexts(root);
    texts << extra;
    for (const QString &text : std::as_const(texts)) {
        const QString bad = absurdity(text);
        // A failing QVERIFY2 returns from this helper only. The message quotes the absurd part and
        // the first 200 characters of the text that held it.
        QVERIFY2(bad.isEmpty(), qPrintable(u"“%1” in “%2”"_s.arg(bad, text.left(200))));
    }
}

// Takes a row-by-row snapshot of the display text of every cell. Two snapshots compare equal only
// if no cell changed.
QList<QStringList> modelCells(const QAbstractItemModel *model)
{
    QList<QStringList> cells;
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < model->columnCount(); ++c)
            row << model->index(r, c).data().toString();
        cells << row;
    }
    return cells;
}

// A line of a pipe, a trapezoidal and a rectangular ditch, as the row editor writes them.
QList<QStringList> inputLine()
{
    // Row 0 is the pipe and row 1 the trapezoidal ditch. rowEditor relies on this order when it
    // picks the row to modify. Columns not set here stay empty strings.
    QList<QStringList> rows;
    for (const auto &[area, material, width] : {std::tuple{u"0.5000"_s, u"钢筋混凝土管"_s, QString()},
                                                std::tuple{u"0.3000"_s, u"梯形明沟 n=0.013 m=2"_s, u"0.4"_s},
                                                std::tuple{u"0.2000"_s, u"矩形明沟 n=0.013"_s, u"0.6"_s}}) {
        // A ditch's width goes in the Diameter column. The pipe leaves it empty.
        QStringList row(T::kColumns, QString());
        row[T::Length] = u"50.00"_s;
        row[T::Area] = area;
        row[T::ReturnPeriod] = u"3.0"_s;
        row[T::RunoffCoefficient] = u"0.650"_s;
        row[T::ExtraFlow] = u"0.00"_s;
        row[T::Material] = material;
        row[T::Diameter] = width;
        row[T::Slope] = u"3.0"_s;
        rows << row;
    }
    return rows;
}

// One row per (window part, input, bad text): the input, the message that names it and whether
// the text is one the input takes.
struct SweptInput
{
    // Each input's rows are named "<part> <input> <text name>", for example "mode 3 trapezoid
    // EditGouKuan zero".
    QString part;   // the row name's start: "mode 3 trapezoid", "add", …
    QString input;  // object name of the edit box
    QString answer; // the input's message
    // Names from badValues() that this input accepts. Those rows expect no message and a normal
    // result. An example is "zero" for the row editor's extra flow.
    QStringList valid = {};
    // Texts that only this input refuses, by their row names (ψ above 1).
    QList<std::pair<QString, QString>> alsoBad = {};
};

// ψ is a fraction of the rain: a number above 1 is refused where other inputs take it.
const QList<std::pair<QString, QString>> kAboveOne = {{u"1.5"_s, u"1.5"_s}};

// newRow starts a row with the columns before "input" and returns it.
using RowStart = std::function<QTestData &(const char *name)>;

// For every input, each text of badValues() and then its alsoBad texts becomes one row. `newRow`
// must stream the leading columns. This function then streams input, text, answer and valid, so
// each _data function must declare those four columns last and in this order.
void addSweepRows(const QList<SweptInput> &inputs, const RowStart &newRow)
{
    for (const SweptInput &in : inputs) {
        for (const auto &[name, text] : badValues() + in.alsoBad) {
            const QByteArray rowName = (in.part + u' ' + in.input + u' ' + name).toUtf8();
            // Only names from the base list can be valid here: alsoBad names are never put in
            // `valid` by the rows shown, so a ψ of 1.5 is always a refusal.
            newRow(rowName.constData()) << in.input << text << in.answer << in.valid.contains(name);
        }
    }
}

// Builds the full balloon message for a bracketed caption. The caption is passed exactly as the
// window shows it, brackets included.
QString balloon(const QString &label)
{
    return u"出错："_s + label + u"数值有误，请检查！"_s;
}

template <typename W = QWidget> W *childOf(const QWidget *root, const QString &name)
{
    auto *widget = root->findChild<W *>(name);
    // qFatal ends the whole run. A QVERIFY cannot be used here because it returns without a value
    // from a function that must return a pointer.
    if (!widget)
        qFatal("no control %s", qPrintable(name));
    return widget;
}

} // namespace

// Each X_data slot fills rows and X runs once per row. All of them share the one MainWindow made
// in initTestCase, so every row sets up its mode and line itself and puts back any edit box it
// changed.
class TestBadInputSweep : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void mainWindow_data();
    void mainWindow();
    void detailedLine_data();
    void detailedLine();
    void rowEditor_data();
    void rowEditor();
    void pipeTool_data();
    void pipeTool();
    void ditchTool_data();
    void ditchTool();
    void pipeEditor_data();
    void pipeEditor();

private:
    // Selects a calculation mode and a pipe or ditch entry in the input panel. An empty material
    // means the default pipe entry.
    void chooseMode(CalcMode mode, const QString &material);
    // Replaces the segment table with inputLine() and redraws the panel.
    void loadLine();

    // Pointed to by XDG_CONFIG_HOME, so on platforms where Qt reads that variable, settings the
    // window writes land in a directory removed after the run.
    QTemporaryDir m_config;
    // A temporary directory handed to the window as the second path of its start arguments.
    QTemporaryDir m_program;
    // Owned by the test and deleted in cleanupTestCase.
    MainWindow *m_window = nullptr;
};

void TestBadInputSweep::initTestCase()
{
    // Must be set before the window is built so that the window's first settings access already
    // uses it.
    qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
    m_window = new MainWindow({QStringLiteral(LANHENG_SITE_INI), m_program.path(), QString()});
    m_window->show();
    // QTRY_VERIFY keeps the event loop running until the window reports it has started, or until
    // the default timeout fails the run.
    QTRY_VERIFY(m_window->isStarted());
    auto *province = childOf<QComboBox>(m_window, u"cbb_Province"_s);
    province->setCurrentIndex(province->findText(u"上海"_s));
    // setCurrentIndex does not emit activated, which Qt sends only for a user's choice, so it is
    // emitted by hand to run the window's handling of a province choice.
    Q_EMIT province->activated(province->currentIndex());
}

void TestBadInputSweep::cleanupTestCase()
{
    delete m_window;
}

void TestBadInputSweep::chooseMode(CalcMode mode, const QString &material)
{
    InputPanel *panel = m_window->inputPanel();
    // A failing QVERIFY in this helper returns only from the helper, so the calling test goes on
    // with whatever mode is set.
    panel->selectMode(mode);
    auto *list = childOf<QComboBox>(panel, u"cbb_Pipe"_s);
    const int index = list->findText(material.isEmpty() ? u"钢筋混凝土管"_s : material);
    QVERIFY(index >= 0);
    list->setCurrentIndex(index);
    // Setting the index is not relied on to reach the panel. Its material handler is called
    // directly so the inputs it shows or hides are updated before the test looks for them.
    panel->cbb_PipeChange();
}

void TestBadInputSweep::loadLine()
{
    SegmentPanel *line = m_window->segmentPanel();
    line->table().setRows(inputLine());
    // Renumbering comes after setRows, so the rows that refresh() shows carry their numbers.
    line->table().renumber();
    line->refresh();
}

void TestBadInputSweep::mainWindow_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("material");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("valid");
    struct Part
    {
        QString name;
        CalcMode mode;
        QString material;
        QString slope; // the slope's bracketed caption in this mode
        // Object names of the inputs shown only in this part, swept in addition to the five common
        // ones.
        QStringList extra;
    };
    const QList<Part> parts = {
        {u"mode 1"_s, CalcMode::RoofSingleOutlet, QString(), u"[排出管坡度(‰)]"_s, {u"EditFlowK"_s}},
        {u"mode 2"_s,
         CalcMode::RoofMultiOutlet,
         QString(),
         u"[排出管坡度(‰)]"_s,
         {u"EditFlowK"_s, u"EditXuanDiaoGuanPoDu"_s}},
        {u"mode 3 pipe"_s, CalcMode::OutdoorEstimate, QString(), u"[坡度(‰)]"_s, {}},
        {u"mode 3 rectangle"_s,
         CalcMode::OutdoorEstimate,
         u"矩形明沟"_s,
         u"[明沟坡度(‰)]"_s,
         {u"EditGouKuan"_s, u"EditGouCuCaoXiShu"_s}},
        {u"mode 3 trapezoid"_s,
         CalcMode::OutdoorEstimate,
         u"梯形明沟"_s,
         u"[明沟坡度(‰)]"_s,
         {u"EditGouKuan"_s, u"EditGouCuCaoXiShu"_s, u"EditBianPoXiShu"_s}},
    };
    // Caption of each input as the balloon quotes it. The slope is handled separately because its
    // caption changes with the mode.
    const QHash<QString, QString> labels = {
        {u"EditRepeatYear"_s, u"[重现期P]"_s},
        {u"EditStormTime"_s, u"[降雨历时t(分钟)]"_s},
        {u"EditFlowArea"_s, u"[汇水面积F]"_s},
        {u"EditRunoffCoefficient"_s, u"[综合径流系数ψ]"_s},
        {u"EditPipeNum"_s, u"[管道数量]"_s},
        {u"EditFlowK"_s, u"[流量校正系数k]"_s},
        {u"EditXuanDiaoGuanPoDu"_s, u"[悬吊管坡度]"_s},
        {u"EditGouKuan"_s, u"[明沟宽度]"_s},
        {u"EditGouCuCaoXiShu"_s, u"[明沟粗糙系数]"_s},
        {u"EditBianPoXiShu"_s, u"[边坡系数]"_s},
    };
    // No input in this function lists a valid text, so every row here expects a refusal. For
    // example, mode 1 has 7 inputs × 11 texts, plus ψ's 1.5, giving 78 rows. All five parts
    // together give 423.
    for (const Part &part : parts) {
        QList<SweptInput> inputs;
        for (const QString &input : QStringList{u"EditRepeatYear"_s, u"EditStormTime"_s, u"EditFlowArea"_s,
                                                u"EditRunoffCoefficient"_s, u"EditPipeNum"_s} +
                                        part.extra)
            inputs.append(
                {part.name,
                 input,
                 balloon(labels.value(input)),
                 {},
                 input == u"EditRunoffCoefficient"_s ? kAboveOne : QList<std::pair<QString, QString>>()});
        inputs.append({part.name, u"EditHengGuanPoDu"_s, balloon(part.slope)});
        // The lambda holds `part` by reference. This is fine because addSweepRows calls it before
        // the loop moves on.
        addSweepRows(inputs, [&part](const char *name) -> QTestData & {
            return QTest::newRow(name) << int(part.mode) << part.material;
        });
    }
}

void TestBadInputSweep::mainWindow()
{
    QFETCH(int, mode);
    QFETCH(QString, material);
    QFETCH(QString, input);
    QFETCH(QString, text);
    QFETCH(QString, answer);
    QFETCH(bool, valid);
    chooseMode(CalcMode(mode), material);
    InputPanel *panel = m_window->inputPanel();
    auto *edit = childOf<QLineEdit>(panel, input);
    // A hidden box would mean the mode did not show this input, and the row would test nothing.
    QVERIFY(edit->isVisible());
    const QString before = edit->text();
    ModalWatcher watcher;
    // The watcher exists before the text is set, so its count covers the whole calculation.
    edit->setText(text);
    m_window->calculate();
    const QString balloonText = panel->balloonText();
    const QString result = panel->resultText();
    // The old text goes back before any comparison. A failing row then leaves this input as it was
    // for the rows that follow in the shared window.
    edit->setText(before);
    QCOMPARE(watcher.count(), 0);
    if (valid) {
        QCOMPARE(balloonText, QString());
        QVERIFY(!result.isEmpty());
    } else {
        QCOMPARE(balloonText, answer);
        QCOMPARE(result, QString());
    }
    verifySaneOutput(m_window);
}

void TestBadInputSweep::detailedLine_data()
{
    QTest::addColumn<QString>("material");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("valid");
    for (const auto &[name, material, slope] :
         {std::tuple{u"pipe"_s, QString(), u"[默认坡度(‰)]"_s},
          std::tuple{u"trapezoid"_s, u"梯形明沟"_s, u"[明沟坡度(‰)]"_s}}) {
        const QList<SweptInput> inputs = {
            {u"mode 4 "_s + name, u"EditStormTime"_s, balloon(u"[地面集水t1(分钟)]"_s)},
            {u"mode 4 "_s + name, u"EditHengGuanPoDu"_s, balloon(slope)},
        };
        addSweepRows(
            inputs, [&material](const char *name) -> QTestData & { return QTest::newRow(name) << material; });
    }
}

// The leading inputs of the detailed line, read by 计算 over a calculated line.
void TestBadInputSweep::detailedLine()
{
    QFETCH(QString, material);
    QFETCH(QString, input);
    QFETCH(QString, text);
    QFETCH(QString, answer);
    QFETCH(bool, valid);
    // A good calculation comes first. It must fill row 0's intensity, so the snapshot holds
    // computed cells and a refusal can be seen to keep them.
    chooseMode(CalcMode::OutdoorDetailed, material);
    loadLine();
    SegmentPanel *line = m_window->segmentPanel();
    auto *calculate = childOf<QPushButton>(line, u"btn_XiangSuan4"_s);
    ModalWatcher watcher;
    calculate->click();
    QCOMPARE(watcher.count(), 0);
    QVERIFY(!line->table().cell(0, T::Intensity).isEmpty());
    const QList<QStringList> before = modelCells(line->view()->model());

    InputPanel *panel = m_window->inputPanel();
    auto *edit = childOf<QLineEdit>(panel, input);
    const QString kept = edit->text();
    // The same button is clicked again with the bad text. A refusal must leave every cell exactly
    // as the good calculation left it.
    edit->setText(text);
    calculate->click();
    const QString balloonText = panel->balloonText();
    edit->setText(kept);
    QCOMPARE(watcher.count(), 0);
    if (valid) {
        QCOMPARE(balloonText, QString());
    } else {
        QCOMPARE(balloonText, answer);
        QCOMPARE(modelCells(line->view()->model()), before);
    }
    // Each model row is joined into one text and checked together with the window's own texts.
    for (const QStringList &row : modelCells(line->view()->model()))
        verifySaneOutput(m_window, row.join(u' '));
}

void TestBadInputSweep::rowEditor_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("material");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("valid");
    // The pipe fields are swept only for the pipe part. The ditch part sweeps only the three ditch
    // fields, plus the water depth when modifying.
    const QList<SweptInput> common = {
        {QString(), u"edt_PipeLength"_s, balloon(u"[管段长度]"_s)},
        {QString(), u"edt_WaterArea"_s, balloon(u"[汇水面积]"_s)},
        {QString(), u"edt_RepeatYear"_s, balloon(u"[重现期]"_s)},
        {QString(), u"edt_JingLiuXiShu"_s, balloon(u"[径流系数]"_s), {}, kAboveOne},
        {QString(), u"edt_HengGuanPoDu"_s, balloon(u"[管段坡度]"_s)},
        {QString(), u"edt_ZhuanFlow"_s, balloon(u"[附加流量]"_s), {u"zero"_s}},
    };
    const QList<SweptInput> ditch = {
        {QString(), u"EditGouKuan"_s, balloon(u"[明沟底宽]"_s)},
        {QString(), u"EditGouCuCaoXiShu"_s, balloon(u"[粗糙系数]"_s)},
        {QString(), u"EditBianPoXiShu"_s, balloon(u"[边坡系数]"_s)},
    };
    // Add writes no water depth; modify does, so it reads it. Insert checks as add does.
    for (const auto &[name, mode] :
         {std::pair{u"add"_s, EditorMode::Add}, std::pair{u"modify"_s, EditorMode::Modify}}) {
        for (const auto &[kind, material] :
             {std::pair{u"pipe"_s, u"钢筋混凝土管"_s}, std::pair{u"trapezoid"_s, u"梯形明沟"_s}}) {
            QList<SweptInput> inputs = material == u"梯形明沟"_s ? ditch : common;
            // For example, modify trapezoid sweeps 4 fields × 11 texts, giving 44 rows. Add pipe
            // sweeps 6 × 11 plus ψ's 1.5, giving 67.
            if (material == u"梯形明沟"_s && mode == EditorMode::Modify)
                inputs.append({QString(), u"EditGouShen"_s, balloon(u"[有效水深]"_s)});
            // The lists start with an empty part, which is filled in here so the row names read
            // "add pipe …", "modify trapezoid …".
            for (SweptInput &in : inputs)
                in.part = name + u' ' + kind;
            addSweepRows(inputs, [mode, material](const char *name) -> QTestData & {
                return QTest::newRow(name) << int(mode) << material;
            });
        }
    }
}

// One field of the row editor, then its write button (添加 or 修改): a refused text changes no cell.
void TestBadInputSweep::rowEditor()
{
    QFETCH(int, mode);
    QFETCH(QString, material);
    QFETCH(QString, input);
    QFETCH(QString, text);
    QFETCH(QString, answer);
    QFETCH(bool, valid);
    chooseMode(CalcMode::OutdoorDetailed, QString());
    loadLine();
    SegmentPanel *line = m_window->segmentPanel();
    // The line is calculated before the snapshot, so computed columns are part of what a refusal
    // must leave alone.
    line->CalcNetwork(false);
    const QList<QStringList> before = modelCells(line->view()->model());
    QString balloonText;
    // Starts at -1 so that an edit which never reached its count cannot pass as zero boxes.
    int boxes = -1;
    // QVERIFY inside this lambda returns from the lambda only. The currentTestFailed check after
    // the call is what stops the row.
    auto edit = [&] {
        SegmentEditorDialog *editor = line->editor();
        QVERIFY(editor && editor->isVisible());
        ModalWatcher watcher;
        // Only adding picks the material in the editor. Modifying keeps the material of the chosen
        // row.
        if (EditorMode(mode) == EditorMode::Add) {
            const int index = int(editor->materials().indexOf(material));
            QVERIFY(index >= 0);
            editor->selectMaterial(index);
            editor->cbb_PipeChange();
        }
        auto *field = childOf<QLineEdit>(editor, input);
        QVERIFY(field->isVisible());
        field->setText(text);
        childOf<QPushButton>(editor, u"btn_Add"_s)->click();
        balloonText = editor->balloonText();
        boxes = watcher.count();
        editor->close();
    };
    if (EditorMode(mode) == EditorMode::Add) {
        bool ran = false;
        // The edit is queued with a zero timer before AddSegmentRow, so it runs from inside the
        // event loop that call spins while the editor is open. `ran` confirms afterwards that it
        // did.
        QTimer::singleShot(0, [&] {
            edit();
            ran = true;
        });
        line->AddSegmentRow();
        QVERIFY(ran);
    } else {
        // Row 1 is the trapezoidal ditch and row 0 the pipe, in inputLine()'s order.
        line->setCurrentRow(material == u"梯形明沟"_s ? 1 : 0);
        line->ModifySegmentRow();
        edit();
    }
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(boxes, 0);
    const QList<QStringList> after = modelCells(line->view()->model());
    if (valid) {
        QCOMPARE(balloonText, QString());
        // An accepted text must write the line, so some cell has to differ from the snapshot.
        QVERIFY(after != before);
    } else {
        QCOMPARE(balloonText, answer);
        QCOMPARE(after, before);
    }
    for (const QStringList &row : after)
        verifySaneOutput(m_window, row.join(u' '));
}

void TestBadInputSweep::pipeTool_data()
{
    QTest::addColumn<bool>("byDiameter");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("valid");
    // By slope, both the flow and the slope are inputs. By diameter, only the flow is swept. This
    // gives 33 rows.
    const QList<SweptInput> bySlope = {
        {u"by slope"_s, u"edt_Flow"_s, balloon(u"[雨水流量]"_s)},
        {u"by slope"_s, u"edt_PoDu"_s, balloon(u"[管道坡度]"_s)},
    };
    addSweepRows(bySlope, [](const char *name) -> QTestData & { return QTest::newRow(name) << false; });
    addSweepRows({{u"by diameter"_s, u"edt_Flow"_s, balloon(u"[雨水流量]"_s)}},
                 [](const char *name) -> QTestData & { return QTest::newRow(name) << true; });
}

void TestBadInputSweep::pipeTool()
{
    QFETCH(bool, byDiameter);
    QFETCH(QString, input);
    QFETCH(QString, text);
    QFETCH(QString, answer);
    QFETCH(bool, valid);
    PipeToolWindow tool(m_window->session().pipes());
    PipeToolStart start;
    // The tool starts on the first material of the session's list.
    start.materials = PipeMaterialChoice(m_window->session().pipeMaterials(), 0);
    start.inputs.material = start.materials.materials.value(0);
    tool.prepare(start);
    tool.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tool));
    childOf<QRadioButton>(&tool, byDiameter ? u"rb_ByDiameter"_s : u"rb_ByPoDu"_s)->click();
    if (byDiameter)
        childOf<QComboBox>(&tool, u"cbb_Diameter"_s)->setCurrentIndex(2);
    ModalWatcher watcher;
    auto *calculate = childOf<QPushButton>(&tool, u"btn_Calc"_s);
    // A first calculation on the tool's own defaults must succeed and show a flow. This result is
    // what a refusal must leave on screen.
    calculate->click();
    QCOMPARE(tool.balloonText(), QString());
    const QString shown = childOf<QLabel>(&tool, u"lbl_RealFlow"_s)->text();
    QVERIFY(!shown.isEmpty());
    // The slope box is an output by diameter. A refusal of the flow must not rewrite it.
    const QString slopeBefore = childOf<QLineEdit>(&tool, u"edt_PoDu"_s)->text();

    childOf<QLineEdit>(&tool, input)->setText(text);
    calculate->click();
    if (valid) {
        QCOMPARE(tool.balloonText(), QString());
    } else {
        QCOMPARE(tool.balloonText(), answer);
        QCOMPARE(childOf<QLabel>(&tool, u"lbl_RealFlow"_s)->text(), shown);
        // When the slope itself is swept, its box holds the bad text, so it is not compared.
        if (input != u"edt_PoDu"_s)
            QCOMPARE(childOf<QLineEdit>(&tool, u"edt_PoDu"_s)->text(), slopeBefore);
    }
    QCOMPARE(watcher.count(), 0);
    // By diameter, the computed slope sits in an edit box that outputTexts() may skip as an input,
    // so its text is checked explicitly.
    verifySaneOutput(&tool, byDiameter ? childOf<QLineEdit>(&tool, u"edt_PoDu"_s)->text() : QString());
}

void TestBadInputSweep::ditchTool_data()
{
    QTest::addColumn<bool>("trapezoid");
    QTest::addColumn<bool>("byFlow");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("valid");
    // The trapezoid is swept by depth and the rectangle by flow, with two inputs. Together this
    // gives 77 rows, all refusals.
    const QList<SweptInput> byDepth = {
        {u"trapezoid by depth"_s, u"edt_GouKuan"_s, balloon(u"[沟宽]"_s)},
        {u"trapezoid by depth"_s, u"edt_CuCaoXiShu"_s, balloon(u"[粗糙系数]"_s)},
        {u"trapezoid by depth"_s, u"edt_ShuiLiPoJiang"_s, balloon(u"[水力坡降]"_s)},
        {u"trapezoid by depth"_s, u"edt_BianPoXiShu"_s, balloon(u"[边坡系数]"_s)},
        {u"trapezoid by depth"_s, u"edt_ShuiShen"_s, balloon(u"[沟深]"_s)},
    };
    addSweepRows(byDepth,
                 [](const char *name) -> QTestData & { return QTest::newRow(name) << true << false; });
    addSweepRows({{u"rectangle by flow"_s, u"edt_LiuLiang"_s, balloon(u"[流量]"_s)},
                  {u"rectangle by flow"_s, u"edt_GouKuan"_s, balloon(u"[沟宽]"_s)}},
                 [](const char *name) -> QTestData & { return QTest::newRow(name) << false << true; });
}

void TestBadInputSweep::ditchTool()
{
    QFETCH(bool, trapezoid);
    QFETCH(bool, byFlow);
    QFETCH(QString, input);
    QFETCH(QString, text);
    QFETCH(QString, answer);
    QFETCH(bool, valid);
    DitchToolWindow tool;
    DitchToolInputs start;
    start.shape = trapezoid ? DitchKind::Trapezoidal : DitchKind::Rectangular;
    start.question = byFlow ? DitchQuestion::ByFlow : DitchQuestion::ByDepth;
    // Shape and question are set through apply() before showing, so the swept boxes are the ones
    // this shape and question use.
    tool.apply(start);
    tool.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tool));
    ModalWatcher watcher;
    auto *calculate = childOf<QPushButton>(&tool, u"btn_Calc"_s);
    // The default inputs must give a result first. A refusal must leave that result label
    // unchanged.
    calculate->click();
    QCOMPARE(tool.balloonText(), QString());
    const QString shown = childOf<QLabel>(&tool, u"lbl_Result"_s)->text();
    QVERIFY(!shown.isEmpty());

    childOf<QLineEdit>(&tool, input)->setText(text);
    calculate->click();
    if (valid) {
        QCOMPARE(tool.balloonText(), QString());
    } else {
        QCOMPARE(tool.balloonText(), answer);
        QCOMPARE(childOf<QLabel>(&tool, u"lbl_Result"_s)->text(), shown);
    }
    QCOMPARE(watcher.count(), 0);
    verifySaneOutput(&tool);
}

void TestBadInputSweep::pipeEditor_data()
{
    QTest::addColumn<int>("column"); // the grid column, or -1 for the roughness box
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("answer"); // the start of the refusal's box text
    QTest::addColumn<bool>("valid");
    // Grid rows edit row 0, column 0 for the nominal size and column 1 for the inner diameter. The
    // input column only names the row, and pipeEditor does not fetch it.
    addSweepRows({{u"grid"_s, u"nominal"_s, u"出错：第1行的管径"_s}},
                 [](const char *name) -> QTestData & { return QTest::newRow(name) << 0; });
    addSweepRows({{u"grid"_s, u"inner"_s, u"出错：第1行的计算内径"_s}},
                 [](const char *name) -> QTestData & { return QTest::newRow(name) << 1; });
    addSweepRows({{u"box"_s, u"edt_HW"_s, u"出错：粗糙系数n"_s}},
                 [](const char *name) -> QTestData & { return QTest::newRow(name) << -1; });
}

// A numeric cell or the roughness of the pipe editor, then 保存: a refusal names the input and
// leaves the file as it was.
void TestBadInputSweep::pipeEditor()
{
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(QString, answer);
    QFETCH(bool, valid);
    Session &session = m_window->session();
    // The custom file is removed first, so a refusal can be checked by the file's absence. An
    // accepted save would create it, and the next row removes it again.
    QFile::remove(session.customPipeFile());
    PipeEditorWindow editor(session.pipes(), session.customPipeFile());
    editor.setMaterials(PipeMaterialChoice(session.pipeMaterials(), 0));
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    auto *grid = childOf<QTableWidget>(&editor, u"StringGrid1"_s);
    QVERIFY(grid->rowCount() >= 2);
    // Only the first grid row is edited. A refusal names that row in its box.
    if (column >= 0)
        grid->item(0, column)->setText(text);
    else
        childOf<QLineEdit>(&editor, u"edt_HW"_s)->setText(text);
    ModalWatcher watcher;
    childOf<QPushButton>(&editor, u"Button6"_s)->click();
    // Saving must answer with exactly one box, whether it accepts or refuses.
    QCOMPARE(watcher.boxes().size(), 1);
    const QString box = watcher.boxes().first().text;
    if (valid) {
        QCOMPARE(box, u"保存成功"_s);
    } else {
        // Only the start of the box text is fixed. The rest may say why the value was refused.
        QVERIFY2(box.startsWith(answer), qPrintable(box.left(200)));
        QVERIFY(!QFile::exists(session.customPipeFile()));
    }
    // The refusal may quote the text typed ("“nan”不是有效的正数"), but not a whole column of digits.
    QString shown = box;
    // With the 10000-digit text, a quoted copy would fail the digit-run rule. Blanking the quoted
    // text still checks the rest of the box, for example a list of the grid's values.
    if (!text.isEmpty())
        shown.replace(u"“"_s + text + u"”"_s, u"“”"_s);
    verifySaneOutput(&editor, shown);
}

// Runs the private slots in declaration order, each _data slot before its test. Because of this
// order, initTestCase's window and province choice are in place for every row.
QTEST_MAIN(TestBadInputSweep)
#include "tst_badinputsweep.moc"
