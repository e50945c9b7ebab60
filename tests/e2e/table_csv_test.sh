#!/usr/bin/env bash
# korvelt_table --csv and --info, for scripts: the CSV of files of every
# kind other programs write, compared with dbfread's reading of them
# (tests/e2e/table_csv.py); what --info says; the locks they take and give
# back; their one-line errors.
set -u
bin="$KORVELT_BIN_DIR/demo/korvelt_table"
[ -x "$bin" ] || { echo "missing $bin" >&2; exit 1; }
dir=$(mktemp -d "${TMPDIR:-/tmp}/korvelt-csv.XXXXXX")
chmod 755 "$dir"  # another user reads in it below
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
expect() { [ "$1" = "$2" ] || fail "$3: got [$1], want [$2]"; }
py() { /usr/bin/python3 -c "$1"; }

echo "-- the CSV of each file, as dbfread reads it"
/usr/bin/python3 "$(dirname "$0")/table_csv.py" "$bin" "$dir" || fail "the CSV differs from dbfread's reading"

cd "$dir" || exit 1
echo "-- --info"
out=$("$bin" --info stale.dbf); code=$?
expect "$code" 0 "exit code of --info"
expect "$out" "File          stale.dbf
Version       0x03 (dBASE III, no memo)
Code page     437 (none stated, header byte 29: 0x00)
Last update   2024-03-15
Records       5
Header count  2 (differs: the file holds 5)
Header length 97
Record length 10
Fields        2
    1  N           N    4    0
    2  S           C    5    0" "--info of a file with a stale count"
out=$("$bin" --info foxpro.dbf)
grep -q '^Version       0xF5 (FoxPro 2 with memo)$' <<<"$out" || fail "FoxPro version: $out"
grep -q '^    3  X           F    8    2$' <<<"$out" || fail "the F field: $out"
grep -q '^Header length 392$' <<<"$out" || fail "FoxPro header: $out"
expect "$("$bin" --info wide255.dbf | grep -c '^ *[0-9]\+  F[0-9]')" 255 "a line for each of 255 fields"
grep -q '^Code page     UTF-8 (fylke.cpg)$' <<<"$("$bin" --info fylke)" || fail "code page from the .cpg"

echo "-- readers side by side; a writer keeps them out; the lock goes with the read"
cp stale.dbf LOCKED.DBF
want=$("$bin" --csv LOCKED.DBF)
lock() {  # runs $2 while a program holds LOCKED.DBF with lock kind $1 (fcntl, as lockf)
  /usr/bin/python3 -c "
import fcntl, subprocess, sys
f = open('LOCKED.DBF', 'r+b' if '$1' == 'write' else 'rb')
fcntl.lockf(f, fcntl.LOCK_EX if '$1' == 'write' else fcntl.LOCK_SH)
r = subprocess.run(sys.argv[1:], capture_output=True)
sys.stdout.buffer.write(b'%d %s' % (r.returncode, r.stdout + r.stderr))" "${@:2}"
}
expect "$(lock read "$bin" --csv LOCKED.DBF)" "0 $want" "--csv while another program reads the file"
expect "$(lock write "$bin" --csv LOCKED.DBF)" \
  "1 korvelt_table: LOCKED.DBF: Database already in use: File: LOCKED.DBF is in use by another program. (USE) (error 214)" \
  "--csv while another program writes the file"
expect "$(lock write "$bin" --info LOCKED.DBF | head -c 2)" "1 " "--info while another program writes the file"
py "
import fcntl
f = open('LOCKED.DBF', 'r+b')
fcntl.lockf(f, fcntl.LOCK_EX | fcntl.LOCK_NB)
fcntl.flock(f, fcntl.LOCK_EX | fcntl.LOCK_NB)" || fail "the lock outlived the read"
# A file that cannot be written is read all the same.
nobody() { setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"; }
if nobody test -r "$dir/LOCKED.DBF" -a -x "$bin" 2>/dev/null; then
  chmod 444 LOCKED.DBF
  expect "$(nobody "$bin" --csv "$dir/LOCKED.DBF" 2>&1)" "$want" "--csv of a file this user cannot write"
  chmod 644 LOCKED.DBF
else
  echo "(no other user can reach $dir: --csv of a file it cannot write not tried)"
fi

echo "-- errors: one line, exit code 1"
set +e
printf 'Dear Sir,\n' > LETTER.DBF
out=$("$bin" --csv LETTER.DBF 2>&1); code=$?
expect "$code:$out" "1:korvelt_table: LETTER.DBF: Not a dBASE data file (error 210)" "not a dBASE file"
# A GIS table of 282 fields opens; 2,047 fields are more than a header
# length can place before record 1.
many() {
  py "
import struct
n = $1
head = bytearray(32 + n * 32 + 1)
head[0] = 3
struct.pack_into('<IHH', head, 4, 0, min(len(head), 65535), n + 1)
for i in range(n):
    name = ('F%d' % (i + 1)).encode()
    head[32 * (i + 1):32 * (i + 1) + len(name)] = name
    head[32 * (i + 1) + 11] = ord('C'); head[32 * (i + 1) + 16] = 1
head[-1] = 13
open('MANY.DBF', 'wb').write(bytes(head) + b'\x1a')"
}
many 282
expect "$("$bin" --info MANY.DBF | grep -c '^ *[0-9]\+  F[0-9]')" 282 "a line for each of 282 fields"
expect "$("$bin" --csv MANY.DBF | head -n 1 | tr -d '\r' | tr ',' '\n' | tail -n 1)" "F282" "the CSV's last column (lines end CR LF)"
many 2047
out=$("$bin" --csv MANY.DBF 2>&1); code=$?
expect "$code:$out" "1:korvelt_table: MANY.DBF: Not a dBASE data file: it has more than 2046 fields (error 210)" \
  "more than 2046 fields"
py "
data = bytearray(open('stale.dbf', 'rb').read())
data[32 + 11] = ord('B')
open('BINARY.DBF', 'wb').write(data)"
out=$("$bin" --info BINARY.DBF 2>&1); code=$?
expect "$code:$out" \
  "1:korvelt_table: BINARY.DBF: Invalid field type encountered: Field: N (B) in BINARY.DBF is not a valid field type. (error 211)" \
  "a field type it does not know"
printf '\x03\x7c\x03\x0f\x02\x00\x00\x00\x21\x00\x01\x00%20s\x0d  \x1a' '' | tr ' ' '\0' > NOFIELDS.DBF
out=$("$bin" --csv NOFIELDS.DBF 2>&1); code=$?
expect "$code:$out" "1:korvelt_table: NOFIELDS.DBF: the file has no fields (2 records)" "no fields"
out=$("$bin" --csv NOSUCH.DBF 2>&1); code=$?
expect "$code:$out" "1:korvelt_table: NOSUCH.DBF: No such file or directory" "missing file"
out=$("$bin" --csv stale.dbf > /dev/full 2>"$dir/err"); code=$?
expect "$code:$(cat "$dir/err")" "1:korvelt_table: stale.dbf: writing the CSV: No space left on device" "a full disk"
for args in "--csv --info stale.dbf" "--deleted stale.dbf" "--csv -i X -k N stale.dbf" "--info -c NOMENU stale.dbf"; do
  out=$("$bin" $args 2>&1); code=$?
  expect "$code" 2 "exit code of $args"
  expect "$(wc -l <<<"$out")" 1 "one line for $args"
done
set -e
echo "PASS"
