# korvelt_m2s between KORVELT and flmsg, the peer program operators pass
# radiograms with: a radiogram flmsg saved, and one from elsewhere in UTF-8,
# imported and shown by KORVELT; import refused while KORVELT holds the data
# file; the messages exported and printed by flmsg itself, whose page must
# show every field of the record.
source "$(dirname "$0")/lib.sh"
bin="$KORVELT_BIN_DIR/src/app/korvelt"
m2s="$KORVELT_BIN_DIR/demo/korvelt_m2s"
py=/usr/bin/python3

# flmsg is a Debian package (scripts/packages.txt); only a machine that
# could not install it skips this test.
for tool in flmsg xvfb-run xauth; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (scripts/setup installs it)"; exit 77; }
done

e2e_setup
d=$E2E_DIR
# korvelt_m2s in a directory (the test's shell stays out of it: the clean-up
# ends whatever still works in the test's directory).
m2s_in() { (cd "$1" && shift && "$m2s" "$@"); }

# One entry of a radiogram file: ":tag:" + the value's length in bytes + " " + value.
entry() { printf ':%s:%d %s\n' "$1" "$(printf '%s' "$2" | wc -c)" "$2"; }

echo "-- a radiogram flmsg 4.0.20 saved, and one from elsewhere, become messages"
printf '<flmsg>4.0.20\n:hdr_ed:21 \nK1ABC 20261312083820\n<radiogram>\n:nbr:2 57\n:prec:1 2\n:hx:6 HXC 24\n:d1:6 JAN 15\n:t1:4 1846\n:to:37 JOHN DOE\n12 MAIN ST\nHARTFORD CT 06101\n:tel:10 8605551212\n:msg:33 HAPPY BIRTHDAY FROM ALL OF\nUS 73\n\n:sig:14 JANE ROE ZRICH\n:ck:1 7\n:sta:4 W1AW\n:org:12 NEWINGTON CT\n:svc:1 F\n:std:1 T\n' >"$d/saved.m2s"
{
  printf '<flmsg>4.0.20\n<radiogram>\n'
  entry nbr 58
  entry prec 3
  entry hx HXA50
  entry d1 'FEB 29'
  entry t1 0915
  entry to $'MARY MAJOR\n45 OAK AVE\nSUITE 200\nSPRINGFIELD IL 62701\n'
  entry tel 217-555-0199
  entry msg $'ARRIVED SAFELY IN Z\u00dcRICH\nSTOP LOVE\n'
  entry sig $'TOM\n1 ELM ST\nBOSTON MA 02101\n617 555 0000'
  entry ck 6
  entry sta K1ABC
  entry org $'Z\u00fcrich CH'
  entry opn 'OP NOTE'
} >"$d/utf8.m2s"
printf 'NR 59 R W1AW\r\n' >"$d/plain.txt"
out=$(m2s_in "$d" import saved.m2s plain.txt utf8.m2s 2>"$d/err.txt")
e2e_expect "$?" 1 "import exit code with a file that is no radiogram"
e2e_expect "$out" $'Creating KORVELT.DBF...\nsaved.m2s: record 1 of KORVELT.DBF\nutf8.m2s: record 2 of KORVELT.DBF' "import report"
e2e_expect "$(cat "$d/err.txt")" 'korvelt_m2s: plain.txt: not a radiogram file (no flmsg file: it does not begin with "<flmsg>"); skipped' "import errors"
e2e_expect "$(e2e_dbf show "$d/KORVELT.DBF")" "2 1828 eof: 57 58" "data file after import"

echo "-- KORVELT shows them"
e2e_run "$bin"
e2e_wait_for 'N\)ext'
e2e_wait_for '57    P   HXC  24     W1AW        NEWINGTON CT       1846 JAN 15'
e2e_wait_for 'To: JOHN DOE  .*Phone # \(860\)555-1212'
e2e_wait_for '12 MAIN ST'
e2e_wait_for 'HARTFORD                   CT  06101'
e2e_wait_for 'HAPPY BIRTHDAY FROM ALL OF'
e2e_wait_for 'From: JANE ROE ZRICH'
e2e_wait_for 'Word Count :   7'
e2e_keys n
e2e_wait_for '58    E   HXA  50     K1ABC       Zürich CH          0915 FEB 29'
e2e_wait_for 'SUITE 200'
e2e_wait_for 'SPRINGFIELD                IL  62701'
e2e_wait_for 'ARRIVED SAFELY IN ZÜRICH'
e2e_wait_for 'From: TOM  .*Phone # \(617\)555-0000'
e2e_wait_for 'BOSTON                     MA  02101'
e2e_wait_for 'Word Count :   6'

echo "-- while KORVELT holds the data file, import is refused with 214"
cp "$d/KORVELT.DBF" "$d/before.dbf"
m2s_in "$d" import saved.m2s >"$d/out.txt" 2>"$d/err.txt"
e2e_expect "$?" 214 "import exit code while KORVELT runs"
e2e_expect "$(cat "$d/out.txt")" "" "import report while KORVELT runs"
e2e_expect "$(cat "$d/err.txt")" "korvelt_m2s: KORVELT.DBF: Error # 214 (Database already in use): File: KORVELT.DBF is in use by another program. (USE)" "import error while KORVELT runs"
cmp -s "$d/KORVELT.DBF" "$d/before.dbf" || e2e_fail "import changed the data file KORVELT holds"
e2e_keys q
e2e_expect "$(e2e_wait_exit)" 0 "KORVELT's exit code"
cmp -s "$d/KORVELT.DBF" "$d/before.dbf" || e2e_fail "looking at the messages changed the data file"

echo "-- export, then flmsg prints each file"
out=$(m2s_in "$d" export 2>"$d/err.txt")
e2e_expect "$?" 0 "export exit code"
e2e_expect "$out" $'MSG57.m2s (record 1)\nMSG58.m2s (record 2)' "export report"
e2e_expect "$(cat "$d/err.txt")" "" "export errors"
cmp -s "$d/KORVELT.DBF" "$d/before.dbf" || e2e_fail "export changed the data file"

# A fresh flmsg folder with the preferences flmsg writes once its first
# start has asked for the user interface, so that it asks nothing.
version=$(flmsg --version 2>&1 | sed -n 's/^Version: *//p')
[ -n "$version" ] || e2e_fail "no version from flmsg --version"
mkdir -p "$d/fl" "$d/home"
printf '; FLTK preferences file format 1.0\n; vendor: w1hkj.com\n; application: FLMSG\n\n[.]\n\nversion:%s\nUI_expert:1\nUI_default:1\n' "$version" >"$d/fl/FLMSG.prefs"
started=$(date +%s.%N)
HOME="$d/home" BROWSER=true timeout 60 xvfb-run -a sh -c '
  for n in 57 58; do
    flmsg --flmsg-dir "$1/fl/" --p "$1/MSG$n.m2s" >/dev/null 2>&1 || exit 1
    mv "$1/fl/ICS/radiogram.html" "$1/MSG$n.html" || exit 1
  done' sh "$d" || e2e_fail "flmsg did not print the radiograms"
echo "flmsg printed both radiograms in $($py -c "import sys; print(round(float(sys.argv[2]) - float(sys.argv[1]), 1))" "$started" "$(date +%s.%N)") s (Xvfb included)"

# The texts of the page's cells of the message, blanks and line ends as one
# blank, one per line.
cells() {
  $py - "$1" <<'EOF'
import re, sys
page = open(sys.argv[1], encoding="utf-8").read()
for cell in re.findall(r'<p class="?F4"?>(.*?)</p>', page, re.S):
    print(" ".join(re.sub(r"<[^>]*>", " ", cell).split()))
EOF
}
# number, precedence, HX, station, check, place, time, date, addressee
# lines, (received by: nobody), phone, text, signature
e2e_expect "$(cells "$d/MSG57.html")" "57
PRIORITY
HXC 24
W1AW
7
NEWINGTON CT
1846
JAN 15
JOHN DOE 12 MAIN ST HARTFORD CT 06101

(860)555-1212
HAPPY BIRTHDAY FROM ALL OF US 73
Signature: JANE ROE ZRICH" "flmsg's page of MSG57.m2s"
e2e_expect "$(cells "$d/MSG58.html")" "58
EMERGENCY
HXA 50
K1ABC
6
Zürich CH
0915
FEB 29
MARY MAJOR 45 OAK AVE SUITE 200 SPRINGFIELD IL 62701

(217)555-0199
ARRIVED SAFELY IN ZÜRICH STOP LOVE
Signature: TOM 1 ELM ST BOSTON MA 02101 (617)555-0000" "flmsg's page of MSG58.m2s"

echo "-- the exported files come back as the same messages"
mkdir "$d/again"
m2s_in "$d/again" import ../MSG57.m2s ../MSG58.m2s >/dev/null 2>"$d/err.txt" ||
  e2e_fail "import of the exported files: $(cat "$d/err.txt")"
$py - "$d/KORVELT.DBF" "$d/again/KORVELT.DBF" <<'EOF' || e2e_fail "the messages did not come back as they were"
import sys
a, b = (open(n, "rb").read() for n in sys.argv[1:3])
# Records and fields alike; only the header's date may differ.
sys.exit(0 if a[865:] == b[865:] and a[4:8] == b[4:8] else 1)
EOF
echo "PASS"
