#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The Debian package, made by CPack from this build (as tools/package does from its
# release build) into a scratch directory: exactly the three programs, their manual
# pages, the README, the copyright file and the changelog; the project's name and
# version; Depends from the libraries the programs link, Recommends the game's
# programs; and the programs in it run.
# Usage: package_test.sh BUILD_DIR VERSION
set -euo pipefail
build=$1 version=$2
scratch=$(mktemp -d "${TMPDIR:-/tmp}/hangar-package-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() { echo "package test: $*" >&2; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; fail "cpack failed"; }
package=$scratch/hangar-tools_${version}_$(dpkg --print-architecture).deb
[[ -f $package ]] || fail "no $package; cpack made: $(ls "$scratch")"

files=$(dpkg-deb -c "$package" | awk '$1 !~ /^d/ { print $6 }' | sort)
expected=$(sort <<'LIST'
./usr/bin/LUMPLOOK
./usr/bin/QUOMEL
./usr/bin/wadpicker
./usr/share/doc/hangar-tools/README.md
./usr/share/doc/hangar-tools/changelog.gz
./usr/share/doc/hangar-tools/copyright
./usr/share/man/man6/LUMPLOOK.6.gz
./usr/share/man/man6/QUOMEL.6.gz
./usr/share/man/man6/wadpicker.6.gz
LIST
)
[[ $files == "$expected" ]] || fail "contents differ:"$'\n'"$(diff <(echo "$expected") <(echo "$files"))"

field() { dpkg-deb -f "$package" "$1"; }
[[ $(field Package) == hangar-tools ]] || fail "Package: $(field Package)"
[[ $(field Version) == "$version" ]] || fail "Version: $(field Version)"
[[ $(field Section) == utils ]] || fail "Section: $(field Section)"
depends=$(field Depends)
for library in libc6 libpng16-16; do
  [[ $depends =~ (^|, )$library( |,|$) ]] || fail "Depends lacks $library: $depends"
done
recommends=$(field Recommends)
for game in dosbox freedoom chocolate-doom; do
  [[ $recommends =~ (^|, )$game(,|$) ]] || fail "Recommends lacks $game: $recommends"
done

# The files themselves: the programs run, the pages and the copyright are whole.
dpkg-deb -x "$package" "$scratch/root"
for program in LUMPLOOK QUOMEL wadpicker; do
  answer=$("$scratch/root/usr/bin/$program" --version </dev/null)
  [[ $answer == "$program (Hangar Tools) $version" ]] || fail "$program --version: $answer"
  zcat "$scratch/root/usr/share/man/man6/$program.6.gz" | grep -q "^\.TH $program 6 " || fail "$program.6.gz"
done
grep -q '^License: GPL-2+$' "$scratch/root/usr/share/doc/hangar-tools/copyright" || fail "copyright"
echo "package test: $(basename "$package") holds what it should"
