# The program as an operator runs it: in tmux, in a fresh directory.
source "$(dirname "$0")/lib.sh"
bin="$KORVELT_BIN_DIR/src/app/korvelt"

e2e_setup

echo "-- a new database, Q, the shell as it was after the banner"
e2e_run "$bin"
e2e_wait_for 'N\)ext P\)rev T\)op B\(O\)t G\)o S\)rch E\)dit A\)dd D\)el B\)row Pa\(C\)k W\)rite Q\)uit'
e2e_wait_for '<F1> for HELP'
e2e_expect "$(e2e_dbf show "$E2E_DIR/KORVELT.DBF")" "1 1347 eof: " "new file"
e2e_keys q
e2e_expect "$(e2e_wait_exit)" 0 "exit code after Q"
e2e_wait_for '^KORVELT version  1\.02$'
screen=$(e2e_screen)
grep -q 'N)ext' <<<"$screen" && e2e_fail "the full screen is still there after Q"

echo "-- navigation and marks: N P T O D, arrows, lower case, ignored keys"
e2e_dbf make "$E2E_DIR/KORVELT.DBF" 1 2 3 4 5
e2e_run "$bin"
e2e_wait_for 'N\)ext'
e2e_keys o d                    # last: 5
e2e_wait_dbf "5 3271 eof: 1 2 3 4 *5"
e2e_keys T D                    # first: 1
e2e_wait_dbf "5 3271 eof: *1 2 3 4 *5"
e2e_keys Down Down Up N d       # 3
e2e_wait_dbf "5 3271 eof: *1 2 *3 4 *5"
e2e_keys n n n n p d            # N stops on the last, P goes to 4
e2e_wait_dbf "5 3271 eof: *1 2 *3 *4 *5"
e2e_keys PageDown Home F2 End z  # ignored keys
e2e_keys t
e2e_wait_for 'Record #    1 of'   # idle at the key wait again
e2e_keys Escape                 # ignored too; alone, or with a key right
sleep 0.3                       # behind it, it would be that key with Alt
e2e_keys p d                    # P on the first stays
e2e_wait_dbf "5 3271 eof: 1 2 *3 *4 *5"
e2e_keys o d                    # D on a marked record unmarks it
e2e_wait_dbf "5 3271 eof: 1 2 *3 *4 5"
e2e_keys d d                    # and twice leaves it as it was
sleep 0.3
e2e_wait_dbf "5 3271 eof: 1 2 *3 *4 5"
e2e_keys c                      # purge: 1 2 5 remain
e2e_wait_dbf "3 2309 eof: 1 2 5"
e2e_keys d                      # after the purge the first is current
e2e_wait_dbf "3 2309 eof: *1 2 5"

echo "-- kill -9 right after a D and right after a C loses nothing"
pid=$(e2e_pid)
e2e_keys n d
e2e_wait_dbf "3 2309 eof: *1 *2 5"
kill -9 "$pid"
e2e_wait_exit >/dev/null
e2e_expect "$(e2e_dbf show "$E2E_DIR/KORVELT.DBF")" "3 2309 eof: *1 *2 5" "after kill -9 following D"
e2e_run "$bin"
e2e_wait_for 'N\)ext'
pid=$(e2e_pid)
e2e_keys c
e2e_wait_dbf "1 1347 eof: 5"
kill -9 "$pid"
e2e_wait_exit >/dev/null
e2e_expect "$(e2e_dbf show "$E2E_DIR/KORVELT.DBF")" "1 1347 eof: 5" "after kill -9 following C"
ls "$E2E_DIR" | grep -v '^KORVELT.DBF$' | grep -q . && e2e_fail "stray files: $(ls "$E2E_DIR")"
e2e_run "$bin"
e2e_wait_for 'N\)ext'
e2e_keys q
e2e_expect "$(e2e_wait_exit)" 0 "the killed program's file opens again"

echo "-- SIGHUP closes the file and gives the terminal back"
e2e_dbf make "$E2E_DIR/KORVELT.DBF" 1 2
e2e_run "$bin"
e2e_wait_for 'N\)ext'
e2e_keys n d
e2e_wait_dbf "2 1828 eof: 1 *2"
kill -HUP "$(e2e_pid)"
e2e_expect "$(e2e_wait_exit)" 129 "exit code after SIGHUP"
e2e_wait_for '^KORVELT version  1\.02$'
e2e_expect "$(e2e_dbf show "$E2E_DIR/KORVELT.DBF")" "2 1828 eof: 1 *2" "file after SIGHUP"
e2e_keys C-l
e2e_wait_for '^\$'   # the shell answers: the terminal is in its normal mode

echo "-- the extension argument"
e2e_run "$bin msg"
e2e_wait_for 'N\)ext'
e2e_keys q
e2e_expect "$(e2e_wait_exit)" 0 "exit code with msg"
[ -f "$E2E_DIR/KORVELT.MSG" ] || e2e_fail "KORVELT.MSG was not created"

echo "-- a file that is not a dBASE file: the halt report and its code"
printf 'Dear Sir, this is a letter.\n' > "$E2E_DIR/KORVELT.DBF"
e2e_keys C-l
e2e_run "$bin"
e2e_expect "$(e2e_wait_exit)" 210 "exit code for a file that is not a dBASE file"
e2e_wait_for '^Program halted\.$'
screen=$(e2e_screen)
report=$(grep -B2 -A2 '^Program halted\.$' <<<"$screen")
e2e_expect "$report" "KORVELT version  1.02

Program halted.
Error # 210 (Not a dBASE data file)
KORVELT.DBF is not a dBASE file" "halt report"

echo "-- no terminal: says so and ends with an error code"
set +e
out=$(cd "$E2E_DIR" && "$bin" </dev/null 2>&1)
code=$?
set -e
e2e_expect "$code" 1 "exit code without a terminal"
grep -q 'KORVELT needs a terminal' <<<"$out" || e2e_fail "no message without a terminal: $out"

echo "PASS"
