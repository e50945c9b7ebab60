# A message kept with KORVELT from start to end, as an operator does it in a
# real terminal: added with A typing every field, found with S, edited and
# abandoned with E and Esc, written with W, reached with G, the help, Q. The
# data file is read at the end by an independent dBASE reader (dbfread).
source "$(dirname "$0")/lib.sh"
bin="$KORVELT_BIN_DIR/src/app/korvelt"
py=/usr/bin/python3
# One field of record n (from 1) as dbfread reads it.
field() {
  $py - "$E2E_DIR/KORVELT.DBF" "$1" "$2" <<'EOF'
import sys
from dbfread import DBF
rec = list(DBF(sys.argv[1], char_decode_errors="strict"))[int(sys.argv[2]) - 1]
print(rec[sys.argv[3]])
EOF
}

e2e_setup
e2e_dbf make "$E2E_DIR/KORVELT.DBF" 1 2

echo "-- A: every field typed, F10 for the handling letter, the time and a state"
e2e_run "$bin"
e2e_wait_for 'N\)ext'
e2e_keys a
e2e_wait_for 'Enter message number'
e2e_wait_for 'Record #    2 of    3'   # record 1 of 2, each number plus 1
e2e_type 57; e2e_keys Enter
e2e_type p                                  # precedence: one letter, on at once
e2e_wait_for 'Handling Instructions: A, B'
e2e_keys F10
e2e_wait_for 'Valid Handling Instructions'
e2e_wait_for 'C - Report date & time of delivery to originator'
e2e_keys Down Down Enter
e2e_wait_for 'HXC'
e2e_keys Enter
e2e_type 24; e2e_keys Enter
e2e_type w1aw; e2e_keys Enter
e2e_type 'Newington CT'; e2e_keys Enter
e2e_wait_for 'File time'
e2e_keys F10 Enter
e2e_type jan                                # fills the field: on to the day
e2e_type 15
e2e_wait_for 'Addressee name'
e2e_type 'John Doe'; e2e_keys Enter
e2e_type '12 Main St'; e2e_keys Enter
e2e_type 'Apt 4'; e2e_keys Enter
e2e_type Hartford; e2e_keys Enter
e2e_wait_for 'Addressee State'
e2e_keys F10
e2e_wait_for 'Select State'
e2e_type c
e2e_wait_bar California                    # the search is over: keys now are not dropped
e2e_keys Down Down Enter                   # Colorado, Connecticut
e2e_wait_for 'Hartford +CT'
e2e_keys Enter
e2e_type 06101
e2e_type 8605551212
e2e_wait_for 'Korvelt line #1'
e2e_type 'HAPPY BIRTHDAY'; e2e_keys Enter
e2e_type 'FROM ALL OF US'; e2e_keys Enter
e2e_type 73; e2e_keys Enter
e2e_type 'Jane Roe'; e2e_keys Enter
e2e_type '1 Elm St'; e2e_keys Enter Enter
e2e_type Boston; e2e_keys Enter
e2e_type ma
e2e_type 02101
e2e_wait_for 'Sendee phone number'
e2e_type 6175550000                         # past the last field: the form ends
e2e_wait_for 'N\)ext'
e2e_wait_for 'Word Count :   7'
e2e_wait_dbf "3 2309 eof: 1 2 57"
time=$(field 3 FILE_TIME)
[[ "$time" =~ ^[0-2][0-9][0-5][0-9]$ ]] || e2e_fail "FILE_TIME from F10 is [$time]"

echo "-- S finds it from the top"
e2e_keys t
e2e_wait_for 'Record #    1 of    3'
e2e_keys s
e2e_wait_for 'Enter MSG_NBR to locate:'
e2e_type 57; e2e_keys Enter
e2e_wait_for 'Record #    3 of    3'
e2e_wait_for 'John Doe'

echo "-- E, a new city, Esc in the next field: the file keeps the old one, the screen the new"
e2e_keys e
e2e_wait_for 'Enter message number'
e2e_keys Down Down Down Down Down Down Down Down Down Down Down Down
e2e_wait_for 'Addressee city'
e2e_keys C-y
e2e_type 'New Haven'
e2e_keys Enter
e2e_wait_for 'Addressee State'
e2e_keys Escape
e2e_wait_for 'N\)ext'
e2e_wait_for 'New Haven'
e2e_expect "$(field 3 CITY)" "Hartford" "city in the file after Esc"

echo "-- W writes the message as it stands"
e2e_keys w
for i in $(seq 1 50); do [ -s "$E2E_DIR/MSG57.DBF" ] && break; sleep 0.1; done
want=$($py - "$time" <<'EOF'
import sys
t = sys.argv[1]
def p(s, w): return s.ljust(w)
lines = [
    "57   P HXC 24    W1AW         7 Newington CT    " + t + " JAN 15",
    "",
    p("John Doe", 25), p("12 Main St", 25), p("Apt 4", 25), p("New Haven", 25) + " CT 06101",
    "(860)555-1212",
    "",
    p("HAPPY BIRTHDAY", 65), p("FROM ALL OF US", 65), p("73", 65),
    "",
    p("Jane Roe", 25), p("1 Elm St", 25), p("Boston", 25) + " MA 02101", "(617)555-0000",
]
sys.stdout.write("".join(l + "\r\n" for l in lines).replace("\r\n", "<CRLF>"))
EOF
)
got=$($py -c "import sys; sys.stdout.write(open(sys.argv[1],'rb').read().decode().replace('\r\n','<CRLF>'))" "$E2E_DIR/MSG57.DBF")
e2e_expect "$got" "$want" "MSG57.DBF"
ls "$E2E_DIR" | grep -q 'WR~' && e2e_fail "a file beside MSG57.DBF was left: $(ls "$E2E_DIR")"

echo "-- G to it again: the file's values are shown"
e2e_keys t g
e2e_wait_for 'Enter record number: +1'
e2e_type 3; e2e_keys Enter
e2e_wait_for 'Record #    3 of    3'
e2e_wait_for 'Hartford'

echo "-- H and a key: the screen is back"
before=$(e2e_screen)
e2e_keys h
e2e_wait_for 'Menu Commands'
e2e_wait_for 'Press any key to return\.\.\.'
e2e_keys x
e2e_wait_for 'N\)ext'
e2e_expect "$(e2e_screen)" "$before" "screen after the help"

echo "-- Q, and the file as another reader sees it"
e2e_keys q
e2e_expect "$(e2e_wait_exit)" 0 "exit code after Q"
e2e_wait_for '^KORVELT version  1\.02$'
got=$($py - "$E2E_DIR/KORVELT.DBF" <<'EOF'
import sys
from dbfread import DBF
t = DBF(sys.argv[1], char_decode_errors="strict")
recs = list(t)
print(len(recs), len(t.field_names))
r = recs[2]
for k in ["MSG_NBR", "PRECEDENCE", "HANDLING", "HANDL_EXT", "STATION", "ORIGIN", "FILE_MONTH",
          "FILE_DAY", "ADDRESSEE", "ADDR1", "ADDR2", "CITY", "STATE", "ZIP", "PHONE", "TEXT_1",
          "TEXT_2", "TEXT_3", "SIGN", "SIGN_ADR1", "SIGN_ADR2", "SIGN_CITY", "SIGN_ST",
          "SIGN_ZIP", "SIGN_PHN"]:
    print(k + "=" + r[k])
EOF
)
e2e_expect "$got" "3 26
MSG_NBR=57
PRECEDENCE=P
HANDLING=C
HANDL_EXT=24
STATION=W1AW
ORIGIN=Newington CT
FILE_MONTH=JAN
FILE_DAY=15
ADDRESSEE=John Doe
ADDR1=12 Main St
ADDR2=Apt 4
CITY=Hartford
STATE=CT
ZIP=06101
PHONE=(860)555-1212
TEXT_1=HAPPY BIRTHDAY
TEXT_2=FROM ALL OF US
TEXT_3=73
SIGN=Jane Roe
SIGN_ADR1=1 Elm St
SIGN_ADR2=
SIGN_CITY=Boston
SIGN_ST=MA
SIGN_ZIP=02101
SIGN_PHN=(617)555-0000" "record 3 read by dbfread"

echo "-- kill -9 right after a completed A loses nothing"
e2e_run "$bin"
e2e_wait_for 'N\)ext'
pid=$(e2e_pid)
e2e_keys a
e2e_wait_for 'Enter message number'
e2e_type 88; e2e_keys PageDown
e2e_wait_for 'Record #    4 of    4'
kill -9 "$pid"
e2e_wait_exit >/dev/null
e2e_expect "$(e2e_dbf show "$E2E_DIR/KORVELT.DBF")" "4 2790 eof: 1 2 57 88" "after kill -9 following A"

echo "-- SIGTERM in the middle of a form: the file keeps its committed state"
e2e_keys C-l
e2e_run "$bin"
e2e_wait_for 'N\)ext'
e2e_keys o d
e2e_wait_dbf "4 2790 eof: 1 2 57 *88"
e2e_keys e
e2e_wait_for 'Enter message number'
e2e_type 99
kill -TERM "$(e2e_pid)"
e2e_expect "$(e2e_wait_exit)" 143 "exit code after SIGTERM"
e2e_wait_for '^KORVELT version  1\.02$'
e2e_expect "$(e2e_dbf show "$E2E_DIR/KORVELT.DBF")" "4 2790 eof: 1 2 57 *88" "file after SIGTERM"

echo "-- W of a number that would make a path: refused, nothing written elsewhere"
$py - "$E2E_DIR/KORVELT.DBF" <<'EOF'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
data[865 + 1: 865 + 5] = b"../x"
open(sys.argv[1], "wb").write(bytes(data))
EOF
e2e_keys C-l
e2e_run "$bin"
e2e_wait_for 'N\)ext'
e2e_keys w
e2e_expect "$(e2e_wait_exit)" 3 "exit code of W with a path"
e2e_wait_for '^Error #   3 \(Path not found\)$'
e2e_wait_for '^\(MSG\.\./x\.DBF\)$'
[ -e "$E2E_DIR/../x.DBF" ] && e2e_fail "W wrote outside the directory"
e2e_expect "$(e2e_dbf show "$E2E_DIR/KORVELT.DBF")" "4 2790 eof: ../x 2 57 *88" "file after the refused W"

echo "PASS"
