"""Reads the second sheet of a calculation book with openpyxl and prints, as JSON, the sheet
names, the rows of the second sheet as lists of cell values (None for an empty cell) and its
merged ranges."""
import json
import sys

import openpyxl

book = openpyxl.load_workbook(sys.argv[1])
sheet = book.worksheets[1]
json.dump({
    "sheets": book.sheetnames,
    "active": book.active.title,
    "rows": [[cell.value for cell in row] for row in sheet.iter_rows(max_col=4)],
    "merged": sorted(str(r) for r in sheet.merged_cells.ranges),
}, sys.stdout, ensure_ascii=True)
