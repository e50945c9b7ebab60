#!/usr/bin/env bash
# B in the program, in a real terminal: the table of messages in its double
# frame, moving through it, a refusal, F5, and Enter back to the message
# screen on the record chosen (D then marks that record).
source "$(dirname "$0")/lib.sh"
bin="$KORVELT_BIN_DIR/src/app/korvelt"
# Columns 15 to 75 of screen line $1: the table's window over the message screen.
line() { e2e_screen | sed -n "${1}p" | /usr/bin/python3 -c 'import sys; print(sys.stdin.read().rstrip("\n")[14:75])'; }
wait_line() {  # waits until the window's part of screen line $1 is exactly $2
  local i
  for i in $(seq 1 50); do
    [ "$(line "$1")" = "$2" ] && return 0
    sleep 0.1
  done
  e2e_fail "line $1 never became [$2]; it is [$(line "$1")]"
}
# A data row of the table: the message number in a 4-wide column, then blanks.
row() { printf '║%-4s%55s║' "$1" ""; }

e2e_setup
e2e_dbf make "$E2E_DIR/KORVELT.DBF" $(seq 1 20)
before=$(e2e_dbf show "$E2E_DIR/KORVELT.DBF")

echo "-- B: the table in its window"
e2e_run "$bin"
e2e_wait_for 'N\)ext'
e2e_keys b
wait_line 6 "║Enter/Esc=Quit  F5=GoTo                                    ║"
e2e_expect "$(line 5)" "╔═══════════════════════════════════════════════════════════╗" "top edge"
e2e_expect "$(line 7)" "║Nbr--To------------------------From------------------------║" "headings"
for n in $(seq 1 9); do e2e_expect "$(line $((7 + n)))" "$(row "$n")" "data row $n"; done
e2e_expect "$(line 17)" "║BROWSE ║< :>║KORVELT.DBF ║            ║KL:   ║         ║Rec║" "status"
e2e_expect "$(line 19)" "╚═══════════════════════════════════════════════════════════╝" "bottom edge"

echo "-- moving: Down, PgDn, End, Home, Up"
e2e_keys Down Down PageDown
wait_line 8 "$(row 11)"
e2e_keys End
wait_line 8 "$(row 20)"
e2e_expect "$(line 9)" "$(row '')" "the last record alone"
e2e_keys Up
wait_line 8 "$(row 19)"
e2e_keys Home
wait_line 8 "$(row 1)"

echo "-- a refusal"
e2e_keys F2
wait_line 18 "║Editing Records not permitted. Press any key...            ║"
e2e_keys x
wait_line 18 "║                                                           ║"
e2e_keys F4
wait_line 18 "║Packing not permitted. Press any key...                    ║"
e2e_keys Escape
wait_line 18 "║                                                           ║"
line 8 | grep -q '║1 ' || e2e_fail "Esc on a refusal ended the table"

echo "-- F5 and Enter back on the record chosen"
e2e_keys F5
e2e_wait_for '║Go to record      1 '
e2e_type 5
e2e_keys Enter
wait_line 8 "$(row 5)"
e2e_keys Down Enter
e2e_wait_for 'N\)ext P\)rev'
e2e_screen | grep -q 'Enter/Esc=Quit' && e2e_fail "the table stayed after Enter"
e2e_wait_for 'Record #    6 of   20'
e2e_screen | grep -q '║ 6  ' || e2e_fail "the message screen does not show message 6"
e2e_expect "$(e2e_dbf show "$E2E_DIR/KORVELT.DBF")" "$before" "the file after looking"
e2e_keys d
e2e_wait_dbf "20 10486 eof: 1 2 3 4 5 *6 7 8 9 10 11 12 13 14 15 16 17 18 19 20"

echo "-- Esc leaves too; B again starts on the current record"
e2e_keys b
wait_line 8 "$(row 6)"
e2e_keys Escape
# The table must be gone before the next key: Esc with a key right behind it
# is that key with Alt.
for i in $(seq 1 50); do e2e_screen | grep -q 'Enter/Esc=Quit' || break; sleep 0.1; done
e2e_screen | grep -q 'Enter/Esc=Quit' && e2e_fail "Esc did not end the table"
e2e_keys q
e2e_expect "$(e2e_wait_exit)" 0 "exit code"
e2e_wait_for '^KORVELT version  1\.02$'
echo "PASS"
