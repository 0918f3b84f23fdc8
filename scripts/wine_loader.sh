#!/bin/sh
# Runs a program of the 64-bit cross build under wine: with wine's 64-bit loader where it is
# installed, as Debian's `wine` command does on a machine without the 32-bit one. Where both
# are installed, `wine` starts a 64-bit program with the 32-bit loader, which hands it on
# through start.exe: slower, and under load its ShellExecuteEx now and then fails to start the
# program at all. Elsewhere the host's own wine (RANKLIST_SYSTEM_WINE, set by scripts/wine.sh).
for loader in /usr/lib/wine/wine64 /usr/lib/x86_64-linux-gnu/wine/wine64 /opt/wine-stable/bin/wine64; do
  if [ -x "$loader" ]; then
    WINELOADER=$loader
    export WINELOADER
    exec "$loader" "$@"
  fi
done
exec "${RANKLIST_SYSTEM_WINE:-wine}" "$@"
