#!/usr/bin/env bash
# Packs the Windows programs of a cross build: bash scripts/dist_windows.sh BUILD_DIR
# Gives BUILD_DIR/ranklist-VERSION-windows-x86_64.zip holding ranklist.exe, QSORT.exe and
# mkusers.exe (stripped of their debugging information) with README.TXT and LICENSE.TXT in
# CR LF. The same tree gives the same zip (fixed times, no extra attributes).
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
name="ranklist-${version:-0}-windows-x86_64"
stage="$build/dist/$name"
rm -rf "$build/dist"
mkdir -p "$stage"
for program in ranklist QSORT mkusers; do
  if [ ! -f "$build/bin/$program.exe" ]; then
    echo "dist_windows.sh: $build/bin/$program.exe is not built (make windows)" >&2
    exit 1
  fi
  x86_64-w64-mingw32-strip -o "$stage/$program.exe" "$build/bin/$program.exe"
done
# Text files for Notepad and the like: every line ends in CR LF.
crlf() { sed -e 's/\r$//' -e 's/$/\r/' "$1" >"$2"; }
crlf README.md "$stage/README.TXT"
crlf LICENSE "$stage/LICENSE.TXT"
touch -d '2026-01-01 00:00:00 UTC' "$stage" "$stage"/*
rm -f "$build/$name.zip"
(cd "$build/dist" && export LC_ALL=C && zip -q -X -D "../$name.zip" "$name"/*)
echo "$build/$name.zip"
