"""Reads a calculation book with openpyxl, as a spreadsheet program would, and prints what the
test compares as JSON: every cell's value, type and number format, the merged ranges, the column
widths, some row heights, the fonts of a few cells and the page set-up."""
import json
import sys

import openpyxl

from sheet_record import cell_record, page_record

book = openpyxl.load_workbook(sys.argv[1])
sheet = book.active
cells = {}
for row in sheet.iter_rows():
    for cell in row:
        if cell.value is None and cell.coordinate[0] not in "AP":
            continue
        cells[cell.coordinate] = cell_record(cell, horizontal=True)
json.dump({
    "sheets": book.sheetnames,
    "title": book.properties.title,
    "subject": book.properties.subject,
    "cells": cells,
    "maxRow": sheet.max_row,
    "merged": [str(r) for r in sorted(sheet.merged_cells.ranges, key=lambda r: (r.min_row, r.min_col))],
    "widths": {letter: dim.width for letter, dim in sheet.column_dimensions.items()},
    "heights": {str(r): sheet.row_dimensions[r].height for r in (1, 13, 14, 15, 16, 17)},
    "page": page_record(sheet),
}, sys.stdout, ensure_ascii=True)
