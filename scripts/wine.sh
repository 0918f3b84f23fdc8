#!/usr/bin/env bash
# Runs a command with a headless wine of the build folder's own:
#   bash scripts/wine.sh BUILD_DIR COMMAND [ARG...]
# The prefix (BUILD_DIR/wine-prefix) is made on first use without the components a console
# program never needs (mono, gecko, menu entries); one wineserver serves the whole command
# (otherwise every program started pays for its start-up) and is stopped afterwards.
set -euo pipefail
build=$(cd "$1" && pwd)
shift
export WINEPREFIX="$build/wine-prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY
# `wine` is the 64-bit loader for everything the command starts (scripts/wine_loader.sh).
RANKLIST_SYSTEM_WINE=$(command -v wine)
export RANKLIST_SYSTEM_WINE
mkdir -p "$build/wine-bin"
ln -sf "$(cd "$(dirname "$0")" && pwd)/wine_loader.sh" "$build/wine-bin/wine"
export PATH="$build/wine-bin:$PATH"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "wine.sh: making the wine prefix $WINEPREFIX" >&2
  wineboot -i >/dev/null 2>&1
  wineserver -w
fi
wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT
# Wine's own background processes start with the first program and outlive it; started here,
# away from the command's pipes, they cannot hold a pipe of ctest's open (it would wait for
# them until its timeout).
wine cmd /c exit </dev/null >/dev/null 2>&1
"$@"
