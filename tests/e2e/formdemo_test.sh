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
e2e_screen | grep -q 'KORVELT form demo' && e2e_fail "full screen not left"

# --- Esc abandons, and still stores the field being edited --------------------
e2e_keys C-l
e2e_run "$DEMO"
e2e_wait_for 'KORVELT form demo' 10
e2e_wait_for 'Name: any text' 5
e2e_type 'abc'
e2e_keys Escape
code=$(e2e_wait_exit 10)
[ "$code" = 0 ] || e2e_fail "exit code $code"
expect_line 'name=[abc                     ]'
expect_line 'state=[  ]'
expect_line 'readexit=[2]'
expect_line 'lastkey=[27]'

echo "formdemo e2e: ok"
