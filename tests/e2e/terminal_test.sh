#!/usr/bin/env bash
# ranklist on a real 80x25 terminal (tmux): the bulletin's glyphs, rows and
# colours as the terminal shows them, user names with control bytes that must
# not reach the terminal, and a failure report with its closing line.
source "$(dirname "$0")/lib.sh" "$1"

trap 'tmux -L "$TMUX_SOCKET" kill-server 2>/dev/null; rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$TMUX_SOCKET"' EXIT
if ! command -v tmux >/dev/null; then
  fail "tmux is missing"
  finish
fi


# name_field PRINTF_FORMAT: a 31-byte user name, padded with blanks.
name_field() {
  # shellcheck disable=SC2059
  { printf "$1"; printf '%31s' ''; } | head -c 31
}

scenario "bulletin on the terminal, hostile names blanked"
make_board "$S" --count 500 --seed 7 --users BBS/USERS.DAT --title 'The Test Board'
# Record 1 tops all three rankings, record 2 is second by calls. No CR or NUL
# in them: those end or shift a work-file line when it is read back.
name_field 'Evil\033[2J\033]0;pwned\007\010X' >"$S/name1"
name_field 'Mallory\177\2332J\033c' >"$S/name2"
dd if="$S/name1" of="$S/BBS/USERS.DAT" conv=notrunc status=none
dd if="$S/name2" of="$S/BBS/USERS.DAT" bs=1 seek=128 conv=notrunc status=none
user_count 32767 | put_bytes "$S/BBS/USERS.DAT" 48   # calls
user_count 32767 | put_bytes "$S/BBS/USERS.DAT" 122  # downloads
user_count 32766 | put_bytes "$S/BBS/USERS.DAT" 124  # uploads
user_count 32000 | put_bytes "$S/BBS/USERS.DAT" 176  # record 2: calls
before=$(date +%m-%d-%Y)
on_terminal
expect_bytes "$S/status" '0\n'
date=$(date +%m-%d-%Y)
grep -q "($before)\$" "$S/screen.txt" && date=$before  # a run that passed midnight

# Neither file holds a control byte but the line ends and the colour codes.
tr -d '\r\n' <"$S/BLT5" | grep -q '[[:cntrl:]]' && fail "control byte in the plain bulletin"
sed 's/\x1b\[[0-9;]*m//g' "$S/BLT5C" | tr -d '\r\n' | grep -q '[[:cntrl:]]' &&
  fail "control byte in the colour bulletin"

# The pane shows the plain bulletin (in UTF-8) with the screen title, rows 22-25 empty.
{
  printf '%16sThe Test Board Top User Bulletin   (%s)\n' '' "$date"
  tail -n 20 "$S/BLT5" | iconv -f CP437 -t UTF-8 | sed 's/\r$//; s/ *$//'
  printf '\n\n\n\n'
} >"$SCRATCH/screen"
if ! cmp -s "$S/screen.txt" "$SCRATCH/screen"; then
  fail "pane differs from the bulletin"
  diff "$SCRATCH/screen" "$S/screen.txt" | head -20 >&2
fi
# Box-drawing glyphs and the hostile rows, spelled out.
dashes() { printf '─%.0s' $(seq "$1"); }
[ "$(sed -n 4p "$S/screen.txt")" = "$(dashes 25)┬$(dashes 26)┬$(dashes 25)" ] || fail "top rule"
[ "$(sed -n 20p "$S/screen.txt")" = "$(dashes 25)┴$(dashes 26)┴$(dashes 26)" ] || fail "bottom rule"
evil='Evil [2J ]0;pwned  X'
[ "$(sed -n 5p "$S/screen.txt")" = "${evil}32767│ ${evil}32766│ ${evil}32767" ] ||
  fail "row 1: $(sed -n 5p "$S/screen.txt")"
row2=$(sed -n 6p "$S/screen.txt")
[ "${row2%%│*}" = 'Mallory ¢2J c       32000' ] || fail "row 2: $row2"
grep -q pwned "$S/title" && fail "a user name set the terminal's title"
# One colour for the whole pane: bright white on black, set once at the top.
{
  printf '\033[97m\033[40m'
  cat "$S/screen.txt"
} >"$SCRATCH/screen.ansi"
expect_file_bytes "$S/screen.ansi" "$SCRATCH/screen.ansi"

# The failure screen is the report, a blank row and the closing line, as it always was; the
# diagnosis on standard error comes after the closing line, on the rows below it, wrapped
# there by the terminal and pushing nothing up.
scenario "failure on a terminal shows the report and the closing line, then the diagnosis"
on_terminal
expect_bytes "$S/status" '53\n'
head -n 4 "$S/screen.txt" >"$SCRATCH/failure"
expect_bytes "$SCRATCH/failure" '\n%s\n\n%s\n' \
  "File not found in module RANKLIST at address 0002:0001" \
  "Hit any key to return to system"
sed -n 5p "$S/screen.joined" >"$SCRATCH/diagnosis"
expect_bytes "$SCRATCH/diagnosis" '%s\n' \
  "ranklist: there is no RANKLIST.CFG in $(cd "$S" && pwd -P): run ranklist in the board's folder (cd there first, or give it with -C DIR)"

finish
