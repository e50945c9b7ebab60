#!/usr/bin/env bash
# The form editor in a real terminal: korvelt_formdemo driven through tmux.
# Typing, arrows, Ins/Del/Home/End, F1 (help box) and F10 (pick list), PgDn
# and Esc; the values read are printed by the demo after full screen ends.
source "$(dirname "$0")/lib.sh"

DEMO="$KORVELT_BIN_DIR/demo/korvelt_formdemo"
[ -x "$DEMO" ] || { echo "missing $DEMO" >&2; exit 1; }

expect_line() {
  e2e_screen | grep -Fxq -- "$1" || e2e_fail "no line '$1'"
}

e2e_setup

# --- A form filled in and accepted with PgDn --------------------------------
e2e_run "$DEMO"
e2e_wait_for 'KORVELT form demo' 10
e2e_wait_for 'Name: any text' 5

# Name: "Jon", two left, Del -> "Jn"; Home, Ins, X -> "XJn"; Ins back to
# overwrite, End, "!" -> "XJn!".
e2e_type 'Jon'
e2e_keys Left Left DC Home IC
e2e_type 'X'
e2e_keys IC End
e2e_type '!'
e2e_wait_for 'Name    : XJn!' 5
e2e_keys Enter

# F10 on the state: the pick list, W search, Enter.
e2e_wait_for 'State: two letters' 5
e2e_keys F10
e2e_wait_for 'Select State' 5
e2e_screen | grep -q 'Alabama' || e2e_fail "the list does not start at Alabama"
e2e_type 'w'
e2e_wait_bar Washington 5
e2e_keys Enter
e2e_wait_for 'State   : WA' 5
e2e_screen | grep -q 'Select State' && e2e_fail "the pick list was not taken away"

# F1: a help box over the form, gone after a key.
e2e_keys F1
e2e_wait_for 'Editing keys' 5
e2e_type 'q'
e2e_wait_for 'Active  : N  ' 5
e2e_screen | grep -q 'Editing keys' && e2e_fail "the help box stayed"

# Phone digits step over the literals; the last digit moves on to Active.
e2e_keys Down
e2e_type '5551234567'
e2e_wait_for 'Phone   : \(555\)123-4567' 5
e2e_type 'y'
# Age has the range 0..120: 200 shows the range message until a key.
e2e_type '200'
e2e_wait_for 'Range = 0 to 120  Press any key\.\.\.' 5
e2e_type 'x'
e2e_keys C-y
e2e_type '42'
e2e_keys Enter Down Down Down
# Amount: 12, the decimal point, 5 -> 12.50; then Up and Down leave it.
e2e_type '12.5'
e2e_wait_for 'Amount  :     12\.50' 5
e2e_keys NPage

code=$(e2e_wait_exit 10)
[ "$code" = 0 ] || e2e_fail "exit code $code"
expect_line 'name=[XJn!                    ]'
expect_line 'state=[WA]'
expect_line 'phone=[(555)123-4567]'
expect_line 'active=[1]'
expect_line 'age=[42]'
expect_line 'amount=[12.50]'
expect_line 'readexit=[-1]'
expect_line 'lastkey=[241]'
e2e_screen | grep -q 'F1 help  F10' && e2e_fail "full screen not left"

# --- Esc abandons: the fields left keep what was typed, the one Esc was -------
# --- pressed in keeps its value from before ------------------------------------
e2e_keys C-l
e2e_run "$DEMO"
e2e_wait_for 'KORVELT form demo' 10
e2e_wait_for 'Name: any text' 5
e2e_type 'abc'
e2e_keys Enter
e2e_wait_for 'State: two letters' 5
e2e_type 'n'
e2e_keys Escape
code=$(e2e_wait_exit 10)
[ "$code" = 0 ] || e2e_fail "exit code $code"
expect_line 'name=[abc                     ]'
expect_line 'state=[  ]'
expect_line 'readexit=[2]'
expect_line 'lastkey=[27]'

# --- Alt-x and the Home/End sequences of other terminals are keys, not Esc -----
e2e_keys C-l
e2e_run "$DEMO"
e2e_wait_for 'Name: any text' 10
e2e_type 'ab'
e2e_keys M-x                 # Esc x: Alt-X, which means nothing here
e2e_type $'\e[1~'            # Home as tmux, PuTTY and the Linux console send it
e2e_type 'X'
e2e_type $'\e[4~'            # End, the same way
e2e_type '!'
e2e_keys M-q M-d             # Alt-Q and Alt-D mean nothing in a form either
e2e_wait_for 'Name    : Xb!' 5
sleep 0.3
e2e_screen | grep -q 'F1 help  F10' || e2e_fail "the form ended"
e2e_keys NPage
code=$(e2e_wait_exit 10)
[ "$code" = 0 ] || e2e_fail "exit code $code"
expect_line 'name=[Xb!                     ]'
expect_line 'readexit=[-1]'

# --- A locale that is not UTF-8: frames from the terminal's line set --------
e2e_keys C-l
e2e_run "LC_ALL=C $DEMO"
e2e_wait_for 'Name: any text' 10
sleep 1   # a terminal report read as keys would have ended it by now
e2e_screen | grep -q 'Name: any text' || e2e_fail "the demo did not stay"
# tmux shows the alternate set's cells between SO and SI.
e2e_tmux capture-pane -p -e -t e2e | head -n 1 | grep -q $'\x0elqqqq' ||
  e2e_fail "the frame is not drawn with the line-drawing set"
e2e_screen | LC_ALL=C grep -q $'[\x80-\xff]' && e2e_fail "bytes above ASCII reached the terminal"
e2e_type 'cee'
e2e_keys NPage
code=$(e2e_wait_exit 10)
[ "$code" = 0 ] || e2e_fail "exit code $code"
expect_line 'name=[cee                     ]'

# --- No alternate screen (TERM=linux): the shell comes back with the banner --
e2e_keys C-l
e2e_run "TERM=linux $DEMO"
e2e_wait_for 'Name: any text' 10
e2e_keys NPage
code=$(e2e_wait_exit 10)
[ "$code" = 0 ] || e2e_fail "exit code $code"
[ "$(e2e_screen | head -n 1)" = 'KORVELT form demo' ] || e2e_fail "the banner is not the first line"
e2e_screen | grep -q 'Name    :' && e2e_fail "the form stayed on the screen"
expect_line 'readexit=[-1]'

# --- A terminal that cannot place its cursor is refused ----------------------
e2e_keys C-l
e2e_run "TERM=dumb $DEMO"
code=$(e2e_wait_exit 10)
[ "$code" = 1 ] || e2e_fail "exit code $code"
expect_line 'KORVELT cannot use the terminal type "dumb".'

# --- SIGINT and SIGQUIT from outside: the exit chain, the terminal back ------
for sig in INT QUIT; do
  e2e_keys C-l
  e2e_run "$DEMO"
  e2e_wait_for 'Name: any text' 10
  kill -"$sig" "$(e2e_pid)"
  code=$(e2e_wait_exit 10)
  want=$((128 + $(kill -l "$sig")))
  [ "$code" = "$want" ] || e2e_fail "SIG$sig: exit code $code, not $want"
  e2e_screen | grep -q 'F1 help  F10' && e2e_fail "SIG$sig: full screen not left"
  e2e_screen | grep -q 'formdemo ;' || e2e_fail "SIG$sig: the shell's screen is not back"
done

echo "formdemo e2e: ok"
