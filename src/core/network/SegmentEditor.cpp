/*
 * Sits between the segment editor's fields and the segment table, in both directions.
 * CheckEditorFields validates the fields and rewrites them in place as trimmed names and shortest
 * numbers. WriteEditorRow then runs CheckEditorNetwork, which applies the whole write to a copy of
 * the table so that inserted rows and renumbered default names are judged as they will stand, and
 * only then writes the real table. EditorFieldsOfRow and EditorFieldsOfTableRow read a stored row
 * back into fields, undoing the unit conversion and splitting the ditch cells. EditorTargetRow,
 * which may add or open a row, and EditorRowOf, which never changes the table, must pick the same
 * row.
 */
#include "network/SegmentEditor.h"

#include "base/ManningRoughness.h"
#include "base/NumericHelpers.h"
#include "calc/DitchKind.h"
#include "network/NetworkTopology.h"
#include "network/SegmentTable.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace {

// The parse outcome is discarded; callers pass fields that CheckEditorFields has already rewritten
// as numbers.
double number(const QString &text)
{
    double value = 0;
    ParseDecimal(text, &value);
    return value;
}

// The material a row names: the ditch entry when column 13 holds one, else the cell itself.
QString materialOfCell(const QString &cell)
{
    // The first ditch entry found inside the cell wins. A stored cell such as "<entry> n=0.014
    // m=2" therefore gives back the bare entry, and the roughness and slope are read from it
    // separately.
    for (DitchKind kind : {DitchKind::Trapezoidal, DitchKind::Rectangular}) {
        const QString entry = DitchEntryName(kind);
        if (cell.contains(entry))
            return entry;
    }
    return cell;
}

// Row numbers are 1-based in messages. With -1 the label is empty, so a message reads "出错：[起点]…"
// with no row.
QString rowLabel(int row)
{
    return row >= 0 ? QStringLiteral("第%1行").arg(row + 1) : QString();
}

EditorCheck refusal(const char *control, const QString &text)
{
    EditorCheck check;
    check.ok = false;
    check.field = QLatin1String(control);
    check.balloonText = text;
    return check;
}

// The names and levels, checked before the numbers: they head the editor.
EditorCheck checkNodesAndLevels(EditorFields &f, int row)
{
    // Every node and level message begins with this prefix, so it is built once.
    const QString where = QStringLiteral("出错：") + rowLabel(row);
    // The trimmed names are written back into the caller's fields, so the dialog and
    // EditorRowCells both see them trimmed.
    f.startNode = f.startNode.trimmed();
    f.endNode = f.endNode.trimmed();
    // Both blank: the row's default names, as a blank cell of the table means.
    if (!f.startNode.isEmpty() || !f.endNode.isEmpty()) {
        const std::pair<const QString *, const char *> names[] = {{&f.startNode, "edt_StartNode"},
                                                                  {&f.endNode, "edt_EndNode"}};
        for (const auto &[name, control] : names) {
            const QString label = name == &f.startNode ? QStringLiteral("[起点]") : QStringLiteral("[终点]");
            // One name given and the other blank is refused, matching NetworkTopology::build,
            // which would otherwise pair a typed name with a row number.
            if (name->isEmpty())
                return refusal(control, where + label + QStringLiteral("不能为空，请输入节点名称！"));
            if (!IsValidNodeName(*name))
                return refusal(control,
                               where + label +
                                   QStringLiteral("“%1”不能含有逗号、引号、空格或制表符！").arg(*name));
        }
        // The two names are compared only after trimming, so " A" and "A" count as the same node.
        if (f.startNode == f.endNode)
            return refusal("edt_EndNode",
                           where + QStringLiteral("[终点]“%1”与[起点]相同，请检查！").arg(f.endNode));
    }

    const std::pair<QString *, const char *> levels[] = {{&f.groundStart, "edt_GroundStart"},
                                                         {&f.groundEnd, "edt_GroundEnd"}};
    // The whitespace-only check runs before the loop. When both levels are blank, both are cleared
    // and EditorRowCells writes neither cell.
    const bool none = f.groundStart.trimmed().isEmpty() && f.groundEnd.trimmed().isEmpty();
    for (const auto &[text, control] : levels) {
        const QString label =
            text == &f.groundStart ? QStringLiteral("[地面标高(起)]") : QStringLiteral("[地面标高(终)]");
        if (none) {
            text->clear();
            continue;
        }
        double value = 0;
        // Only one level is given here, because the case of both blank was handled above.
        if (text->trimmed().isEmpty())
            return refusal(control, where + label + QStringLiteral("不能为空：两端地面标高应同时输入！"));
        if (!ParseInputNumber(*text, &value) || std::abs(value) > kMaxGroundLevel_m)
            return refusal(control,
                           where + label +
                               QStringLiteral("数值有误（应在±%1 m以内），请检查！").arg(kMaxGroundLevel_m));
        *text = FormatG(value);
    }
    // A default EditorCheck means ok.
    return {};
}

// The row written without any check of the network.
int writeRow(SegmentTable &table, const EditorFields &checked, EditorMode mode, int currentRow, bool byInner)
{
    using T = SegmentTable;
    // For add and insert this call already changes the table by appending or opening a row, even
    // though no check has run.
    const int row = EditorTargetRow(table, mode, currentRow);
    if (row < 0)
        return row;
    QStringList cells = EditorRowCells(checked, mode, byInner);
    // The row's own default names are stored blank: they follow the row wherever it moves.
    if (cells.at(T::StartNode) == QString::number(row + 1) &&
        cells.at(T::EndNode) == QString::number(row + 2)) {
        // Example: row index 4 holding "5" and "6" gets blank cells. After a later insert above
        // it, the row reads as "6" and "7".
        cells[T::StartNode].clear();
        cells[T::EndNode].clear();
    }
    // Every column is set, so nothing of the row's former contents survives.
    for (int c = 0; c < T::kColumns; ++c)
        table.setCell(row, c, cells.at(c));
    // Renumbering runs after the write, because EditorRowCells leaves the number column blank.
    table.renumber();
    return row;
}

} // namespace

// The editor's rule is the file's rule plus more, so any name it accepts also passes
// NetworkTopology::isValidNodeName.
bool IsValidNodeName(const QString &name)
{
    if (!NetworkTopology::isValidNodeName(name))
        return false;
    // The file's rule, and in the editor also the other quotes, the full-width comma and any other
    // blank or control character: a name must read back as it was typed.
    for (const QChar c : name) {
        // isSpace also catches blanks other than the plain space and the tab, such as a
        // non-breaking space.
        if (c.isSpace() || c.category() == QChar::Other_Control)
            return false;
        // These are the full-width comma, the ASCII apostrophe, and the curly double and single
        // quotes.
        switch (c.unicode()) {
        case u'，':
        case u'\'':
        case u'“':
        case u'”':
        case u'‘':
        case u'’':
            return false;
        default:
            break;
        }
    }
    return true;
}

QString EditorCaption(EditorMode mode)
{
    return EditorButtonText(mode) + QStringLiteral("数据");
}

QString EditorButtonText(EditorMode mode)
{
    switch (mode) {
    case EditorMode::Add:
        return QStringLiteral("添加");
    case EditorMode::Insert:
        return QStringLiteral("插入");
    case EditorMode::Modify:
        return QStringLiteral("修改");
    }
    // Reached only for a value outside the three modes.
    return QString();
}

EditorCheck CheckEditorFields(EditorFields &f, EditorMode mode, int row)
{
    // A failing name or level returns before any number is touched, so the numeric fields keep
    // their typed text.
    if (const EditorCheck names = checkNodesAndLevels(f, row); !names.ok)
        return names;

    // Each flag defaults to false. An entry needs only its pointer, label and control unless it is
    // one of the exceptions.
    struct Field
    {
        QString *text;
        const char16_t *label;
        const char *control;
        bool zeroAllowed = false; // every other field is a positive quantity
        bool fraction = false;    // ψ: not above 1 either
        bool roughness = false;   // Manning's n: within its range
    };
    // The list order is the check order, and the first failure ends the check.
    QList<Field> order = {
        {&f.length, u"[管段长度]", "edt_PipeLength"},
        {&f.area, u"[汇水面积]", "edt_WaterArea"},
        // Not a number here would be written as one below.
        {&f.repeatYear, u"[重现期]", "edt_RepeatYear"},
        {&f.runoffCoefficient, u"[径流系数]", "edt_JingLiuXiShu", false, true},
        {&f.slope, u"[管段坡度]", "edt_HengGuanPoDu"},
        {&f.extraFlow, u"[附加流量]", "edt_ZhuanFlow", true},
    };
    // Ditch width and roughness are checked only for the two ditch entries; a pipe's fields are
    // never checked here.
    const DitchKind ditch = DitchKindOf(f.material);
    if (ditch != DitchKind::None) {
        order.append({&f.width, u"[明沟底宽]", "EditGouKuan"});
        order.append({&f.roughness, u"[粗糙系数]", "EditGouCuCaoXiShu", false, false, true});
    }
    if (ditch == DitchKind::Trapezoidal)
        order.append({&f.sideSlope, u"[边坡系数]", "EditBianPoXiShu"});
    // The depth goes into the row only when modifying; a row must never be half written.
    if (ditch != DitchKind::None && mode == EditorMode::Modify)
        order.append({&f.depth, u"[有效水深]", "EditGouShen"});

    // A zero or negative length, area, period or section, or a magnitude no design reaches, would
    // be written into the row and only fail, or overflow, in the calculation.
    for (const Field &field : order) {
        double value = 0;
        const QString label = QString::fromUtf16(field.label);
        QString problem;
        // Example: extra flow "0" passes because zeroAllowed is set, while length "0" or any
        // negative value fails. On success the text is replaced by FormatG of the value.
        if (!ParseInputNumber(*field.text, &value) || value < 0 || (value == 0 && !field.zeroAllowed) ||
            (field.fraction && !IsRunoffCoefficient(value)))
            problem = label + QStringLiteral("数值有误，请检查！");
        else if (field.roughness && !IsManningRoughness(value))
            problem = ManningRoughnessProblem(label);
        if (!problem.isEmpty()) {
            EditorCheck check;
            check.ok = false;
            check.field = QLatin1String(field.control);
            check.balloonText = QStringLiteral("出错：") + problem;
            return check;
        }
        *field.text = FormatG(value);
    }
    return {};
}

QStringList EditorRowCells(const EditorFields &f, EditorMode mode, bool byInner)
{
    using T = SegmentTable;
    // All cells start blank, including the number column and any cell that this mode or material
    // leaves out.
    QStringList cells(T::kColumns, QString());
    // Example: "1.5" typed with km gives 1500 m, and "2500" typed with m2 gives 0.25 ha.
    const double length_m = number(f.length) * (f.lengthInKm ? 1000 : 1);
    const double area_ha = number(f.area) / (f.areaInSquareMetres ? 10000 : 1);
    cells[T::Length] = FormatRounded(length_m, 2);
    cells[T::Area] = FormatRounded(area_ha, 4);
    cells[T::ReturnPeriod] = FormatRounded(number(f.repeatYear), 1);
    cells[T::RunoffCoefficient] = FormatRounded(number(f.runoffCoefficient), 3);
    cells[T::ExtraFlow] = FormatRounded(number(f.extraFlow), 2);

    const DitchKind ditch = DitchKindOf(f.material);
    // The roughness and side slope are stored inside the material cell as "n=" and "m=" after a
    // blank. EditorFieldsOfRow reads them back with the same markers.
    switch (ditch) {
    case DitchKind::Rectangular:
        cells[T::Material] = QStringLiteral("%1 n=%2").arg(f.material, f.roughness);
        break;
    case DitchKind::Trapezoidal:
        cells[T::Material] = QStringLiteral("%1 n=%2 m=%3").arg(f.material, f.roughness, f.sideSlope);
        break;
    case DitchKind::None:
        cells[T::Material] = f.material;
        break;
    }
    // A ditch's bottom width goes into the diameter column in every mode, not only in modify.
    if (ditch != DitchKind::None)
        cells[T::Diameter] = FormatG(number(f.width));

    if (mode == EditorMode::Modify) {
        if (ditch != DitchKind::None) {
            // The section text carries the depth after "×", which is where EditorFieldsOfRow looks
            // for it.
            cells[T::InnerDiameter] = DitchSectionText(number(f.width), number(f.depth));
        } else if (!f.diameter.isEmpty()) {
            cells[T::Diameter] = f.diameter;
            // The nominal diameter of the item, read from the list rather than from the item's
            // digits, so that a diameter such as 75.5 stays 75.5.
            cells[T::InnerDiameter] = byInner ? f.innerDiameter : f.nominalDiameter;
        }
    }
    cells[T::Slope] = FormatRounded(number(f.slope), 1);
    // Names are trimmed again because the fields may not have passed through CheckEditorFields.
    cells[T::StartNode] = f.startNode.trimmed();
    cells[T::EndNode] = f.endNode.trimmed();
    // A blank level leaves its cell blank; it is never written as 0.
    if (!f.groundStart.trimmed().isEmpty())
        cells[T::GroundStart] = FormatRounded(number(f.groundStart), 3);
    if (!f.groundEnd.trimmed().isEmpty())
        cells[T::GroundEnd] = FormatRounded(number(f.groundEnd), 3);
    return cells;
}

int EditorTargetRow(SegmentTable &table, EditorMode mode, int currentRow)
{
    switch (mode) {
    case EditorMode::Modify:
        // Modify needs a current data row and a table holding data; otherwise there is no target.
        return table.isDataRow(currentRow) && !table.isEmpty() ? currentRow : -1;
    case EditorMode::Insert:
        if (table.isDataRow(currentRow) && !table.isEmpty()) {
            // The opened row takes the current row's index, and the rows below move down by one.
            table.openRowBefore(currentRow);
            return currentRow;
        }
        break;
    case EditorMode::Add:
        break;
    }
    // Add, and insert without a current data row, reuse the last row while its number cell is
    // blank, as with the blank row of an empty table. Otherwise they append a row.
    const int last = table.rowCount() - 1;
    if (!table.cell(last, SegmentTable::Number).isEmpty())
        table.appendRow();
    return table.rowCount() - 1;
}

int EditorRowOf(const SegmentTable &table, EditorMode mode, int currentRow)
{
    switch (mode) {
    case EditorMode::Modify:
        return table.isDataRow(currentRow) && !table.isEmpty() ? currentRow : -1;
    case EditorMode::Insert:
        if (table.isDataRow(currentRow) && !table.isEmpty())
            return currentRow;
        break;
    case EditorMode::Add:
        break;
    }
    const int last = table.rowCount() - 1;
    // last + 1 is the index that appendRow would give in EditorTargetRow, so both functions name
    // the same row.
    return table.cell(last, SegmentTable::Number).isEmpty() ? last : last + 1;
}

EditorCheck CheckEditorNetwork(const SegmentTable &table, const EditorFields &checked, EditorMode mode,
                               int currentRow)
{
    using T = SegmentTable;
    // The write on a copy: an insert moves the rows below, and those with default names take new
    // ones, so the network is checked as it will stand.
    SegmentTable after = table;
    // byInner is false because the check reads only names and levels, which do not depend on it.
    const int row = writeRow(after, checked, mode, currentRow, false);
    // With no target row nothing is refused here; the write itself then returns -1.
    if (row < 0)
        return {};
    const QString where = QStringLiteral("出错：") + rowLabel(row);
    const QString start = after.startNode(row), end = after.endNode(row);
    // The written row is left out, so its own old start does not count as taken. Among other rows
    // sharing a start, the later row overwrites the earlier one.
    QHash<QString, int> starts; // node → the row that leaves it
    starts.reserve(after.rowCount());
    for (int r = 0; r < after.rowCount(); ++r) {
        if (r != row)
            starts.insert(after.startNode(r), r);
    }
    const auto segment = [&after](int r) { return after.cell(r, T::Number).trimmed(); };
    // The start node already leaves another row, so the write would split the flow.
    if (const auto it = starts.constFind(start); it != starts.cend())
        return refusal("edt_StartNode",
                       where +
                           QStringLiteral("[起点]“%1”已是管段%2的起点：一个节点只能接出一根管段，请检查！")
                               .arg(start, segment(*it)));
    // Downstream from the end node; reaching the start closes a loop. Each row is passed once at
    // most, so a loop elsewhere in the table ends the walk too.
    QString node = end;
    // Example: writing A→B while B→C and C→A exist, the walk goes B to C to A, which equals the
    // start, so a loop is reported.
    for (int steps = 0; steps < after.rowCount(); ++steps) {
        const auto it = starts.constFind(node);
        if (it == starts.cend())
            break;
        node = after.endNode(*it);
        if (node == start)
            return refusal(
                "edt_EndNode",
                where +
                    QStringLiteral("[终点]“%1”经下游管段回到[起点]“%2”，管网成环，请检查！").arg(end, start));
    }
    // A node has one ground level wherever it appears.
    const QString groundStart = after.cell(row, T::GroundStart), groundEnd = after.cell(row, T::GroundEnd);
    // The references point into locals of this function, which outlive the loop.
    const struct
    {
        const QString &node;
        const QString &level;
        const char *control;
        const char16_t *label;
    } ends[] = {{start, groundStart, "edt_GroundStart", u"[地面标高(起)]"},
                {end, groundEnd, "edt_GroundEnd", u"[地面标高(终)]"}};
    for (const auto &e : ends) {
        double mine = 0;
        // A blank or unreadable level on the written row has nothing to compare, so it is skipped.
        if (!ParseDecimal(e.level, &mine))
            continue;
        for (int r = 0; r < after.rowCount(); ++r) {
            if (r == row)
                continue;
            // The node is matched against both ends of every other row, each with its own level
            // column.
            for (const auto &[node, column] : {std::pair{after.startNode(r), int(T::GroundStart)},
                                               std::pair{after.endNode(r), int(T::GroundEnd)}}) {
                double theirs = 0;
                if (node != e.node || !ParseDecimal(after.cell(r, column), &theirs))
                    continue;
                // The tolerance is half the 0.001 m step of three-decimal levels. 12.345 against
                // 12.3454 passes; 12.345 against 12.346 is refused.
                if (std::abs(theirs - mine) > 0.0005)
                    return refusal(e.control,
                                   where + QString::fromUtf16(e.label) +
                                       QStringLiteral("%1 m与管段%2中节点“%3”的地面标高%4 m不一致，请检查！")
                                           .arg(e.level, segment(r), e.node, after.cell(r, column)));
            }
        }
    }
    return {};
}

EditorCheck CheckMinCover(QString &text)
{
    double value = 0;
    // Zero cover is allowed, unlike most editor fields.
    if (!ParseInputNumber(text, &value) || value < 0 || value > kMaxMinCover_m)
        return refusal(
            "edt_MinCover",
            QStringLiteral("出错：[最小覆土m]数值有误（应在0～%1 m之间），请检查！").arg(kMaxMinCover_m));
    text = FormatG(value);
    return {};
}

void ProposeEditorNodes(const SegmentTable &table, EditorMode mode, int currentRow, EditorFields &fields)
{
    // The row is found without changing the table, so proposing names never adds a row.
    const int row = EditorRowOf(table, mode, currentRow);
    if (row < 0)
        return;
    const bool empty = table.isEmpty();
    // An empty table starts at "1", even though its blank row exists.
    fields.startNode = row > 0 && !empty ? table.endNode(row - 1) : QStringLiteral("1");
    // Example: at row index 2 with "3" ending the row above, the end is "4", and both are stored
    // blank on writing.
    if (fields.startNode == QString::number(row + 1)) {
        fields.endNode = QString::number(row + 2);
        return;
    }
    // A number above every numbered node: the table as it will stand has at most one more row.
    long long highest = row + 1;
    // Names that are not whole numbers, such as "J1", do not parse and are ignored.
    for (int r = 0; r < table.rowCount() && !empty; ++r) {
        for (const QString &name : {table.startNode(r), table.endNode(r)}) {
            bool ok = false;
            const long long n = name.toLongLong(&ok);
            if (ok && n > highest)
                highest = n;
        }
    }
    // Default names reach rowCount + 1, the end of the last row. Example: 5 rows whose numbered
    // names peak at 3 give highest 6 and end "7".
    highest = std::max<long long>(highest, table.rowCount() + 1);
    fields.endNode = QString::number(highest + 1);
}

int WriteEditorRow(SegmentTable &table, const EditorFields &checked, EditorMode mode, int currentRow,
                   bool byInner, EditorCheck *refused)
{
    // The network is checked on a copy, so a refusal leaves the table exactly as it was.
    if (const EditorCheck network = CheckEditorNetwork(table, checked, mode, currentRow); !network.ok) {
        if (refused)
            *refused = network;
        return -1;
    }
    // The real write uses the caller's byInner, which the check did not need.
    const int row = writeRow(table, checked, mode, currentRow, byInner);
    if (row < 0)
        return row;
    // An insert has already said so when it opened the row.
    table.markStale(mode == EditorMode::Modify ? QStringLiteral("已修改管段") : QStringLiteral("已添加管段"));
    return row;
}

EditorFields EditorFieldsOfRow(const QStringList &row, bool lengthInKm, bool areaInSquareMetres)
{
    using T = SegmentTable;
    EditorFields f;
    f.lengthInKm = lengthInKm;
    f.areaInSquareMetres = areaInSquareMetres;
    double value = 0;
    // Example: a stored length of 1500 with km shown gives "1.5". A cell that does not parse is
    // shown as stored.
    f.length = row.at(T::Length);
    if (lengthInKm && ParseDecimal(f.length, &value))
        f.length = FormatG(value / 1000);
    f.area = row.at(T::Area);
    // Hectares are multiplied back to square metres: 0.25 ha becomes "2500".
    if (areaInSquareMetres && ParseDecimal(f.area, &value))
        f.area = FormatG(value * 10000);
    f.runoffCoefficient = row.at(T::RunoffCoefficient);
    f.repeatYear = row.at(T::ReturnPeriod);
    f.slope = row.at(T::Slope);
    f.extraFlow = row.at(T::ExtraFlow);
    // value() rather than at() gives an empty name when the row list is shorter than these
    // columns.
    f.startNode = row.value(T::StartNode);
    f.endNode = row.value(T::EndNode);
    f.groundStart = row.value(T::GroundStart);
    f.groundEnd = row.value(T::GroundEnd);

    const QString &material = row.at(T::Material);
    // For a ditch the editor shows the bare entry, and the roughness and slope go to their own
    // fields.
    f.material = materialOfCell(material);
    const DitchKind ditch = DitchKindOf(f.material);
    if (ditch != DitchKind::None) {
        const QString blank = QStringLiteral(" ");
        // Reads back the "n=…" that EditorRowCells wrote, up to the next blank.
        f.roughness = TextBetween(material, QStringLiteral("n="), blank);
        if (ditch == DitchKind::Trapezoidal)
            f.sideSlope = TextBetween(material, QStringLiteral("m="), blank);
        f.width = row.at(T::Diameter);
        // The depth is the part of the section text after "×".
        f.depth = TextBetween(row.at(T::InnerDiameter), QStringLiteral("×"), blank);
    } else {
        // For a pipe only the diameter cell is kept; the item, nominal and inner diameters stay
        // empty.
        f.diameter = row.at(T::Diameter).trimmed();
    }
    return f;
}

DiameterList LoadDiameterList(const PipeSource &source, const QString &material)
{
    const PipeMaterial pipe = ReadPipeMaterial(source, material);
    DiameterList list;
    list.nominal = pipe.nominalDiameters;
    list.inner = pipe.innerDiameters;
    // Items, nominal and inner diameters share one index, so a chosen item's position selects its
    // two diameters.
    for (const QString &nominal : pipe.nominalDiameters)
        list.items << pipe.prefix + nominal;
    return list;
}

EditorFields EditorFieldsOfTableRow(const SegmentTable &table, int row, bool lengthInKm,
                                    bool areaInSquareMetres)
{
    // The cells give blank names for default-named rows; the effective names from the table
    // replace them, so the editor shows "i+1" and "i+2".
    EditorFields f = EditorFieldsOfRow(table.row(row), lengthInKm, areaInSquareMetres);
    f.startNode = table.startNode(row);
    f.endNode = table.endNode(row);
    return f;
}
