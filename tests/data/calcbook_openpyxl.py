"""Reads a calculation book with openpyxl, as a spreadsheet program would, and prints what the
test compares as JSON: every cell's value, type and number format, the merged ranges, the column
widths, some row heights, the fonts of a few cells and the page set-up."""
import json
import sys

import openpyxl

book = openpyxl.load_workbook(sys.argv[1])
sheet = book.active
cells = {}
for row in sheet.iter_rows():
    for cell in row:
        if cell.value is None and cell.coordinate[0] not in "AP":
            continue
        cells[cell.coordinate] = {
            "value": cell.value,
            "type": cell.data_type,
            "format": cell.number_format,
            "font": [cell.font.name, cell.font.sz, bool(cell.font.b)],
            "horizontal": cell.alignment.horizontal,
            "border": cell.border.left.style,
        }
setup = sheet.page_setup
json.dump({
    "sheets": book.sheetnames,
    "title": book.properties.title,
    "subject": book.properties.subject,
    "cells": cells,
    "maxRow": sheet.max_row,
    "merged": [str(r) for r in sorted(sheet.merged_cells.ranges, key=lambda r: (r.min_row, r.min_col))],
    "widths": {letter: dim.width for letter, dim in sheet.column_dimensions.items()},
    "heights": {str(r): sheet.row_dimensions[r].height for r in (1, 13, 14, 15, 16, 17)},
    "page": {
        "orientation": setup.orientation,
        "paperSize": setup.paperSize,
        "fitToPage": bool(sheet.sheet_properties.pageSetUpPr.fitToPage),
        "fitToWidth": setup.fitToWidth,
        "margins": [sheet.page_margins.left, sheet.page_margins.right,
                    sheet.page_margins.top, sheet.page_margins.bottom],
        "printTitleRows": sheet.print_title_rows,
    },
}, sys.stdout, ensure_ascii=True)
