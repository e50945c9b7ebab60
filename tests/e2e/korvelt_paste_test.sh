# Pastes in a real terminal (tmux paste-buffer -p brackets them as
# terminals do once the program asks for it): pasted text goes only to the
# field being edited, never runs a command, never ends the form; the other
# records keep every byte.
source "$(dirname "$0")/lib.sh"
bin="$KORVELT_BIN_DIR/src/app/korvelt"
py=/usr/bin/python3

# The file's length, its header count and a digest of every record but
# the first (the header is 865 bytes, a record 481).
others() {
  $py - "$E2E_DIR/KORVELT.DBF" <<'PY'
import hashlib, sys
d = open(sys.argv[1], "rb").read()
print(len(d), d[4:8].hex(), hashlib.sha256(d[865 + 481:]).hexdigest())
PY
}
# One field of record 1 as dbfread reads it.
field1() {
  $py - "$E2E_DIR/KORVELT.DBF" "$1" <<'PY'
import sys
from dbfread import DBF
print(list(DBF(sys.argv[1], char_decode_errors="strict"))[0][sys.argv[2]])
PY
}
paste_text() {
  printf '%s' "$1" > "$E2E_DIR/.paste"
  e2e_tmux load-buffer "$E2E_DIR/.paste"
  e2e_tmux paste-buffer -p -t e2e
}
# Text of n characters made of command letters, digits and blanks; with a
# line break every `line` characters when line is given.
commands_text() {
  $py - "$1" "${2:-0}" <<'PY'
import sys
n, line = int(sys.argv[1]), int(sys.argv[2])
letters = "nptogseadbcwqh QNDA0123456789"
s = "".join(letters[(i * 7 + i // 13) % len(letters)] for i in range(n))
if line:
    s = "\n".join(s[i:i + line] for i in range(0, n, line))
sys.stdout.write(s)
PY
}
to_text1() {
  e2e_keys e
  e2e_wait_for 'Enter message number'
  local i
  for i in $(seq 1 16); do e2e_keys Down; done
  e2e_wait_for 'Korvelt line #1'
}

e2e_setup
e2e_dbf make "$E2E_DIR/KORVELT.DBF" 1 2 3
cp "$E2E_DIR/KORVELT.DBF" "$E2E_DIR/before.dbf"

echo "-- a paste at the menu is dropped whole"
e2e_run "$bin"
e2e_wait_for 'N\)ext'
paste_text "$(commands_text 300 40)"
sleep 1
e2e_wait_for 'Record #    1 of    3'
e2e_wait_for 'N\)ext'
cmp -s "$E2E_DIR/before.dbf" "$E2E_DIR/KORVELT.DBF" || e2e_fail "the paste at the menu changed the file"

echo "-- 2,000 characters into TEXT_1: the form fills up to its last field and stays open"
to_text1
paste_text "$(commands_text 2000)"
e2e_wait_for 'Sendee phone number'
sleep 1
e2e_wait_for 'Sendee phone number'
e2e_screen | grep -q 'N)ext' && e2e_fail "the form ended"
e2e_keys Escape
e2e_wait_for 'N\)ext'
e2e_wait_for 'Record #    1 of    3'
cmp -s "$E2E_DIR/before.dbf" "$E2E_DIR/KORVELT.DBF" || e2e_fail "the abandoned form changed the file"

echo "-- 2,000 characters in lines, then PgDn: only the message edited changes"
e2e_keys n p
e2e_wait_for 'Record #    1 of    3'
before=$(others)
to_text1
paste_text "$(commands_text 2000 50)"
e2e_wait_for 'Sendee phone number'
sleep 1
e2e_screen | grep -q 'N)ext' && e2e_fail "the form ended"
e2e_keys PageDown
e2e_wait_for 'N\)ext'
e2e_wait_dbf "3 2309 eof: 1 2 3"
e2e_expect "$(others)" "$before" "the other records"
first_line=$(commands_text 2000 50 | head -n 1)
e2e_expect "$(field1 TEXT_1)" "$first_line" "TEXT_1"
e2e_expect "$(field1 TEXT_2)" "$(commands_text 2000 50 | sed -n 2p)" "TEXT_2: the next line"
e2e_keys q
e2e_expect "$(e2e_wait_exit)" 0 "exit code after Q"

echo "-- a signal in the middle of a form: bracketed paste is off afterwards"
e2e_keys C-l
rm -f "$E2E_DIR/.exit"
e2e_tmux send-keys -t e2e -l "$bin; echo \$? > '$E2E_DIR/.exit'; cat -v"
e2e_tmux send-keys -t e2e Enter
e2e_wait_for 'N\)ext'
e2e_keys e
e2e_wait_for 'Enter message number'
kill -TERM "$(e2e_pid)"
e2e_expect "$(e2e_wait_exit)" 143 "exit code after SIGTERM"
sleep 0.3
paste_text "PASTED"
e2e_keys Enter
e2e_wait_for '^PASTED$'
e2e_screen | grep -q '200~' && e2e_fail "the terminal still brackets pastes"
e2e_keys C-d

echo "PASS"
