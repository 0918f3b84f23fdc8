#!/usr/bin/env bash
# Packs the Windows programs of a cross build: bash scripts/dist_windows.sh BUILD_DIR [OUT_DIR]
# Gives OUT_DIR (default BUILD_DIR)/ranklist-VERSION-windows-x86_64.zip holding, with no
# folder around them (unpacked into C:\RANKLIST they are C:\RANKLIST\ranklist.exe and so on),
# ranklist.exe, QSORT.exe and mkusers.exe (stripped of their debugging information) and the
# Windows texts of packaging/windows (README.TXT, a sample RANKLIST.CFG and NIGHTLY.BAT)
# with LICENSE.TXT, the data's JSON Schema (ranklist.schema.json) and the fragment's style
# sheet (ranklist.css), all in CR LF. The same tree gives the same zip (fixed times, no extra
# attributes).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: dist_windows.sh BUILD_DIR [OUT_DIR]}
out=${2:-$build}
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
name="ranklist-${version:-0}-windows-x86_64"
stage="$out/dist"
rm -rf "$stage"
mkdir -p "$stage"
for program in ranklist QSORT mkusers; do
  if [ ! -f "$build/bin/$program.exe" ]; then
    echo "dist_windows.sh: $build/bin/$program.exe is not built (make windows)" >&2
    exit 1
  fi
  x86_64-w64-mingw32-strip -o "$stage/$program.exe" "$build/bin/$program.exe"
done
# Text files for Notepad and cmd: every line ends in CR LF.
crlf() { sed -e 's/\r$//' -e 's/$/\r/' "$1" >"$2"; }
for text in README.TXT RANKLIST.CFG NIGHTLY.BAT; do crlf "packaging/windows/$text" "$stage/$text"; done
crlf LICENSE "$stage/LICENSE.TXT"
crlf docs/ranklist.schema.json "$stage/ranklist.schema.json"
crlf docs/ranklist.css "$stage/ranklist.css"
touch -d '2026-01-01 00:00:00 UTC' "$stage"/*
rm -f "$out/$name.zip"
(cd "$stage" && export LC_ALL=C && zip -q -X -D "../$name.zip" ./*)
echo "$out/$name.zip"
