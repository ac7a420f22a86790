"""Reads the sheet "管道高程" of a calculation book with openpyxl and prints, as JSON, the sheet
names, every cell of that sheet with its value, type and number format, its merged ranges, its
column widths and its page set-up."""
import json
import sys

import openpyxl

from sheet_record import cell_record, page_record

book = openpyxl.load_workbook(sys.argv[1])
sheet = book["管道高程"]
cells = {}
for row in sheet.iter_rows():
    for cell in row:
        if cell.value is None:
            continue
        cells[cell.coordinate] = cell_record(cell)
json.dump({
    "sheets": book.sheetnames,
    "cells": cells,
    "maxRow": sheet.max_row,
    "merged": sorted(str(r) for r in sheet.merged_cells.ranges),
    "page": page_record(sheet),
}, sys.stdout, ensure_ascii=True)
