# Shared functions of the end-to-end tests: a private tmux server, one
# 80 x 25 window running an interactive shell in a fresh temporary directory,
# keys in, screen out.
#
#   source "$(dirname "$0")/lib.sh"
#   e2e_setup                       # temp dir $E2E_DIR, tmux server, shell started
#   e2e_run "$KORVELT_BIN_DIR/src/app/korvelt"   # types the command line into the shell
#   e2e_wait_for 'N\)ext' 10        # waits until the screen matches (extended regex)
#   e2e_keys q                      # tmux send-keys names: Enter Escape Up F1 C-a ...
#   e2e_type 'some text'            # literal text
#   code=$(e2e_wait_exit 10)        # exit code of the command started with e2e_run
#   e2e_screen                      # the screen as 25 text lines
#   e2e_wait_bar 'California' 5     # waits until a list's bar stands on that item
#   e2e_fail "message"              # prints the screen and ends the test with failure
#   e2e_expect "$got" "$want" what  # fails the test when they differ
#   e2e_dbf make|show FILE ...      # message databases through tests/e2e/dbf.py
#   e2e_wait_dbf "$want"            # waits until e2e_dbf show of KORVELT.DBF prints it
set -u

E2E_SOCKET="korvelt-e2e-$$"
E2E_DIR=""

e2e_tmux() { tmux -u -L "$E2E_SOCKET" -f /dev/null "$@"; }

# Processes still working in the test's directory (a failed test may leave
# the program running).
e2e_leftovers() {
  local p
  for p in /proc/[0-9]*; do
    [ "$(readlink "$p/cwd" 2>/dev/null)" = "$E2E_DIR" ] && echo "${p#/proc/}"
  done
  return 0
}

e2e_cleanup() {
  e2e_tmux kill-server >/dev/null 2>&1 || true
  # The hangup ends the program through its exit chain; give it a moment,
  # then make sure nothing outlives the test (a sanitizer's leak check at
  # exit has been seen to hang on a vanished terminal).
  if [ -n "$E2E_DIR" ]; then
    local i left
    for i in 1 2 3 4 5 6 7 8 9 10; do
      left=$(e2e_leftovers)
      [ -z "$left" ] && break
      sleep 0.2
    done
    [ -n "$left" ] && kill -KILL $left 2>/dev/null
  fi
  # The pane's processes may still be writing as the server goes down.
  [ -n "$E2E_DIR" ] && { rm -rf "$E2E_DIR" 2>/dev/null || { sleep 0.5; rm -rf "$E2E_DIR"; }; }
  return 0
}

e2e_fail() {
  echo "FAIL: $*" >&2
  echo "---- screen ----" >&2
  e2e_screen >&2 || true
  echo "----------------" >&2
  exit 1
}

e2e_setup() {
  : "${KORVELT_BIN_DIR:?KORVELT_BIN_DIR must name the build directory}"
  command -v tmux >/dev/null || { echo "tmux is missing" >&2; exit 1; }
  E2E_DIR=$(mktemp -d "${TMPDIR:-/tmp}/korvelt-e2e.XXXXXX")
  trap e2e_cleanup EXIT
  local term=screen
  infocmp tmux-256color >/dev/null 2>&1 && term=tmux-256color
  e2e_tmux new-session -d -s e2e -x 80 -y 25 \
    "cd '$E2E_DIR' && env -i HOME='$E2E_DIR' PATH='$PATH' TERM=$term LANG=C.UTF-8 PS1='$ ' bash --norc --noprofile"
  e2e_tmux set-option -g escape-time 0 >/dev/null
  e2e_tmux set-option -g default-terminal "$term" >/dev/null
  e2e_tmux set-window-option -g aggressive-resize off >/dev/null 2>&1 || true
  e2e_wait_for '\$' 10
}

# Types a command line into the shell; its exit code lands in $E2E_DIR/.exit.
e2e_run() {
  rm -f "$E2E_DIR/.exit"
  e2e_tmux send-keys -t e2e -l "$* ; echo \$? > '$E2E_DIR/.exit'"
  e2e_tmux send-keys -t e2e Enter
}

e2e_keys() { e2e_tmux send-keys -t e2e "$@"; }
e2e_type() { e2e_tmux send-keys -t e2e -l "$1"; }
e2e_screen() { e2e_tmux capture-pane -p -t e2e; }
e2e_resize() { e2e_tmux resize-window -t e2e -x "$1" -y "$2"; }

# The process id of the program running in the pane (the shell's child).
e2e_pid() {
  local shell_pid
  shell_pid=$(e2e_tmux display-message -p -t e2e '#{pane_pid}')
  pgrep -P "$shell_pid" | head -n 1
}

e2e_wait_for() {
  local pattern=$1 timeout=${2:-10} waited=0
  while ! e2e_screen | grep -Eq -- "$pattern"; do
    sleep 0.1
    waited=$((waited + 1))
    [ $waited -ge $((timeout * 10)) ] && e2e_fail "screen never matched /$pattern/"
  done
  return 0
}

# A list's bar is where the colour changes right at the item's text: the
# screen with its attributes shows a colour sequence just before it. (A
# list's letter search drops keys typed while it runs: wait for its end.)
e2e_wait_bar() {
  local item=$1 timeout=${2:-10} waited=0
  while ! e2e_tmux capture-pane -e -p -t e2e | grep -q $'\e\\[[0-9;]*m'"$item"; do
    sleep 0.1
    waited=$((waited + 1))
    [ $waited -ge $((timeout * 10)) ] && e2e_fail "the bar never stood on $item"
  done
  return 0
}

e2e_wait_exit() {
  local timeout=${1:-10} waited=0
  while [ ! -s "$E2E_DIR/.exit" ]; do
    sleep 0.1
    waited=$((waited + 1))
    [ $waited -ge $((timeout * 10)) ] && e2e_fail "program did not end"
  done
  cat "$E2E_DIR/.exit"
}

# Shared checks.
E2E_HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# tests/e2e/dbf.py: makes and shows message databases (dbfread underneath).
e2e_dbf() { /usr/bin/python3 "$E2E_HERE/dbf.py" "$@"; }
e2e_expect() { [ "$1" = "$2" ] || e2e_fail "$3: got [$1], want [$2]"; }
# Waits until `e2e_dbf show` of the test's KORVELT.DBF prints $1.
e2e_wait_dbf() {
  local want=$1 i
  for i in $(seq 1 50); do
    [ "$(e2e_dbf show "$E2E_DIR/KORVELT.DBF" 2>/dev/null)" = "$want" ] && return 0
    sleep 0.1
  done
  e2e_fail "file never became [$want]; it is [$(e2e_dbf show "$E2E_DIR/KORVELT.DBF" 2>&1)]"
}
