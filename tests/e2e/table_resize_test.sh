#!/usr/bin/env bash
# korvelt_table takes the whole terminal and follows it as the window is
# resized (tmux resize-window), also with a cell being edited; the message
# program stays 80 x 25 in the top left corner of a larger terminal.
source "$(dirname "$0")/lib.sh"
table="$KORVELT_BIN_DIR/demo/korvelt_table"
korvelt="$KORVELT_BIN_DIR/src/app/korvelt"
[ -x "$table" ] || { echo "missing $table" >&2; exit 1; }
py() { /usr/bin/python3 -c "$1"; }
k() { e2e_keys "$@"; sleep 0.15; }
# Screen line $1 (from 1).
line() { e2e_screen | sed -n "${1}p"; }
wait_line() {  # waits until screen line $1 matches the extended regex $2
  local i
  for i in $(seq 1 50); do
    line "$1" | grep -Eq -- "$2" && return 0
    sleep 0.1
  done
  e2e_fail "line $1 never matched /$2/; it is [$(line "$1")]"
}
# Lines of the screen longer than 80 characters.
wide_lines() { e2e_screen | /usr/bin/python3 -c 'import sys; print("".join(l for l in sys.stdin if len(l.rstrip("\n")) > 80), end="")'; }
size() { e2e_tmux display-message -p -t e2e '#{window_width}x#{window_height}'; }
dashes() { printf -- '-%.0s' $(seq 1 "$1"); }

e2e_setup
# NAME C(20), CITY C(15), NOTE C(80): NOTE fits beside the others only in a
# terminal wider than 80 (at 80 it would be cut to 79 and has no room).
py "
import dbf
t = dbf.Table('$E2E_DIR/PEOPLE.DBF', 'NAME C(20); CITY C(15); NOTE C(80)', dbf_type='db3', codepage='cp437')
t.open(dbf.READ_WRITE)
for i in range(1, 51):
    t.append(('Person %d' % i, 'City %d' % i, 'Note %d ' % i + 'x' * 60 + ' end'))
t.close()"

echo "-- 80 x 25: the table as before"
e2e_run "$table PEOPLE.DBF"
wait_line 24 '^BROWSE .*Rec:1/50 '
e2e_expect "$(line 3)" "NAME$(dashes 17)CITY$(dashes 55)" "headings at 80"
e2e_expect "$(line 23)" "Person 20            City 20" "the last data row at 80"

echo "-- 132 x 43: more rows, and the column that fits now"
e2e_resize 132 43
e2e_expect "$(size)" "132x43" "the terminal's size"
wait_line 42 '^BROWSE .*Rec:1/50 '
e2e_expect "$(line 3)" "NAME$(dashes 17)CITY$(dashes 12)NOTE$(dashes 91)" "headings at 132"
wait_line 4 '^Person 1 +City 1 +Note 1 x{60} end$'
e2e_expect "$(line 41)" "$(printf '%-21s%-16s%s' 'Person 38' 'City 38' "Note 38 $(printf 'x%.0s' $(seq 1 60)) end")" "the last data row at 132"
e2e_expect "$(line 43)" "" "the prompt line"

echo "-- a cell edited while the terminal shrinks: the edit finishes, then the layout"
k Down Down F2
e2e_type ' Jr.'
e2e_resize 100 30
sleep 0.3
wait_line 6 '^Person 3 Jr\.'
k Enter
wait_line 29 '^BROWSE .*Rec:3/50 '
wait_line 6 '^Person 3 Jr\. +City 3 *$'
e2e_expect "$(py "from dbfread import DBF; print(list(DBF('$E2E_DIR/PEOPLE.DBF'))[2]['NAME'])")" "Person 3 Jr." "the edit on disk"
e2e_expect "$(line 28)" "Person 25            City 25" "the last data row at 100 x 30"

echo "-- smaller than 80 x 25: the notice; larger again: the table"
e2e_resize 70 20
e2e_wait_for 'KORVELT needs a terminal of at least 80 x 25 characters\.'
e2e_wait_for 'This one is 70 x 20\.'
e2e_resize 90 27
wait_line 26 '^BROWSE .*Rec:3/50 '
e2e_screen | grep -q 'KORVELT needs' && e2e_fail "the notice stayed"

echo "-- Esc: the terminal given back"
k Escape
e2e_expect "$(e2e_wait_exit)" 0 "exit code"
e2e_wait_for '^PEOPLE\.DBF: 50 records$'

echo "-- the message program in 120 x 40: 80 x 25 in the top left corner"
e2e_resize 120 40
e2e_run "clear; $korvelt"
e2e_wait_for '<F1> for HELP'
wait_line 24 '^ +<F1> for HELP$'
wait_line 23 'N\)ext P\)rev .* Q\)uit'
e2e_expect "$(wide_lines)" "" "nothing right of column 80"
e2e_expect "$(e2e_screen | sed -n '26,40p' | tr -d ' \n')" "" "nothing below row 25"
e2e_resize 150 50
sleep 0.3
k b
e2e_wait_for 'Enter/Esc=Quit  F5=GoTo'
e2e_expect "$(wide_lines)" "" "the table in the message program's window"
e2e_expect "$(e2e_screen | sed -n '26,50p' | tr -d ' \n')" "" "nothing below row 25, resized"
k Escape
k q
e2e_expect "$(e2e_wait_exit)" 0 "exit code of the message program"
echo "PASS"
