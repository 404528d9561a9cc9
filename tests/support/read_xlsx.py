#!/usr/bin/env python3
"""Prints the cells of a spreadsheet file, one sheet row a line, cells separated by tabs.

The file is opened as a stream: openpyxl refuses names that do not end in ".xlsx", and the
engine's workbooks are named ".xls". A workbook (zip content) is read through openpyxl; a file
of the record-based format (BOF 09 08) is read record by record (LABEL cells, cp1252 unless
--codepage says otherwise). Tabs, line ends and backslashes in cells are written as \\t, \\n, \\r
and \\\\. With --kinds every cell is the letter of its kind instead: "n" a number, "s" a text, "b" a
Boolean, "d" a date, "" an empty cell (the record format holds texts only). Exit code 2 for a file
that is neither.
"""
import struct
import sys


def escape(text):
    return text.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n").replace("\r", "\\r")


def kind(value):
    if value is None:
        return ""
    if isinstance(value, bool):
        return "b"
    if isinstance(value, (int, float)):
        return "n"
    if isinstance(value, str):
        return "s"
    return "d"


def workbook_rows(stream, kinds):
    import openpyxl
    book = openpyxl.load_workbook(stream, read_only=True, data_only=True)
    sheet = book.worksheets[0]
    rows = []
    for row in sheet.iter_rows(values_only=True):
        rows.append([kind(v) if kinds else "" if v is None else str(v) for v in row])
    book.close()
    return rows


def biff_rows(data, codepage):
    cells = {}
    pos = 0
    while pos + 4 <= len(data):
        kind, size = struct.unpack_from("<HH", data, pos)
        body = data[pos + 4:pos + 4 + size]
        if len(body) != size:
            raise ValueError("truncated record at %d" % pos)
        if kind == 0x0004:
            row, col = struct.unpack_from("<HH", body, 0)
            n = body[7]
            if 8 + n != size:
                raise ValueError("bad LABEL length at %d" % pos)
            cells[(row, col)] = body[8:8 + n].decode(codepage, errors="replace")
        pos += 4 + size
        if kind == 0x000A:
            break
    if not cells:
        return []
    last_row = max(r for r, _ in cells)
    last_col = max(c for _, c in cells)
    return [[cells.get((r, c), "") for c in range(last_col + 1)] for r in range(last_row + 1)]


def main():
    args = sys.argv[1:]
    codepage = "cp1252"
    kinds = len(args) > 1 and args[0] == "--kinds"
    if kinds:
        args = args[1:]
    if len(args) == 3 and args[0] == "--codepage":
        codepage, args = args[1], args[2:]
    if len(args) != 1:
        print("usage: read_xlsx.py [--kinds] [--codepage cpNNNN] FILE", file=sys.stderr)
        return 1
    with open(args[0], "rb") as stream:
        head = stream.read(4)
        stream.seek(0)
        if head[:2] == b"PK":
            rows = workbook_rows(stream, kinds)
        elif head[:2] == b"\x09\x08":
            rows = biff_rows(stream.read(), codepage)
            if kinds:
                rows = [["s" if c else "" for c in row] for row in rows]
        else:
            print("not a spreadsheet: " + args[0], file=sys.stderr)
            return 2
    out = sys.stdout
    for row in rows:
        while row and row[-1] == "":
            row = row[:-1]
        out.write("\t".join(escape(c) for c in row) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
