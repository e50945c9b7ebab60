#!/usr/bin/env bash
# korvelt_table with an index (-i NAMES -k NAME) in a real terminal, on a
# file written by another dBASE writer (python3-dbf): rows in name order,
# F6, an edit that moves a row, F4 with the index built again. The data file
# is read back with another reader (dbfread), and the index file is walked
# from its bytes here, apart from the program.
source "$(dirname "$0")/lib.sh"
bin="$KORVELT_BIN_DIR/demo/korvelt_table"
[ -x "$bin" ] || { echo "missing $bin" >&2; exit 1; }
py() { /usr/bin/python3 -c "$1"; }
k() { e2e_keys "$@"; sleep 0.15; }
# The names of the data file in record order, and marked ones.
names() {
  py "
from dbfread import DBF
print(','.join(r['NAME'] for r in DBF('$E2E_DIR/PEOPLE.DBF')))"
}
# The index file walked from node 1 in key order (live nodes only) as
# record=key, after its anchor's record count; fails on a link outside the
# file or a node met twice.
index_walk() {
  py "
import struct
d = open('$E2E_DIR/$1', 'rb').read()
L = d[10]; R = L + 21
assert struct.unpack_from('<H', d, 0)[0] == 0x5431, 'version'
count = struct.unpack_from('<i', d, 13)[0]
nodes = len(d) // R - 1
out, stack, seen, n = [], [], set(), 1
while n or stack:
    if n:
        assert 1 <= n <= nodes and n not in seen, 'link %d' % n
        seen.add(n); stack.append(n)
        n = struct.unpack_from('<i', d, n * R + 12)[0]
    else:
        at = stack.pop() * R
        rec, _, right = struct.unpack_from('<3i', d, at)
        if rec > 0:
            out.append('%d=%s' % (rec, d[at + 21:at + 21 + L].decode('cp437').rstrip()))
        n = right
print(count, ','.join(out))"
}
# What the index must hold: every record under its name, in name order.
index_wanted() {
  py "
from dbfread import DBF
recs = [(r['NAME'], i + 1) for i, r in enumerate(DBF('$E2E_DIR/PEOPLE.DBF'))]
print(len(recs), ','.join('%d=%s' % (n, k) for k, n in sorted(recs)))"
}
expect_index_true() { e2e_expect "$(index_walk NAMES.IND)" "$(index_wanted)" "NAMES.IND $1"; }
# The first column of the five data rows.
rows() { e2e_screen | sed -n '4,8p' | cut -c1-20 | sed 's/ *$//' | paste -sd, -; }
# Waits until the screen no longer matches (extended regex).
wait_gone() {
  local i
  for i in $(seq 1 50); do
    e2e_screen | grep -Eq -- "$1" || return 0
    sleep 0.1
  done
  e2e_fail "the screen still matches /$1/"
}
wait_rows() {
  local i
  for i in $(seq 1 50); do
    [ "$(rows)" = "$1" ] && return 0
    sleep 0.1
  done
  e2e_fail "rows never became [$1]; they are [$(rows)]"
}

e2e_setup
py "
import dbf
t = dbf.Table('$E2E_DIR/PEOPLE.DBF', 'NAME C(20); CITY C(20)', dbf_type='db3', codepage='cp437')
t.open(dbf.READ_WRITE)
for n, c in [('Dora Lind', 'Kiel'), ('Bob Jones', 'Rome'), ('Carl Berg', 'Bonn'), ('Alice Smith', 'Oslo'), ('Eve Long', 'Lyon')]:
    t.append((n, c))
t.close()"

echo "-- the index built from NAME; rows in name order"
e2e_run "$bin -i NAMES -k NAME PEOPLE.DBF"
e2e_wait_for '^\^U=Delete  Enter/Esc=Quit  F2=Edit  F3=Append  F4=Pack  F5=GoTo  F6=Find  F7=Com'
wait_rows "Alice Smith,Bob Jones,Carl Berg,Dora Lind,Eve Long"
e2e_wait_for '║PEOPLE\.DBF  ║NAMES\.IND   ║KL: 20║Alice Smi║Rec:4/5 '
expect_index_true "as built"

echo "-- F6 finds a name, and says so when it does not"
k F6
e2e_wait_for '^Find: Alice Smith *$'
k C-y; e2e_type 'Dor'; k Enter
wait_rows "Dora Lind,Eve Long,,,"
e2e_wait_for 'Rec:1/5 '
k F6; k C-y; e2e_type 'Zed'; k Enter
e2e_wait_for '^Zed NOT found\. Press any key\.\.\. *$'
k x
wait_gone 'NOT found'
e2e_wait_for 'Rec:1/5 '

echo "-- an edit that changes a name moves the row, and the table follows it"
k Home; k F2; k Home; k C-y; e2e_type 'Zoe Adams'; k Enter
wait_rows "Zoe Adams,,,,"
e2e_wait_for 'KL: 20║Zoe Adams║Rec:4/5 '
e2e_expect "$(names)" "Dora Lind,Bob Jones,Carl Berg,Zoe Adams,Eve Long" "the data file after the edit"
expect_index_true "after the edit"
k Home
wait_rows "Bob Jones,Carl Berg,Dora Lind,Eve Long,Zoe Adams"

echo "-- Ctrl-U, then F4: the file packed and the index built again"
k C-u
e2e_wait_for 'Rec:2/5 .*Del'
k F4
e2e_wait_for '^Confirm remove all records marked for deletion\? \(Pack\) N'
k y
e2e_wait_for 'Rec:2/4 '
wait_rows "Carl Berg,Dora Lind,Eve Long,Zoe Adams,"
e2e_expect "$(names)" "Dora Lind,Carl Berg,Zoe Adams,Eve Long" "the data file after the pack"
expect_index_true "after the pack"
ls "$E2E_DIR" | grep -q '~$' && e2e_fail "a build's file was left: $(ls "$E2E_DIR")"

k Escape
e2e_expect "$(e2e_wait_exit)" 0 "exit code"
e2e_wait_for '^PEOPLE\.DBF: 4 records$'
expect_index_true "at the end"

echo "-- the index reopened (named in another case) is still in order"
e2e_run "$bin -i names -k NAME PEOPLE.DBF"
e2e_wait_for '║NAMES\.IND   ║KL: 20║Carl Berg║Rec:2/4 '
wait_rows "Carl Berg,Dora Lind,Eve Long,Zoe Adams,"
k End
wait_rows "Zoe Adams,,,,"
k Escape
e2e_expect "$(e2e_wait_exit)" 0 "exit code, reopened"

echo "-- an index that does not fit the data file is refused before the full screen"
cp "$E2E_DIR/NAMES.IND" "$E2E_DIR/names.keep"
set +e
out=$(cd "$E2E_DIR" && "$bin" -i NAMES -k CITY PEOPLE.DBF 2>&1 </dev/null); code=$?
e2e_expect "$code:$out" "1:korvelt_table: NAMES.IND: Its keys are not the field CITY of PEOPLE.DBF. (error 222); without the file, -k CITY builds it anew" "another key"
py "
import dbf
t = dbf.Table('$E2E_DIR/PEOPLE.DBF'); t.open(dbf.READ_WRITE); t.append(('Adam Ant', 'Bath')); t.close()"
out=$(cd "$E2E_DIR" && "$bin" -i NAMES -k NAME PEOPLE.DBF 2>&1 </dev/null); code=$?
e2e_expect "$code:$out" "1:korvelt_table: NAMES.IND: Index File Corrupted; Record count mismatch between NAMES.IND and PEOPLE.DBF (error 222); without the file, -k NAME builds it anew" "another record count"
out=$(cd "$E2E_DIR" && "$bin" -i PEOPLE.DBF -k NAME PEOPLE.DBF 2>&1 </dev/null); code=$?
e2e_expect "$code:$out" "1:korvelt_table: PEOPLE.DBF: Index file version mismatch: PEOPLE.DBF (error 223)" "not an index"
set -e
cmp -s "$E2E_DIR/NAMES.IND" "$E2E_DIR/names.keep" || e2e_fail "a refused index was changed"
e2e_expect "$(names)" "Dora Lind,Carl Berg,Zoe Adams,Eve Long,Adam Ant" "the data file after the refusals"

echo "-- without the file it is built anew"
rm "$E2E_DIR/NAMES.IND"
e2e_run "$bin -i NAMES -k NAME PEOPLE.DBF"
wait_rows "Adam Ant,Carl Berg,Dora Lind,Eve Long,Zoe Adams"
k Escape
e2e_expect "$(e2e_wait_exit)" 0 "exit code, built anew"
expect_index_true "built anew"

echo "-- an index cut off in a change is refused, and built again on Y"
# What a program killed between the index writes of a REPLACE leaves: the
# record changed in the data file, the index's anchor marked as changing.
py "
import dbf
t = dbf.Table('$E2E_DIR/PEOPLE.DBF'); t.open(dbf.READ_WRITE); dbf.write(t[0], name='Yan Ode'); t.close()"
py "
d = bytearray(open('$E2E_DIR/NAMES.IND', 'rb').read()); d[17:21] = b'CHG!'
open('$E2E_DIR/NAMES.IND', 'wb').write(d)"
cp "$E2E_DIR/NAMES.IND" "$E2E_DIR/names.keep"
reason="NAMES.IND: Index NAMES.IND was cut off in a change and must be built again. (error 222)"
set +e
out=$(cd "$E2E_DIR" && "$bin" -i NAMES -k NAME PEOPLE.DBF 2>&1 </dev/null); code=$?
set -e
e2e_expect "$code:$out" "1:$reason
Build it again? (Y/N) 
korvelt_table: $reason; without the file, -k NAME builds it anew" "no answer"
cmp -s "$E2E_DIR/NAMES.IND" "$E2E_DIR/names.keep" || e2e_fail "a refused index was changed"
e2e_run "$bin -i NAMES -k NAME PEOPLE.DBF"
e2e_wait_for '^Build it again\? \(Y/N\) *$'
e2e_screen | grep -q "^NAMES.IND: Index NAMES.IND was cut off in a change" || e2e_fail "the reason is not shown"
e2e_type y; k Enter
wait_rows "Adam Ant,Carl Berg,Eve Long,Yan Ode,Zoe Adams"
k Escape
e2e_expect "$(e2e_wait_exit)" 0 "exit code, built again"
expect_index_true "built again"
ls "$E2E_DIR" | grep -q '~$' && e2e_fail "a build's file was left: $(ls "$E2E_DIR")"
echo "PASS"
