# korvelt_table on a file with a date field: a date the cell refuses (a
# month 13, February 30th, one digit in a blank date) never reaches the
# file, by Enter or by Esc; the file keeps every byte and other readers
# still read it.
source "$(dirname "$0")/lib.sh"
bin="$KORVELT_BIN_DIR/demo/korvelt_table"
[ -x "$bin" ] || { echo "missing $bin" >&2; exit 1; }
py() { /usr/bin/python3 -c "$1"; }
k() { e2e_keys "$@"; sleep 0.15; }
unchanged() {
  cmp -s "$E2E_DIR/before.dbf" "$E2E_DIR/T.DBF" || e2e_fail "$1: the file changed"
}

e2e_setup
py "
import dbf, datetime
t = dbf.Table('$E2E_DIR/T.DBF', 'NAME C(10); BORN D; QTY N(5,0)', dbf_type='db3', codepage='cp437')
t.open(dbf.READ_WRITE)
t.append(('Ann', datetime.date(1999, 12, 31), 5))
t.append(('Bob', None, 7))
t.close()"
cp "$E2E_DIR/T.DBF" "$E2E_DIR/before.dbf"

e2e_run "$bin T.DBF"
e2e_wait_for 'Rec:1/2 '
e2e_wait_for '^Ann +12/31/1999 +5 *$'
k Right
echo "-- 13451999, Enter (refused), Esc"
e2e_type 13451999
e2e_wait_for '^Ann +13/45/1999'
k Enter
k Escape
e2e_wait_for '^Ann +12/31/1999 +5 *$'
unchanged "13451999, Enter, Esc"
echo "-- 02302001, Esc"
e2e_type 02302001
e2e_wait_for '^Ann +02/30/2001'
k Escape
e2e_wait_for '^Ann +12/31/1999 +5 *$'
unchanged "02302001, Esc"
echo "-- one digit in a blank date, Esc"
k Down
e2e_wait_for 'Rec:2/2 '
e2e_type 1
e2e_wait_for '^Bob +1 / +/ +7 *$'
k Escape
e2e_wait_for '^Bob +7 *$'  # a blank date, shown blank as stored
unchanged "one digit, Esc"
k Escape
e2e_expect "$(e2e_wait_exit)" 0 "exit code"
unchanged "at the end"
got=$(py "
from dbfread import DBF
for r in DBF('$E2E_DIR/T.DBF', char_decode_errors='strict'):
    print(r['NAME'], r['BORN'], r['QTY'])")
e2e_expect "$got" "Ann 1999-12-31 5
Bob None 7" "read by dbfread"
echo "PASS"
