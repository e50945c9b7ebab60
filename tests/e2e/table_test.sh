#!/usr/bin/env bash
# korvelt_table in a real terminal, on a file written by another dBASE
# writer (python3-dbf); every edit is read back with another reader
# (dbfread) while the table is still open, and after it ends.
source "$(dirname "$0")/lib.sh"
bin="$KORVELT_BIN_DIR/demo/korvelt_table"
[ -x "$bin" ] || { echo "missing $bin" >&2; exit 1; }
py() { /usr/bin/python3 -c "$1"; }
# The records as dbfread sees them, one per line: name|city|born|active|qty|price
records() {
  py "
from dbfread import DBF
for r in DBF('$E2E_DIR/PEOPLE.DBF'):
    print('|'.join(str(r[k]) for k in ('NAME', 'CITY', 'BORN', 'ACTIVE', 'QTY', 'PRICE')))"
}
deleted() {
  py "
from dbfread import DBF
print(' '.join(r['NAME'] for r in DBF('$E2E_DIR/PEOPLE.DBF').deleted))"
}
wait_records() {  # waits until records() prints $1
  local i
  for i in $(seq 1 50); do
    [ "$(records 2>/dev/null)" = "$1" ] && return 0
    sleep 0.1
  done
  e2e_fail "records never became [$1]; they are [$(records 2>&1)]"
}
k() { e2e_keys "$@"; sleep 0.15; }

e2e_setup
py "
import dbf, datetime
t = dbf.Table('$E2E_DIR/PEOPLE.DBF', 'NAME C(20); CITY C(15); BORN D; ACTIVE L; QTY N(5,0); PRICE N(9,2)',
              dbf_type='db3', codepage='cp437')
t.open(dbf.READ_WRITE)
for i, (n, c) in enumerate([('Alice Smith', 'Oslo'), ('Bob Jones', 'Rome'), ('Carl Berg', 'Bonn'), ('Dora Lind', 'Kiel')]):
    t.append((n, c, datetime.date(1990 + i, 1 + i, 5 + i), i % 2 == 0, 10 * i, 3.5 * i))
t.close()"
original=$(records)

echo "-- the file as a table"
e2e_run "$bin PEOPLE.DBF"
e2e_wait_for '^ +PEOPLE\.DBF \(code page 437\) *$'
e2e_wait_for '^\^U=Delete  Enter/Esc=Quit  F2=Edit  F3=Append  F4=Pack  F5=GoTo  F7=Command'
e2e_wait_for '^NAME-+CITY-+BORN-+ACTIVE-QTY---PRICE-+$'
e2e_wait_for '^Alice Smith +Oslo +01/05/1990 T +0 +0\.00 *$'
e2e_wait_for '^Dora Lind +Kiel +04/08/1993 F +30 +10\.50 *$'
e2e_wait_for 'Rec:1/4 '
e2e_expect "$(records)" "$original" "nothing written by looking"

echo "-- a cell of each type, each on disk before the next key"
k F2; e2e_type ' Jr.'; k Enter
wait_records "$(sed '1s/^Alice Smith|/Alice Smith Jr.|/' <<<"$original")"
k Down Right; e2e_type 'Paris'; k Enter
k Right; e2e_type '12/24/1999'   # the last place typed: the cell is left
k Right; e2e_type 'Y'
k Right; e2e_type '42'; k Enter
k Right; e2e_type '9.99'; k Enter
wait_records "$(sed -e '1s/^Alice Smith|/Alice Smith Jr.|/' \
                    -e '2s/.*/Bob Jones|Paris|1999-12-24|True|42|9.99/' <<<"$original")"
e2e_wait_for '^Bob Jones +Paris +12/24/1999 T +42 +9\.99 *$'

echo "-- mark, append, pack"
k Down; k C-u
e2e_wait_for 'Rec:3/4 .*Del'
e2e_expect "$(deleted)" "Carl Berg" "marked record"
k F3
e2e_wait_for '^Proceed to append record\? N'
k y
e2e_wait_for 'Rec:5/5'
e2e_type 'Eve Long'; k Enter; e2e_type 'Lyon'; k Enter
e2e_wait_for '^Eve Long +Lyon '
e2e_expect "$(records | tail -n 1)" "Eve Long|Lyon|None|False|0|0.0" "the appended record"
k F4
e2e_wait_for '^Confirm remove all records marked for deletion\? \(Pack\) N'
k y
e2e_wait_for 'Rec:1/4 '
e2e_expect "$(records | cut -d'|' -f1 | tr '\n' ,)" "Alice Smith Jr.,Bob Jones,Dora Lind,Eve Long," "after the pack"
e2e_expect "$(deleted)" "" "nothing marked after the pack"

echo "-- F5 and F7"
k F5; e2e_type '3'; k Enter
e2e_wait_for '^Dora Lind .*'
e2e_wait_for 'Rec:3/4 '
k F7
e2e_wait_for 'Browse Command'
k C-y; e2e_type 'FIELDS [QTY "Count", NAME] NOMENU'; k Enter
e2e_wait_for '^Count-NAME-+$'
e2e_screen | grep -q 'Browse Command' && e2e_fail "the command box stayed"
e2e_screen | grep -q 'F2=Edit' && e2e_fail "NOMENU kept the legend"

echo "-- Esc ends; the terminal given back; the file read by others"
k Escape
e2e_expect "$(e2e_wait_exit)" 0 "exit code"
e2e_wait_for '^PEOPLE\.DBF: 4 records$'
e2e_expect "$(records)" "Alice Smith Jr.|Oslo|1990-01-05|True|0|0.0
Bob Jones|Paris|1999-12-24|True|42|9.99
Dora Lind|Kiel|1993-04-08|False|30|10.5
Eve Long|Lyon|None|False|0|0.0" "the file at the end"
py "
import dbf
t = dbf.Table('$E2E_DIR/PEOPLE.DBF'); t.open()
assert len(t) == 4, len(t)
assert t[3].name.strip() == 'Eve Long'
t.close()" || e2e_fail "python3-dbf does not read the file back"

echo "-- an empty file: a first record offered"
py "
import dbf
dbf.Table('$E2E_DIR/EMPTY.DBF', 'NAME C(10)', dbf_type='db3').close()"
e2e_run "$bin EMPTY"
e2e_wait_for 'EMPTY\.DBF holds no records\.'
e2e_wait_for 'Append a blank record\? \(Y/N\) N'
k y
e2e_wait_for 'Rec:1/1 '
k Escape
e2e_expect "$(e2e_wait_exit)" 0 "exit code, empty file"
e2e_expect "$(py "from dbfread import DBF; print(len(DBF('$E2E_DIR/EMPTY.DBF')))")" 1 "the first record"

echo "-- a lower-case file of another program, named without its extension"
cp "$E2E_DIR/PEOPLE.DBF" "$E2E_DIR/lower.dbf"
e2e_run "$bin lower"
e2e_wait_for 'LOWER\.DBF'
e2e_wait_for 'Rec:1/4 '
k Escape
e2e_expect "$(e2e_wait_exit)" 0 "exit code, lower-case file"
cmp -s "$E2E_DIR/PEOPLE.DBF" "$E2E_DIR/lower.dbf" || e2e_fail "looking at the lower-case file changed it"

echo "-- clear errors, and the usage"
set +e
out=$(cd "$E2E_DIR" && "$bin" NOSUCH.DBF 2>&1); code=$?
e2e_expect "$code:$out" "1:korvelt_table: NOSUCH.DBF: No such file or directory" "missing file"
printf 'Dear Sir,\n' > "$E2E_DIR/LETTER.DBF"
out=$(cd "$E2E_DIR" && "$bin" LETTER.DBF 2>&1); code=$?
e2e_expect "$code" 1 "exit code for a file that is not a dBASE file"
e2e_expect "$out" "korvelt_table: LETTER.DBF: Not a dBASE data file (error 210)" "not a dBASE file"
# A file that cannot be written is shown read-only: table_readonly_test.sh.
out=$(cd "$E2E_DIR" && "$bin" 2>&1); code=$?
e2e_expect "$code" 2 "exit code without a file"
grep -q '^usage: korvelt_table ' <<<"$out" || e2e_fail "no usage: $out"
out=$("$bin" --help); code=$?
e2e_expect "$code" 0 "exit code of --help"
grep -q 'Enter or Esc ends' <<<"$out" || e2e_fail "help: $out"
out=$("$bin" -x PEOPLE.DBF 2>&1); code=$?
e2e_expect "$code:$out" "2:korvelt_table: unknown option -x (see --help)" "unknown option"
set -e
echo "PASS"
