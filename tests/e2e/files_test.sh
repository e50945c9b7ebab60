#!/usr/bin/env bash
# Data files as other programs leave them: a damaged record length, a
# header count that is wrong, another program's lock. A look writes
# nothing, a damaged file is refused before anything is written, and a
# file another program holds is refused.
source "$(dirname "$0")/lib.sh"
bin="$KORVELT_BIN_DIR/src/app/korvelt"
table="$KORVELT_BIN_DIR/demo/korvelt_table"
py() { /usr/bin/python3 -c "$1"; }
# Sets the header's record count (bytes 4..7) or record length (10..11).
put_u32() { py "import struct; f=open('$1','r+b'); f.seek(4); f.write(struct.pack('<I', $2))"; }
put_u16_at() { py "import struct; f=open('$1','r+b'); f.seek($2); f.write(struct.pack('<H', $3))"; }
same() { cmp -s "$1" "$2" || e2e_fail "$3: the file was written ($(cmp "$1" "$2" 2>&1))"; }

e2e_setup
f="$E2E_DIR/KORVELT.DBF"
numbers=$(seq 1 100)

echo "-- a flipped bit in the record length: refused, nothing written"
for rec_len in 2529 489; do
  e2e_dbf make "$f" 1 2 3
  put_u16_at "$f" 10 "$rec_len"
  cp "$f" "$E2E_DIR/before"
  e2e_keys C-l
  e2e_run "$bin"
  e2e_expect "$(e2e_wait_exit)" 210 "exit code for record length $rec_len"
  e2e_wait_for "^KORVELT\.DBF is not a dBASE file: its records are $rec_len bytes, its fields 481$"
  same "$f" "$E2E_DIR/before" "record length $rec_len"
done

echo "-- a look at a file whose header count is wrong writes nothing"
for claimed in 0 90 110; do
  for leave in q term; do
    e2e_dbf make "$f" $numbers
    put_u32 "$f" "$claimed"
    cp "$f" "$E2E_DIR/before"
    e2e_keys C-l
    e2e_run "$bin"
    e2e_wait_for 'N\)ext'
    e2e_keys n n o t
    e2e_wait_for 'Record #    1 of  100'
    if [ "$leave" = q ]; then
      e2e_keys q
      e2e_expect "$(e2e_wait_exit)" 0 "exit code after Q"
    else
      kill -TERM "$(e2e_pid)"
      e2e_expect "$(e2e_wait_exit)" 143 "exit code after SIGTERM"
    fi
    same "$f" "$E2E_DIR/before" "count $claimed, left with $leave"
  done
  # The table viewer: moving about, then Esc or Enter.
  for key in Escape Enter; do
    e2e_keys C-l
    e2e_run "$table" "$f"
    e2e_wait_for 'MSG_NBR'
    e2e_keys End Down Down Home
    sleep 0.3
    e2e_keys "$key"
    e2e_expect "$(e2e_wait_exit)" 0 "viewer exit code after $key"
    same "$f" "$E2E_DIR/before" "count $claimed, viewer left with $key"
  done
done

echo "-- the first real change writes the true count"
e2e_dbf make "$f" 1 2 3
put_u32 "$f" 9
e2e_keys C-l
e2e_run "$bin"
e2e_wait_for 'N\)ext'
e2e_keys d
e2e_wait_dbf "3 2309 eof: *1 2 3"
e2e_keys q
e2e_expect "$(e2e_wait_exit)" 0 "exit code after D and Q"

echo "-- the viewer on a file that holds no records, answered N, writes nothing"
e2e_dbf make "$f" 1 2 3
# Count 0 and the end byte right after the header: the bytes after it are
# not records.
py "f=open('$f','r+b'); f.seek(4); f.write(bytes(4)); d=open('$f','rb').read(); open('$f','wb').write(d[:865] + b'\x1a' + d[865:])"
cp "$f" "$E2E_DIR/before"
e2e_keys C-l
e2e_run "$table" "$f"
e2e_wait_for 'holds no records'
e2e_wait_for 'Append a blank record\?'
e2e_type n
e2e_keys Enter
e2e_expect "$(e2e_wait_exit)" 0 "viewer exit code after N"
same "$f" "$E2E_DIR/before" "Append a blank record? answered N"

echo "-- another program's lockf lock: refused with 214"
e2e_dbf make "$f" 1 2
lock_ready="$E2E_DIR/locked"
/usr/bin/python3 -c "
import fcntl, os, time
f = open('$f', 'r+b')
fcntl.lockf(f, fcntl.LOCK_EX)
open('$lock_ready', 'w').close()
time.sleep(60)" &
holder=$!
for i in $(seq 1 50); do [ -e "$lock_ready" ] && break; sleep 0.1; done
[ -e "$lock_ready" ] || e2e_fail "the locking program did not start"
cp "$f" "$E2E_DIR/before"
e2e_keys C-l
e2e_run "$bin"
e2e_expect "$(e2e_wait_exit)" 214 "exit code while another program holds a lockf lock"
e2e_wait_for 'File: KORVELT\.DBF is in use by another program\. \(USE\)'
same "$f" "$E2E_DIR/before" "a file held by another program"
kill "$holder"
wait "$holder" 2>/dev/null
e2e_keys C-l
e2e_run "$bin"
e2e_wait_for 'N\)ext'
e2e_keys q
e2e_expect "$(e2e_wait_exit)" 0 "free once the other program ended"

echo "PASS"
