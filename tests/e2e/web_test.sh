#!/usr/bin/env bash
# The page (--html) and the data (--json) of a whole run: a caller whose name
# is markup ranked first, the bulletins unchanged by the options, the page
# valid, self-contained and in a real browser holding the bulletin's lines,
# the data equal to the bulletin's columns, and runs that fail publishing
# none of the four files.
source "$(dirname "$0")/lib.sh" "$1"

HOSTILE='<script>alert(1)</script>&"'"'"

# hostile_board DIR: 500 users; the first ranked first in every table under a name of markup.
hostile_board() {
  make_board "$1" --count 500 --seed 20 --title 'The <b>&amp; "Board"'
  printf '%-31s' "$HOSTILE" | put_bytes "$1/USERS.DAT" 0
  user_count 32000 | put_bytes "$1/USERS.DAT" 48
  { user_count 31000; user_count 31000; } | put_bytes "$1/USERS.DAT" 122
}

# run_in DIR ARGS...: one run in DIR, its screen copy in DIR/out, stderr in DIR/err, status in RC.
run_in() {
  local dir=$1
  shift
  (cd "$dir" && "$BIN/ranklist" "$@" >out 2>err </dev/null)
  RC=$?
}

# utf8 FILE: a bulletin file's lines as UTF-8 without their CR.
utf8() {
  iconv -f CP437 -t UTF-8 "$1" | tr -d '\r'
}

# columns BULLETIN N: "rank|name|count text|count" of table N (1-3) from the plain bulletin's
# rows, the name without the blanks that pad it.
columns() {
  tr -d '\r' <"$1" | sed -n '5,19p' | awk -v n="$2" '{
    start = n == 1 ? 1 : n == 2 ? 28 : 55
    name = substr($0, start, 20); text = substr($0, start + 20, 5)
    sub(/ +$/, "", name)
    print NR "|" name "|" text "|" text + 0
  }' | iconv -f CP437 -t UTF-8
}

# in_browser OUT ARGS...: headless Chromium with ARGS, its stdout in OUT. Only a renderer of
# local files here: no network, no profile of the user's.
in_browser() {
  local out=$1 sandbox=() browser_tmp status
  shift
  [ "$(id -u)" != 0 ] || sandbox=(--no-sandbox)
  rm -rf "$S/profile" && mkdir "$S/profile"
  # Chromium makes its sockets in TMPDIR, whose path must stay short (a socket's name holds
  # at most 107 bytes), so it gets a folder of its own in /tmp whatever TMPDIR is.
  browser_tmp=$(mktemp -d /tmp/rl-chromium.XXXXXX)
  TMPDIR=$browser_tmp timeout 120 chromium --headless --disable-gpu --disable-quic --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync \
    --user-data-dir="$S/profile" "${sandbox[@]}" "$@" >"$out" 2>"$S/chromium.err"
  status=$?
  rm -rf "$browser_tmp"
  return "$status"
}

need() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null 2>&1 || {
      cannot_run "$tool is not installed"
      return 1
    }
  done
}

scenario "page and data of a 500-user board, a hostile name first"
# Both runs in a zone 5.5 hours west of UTC, so that the data's offset shows.
export TZ=XYZ+5:30
hostile_board "$S/plain"
hostile_board "$S/web"
run_in "$S/plain"
expect_status 0 "$RC"
mkdir "$S/web/www"
run_in "$S/web" --html "$S/web/www/top.html" --json top.json
expect_status 0 "$RC"
expect_valid_data "$S/web/top.json"
expect_bytes "$S/web/err" ''
for f in BLT5 BLT5C USERTEMP.PRN out; do expect_file_bytes "$S/web/$f" "$S/plain/$f"; done
WEB="$S/web"
PAGE="$WEB/www/top.html"
grep -q "^<span class=\"ranklist-f15\">&lt;script&gt;alert(1)&lt;/sc" "$PAGE" ||
  fail "the page does not show the first caller escaped"
for outside in '<script' 'src=' 'http' 'url('; do
  ! grep -qi -- "$outside" "$PAGE" || fail "the page holds $outside"
done
[ "$(head -c 3 "$S/web/top.json" | od -An -tx1 | tr -d ' ')" != efbbbf ] ||
  fail "the data begins with a byte-order mark"
if need tidy; then
  tidy -q -e "$PAGE" >"$S/tidy.out" 2>&1
  expect_status 0 $?
  [ ! -s "$S/tidy.out" ] || fail "tidy: $(head -3 "$S/tidy.out")"
fi
if need jq; then
  DATE=$(head -1 "$S/web/BLT5" | sed 's/.*(\(..-..-....\)).*/\1/')
  expect_status 0 "$(jq -e . "$S/web/top.json" >/dev/null; echo $?)"
  [ "$(jq -r '[.title, .date, .date_iso] | join("|")' "$S/web/top.json")" = \
    "The <b>&amp; \"Board\"|$DATE|${DATE:6:4}-${DATE:0:2}-${DATE:3:2}" ] ||
    fail "title and dates: $(jq -c '[.title, .date, .date_iso]' "$S/web/top.json")"
  [ "$(jq -r 'keys_unsorted | join(" ")' "$S/web/top.json")" = \
    "version title date date_iso generated calls uploads downloads" ] ||
    fail "the data's keys are out of order"
  # Made during the run, in local time with its offset (the run's TZ here: 5.5 hours west).
  generated=$(jq -r .generated "$S/web/top.json")
  [[ $generated =~ ^${DATE:6:4}-${DATE:0:2}-${DATE:3:2}T[0-9]{2}:[0-9]{2}:[0-9]{2}-05:30$ ]] ||
    fail "generated: $generated"
  # The hostile caller is record 1, his name whole, his stored counts as stored.
  [ "$(jq -r '[.calls[0].id, .calls[0].full_name, .calls[0].stored_count, .uploads[0].stored_count] | map(tostring) | join("|")' "$S/web/top.json")" = \
    "1|$HOSTILE|32000|31000" ] || fail "the first caller's record: $(jq -c '.calls[0]' "$S/web/top.json")"
  [ "$(jq '[.calls[], .uploads[], .downloads[]] | map(select(.id == null)) | length' "$S/web/top.json")" = 0 ] ||
    fail "an entry without its record"
  n=1
  for table in calls uploads downloads; do
    jq -r ".$table[] | \"\(.rank)|\(.name)|\(.count_text)|\(.count)\"" "$S/web/top.json" \
      >"$S/$table.json.txt"
    columns "$S/web/BLT5" $n >"$S/$table.blt.txt"
    expect_file_bytes "$S/$table.json.txt" "$S/$table.blt.txt"
    n=$((n + 1))
  done
  [ "$(jq -r '.calls[0].name' "$S/web/top.json")" = "${HOSTILE:0:20}" ] ||
    fail "the first caller's name in the data: $(jq -c '.calls[0]' "$S/web/top.json")"
fi
unset TZ

scenario "the page in a browser holds the bulletin's lines"
if need chromium; then
  in_browser "$S/dom.html" --dump-dom "file://$PAGE"
  expect_status 0 $?
  sed -n '/<pre class="ranklist">/,/<\/pre>/p' "$S/dom.html" | sed -e 's/<[^>]*>//g' -e 's/&lt;/</g' \
    -e 's/&gt;/>/g' -e 's/&quot;/"/g' -e "s/&#39;/'/g" -e 's/&nbsp;/\xc2\xa0/g' \
    -e 's/&amp;/\&/g' >"$S/shown.txt"
  utf8 "$WEB/BLT5" | sed -n '3,21p' >"$S/plain-lines.txt"
  sed -n '3,21p' "$S/shown.txt" >"$S/shown-lines.txt"
  expect_file_bytes "$S/shown-lines.txt" "$S/plain-lines.txt"
  utf8 "$WEB/BLT5C" | head -1 | sed 's/^\x1b\[[0-9;]*m//' >"$S/colour-title.txt"
  head -1 "$S/shown.txt" >"$S/shown-title.txt"
  expect_file_bytes "$S/shown-title.txt" "$S/colour-title.txt"
  grep -q '<title>The &lt;b&gt;&amp;amp; "Board" Top User Bulletin</title>' "$S/dom.html" ||
    fail "the browser's title: $(grep -o '<title>.*</title>' "$S/dom.html")"
fi

# old_files DIR: a good run's four files, kept aside to compare with after a failed run.
old_files() {
  run_in "$1" --html www/top.html --json www/top.json
  expect_status 0 "$RC"
  mkdir -p "$1/before"
  cp "$1/BLT5" "$1/BLT5C" "$1/www/top.html" "$1/www/top.json" "$1/before/"
}
# expect_old_files DIR: the four files as old_files kept them, nothing else in the web folder.
expect_old_files() {
  local f
  for f in BLT5 BLT5C; do expect_file_bytes "$1/$f" "$1/before/$f"; done
  for f in top.html top.json; do expect_file_bytes "$1/www/$f" "$1/before/$f"; done
  [ "$(ls -A "$1/www" | tr '\n' ' ')" = "top.html top.json " ] ||
    fail "the web folder holds: $(ls -A "$1/www" | tr '\n' ' ')"
  [ -z "$(find "$1" -maxdepth 1 -name '.BLT5*')" ] || fail "a bulletin's temporary is left"
}

# The fragment inside a site's own page, with the style sheet the README gives
# (docs/ranklist.css, the page's own, taken from the page): the site's rules for pre, span, html and body and its
# own .f15 and .b1 classes reach nothing of the bulletin's, and the bulletin's reach nothing
# of the site's. On a phone's 412 px the bulletin's text is 12 px, not less.
scenario "the fragment in a site's own page, on a phone"
hostile_board "$S"
run_in "$S" --html-fragment top.part --html top.html
expect_status 0 "$RC"
expect_bytes "$S/err" ''
sed -n '/^<body>$/,/^<\/body>$/p' "$S/top.html" | sed '1d;$d' >"$S/page-part"
expect_file_bytes "$S/top.part" "$S/page-part"
sed -n '/^<style>$/,/^<\/style>$/p' "$S/top.html" | sed '1,2d;$d' >"$S/page.css"
expect_file_bytes "$S/page.css" "$E2E_DIR/../../docs/ranklist.css"
{
  printf '%s\n' '<!DOCTYPE html>' '<html lang="en"><head><meta charset="utf-8">' \
    '<meta name="viewport" content="width=device-width, initial-scale=1">' '<style>' \
    'html,body{background:#fff;color:#123;font-size:30px}' \
    'pre{color:#0f0;background:#ff0;font-size:40px;white-space:pre-wrap}' \
    'span{background:#f0f;font-size:20px}' '.f15{color:#f00}' '.b1{background:#0f0}'
  cat "$S/page.css"
  printf '%s\n' '</style></head><body>' '<p class="f15" id="own">the site'"'"'s own</p>' \
    '<pre id="ownpre">its own pre</pre>'
  cat "$S/top.part"
  printf '%s\n' '<div id="result"></div><script>' \
    'const q = s => getComputedStyle(document.querySelector(s));' \
    'const b = "pre.ranklist .ranklist-f15";' \
    'document.getElementById("result").textContent = "RESULT " + [q("#own").color,' \
    ' q("body").backgroundColor, q("#ownpre").fontSize, q("pre.ranklist").fontSize,' \
    ' q("pre.ranklist").backgroundColor, q(b).color, q(b).backgroundColor, q(b).fontSize]' \
    '.join("|");' '</script></body></html>'
} >"$S/site.html"
# The page as a phone of 412 px shows it: in a frame that wide (headless Chromium lays a
# window out 500 px wide at least), with the text size of its bulletin and the width it
# was laid out in painted as the colour of the top left corner, for the screenshot.
{
  printf '<!DOCTYPE html>\n<html lang="en"><head><meta charset="utf-8"></head><body style="margin:0">\n'
  printf '<iframe id="phone" style="display:block;border:0;width:412px;height:915px" srcdoc="'
  sed -e 's/&/\&amp;/g' -e 's/"/\&quot;/g' "$S/top.html"
  printf '%s\n' '"></iframe><script>' 'onload = () => {' \
    '  const page = document.getElementById("phone").contentDocument;' \
    '  const size = parseFloat(getComputedStyle(page.querySelector("pre.ranklist span")).fontSize);' \
    '  const w = page.documentElement.clientWidth, probe = document.createElement("div");' \
    '  probe.style = "position:fixed;top:0;left:0;width:20px;height:20px;background:rgb(" +' \
    '    [size, w >> 8, w & 255].join(",") + ")";' \
    '  document.body.append(probe);' '};' '</script></body></html>'
} >"$S/phone.html"
if need chromium; then
  in_browser "$S/site-dom.html" --window-size=412,915 --dump-dom "file://$S/site.html"
  expect_status 0 $?
  grep -o 'RESULT rgb[^<]*' "$S/site-dom.html" >"$S/result"
  expect_bytes "$S/result" 'RESULT %s\n' \
    'rgb(255, 0, 0)|rgb(255, 255, 255)|40px|12px|rgb(0, 0, 0)|rgb(255, 255, 255)|rgba(0, 0, 0, 0)|12px'
  in_browser "$S/shot.out" --window-size=412,915 --hide-scrollbars --screenshot="$S/phone.png" \
    "file://$S/phone.html"
  expect_status 0 $?
  python3 - "$S/phone.png" >"$S/corner" <<'PY' || fail "the screenshot cannot be read"
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
at, idat, width, height = 8, b"", 0, 0
while at < len(data):
    size, kind = struct.unpack(">I4s", data[at:at + 8])
    body = data[at + 8:at + 8 + size]
    if kind == b"IHDR":
        width, height = struct.unpack(">II", body[:8])
    elif kind == b"IDAT":
        idat += body
    at += 12 + size
# The first pixel of the first row is its bytes as they are, whatever the row's filter.
pixel = zlib.decompress(idat)[1:4]
print(width, height, *pixel)
PY
  expect_bytes "$S/corner" '412 915 12 1 156\n'
fi

scenario "a run that stops at the rankings publishes none of the four"
hostile_board "$S"
mkdir "$S/www"
old_files "$S"
head -c $((19 * 128)) "$S/USERS.DAT" >"$S/nineteen"
printf '%-31s' "Nineteen Users" | put_bytes "$S/nineteen" 0
cp "$S/nineteen" "$S/USERS.DAT"
run_in "$S" --html www/top.html --json www/top.json
expect_status 62 "$RC"
tail -1 "$S/out" | grep -q '^Input past end of file in module RANKLIST at address 0005:0014' ||
  fail "report: $(tail -1 "$S/out")"
expect_old_files "$S"

scenario "a page or data that cannot be written fails the run, publishing nothing"
hostile_board "$S"
mkdir "$S/www"
old_files "$S"
# Another title from here on, so that any of the four written anew would differ.
printf 'Another Board\r\nSysop\r\nBLT5\r\nUSERS.DAT\r\n' >"$S/RANKLIST.CFG"
ln -s /dev/full "$S/full.json"
# CASE: ARGS|STATUS|ADDRESS
while IFS='|' read -r args status address; do
  CURRENT="cannot write: $args"
  # shellcheck disable=SC2086
  run_in "$S" $args
  expect_status "$status" "$RC"
  tail -1 "$S/out" | grep -q "at address $address" || fail "report: $(tail -1 "$S/out")"
  grep -q '^ranklist: ' "$S/err" || fail "no stderr line: $(cat "$S/err")"
  expect_old_files "$S"
done <<'CASES'
--html nowhere/top.html --json www/top.json|76|0006:0009
--html www/top.html --json nowhere/top.json|76|0006:000B
--html www/top.html --json www|75|0006:000B
--html www/top.html --json full.json|61|0007:0001
--html BLT5 --json www/top.json|55|0006:0008
--html www/top.html --json BLT5C|55|0006:0008
--html www/top.html --json USERS.DAT|55|0006:0008
--html www/top.html --json RANKLIST.CFG|55|0006:0008
--html www/top.html --json www/top.html|55|0006:0008
--html www/top.html --json www/top.json --html-fragment nowhere/top.part|76|0006:000E
--html www/top.html --json www/top.json --html-fragment full.json|61|0007:0001
--html www/top.html --json www/top.json --html-fragment BLT5|55|0006:0008
--html www/top.html --json www/top.json --html-fragment www/top.json|55|0006:0008
CASES

scenario "a link another user planted in a web folder others may write is not followed"
# The page's and data's host paths pass the trust rule as the bulletins' do: the run as
# root refuses the link (75 at the page's open), and the file it leads to stays as it was.
if [ "$(id -u)" != 0 ]; then
  cannot_run "needs root to plant another user's link"
else
  hostile_board "$S"
  mkdir "$S/www" "$S/outside"
  chmod 0777 "$S/www"
  printf 'not the page\n' >"$S/outside/target"
  for planted in www/top.html www; do
    CURRENT="a planted link as $planted"
    rm -rf "$S/www" && mkdir "$S/www" && chmod 0777 "$S/www"
    if [ "$planted" = www ]; then
      rm -rf "$S/www" && mkdir -p "$S/shared" && chmod 0777 "$S/shared"
      ln -s "$S/outside" "$S/shared/www" && chown -h 65534:65534 "$S/shared/www"
      run_in "$S" --html shared/www/target --json shared/top.json
    else
      ln -s "$S/outside/target" "$S/www/top.html" && chown -h 65534:65534 "$S/www/top.html"
      run_in "$S" --html www/top.html --json www/top.json
    fi
    expect_status 75 "$RC"
    tail -1 "$S/out" | grep -q $'^Path/File access error in module RANKLIST at address 0006:0009\r$' ||
      fail "report: $(tail -1 "$S/out")"
    grep -q '^ranklist: .* is reached through the link .*, which belongs to [^ ]*: neither to this user nor to the owner of its folder' "$S/err" ||
      fail "stderr: $(cat "$S/err")"
    expect_bytes "$S/outside/target" 'not the page\n'
    [ ! -e "$S/BLT5" ] || fail "a bulletin was published"
  done
  rm -rf "$S/shared"
fi

finish
