#!/usr/bin/env bash
# korvelt_table on files of other code pages, as GIS and office programs
# write them: a Windows-1252 file (header byte 29 = 0x57) and a UTF-8 one
# (a .cpg beside it). Text shows as its characters, what is typed is
# stored in the file's code page and read back by another reader
# (dbfread), nothing else of a record changes, and what the code page
# cannot hold is refused.
source "$(dirname "$0")/lib.sh"
bin="$KORVELT_BIN_DIR/demo/korvelt_table"
[ -x "$bin" ] || { echo "missing $bin" >&2; exit 1; }
py() { PYTHONIOENCODING=utf-8 /usr/bin/python3 -c "$1"; }
k() { e2e_keys "$@"; sleep 0.15; }
# NAME of every record as dbfread reads it (in the code page the file names).
names() {
  py "
from dbfread import DBF
print('|'.join(r['NAME'] for r in DBF('$E2E_DIR/$1'${2-})))"
}

e2e_setup
# NAME C(20), POP N(12,0), LAT N(24,15), OK L, SEEN D; byte 29 = 0x57.
py "
import struct
fields = [(b'NAME', b'C', 20, 0), (b'POP', b'N', 12, 0), (b'LAT', b'N', 24, 15), (b'OK', b'L', 1, 0), (b'SEEN', b'D', 8, 0)]
rows = [('C\u00f4te d\'Ivoire', '99999999999', '1.442000000000000', '?', ''),
        ('S\u00e3o Tom\u00e9', '', '-0.5', 'T', '20240301'),
        ('Zurich', '415367', '', ' ', '')]
def file(path, enc, byte29):
    head = bytearray(32 * (len(fields) + 1) + 1)
    head[0] = 3; head[1:4] = bytes([124, 3, 15]); head[29] = byte29
    reclen = 1 + sum(f[2] for f in fields)
    struct.pack_into('<IHH', head, 4, len(rows), len(head), reclen)
    for i, (n, t, l, d) in enumerate(fields):
        o = 32 * (i + 1); head[o:o + len(n)] = n; head[o + 11] = t[0]; head[o + 16] = l; head[o + 17] = d
    head[-1] = 0x0D
    body = b''
    for r in rows:
        body += b' ' + r[0].encode(enc).ljust(20) + r[1].encode().rjust(12) + r[2].encode().rjust(24) + r[3].encode() + r[4].encode().ljust(8)
    open(path, 'wb').write(bytes(head) + body + b'\x1a')
file('$E2E_DIR/COUNTRY.DBF', 'cp1252', 0x57)
file('$E2E_DIR/GIS.DBF', 'utf-8', 0)
open('$E2E_DIR/GIS.cpg', 'w').write('UTF-8')"
cp "$E2E_DIR/COUNTRY.DBF" "$E2E_DIR/before.dbf"
e2e_expect "$(names COUNTRY.DBF)" "Côte d'Ivoire|São Tomé|Zurich" "dbfread reads the file as 1252"

echo "-- a Windows-1252 file: shown as its characters, the code page in the title"
e2e_run "$bin COUNTRY.DBF"
e2e_wait_for '^ +COUNTRY\.DBF \(code page 1252\) *$'
e2e_wait_for "^Côte d'Ivoire +99999999999 +1\.442000000000000 \? *$"
e2e_wait_for '^São Tomé +-0\.5 T +03/01/2024 *$'
cmp -s "$E2E_DIR/COUNTRY.DBF" "$E2E_DIR/before.dbf" || e2e_fail "looking changed the file"

echo "-- Zürich typed: stored as 1252, read back by dbfread; nothing else of the record changes"
k Down Down F2 Home C-y
e2e_type 'Zürich'
k Enter
e2e_wait_for '^Zürich +415367( |$)'
for i in $(seq 1 30); do [ "$(names COUNTRY.DBF)" = "Côte d'Ivoire|São Tomé|Zürich" ] && break; sleep 0.1; done
e2e_expect "$(names COUNTRY.DBF)" "Côte d'Ivoire|São Tomé|Zürich" "dbfread after the edit"
py "
a = open('$E2E_DIR/before.dbf', 'rb').read(); b = open('$E2E_DIR/COUNTRY.DBF', 'rb').read()
at = 193 + 2 * 66 + 1
assert len(a) == len(b), 'length'
assert b[at:at + 20] == 'Zürich'.encode('cp1252').ljust(20), b[at:at + 20]
# the header's date (bytes 1..3) is today's; every other byte but the field's as it was
assert a[0] == b[0] and a[4:at] == b[4:at] and a[at + 20:] == b[at + 20:], 'only the edited field changed'" \
  || e2e_fail "the file changed beyond the edited field"

echo "-- a character 1252 does not have is refused, the file stays"
cp "$E2E_DIR/COUNTRY.DBF" "$E2E_DIR/after.dbf"
k F2
e2e_type 'Ж'
e2e_wait_for 'Not in code page 1252: Ж  Press any key\.\.\.'
k x; k Enter
cmp -s "$E2E_DIR/COUNTRY.DBF" "$E2E_DIR/after.dbf" || e2e_fail "the refused character changed the file"
k Escape
e2e_expect "$(e2e_wait_exit)" 0 "exit code"

echo "-- a UTF-8 file (its .cpg): shown and typed in UTF-8"
e2e_run "$bin gis"
e2e_wait_for '^ +GIS\.DBF \(UTF-8\) *$'
e2e_wait_for "^Côte d'Ivoire "
e2e_wait_for '^São Tomé '
k Down Down F2 Home C-y
e2e_type 'Zürich Łódź'
k Enter
e2e_wait_for '^Zürich Łódź +415367( |$)'
k Escape
e2e_expect "$(e2e_wait_exit)" 0 "exit code, UTF-8"
e2e_expect "$(names GIS.DBF ", encoding='utf-8'")" "Côte d'Ivoire|São Tomé|Zürich Łódź" "dbfread of the UTF-8 file"

echo "-- -e overrides; an unknown code page is refused"
e2e_run "$bin -e 437 COUNTRY.DBF"
e2e_wait_for '^ +COUNTRY\.DBF \(code page 437\) *$'
e2e_wait_for '^C⌠te d'
k Escape
e2e_expect "$(e2e_wait_exit)" 0 "exit code, -e 437"
set +e
out=$("$bin" -e 1251 "$E2E_DIR/COUNTRY.DBF" 2>&1); code=$?
set -e
e2e_expect "$code:$out" \
  "2:korvelt_table: unknown code page 1251 (437, 850, 852, 866, 1252, ISO-8859-1, UTF-8)" "-e 1251"

echo "-- a terminal without UTF-8: ASCII stand-ins, never UTF-8"
e2e_run "LC_ALL=C $bin COUNTRY.DBF"
e2e_wait_for "^Cote d'Ivoire +99999999999"
e2e_wait_for '^Sao Tome +-0\.5'
e2e_screen | LC_ALL=C grep -q '[^ -~]' && e2e_fail "a byte beyond ASCII on the screen"
k Escape
e2e_expect "$(e2e_wait_exit)" 0 "exit code, C locale"
echo "PASS"
