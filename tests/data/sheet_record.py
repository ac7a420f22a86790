"""What the openpyxl readers of the calculation book print alike: a cell with its value, type,
number format, font and left border, and a sheet's page set-up."""


def cell_record(cell, horizontal=False):
    record = {
        "value": cell.value,
        "type": cell.data_type,
        "format": cell.number_format,
        "font": [cell.font.name, cell.font.sz, bool(cell.font.b)],
        "border": cell.border.left.style,
    }
    if horizontal:
        record["horizontal"] = cell.alignment.horizontal
    return record


def page_record(sheet):
    setup = sheet.page_setup
    return {
        "orientation": setup.orientation,
        "paperSize": setup.paperSize,
        "fitToPage": bool(sheet.sheet_properties.pageSetUpPr.fitToPage),
        "fitToWidth": setup.fitToWidth,
        "margins": [sheet.page_margins.left, sheet.page_margins.right,
                    sheet.page_margins.top, sheet.page_margins.bottom],
        "printTitleRows": sheet.print_title_rows,
    }
