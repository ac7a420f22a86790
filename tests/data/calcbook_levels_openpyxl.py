"""Reads the sheet "管道高程" of a calculation book with openpyxl and prints, as JSON, the sheet
names, every cell of that sheet with its value, type and number format, its merged ranges, its
column widths and its page set-up."""
import json
import sys

import openpyxl

book = openpyxl.load_workbook(sys.argv[1])
sheet = book["管道高程"]
cells = {}
for row in sheet.iter_rows():
    for cell in row:
        if cell.value is None:
            continue
        cells[cell.coordinate] = {
            "value": cell.value,
            "type": cell.data_type,
            "format": cell.number_format,
            "font": [cell.font.name, cell.font.sz, bool(cell.font.b)],
            "border": cell.border.left.style,
        }
setup = sheet.page_setup
json.dump({
    "sheets": book.sheetnames,
    "cells": cells,
    "maxRow": sheet.max_row,
    "merged": sorted(str(r) for r in sheet.merged_cells.ranges),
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
