"""Reads the batch report's workbook and CSV back with independent readers (openpyxl and
Python's csv module) and checks every cell's value and type against the report's JSON.

usage: check_exports.py JSON XLSX CSV SEPARATOR DECIMAL_MARK CURRENCY_SYMBOL DATE_FORMAT
                        GP... -- CONSULTANT... -- NUMBER=NAME...
(the referral values and the companies as the request gave them, which the JSON does not hold)

Prints each mismatch and exits 1 when there is any."""

import csv
import datetime
import json
import sys
from decimal import Decimal, ROUND_HALF_UP

import openpyxl

problems = []


def problem(where, text):
    problems.append(f"{where}: {text}")


def two(value):
    return value.quantize(Decimal("0.01"), rounding=ROUND_HALF_UP)


def share(num, practice):
    return two(Decimal(num) / Decimal(practice) * 100) if practice else Decimal("0.00")


def average(num, accounts):
    return two(Decimal(num) / Decimal(accounts)) if accounts else None


json_path, xlsx_path, csv_path, separator, decimal_mark, symbol, date_format = sys.argv[1:8]
rest = sys.argv[8:]
cut = rest.index("--")
gp_values, rest = rest[:cut], rest[cut + 1:]
cut = rest.index("--")
consultant_values = rest[:cut]
companies = [(int(number), name) for number, name in (entry.split("=", 1) for entry in rest[cut + 1:])]

with open(json_path, encoding="utf-8") as f:
    report = json.load(f, parse_float=Decimal)

COUNT, DECIMAL, MONEY, TEXT, DATE = "count", "decimal", "money", "text", "date"


def group_rows():
    """The groups as the Report sheet and the CSV hold them: (name, [(kind, value)...])."""
    practice = report["practice"]["num"]
    rows = []
    for name, key in (("Selected companies", "companies"), ("GP referrals", "gp"),
                      ("Consultant referrals", "consultant")):
        g = report[key]
        rows.append((name, [(COUNT, g["num"]), (COUNT, g["numaccounts"]),
                            (DECIMAL, average(g["num"], g["numaccounts"])), (MONEY, g["subtotal"]),
                            (DECIMAL, share(g["num"], practice))]))
    p = report["practice"]
    rows.append(("All treatments of the practice", [(COUNT, p["num"]), (COUNT, None), (DECIMAL, None),
                                                    (MONEY, p["valueall"]), (DECIMAL, share(p["num"], practice))]))
    rows.append(("Insurance treatments, all companies",
                 [(COUNT, p["numins"]), (COUNT, None), (DECIMAL, None), (MONEY, p["valueins"]),
                  (DECIMAL, share(p["numins"], practice))]))
    return rows


# The averages the report printed ("    2.23", in the locale's decimal mark) agree with ours.
for printed, key in zip(report["texts"]["averages"], ("companies", "gp", "consultant")):
    ours = average(report[key]["num"], report[key]["numaccounts"])
    theirs = Decimal(printed.strip().replace(decimal_mark, ".")) if printed.strip() else None
    if ours != theirs:
        problem("JSON", f"the printed average {printed!r} of {key} is not {ours}")

book = openpyxl.load_workbook(xlsx_path)
expected_sheets = ["Report", "Selection"] + (["Companies"] if "bycompany" in report else [])
if book.sheetnames != expected_sheets:
    problem("workbook", f"sheets {book.sheetnames}, expected {expected_sheets}")


def check_sheet(name, expected):
    """expected: {(row, column): (kind, value)}, 1-based; every other cell must be empty."""
    if name not in book.sheetnames:
        return
    sheet = book[name]
    for row in sheet.iter_rows():
        for cell in row:
            if cell.value is None:
                continue
            if (cell.row, cell.column) not in expected:
                problem(f"{name}!{cell.coordinate}", f"unexpected {cell.value!r}")
    for (r, c), (kind, value) in expected.items():
        cell = sheet.cell(row=r, column=c)
        where = f"{name}!{cell.coordinate}"
        if value is None:
            if cell.value is not None:
                problem(where, f"{cell.value!r} where nothing was expected")
            continue
        if kind == TEXT:
            if not isinstance(cell.value, str) or cell.value != value:
                problem(where, f"{cell.value!r}, expected the text {value!r}")
        elif kind == DATE:
            if not isinstance(cell.value, datetime.datetime) or cell.value.date() != value:
                problem(where, f"{cell.value!r}, expected the date {value}")
            if cell.number_format != date_format:
                problem(where, f"date format {cell.number_format!r}, expected {date_format!r}")
        else:
            if isinstance(cell.value, bool) or not isinstance(cell.value, (int, float)):
                problem(where, f"{cell.value!r} is not a number")
                continue
            if kind == COUNT and (not isinstance(cell.value, int) or cell.value != value):
                problem(where, f"{cell.value!r}, expected the whole number {value}")
            if kind in (DECIMAL, MONEY) and cell.value != float(value):
                problem(where, f"{cell.value!r}, expected {value}")
            fmt = cell.number_format
            if kind == COUNT and fmt != "0":
                problem(where, f"count format {fmt!r}")
            if kind == DECIMAL and fmt != "0.00":
                problem(where, f"decimal format {fmt!r}")
            if kind == MONEY and (symbol not in fmt or "#,##0.00" not in fmt):
                problem(where, f"money format {fmt!r} lacks {symbol!r} or #,##0.00")


# Report
cells = {(1, 1): (TEXT, "Quorvel Report for Insurance Activity"),
         (3, 1): (TEXT, "Period from"), (3, 2): (DATE, datetime.date.fromisoformat(report["period"]["start"])),
         (4, 1): (TEXT, "Period to"), (4, 2): (DATE, datetime.date.fromisoformat(report["period"]["end"]))}
for c, name in enumerate(["Group", "Treatments", "Patients", "Average", "Value", "Share"], 1):
    cells[(6, c)] = (TEXT, name)
for r, (name, values) in enumerate(group_rows(), 7):
    cells[(r, 1)] = (TEXT, name)
    for c, kv in enumerate(values, 2):
        cells[(r, c)] = kv
cells[(13, 1)] = (TEXT, "Texts")
for r, (label, key) in enumerate((("Period", "period"), ("Practice", "practice"), ("Selection", "selection")), 14):
    cells[(r, 1)] = (TEXT, label)
    cells[(r, 2)] = (TEXT, report["texts"][key])
check_sheet("Report", cells)

# Selection: the companies and the referral values as the request gave them.
cells = {(1, 1): (TEXT, "Number"), (1, 2): (TEXT, "Name"), (1, 4): (TEXT, "GP referrals"),
         (1, 5): (TEXT, "Consultant referrals")}
for r, (number, name) in enumerate(companies, 2):
    cells[(r, 1)] = (COUNT, number)
    cells[(r, 2)] = (TEXT, name)
for column, values in ((4, gp_values), (5, consultant_values)):
    for r, value in enumerate(values, 2):
        cells[(r, column)] = (TEXT, value)
check_sheet("Selection", cells)

# Companies
if "bycompany" in report:
    names = ["Number", "Name", "Treatments", "Patients", "Average", "Value", "Share"]
    cells = {(1, c): (TEXT, name) for c, name in enumerate(names, 1)}
    kinds = [COUNT, TEXT, COUNT, COUNT, DECIMAL, MONEY, DECIMAL]
    rows = report["bycompany"]["rows"] + [report["bycompany"]["total"]]
    if [(row["number"], row["name"]) for row in report["bycompany"]["rows"]] != companies:
        problem("JSON", f"the companies' rows are not the companies asked for, in their order: {companies}")
    for r, row in enumerate(rows, 2):
        for c, (name, kind) in enumerate(zip(names, kinds), 1):
            cells[(r, c)] = (kind, row.get(name.lower()))
    total = report["bycompany"]["total"]
    for name, key in (("treatments", "num"), ("patients", "numaccounts"), ("value", "subtotal")):
        if total[name] != report["companies"][key]:
            problem("JSON", f"the companies' total {name} {total[name]} is not the first group's {report['companies'][key]}")
    check_sheet("Companies", cells)

# CSV: the groups again, with the locale's separator and decimal mark.
with open(csv_path, encoding="utf-8", newline="") as f:
    raw = f.read()
if raw.startswith("\ufeff"):
    problem("CSV", "starts with a byte order mark")
if not raw.endswith("\r\n"):
    problem("CSV", "lines do not end with CR LF")
table = list(csv.reader(raw.splitlines(keepends=True), delimiter=separator, strict=True))
expected = [["Group", "Treatments", "Patients", "Average", "Value", "Share"]]
for name, values in group_rows():
    line = [name]
    for kind, value in values:
        if value is None:
            line.append("")
        elif kind == COUNT:
            line.append(str(value))
        else:
            line.append(f"{Decimal(value):.2f}".replace(".", decimal_mark))
    expected.append(line)
if table != expected:
    problem("CSV", f"read back as {table}, expected {expected}")

for p in problems:
    print(p)
sys.exit(1 if problems else 0)
