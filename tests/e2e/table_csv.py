"""korvelt_table --csv against dbfread's reading of the same files.

Usage: table_csv.py KORVELT_TABLE DIR

Makes in DIR the kinds of file GIS packages and other dBASE writers leave
(python3-dbf where it writes them, by hand where it does not), runs
`korvelt_table --csv` and `--csv --deleted` on each, and compares every row
and value with what dbfread reads. The comparison is exact; where the CSV
gives a value in another representation than dbfread's parsed one, the
mapping is written out in expect() below, never skipped:

  C  dbfread's text (trailing blanks and NULs cut) == the CSV's
  N  the CSV is the stored text without blanks (dbfread raw, stripped), and
  F  reads as dbfread's int or float; blank is dbfread's None
  D  the CSV is the stored text (YYYYMMDD) without blanks; dbfread's date
     formatted so; blank or zeros are dbfread's None
  L  True, False, None are T, F and empty
  M  the CSV is the memo block number as stored (dbfread raw, stripped):
     dbfread reads the memo text, which korvelt_table never opens
  A flag byte other than ' ' or '*' marks a present record here; dbfread
  passes such a record over, so it reads a copy with those bytes as ' '.
Exits 1 with the differences, 0 when there are none.
"""
import csv
import datetime
import io
import os
import shutil
import struct
import subprocess
import sys

# python3-dbf, not tests/e2e/dbf.py beside this script.
sys.path = [p for p in sys.path if os.path.abspath(p or ".") != os.path.dirname(os.path.abspath(__file__))]
import dbf  # noqa: E402
from dbfread import DBF  # noqa: E402

PYTHON_CODEC = {"437": "cp437", "850": "cp850", "852": "cp852", "866": "cp866", "1252": "cp1252",
                "ISO-8859-1": "latin-1", "UTF-8": "utf-8"}


def header(fields, count, version=0x03, byte29=0x00, extra=b""):
    """A dBASE III header for (name, type, length, decimals) fields."""
    head = bytearray(32)
    head[0] = version
    head[1:4] = bytes([124, 3, 15])
    length = 32 * (len(fields) + 1) + 1 + len(extra)
    struct.pack_into("<IHH", head, 4, count, length, 1 + sum(f[2] for f in fields))
    head[29] = byte29
    for name, typ, width, dec in fields:
        d = bytearray(32)
        d[0:len(name)] = name.encode("ascii")
        d[11] = ord(typ)
        d[16] = width
        d[17] = dec
        head += d
    return bytes(head) + b"\r" + extra


def write(path, fields, records, count=None, version=0x03, byte29=0x00, extra=b"", end=b"\x1a", cpg=None):
    """records: each the record's bytes, flag first, padded to its length."""
    reclen = 1 + sum(f[2] for f in fields)
    body = b"".join(r.ljust(reclen, b" ") for r in records)
    with open(path, "wb") as f:
        f.write(header(fields, len(records) if count is None else count, version, byte29, extra) + body + end)
    if cpg is not None:
        with open(os.path.splitext(path)[0] + ".cpg", "w") as f:
            f.write(cpg)


def rec(*values, flag=b" "):
    return flag + b"".join(values)


def n(text, width):
    return text.encode("ascii").rjust(width)


def c(text, width, codec="ascii"):
    raw = text.encode(codec) if isinstance(text, str) else text
    return raw.ljust(width)[:width]


def make_fixtures(d):
    """(file name, code page korvelt_table takes for it)."""
    made = []

    # python3-dbf: dBASE III in its default code page, with every type,
    # blank values (None) and a deleted record.
    t = dbf.Table(f"{d}/pydbf_db3.dbf", "NAME C(25); CITY C(15); BORN D; ACTIVE L; QTY N(5,0); PRICE N(9,2)",
                  dbf_type="db3")
    t.open(dbf.READ_WRITE)
    for i, (name, city) in enumerate([("Alice Smith", "Oslo"), ("Bob, Jones", 'Rome "old"'), ("Carl", "Bonn")]):
        t.append((name, city, datetime.date(1990 + i, 1 + i, 5 + i), i % 2 == 0, 10 * i, 3.5 * i - 2))
    t.append(("Empty", None, None, None, None, None))
    dbf.delete(t[1])
    t.close()
    made.append(("pydbf_db3.dbf", "437"))

    for codec, page, names in [("cp1252", "1252", ["Zoë Müller", "Renée Façade", "€ 12"]),
                               ("cp866", "866", ["Москва", "Ёжик", "Київ"]),
                               ("cp850", "850", ["Ørsted", "Ångström", "Çà"])]:
        name = f"pydbf_{page}.dbf"
        t = dbf.Table(f"{d}/{name}", "NAME C(20); N N(6,0)", dbf_type="db3", codepage=codec)
        t.open(dbf.READ_WRITE)
        for i, v in enumerate(names):
            t.append((v, i))
        t.close()
        made.append((name, page))

    # python3-dbf's Clipper table with a memo field (version 0x83, NAME.dbt).
    t = dbf.Table(f"{d}/pydbf_memo.dbf", "TITLE C(10); BODY M", dbf_type="clp")
    t.open(dbf.READ_WRITE)
    t.append(("first", "a memo text"))
    t.append(("second", ""))
    t.close()
    made.append(("pydbf_memo.dbf", "437"))

    # A GIS attribute table as ArcGIS and QGIS write it: lower-case names,
    # F and wide N fields, UTF-8 named by a .cpg, a character cut in two at
    # the end of a field, records ended by the end byte.
    fields = [("fid", "N", 10, 0), ("area_km2", "F", 19, 11), ("pop_share", "N", 24, 15),
              ("big_id", "N", 18, 0), ("name", "C", 12, 0)]
    write(f"{d}/fylke.dbf", fields, [
        rec(n("1", 10), n("385207.3456789012", 19), n("0.123456789012345", 24), n("123456789012345678", 18),
            c("Trøndelag", 12, "utf-8")),
        rec(n("2", 10), n("-0.00000000001", 19), n("", 24), n("-1", 18), c("Møre og Rom".encode() + b"\xc3", 12)),
        rec(n("3", 10), n("", 19), n("1.442000000000000", 24), n("0", 18), c("Ålesund", 12, "utf-8")),
    ], cpg="UTF-8\n")
    made.append(("fylke.dbf", "UTF-8"))

    # 255 fields of every type; 200 text fields of 254 (a caller's buffer
    # past 32,767 bytes).
    kinds = [("C", 6, 0), ("N", 7, 2), ("D", 8, 0), ("L", 1, 0), ("F", 9, 3)]
    fields = [(f"F{i}", *kinds[i % 5]) for i in range(255)]

    def value(i, r):
        typ = kinds[i % 5][0]
        return {"C": c(f"v{i}.{r}", 6), "N": n(f"{i}.{r}0", 7), "D": b"2024%02d%02d" % (1 + r, 1 + i % 28),
                "L": b"TFY?"[(i + r) % 4:(i + r) % 4 + 1], "F": n(f"-{r}.{i % 1000:03d}", 9)}[typ]
    write(f"{d}/wide255.dbf", fields, [rec(*(value(i, r) for i in range(255))) for r in range(3)])
    made.append(("wide255.dbf", "437"))
    fields = [(f"TEXT_{i}", "C", 254, 0) for i in range(200)]
    write(f"{d}/wide200.dbf", fields, [rec(*(c(f"{r}:{i} " * (i % 40), 254) for i in range(200))) for r in range(2)])
    made.append(("wide200.dbf", "437"))

    # dBASE IV and FoxPro 2 with memo fields (no memo file beside them);
    # FoxPro's header runs on 263 bytes past its terminator.
    fields = [("NAME", "C", 8, 0), ("NOTE", "M", 10, 0), ("X", "F", 8, 2)]
    rows = [rec(c("one", 8), n("1", 10), n("1.50", 8)), rec(c("two", 8), n("", 10), n("", 8), flag=b"*")]
    write(f"{d}/db4memo.dbf", fields, rows, version=0x8B)
    made.append(("db4memo.dbf", "437"))
    write(f"{d}/foxpro.dbf", fields, rows, version=0xF5, byte29=0x03, extra=b"\0" * 263)
    made.append(("foxpro.dbf", "1252"))

    # Counts the header gets wrong: records appended by a program killed
    # before it wrote the count (and the end byte); a count past the end.
    fields = [("N", "N", 4, 0), ("S", "C", 5, 0)]
    write(f"{d}/stale.dbf", fields, [rec(n(str(i), 4), c(f"r{i}", 5)) for i in range(5)], count=2, end=b"")
    made.append(("stale.dbf", "437"))
    write(f"{d}/past.dbf", fields, [rec(n(str(i), 4), c(f"r{i}", 5)) for i in range(3)], count=9)
    made.append(("past.dbf", "437"))

    # Logicals, dates and numbers in every form other programs leave.
    fields = [("L", "L", 1, 0), ("D", "D", 8, 0), ("N", "N", 8, 2), ("I", "N", 5, 0)]
    rows = []
    for i, (lv, dv, nv, iv) in enumerate([("T", "20240229", "   12.50", "  -42"), ("t", "        ", "12.5    ", "7    "),
                                          ("Y", "00000000", "        ", "     "), ("y", "19000101", "   -0.01", "    0"),
                                          ("F", "20991231", "    0.00", "99999"), ("f", "        ", "1       ", "-9999"),
                                          ("N", "20000101", "  100.00", "    1"), ("n", "        ", "   -5.00", "  -1 "),
                                          ("?", "19991231", "    3.14", "12   "), (" ", "        ", "        ", "     ")]):
        rows.append(rec(lv.encode(), dv.encode(), nv.encode(), iv.encode(), flag=b"*" if i == 3 else b" "))
    write(f"{d}/forms.dbf", fields, rows)
    made.append(("forms.dbf", "437"))

    # Text CSV must quote; trailing NULs; leading blanks; a flag byte that
    # is neither ' ' nor '*'.
    fields = [("A", "C", 20, 0), ("B", "C", 6, 0)]
    write(f"{d}/quoting.dbf", fields, [
        rec(c('say "hi", then go', 20), c("x", 6)),
        rec(c(b"two\r\nlines", 20), c(b"nul\0\0\0", 6)),
        rec(c("   leading", 20), c("", 6)),
        rec(c("line\nfeed, cr\r", 20), c("ok", 6), flag=b"X"),
    ], byte29=0x01)
    made.append(("quoting.dbf", "437"))

    # Every byte of a one-byte code page, as the header byte or a .cpg names it.
    every = bytes(range(1, 256))
    for name, byte29, cpg, page in [("all437.dbf", 0x01, None, "437"), ("all850.dbf", 0x02, None, "850"),
                                    ("all852.dbf", 0x64, None, "852"), ("all866.dbf", 0x65, None, "866"),
                                    ("all1252.dbf", 0x57, None, "1252"), ("latin1.dbf", 0x00, "ISO-8859-1", "ISO-8859-1")]:
        fields = [("LOW", "C", 127, 0), ("HIGH", "C", 128, 0)]
        write(f"{d}/{name}", fields, [rec(every[:127], every[127:]), rec(c(name, 127), every[127:][::-1])],
              byte29=byte29, cpg=cpg)
        made.append((name, page))

    # No records; and a file found by its name in another case.
    write(f"{d}/empty.dbf", [("A", "C", 3, 0), ("B", "N", 3, 0)], [])
    made.append(("empty.dbf", "437"))
    shutil.copy(f"{d}/stale.dbf", f"{d}/lower.dbf")
    made.append(("LOWER.DBF", "437"))
    return made


def ours(program, path, deleted):
    args = [program, "--csv"] + (["--deleted"] if deleted else []) + [path]
    r = subprocess.run(args, capture_output=True)
    if r.returncode != 0 or r.stderr:
        raise AssertionError(f"{' '.join(args)}: exit {r.returncode}: {r.stderr.decode(errors='replace')}")
    text = r.stdout.decode("utf-8")  # strict: the CSV is UTF-8 throughout
    if not text.endswith("\r\n"):
        raise AssertionError(f"{path}: the CSV does not end with CR LF")
    return list(csv.reader(io.StringIO(text, newline="")))


def dbfread_view(path, codec):
    """dbfread's records (parsed and raw) in file order, each with its deleted flag."""
    with open(path, "rb") as f:
        data = bytearray(f.read())
    hlen, rlen = struct.unpack_from("<HH", data, 8)
    # The mapped difference: flag bytes other than ' ' and '*' are present records.
    for at in range(hlen, len(data) - rlen + 1, rlen):
        if data[at] not in (0x20, 0x2A, 0x1A):
            data[at] = 0x20
    copy = path + ".dbfread.dbf"
    with open(copy, "wb") as f:
        f.write(data)
    for ext in (".dbt", ".DBT"):
        memo = os.path.splitext(path)[0] + ext
        if os.path.exists(memo):
            shutil.copy(memo, os.path.splitext(copy)[0] + ext)
    kw = dict(encoding=codec, char_decode_errors="replace", ignore_missing_memofile=True)
    table = DBF(copy, **kw)
    raw = DBF(copy, raw=True, **kw)
    rows = []
    for deleted in (False, True):
        parsed = list(table.deleted if deleted else table.records)
        raws = list(raw.deleted if deleted else raw.records)
        rows.append([(p, r) for p, r in zip(parsed, raws)])
    # File order: dbfread gives present and deleted records apart; the flags
    # in the file merge them.
    present, marked = iter(rows[0]), iter(rows[1])
    merged = []
    for at in range(hlen, len(data) - rlen + 1, rlen):
        if data[at] == 0x1A:
            break
        merged.append((data[at] == 0x2A, *(next(marked) if data[at] == 0x2A else next(present))))
    return table, merged


def expect(field, value, raw):
    """The CSV text for a dbfread value of this field (the mapping above)."""
    typ = field.type
    stored = raw.strip(b" ").decode("ascii", errors="replace") if isinstance(raw, bytes) else None
    if typ == "C":
        return value
    if typ in "NF":
        if value is not None and stored != "" and float(stored) != float(value):
            return f"<{stored} is not {value!r}>"
        if value is None and stored != "":
            return f"<{stored} is not None>"
        return stored
    if typ == "D":
        if value is None:
            return stored if stored.strip("0") == "" else f"<{stored} is not None>"
        return value.strftime("%Y%m%d")
    if typ == "L":
        return {True: "T", False: "F", None: ""}[value]
    if typ == "M":
        return stored
    raise AssertionError(f"type {typ}")


def compare(program, d, name, page):
    path = f"{d}/{name}"
    found = path if os.path.exists(path) else f"{d}/{name.lower()}"
    info = subprocess.run([program, "--info", path], capture_output=True, text=True)
    if f"\nCode page     {page} " not in info.stdout:
        return [f"{name}: --info does not name code page {page}: {info.stdout}{info.stderr}"]
    table, merged = dbfread_view(found, PYTHON_CODEC[page])
    errors = []
    for deleted in (False, True):
        rows = ours(program, path, deleted)
        head = (["_DELETED"] if deleted else []) + table.field_names
        if rows[0] != head:
            errors.append(f"{name}: header {rows[0]} != {head}")
        want = []
        for marked, parsed, raw in merged:
            if marked and not deleted:
                continue
            row = [expect(f, parsed[f.name], raw[f.name]) for f in table.fields]
            want.append((["T" if marked else "F"] if deleted else []) + row)
        got = rows[1:]
        if len(got) != len(want):
            errors.append(f"{name} (deleted={deleted}): {len(got)} rows, dbfread {len(want)}")
        for i, (g, w) in enumerate(zip(got, want)):
            if g != w:
                diff = [(table.fields[j - deleted].name if j >= deleted else "_DELETED", a, b)
                        for j, (a, b) in enumerate(zip(g, w)) if a != b]
                errors.append(f"{name} (deleted={deleted}) row {i + 1}: {diff[:5] if diff else (g, w)}")
    return errors


def main():
    program, d = sys.argv[1], sys.argv[2]
    made = make_fixtures(d)
    errors = []
    for name, page in made:
        before = {f: open(os.path.join(d, f), "rb").read() for f in os.listdir(d) if not f.endswith(".dbfread.dbf")}
        errors += compare(program, d, name, page)
        after = {f: open(os.path.join(d, f), "rb").read() for f in before}
        if after != before:
            errors.append(f"{name}: --csv or --info changed a file")
    for e in errors:
        print(e)
    print(f"{len(made)} files compared, {len(errors)} differences")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
