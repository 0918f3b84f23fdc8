#!/usr/bin/env bash
# Builds the Debian package: bash scripts/make_deb.sh BUILD_DIR
# Gives BUILD_DIR/ranklist_VERSION_ARCH.deb and checks it with lintian (no error allowed).
#
# Made with dpkg-deb from a staged install rather than with CPack: the few things Debian
# asks of a package (manual pages and changelog gzipped with -9n, the licence as a
# machine-readable copyright file, files owned by root with fixed modes, md5sums, the
# dependencies that dpkg-shlibdeps reads off the programs) are a line each here, where
# CPack would need as many settings to work around its defaults; and dpkg-deb and
# dpkg-shlibdeps come with every Debian build machine (dpkg, dpkg-dev).
#
# Layout: /usr/bin/ranklist is a link to /usr/libexec/ranklist/ranklist, beside which QSORT
# is. ranklist adds the folder of its own resolved file (/proc/self/exe, the link followed)
# to the end of the sort command's PATH, so it finds that QSORT, while the upper-case name
# stays off every user's PATH. mkusers, for trial boards, is in /usr/bin.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: make_deb.sh BUILD_DIR}
jobs=${JOBS:-2}
maintainer=${DEB_MAINTAINER:-ranklist authors <ranklist@example.org>}
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}
export LC_ALL=C
umask 022

generator=()
command -v ninja >/dev/null 2>&1 && [ ! -f "$build/cmake/CMakeCache.txt" ] && generator=(-G Ninja)
# Debian's hardening flags, all of them (fortified functions, stack protector, RELRO with
# immediate binding).
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S . -B "$build/cmake" "${generator[@]}" -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX=/usr -DRANKLIST_PROGRAM_DIR=libexec/ranklist \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build "$build/cmake" -j "$jobs"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/cmake/CMakeCache.txt")
changelog_version=$(sed -n '1s/^ranklist (\([^)]*\)).*/\1/p' packaging/debian/changelog)
if [ "$version" != "$changelog_version" ]; then
  echo "make_deb.sh: the project is $version, packaging/debian/changelog's top entry $changelog_version" >&2
  exit 1
fi
arch=$(dpkg --print-architecture)
stage="$build/stage"
rm -rf "$stage"
DESTDIR="$PWD/$stage" cmake --install "$build/cmake" --strip >/dev/null
# What --strip leaves and Debian's own tools take out as well: the compiler's notes.
for program in usr/libexec/ranklist/ranklist usr/libexec/ranklist/QSORT usr/bin/mkusers; do
  strip --remove-section=.comment --remove-section=.note "$stage/$program"
done

doc="$stage/usr/share/doc/ranklist"
# The licence is in the copyright file, as Debian wants it, not a second time beside it.
rm "$doc/LICENSE"
{
  printf '%s\n' "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" \
    "Upstream-Name: ranklist" "" "Files: *" "Copyright: 2026 the ranklist authors" \
    "License: Expat" "" "License: Expat"
  sed -n '/^Permission/,$p' LICENSE | sed -e 's/^$/./' -e 's/^/ /'
} >"$doc/copyright"
gzip -9n <packaging/debian/changelog >"$doc/changelog.gz"
# The sysop's guide (the first night, failed nights, scheduling, every report), as the
# source tree has it; the JSON Schema of --json came with the install.
gzip -9n <README.md >"$doc/README.md.gz"
gzip -9n "$stage"/usr/share/man/man1/*.1
units="$stage/lib/systemd/system"
mkdir -p "$units"
cp packaging/systemd/ranklist@.service packaging/systemd/ranklist@.timer "$units/"

find "$stage" -type d -exec chmod 0755 {} +
find "$stage" -type f -exec chmod 0644 {} +
chmod 0755 "$stage/usr/libexec/ranklist/ranklist" "$stage/usr/libexec/ranklist/QSORT" \
  "$stage/usr/bin/mkusers"
find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +

mkdir -p "$stage/DEBIAN"
# The maintainer scripts: systemd reads the units anew on install, upgrade and removal, and
# a purge removes the links that enabling a board's timer left (packaging/debian/postrm).
for script in postinst prerm postrm; do
  install -m 0755 "packaging/debian/$script" "$stage/DEBIAN/$script"
done
# dpkg-shlibdeps reads the package's name from a debian/control: a scratch one.
shlib_dir="$build/shlibdeps"
rm -rf "$shlib_dir"
mkdir -p "$shlib_dir/debian"
printf 'Source: ranklist\n\nPackage: ranklist\nArchitecture: any\n' >"$shlib_dir/debian/control"
depends=$(cd "$shlib_dir" && dpkg-shlibdeps -O \
  "$OLDPWD/$stage/usr/libexec/ranklist/ranklist" "$OLDPWD/$stage/usr/libexec/ranklist/QSORT" \
  "$OLDPWD/$stage/usr/bin/mkusers" | sed -n 's/^shlibs:Depends=//p')
{
  echo "Package: ranklist"
  echo "Version: $version"
  echo "Architecture: $arch"
  echo "Maintainer: $maintainer"
  echo "Installed-Size: $(du -sk --exclude=DEBIAN "$stage" | cut -f1)"
  echo "Depends: $depends"
  sed 1d packaging/debian/control
} >"$stage/DEBIAN/control"
(cd "$stage" && find usr lib -type f -print0 | sort -z | xargs -0 md5sum) >"$stage/DEBIAN/md5sums"
chmod 0644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"

deb="$build/ranklist_${version}_${arch}.deb"
rm -f "$build"/ranklist_*.deb
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >/dev/null
if command -v lintian >/dev/null 2>&1; then
  # What lintian still says is for information only: spare-manual-page for QSORT.1, kept
  # for a sysop who runs or replaces the sort program by hand.
  lintian --fail-on error "$deb"
else
  echo "make_deb.sh: lintian is not installed: the package is not checked" >&2
  [ "${CI:-}" != true ] || exit 1
fi
echo "$deb"
