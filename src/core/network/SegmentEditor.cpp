#include "network/SegmentEditor.h"

#include "base/ManningRoughness.h"
#include "base/NumericHelpers.h"
#include "calc/DitchKind.h"
#include "network/SegmentTable.h"

namespace {

double number(const QString &text)
{
    double value = 0;
    ParseDecimal(text, &value);
    return value;
}

// The material a row names: the ditch entry when column 13 holds one, else the cell itself.
QString materialOfCell(const QString &cell)
{
    for (DitchKind kind : {DitchKind::Trapezoidal, DitchKind::Rectangular}) {
        const QString entry = DitchEntryName(kind);
        if (cell.contains(entry))
            return entry;
    }
    return cell;
}

} // namespace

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
    return QString();
}

EditorCheck CheckEditorFields(EditorFields &f, EditorMode mode)
{
    struct Field
    {
        QString *text;
        const char16_t *label;
        const char *control;
        bool zeroAllowed = false; // every other field is a positive quantity
        bool fraction = false;    // ψ: not above 1 either
        bool roughness = false;   // Manning's n: within its range
    };
    QList<Field> order = {
        {&f.length, u"[管段长度]", "edt_PipeLength"},
        {&f.area, u"[汇水面积]", "edt_WaterArea"},
        // Not a number here would be written as one below.
        {&f.repeatYear, u"[重现期]", "edt_RepeatYear"},
        {&f.runoffCoefficient, u"[径流系数]", "edt_JingLiuXiShu", false, true},
        {&f.slope, u"[管段坡度]", "edt_HengGuanPoDu"},
        {&f.extraFlow, u"[附加流量]", "edt_ZhuanFlow", true},
    };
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
    QStringList cells(T::kColumns, QString());
    const double length_m = number(f.length) * (f.lengthInKm ? 1000 : 1);
    const double area_ha = number(f.area) / (f.areaInSquareMetres ? 10000 : 1);
    cells[T::Length] = FormatRounded(length_m, 2);
    cells[T::Area] = FormatRounded(area_ha, 4);
    cells[T::ReturnPeriod] = FormatRounded(number(f.repeatYear), 1);
    cells[T::RunoffCoefficient] = FormatRounded(number(f.runoffCoefficient), 3);
    cells[T::ExtraFlow] = FormatRounded(number(f.extraFlow), 2);

    const DitchKind ditch = DitchKindOf(f.material);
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
    if (ditch != DitchKind::None)
        cells[T::Diameter] = FormatG(number(f.width));

    if (mode == EditorMode::Modify) {
        if (ditch != DitchKind::None) {
            cells[T::InnerDiameter] = DitchSectionText(number(f.width), number(f.depth));
        } else if (!f.diameter.isEmpty()) {
            cells[T::Diameter] = f.diameter;
            // The nominal diameter of the item, read from the list rather than from the item's
            // digits, so that a diameter such as 75.5 stays 75.5.
            cells[T::InnerDiameter] = byInner ? f.innerDiameter : f.nominalDiameter;
        }
    }
    cells[T::Slope] = FormatRounded(number(f.slope), 1);
    return cells;
}

int EditorTargetRow(SegmentTable &table, EditorMode mode, int currentRow)
{
    switch (mode) {
    case EditorMode::Modify:
        return table.isDataRow(currentRow) && !table.isEmpty() ? currentRow : -1;
    case EditorMode::Insert:
        if (table.isDataRow(currentRow) && !table.isEmpty()) {
            table.openRowBefore(currentRow);
            return currentRow;
        }
        break;
    case EditorMode::Add:
        break;
    }
    const int last = table.rowCount() - 1;
    if (!table.cell(last, SegmentTable::Number).isEmpty())
        table.appendRow();
    return table.rowCount() - 1;
}

int WriteEditorRow(SegmentTable &table, const EditorFields &checked, EditorMode mode, int currentRow,
                   bool byInner)
{
    const int row = EditorTargetRow(table, mode, currentRow);
    if (row < 0)
        return row;
    const QStringList cells = EditorRowCells(checked, mode, byInner);
    for (int c = 0; c < SegmentTable::kColumns; ++c)
        table.setCell(row, c, cells.at(c));
    table.renumber();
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
    f.length = row.at(T::Length);
    if (lengthInKm && ParseDecimal(f.length, &value))
        f.length = FormatG(value / 1000);
    f.area = row.at(T::Area);
    if (areaInSquareMetres && ParseDecimal(f.area, &value))
        f.area = FormatG(value * 10000);
    f.runoffCoefficient = row.at(T::RunoffCoefficient);
    f.repeatYear = row.at(T::ReturnPeriod);
    f.slope = row.at(T::Slope);
    f.extraFlow = row.at(T::ExtraFlow);

    const QString &material = row.at(T::Material);
    f.material = materialOfCell(material);
    const DitchKind ditch = DitchKindOf(f.material);
    if (ditch != DitchKind::None) {
        const QString blank = QStringLiteral(" ");
        f.roughness = TextBetween(material, QStringLiteral("n="), blank);
        if (ditch == DitchKind::Trapezoidal)
            f.sideSlope = TextBetween(material, QStringLiteral("m="), blank);
        f.width = row.at(T::Diameter);
        f.depth = TextBetween(row.at(T::InnerDiameter), QStringLiteral("×"), blank);
    } else {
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
    for (const QString &nominal : pipe.nominalDiameters)
        list.items << pipe.prefix + nominal;
    return list;
}
