#!/usr/bin/env bash
# korvelt_table on files it may only look at: -r on any file, and files
# (or directories) the user cannot write, opened read-only without asking;
# each change refused with its reason, the file left byte for byte; other
# readers welcome meanwhile, writers kept out. And the files it used to
# refuse: F fields and more than 128 fields, viewed and edited; a file
# without fields said so in one line.
source "$(dirname "$0")/lib.sh"
bin="$KORVELT_BIN_DIR/demo/korvelt_table"
[ -x "$bin" ] || { echo "missing $bin" >&2; exit 1; }
py() { /usr/bin/python3 -c "$1"; }
k() { e2e_keys "$@"; sleep 0.15; }
# As root, only another user is kept from writing a file by its permissions.
nobody() { [ "$(id -u)" -ne 0 ] || echo "setpriv --reuid=nobody --regid=nogroup --clear-groups"; }

e2e_setup
chmod 755 "$E2E_DIR"  # another user works in it below
py "
import struct
fields = [('NAME', 'C', 10, 0), ('AREA', 'F', 12, 4), ('OK', 'L', 1, 0)]
head = bytearray(32)
head[0] = 3; head[1:4] = bytes([124, 3, 15])
rows = [b' Oslo      ' + b'454.0300'.rjust(12) + b'T', b' Bergen    ' + b'465.3000'.rjust(12) + b'F',
        b'*Tromso    ' + b''.rjust(12) + b'?']
struct.pack_into('<IHH', head, 4, len(rows), 32 * 4 + 1, 24)
for name, t, w, d in fields:
    desc = bytearray(32); desc[:len(name)] = name.encode(); desc[11] = ord(t); desc[16] = w; desc[17] = d
    head += desc
open('$E2E_DIR/PLACES.DBF', 'wb').write(bytes(head) + b'\r' + b''.join(rows) + b'\x1a')"
original=$(od -An -tx1 "$E2E_DIR/PLACES.DBF")
unchanged() { e2e_expect "$(od -An -tx1 "$E2E_DIR/PLACES.DBF")" "$original" "$1: the file byte for byte"; }
refusal() { e2e_wait_for "^$1 not permitted: the file is read-only\. Press any key\.\.\. *\$"; k x; }

echo "-- a file this user cannot write: read-only, every change refused"
chmod 444 "$E2E_DIR/PLACES.DBF"
e2e_run "$(nobody) $bin PLACES.DBF"
e2e_wait_for '^ +PLACES\.DBF \(code page 437, read-only\) *$'
e2e_wait_for '^Enter/Esc=Quit  F5=GoTo  F7=Command *$'
e2e_wait_for '^READ-ONLY   ║PLACES\.DBF  ║'
e2e_wait_for '^NAME-------AREA---------OK'
e2e_wait_for '^Oslo +454\.0300 T *$'
e2e_wait_for '^Tromso +\? *$'
k F2; refusal "Editing Records"
e2e_type 'Paris'; sleep 0.15; refusal "Editing Records"
e2e_wait_for '^Oslo +454\.0300 T *$'
k F3; refusal "Appending Records"
k F4; refusal "Packing"
k C-u; refusal "Deleting Records"
k Down Down C-u; refusal "Recalling Records"
k F5; e2e_type '2'; k Enter
e2e_wait_for 'Rec:2/3 '
k Escape
e2e_expect "$(e2e_wait_exit)" 0 "exit code"
e2e_wait_for '^PLACES\.DBF: 3 records$'
unchanged "read-only by its permissions"
chmod 644 "$E2E_DIR/PLACES.DBF"

echo "-- a directory this user cannot write: a pack could not replace the file"
mkdir "$E2E_DIR/ro"
cp "$E2E_DIR/PLACES.DBF" "$E2E_DIR/ro/"
chmod 666 "$E2E_DIR/ro/PLACES.DBF"  # the file may be written, its directory not
chmod 555 "$E2E_DIR/ro"
e2e_run "$(nobody) $bin ro/places"
e2e_wait_for 'PLACES\.DBF \(code page 437, read-only\)'
k Escape
e2e_expect "$(e2e_wait_exit)" 0 "exit code, read-only directory"
chmod 755 "$E2E_DIR/ro"

echo "-- -r on a file that could be written; readers beside it, writers kept out"
e2e_run "$bin -r PLACES.DBF"
e2e_wait_for 'PLACES\.DBF \(code page 437, read-only\)'
e2e_wait_for '^READ-ONLY   ║'
k Right; e2e_type '1'; sleep 0.15; refusal "Editing Records"
set +e
csv=$(cd "$E2E_DIR" && "$bin" --csv PLACES.DBF 2>&1); code=$?
e2e_expect "$code:$(tr -d '\r' <<<"$csv")" "0:NAME,AREA,OK
Oslo,454.0300,T
Bergen,465.3000,F" "--csv while the table is open read-only"
out=$(cd "$E2E_DIR" && "$bin" PLACES.DBF 2>&1 </dev/null); code=$?
e2e_expect "$code:$out" \
  "1:korvelt_table: PLACES.DBF: Database already in use: File: PLACES.DBF is in use by another program. (USE) (error 214)" \
  "a second table that would write"
set -e
k Escape
e2e_expect "$(e2e_wait_exit)" 0 "exit code, -r"
unchanged "-r"

echo "-- F fields shown and edited as N"
e2e_run "$bin PLACES.DBF"
e2e_wait_for '^ +PLACES\.DBF \(code page 437\) *$'
k Right; e2e_type '12.5'; k Enter
e2e_wait_for '^Oslo +12\.5000 T *$'
e2e_expect "$(py "
from dbfread import DBF
print([r['AREA'] for r in DBF('$E2E_DIR/PLACES.DBF')])")" "[12.5, 465.3]" "the F field as dbfread reads it"
e2e_expect "$(od -An -tx1 -j43 -N1 "$E2E_DIR/PLACES.DBF" | tr -d ' ')$(od -An -tx1 -j75 -N1 "$E2E_DIR/PLACES.DBF" | tr -d ' ')" \
  "4346" "the descriptors as they were (C, F)"
e2e_type '1.12345'; k Enter
e2e_wait_for '^The number does not fit the field: AREA is N\(12,4\)\. Press any key\.\.\.'
k x Escape
e2e_expect "$(e2e_wait_exit)" 0 "exit code, F field"

echo "-- 255 fields: every one a column"
py "
import struct
n = 255
head = bytearray(32)
head[0] = 3
struct.pack_into('<IHH', head, 4, 2, 32 * (n + 1) + 1, 1 + 3 * n)
for i in range(n):
    desc = bytearray(32); name = b'F%d' % (i + 1)
    desc[:len(name)] = name; desc[11] = ord('C'); desc[16] = 3
    head += desc
rows = [b' ' + b''.join(b'%3d' % ((i + 1) % 1000) for i in range(n))] * 2
open('$E2E_DIR/WIDE.DBF', 'wb').write(bytes(head) + b'\r' + b''.join(rows) + b'\x1a')"
e2e_run "$bin WIDE"
e2e_wait_for '^F1--F2--F3--'
k End
for i in $(seq 1 26); do e2e_keys Right Right Right Right Right Right Right Right Right Right; done
e2e_wait_for 'F254-F255-*$'
e2e_wait_for ' 254 +255 *$'
e2e_type '777'
e2e_wait_for ' 254 +777 *$'
k Escape
e2e_expect "$(e2e_wait_exit)" 0 "exit code, 255 fields"
e2e_expect "$(py "
from dbfread import DBF
print(list(DBF('$E2E_DIR/WIDE.DBF'))[1]['F255'])")" "777" "the last field of the last record"

echo "-- no fields, no records: one line each"
set +e
printf '\x03\x7c\x03\x0f\x00\x00\x00\x00\x21\x00\x01\x00%20s\x0d\x1a' '' | tr ' ' '\0' > "$E2E_DIR/BARE.DBF"
out=$(cd "$E2E_DIR" && "$bin" BARE.DBF 2>&1); code=$?
e2e_expect "$code:$out" "1:korvelt_table: BARE.DBF: the file has no fields and no records" "no fields, no records"
set -e
py "
import dbf
dbf.Table('$E2E_DIR/EMPTY.DBF', 'NAME C(10)', dbf_type='db3').close()"
e2e_run "$bin -r EMPTY"
e2e_wait_for 'EMPTY\.DBF holds no records\.'
e2e_wait_for 'Press any key\.\.\.'
e2e_screen | grep -q 'Append a blank record' && e2e_fail "a record offered on a read-only file"
k x
e2e_expect "$(e2e_wait_exit)" 0 "exit code, empty read-only file"
echo "PASS"
