#!/usr/bin/env bash
# Builds the Debian packages in a configured and built build folder (cpack -G DEB) and checks
# them: lintian finds no error, the desktop entry passes desktop-file-validate without a word,
# a file manager opens message files with the editor, each package holds its program, manual
# page, copyright file and changelog, the changelog's latest entry is the packages' version,
# and vellum-cli does not depend on Qt.
#   scripts/check-packages.sh BUILD
# Exits non-zero at the first failure, saying what failed.
set -euo pipefail
build=$(cd "$1" && pwd)
source_dir=$(cd "$(dirname "$0")/.." && pwd)

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

rm -f "$build"/*.deb
log="$build/cpack.log"
if ! (cd "$build" && cpack -G DEB) >"$log" 2>&1; then
  cat "$log" >&2
  fail "cpack could not build the packages"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

changelog_version=$(dpkg-parsechangelog -l "$source_dir/packaging/changelog" -S Version)
for package in vellum vellum-cli; do
  deb=$(ls "$build"/"${package}"_*.deb 2>/dev/null | head -1)
  [ -n "$deb" ] || fail "cpack made no $package package"
  version=$(dpkg-deb -f "$deb" Version)
  [ "$version" = "$changelog_version" ] ||
    fail "$package is version $version, the changelog's latest entry $changelog_version"
  dpkg-deb -x "$deb" "$work/$package"
  for file in "usr/bin/$package" "usr/share/man/man1/$package.1.gz" \
      "usr/share/doc/$package/copyright" "usr/share/doc/$package/changelog.Debian.gz"; do
    [ -f "$work/$package/$file" ] || fail "$package has no /$file"
  done
  # lintian warns when it runs as root; that is no finding about the package.
  if ! lintian --fail-on error "$deb" 2> >(grep -v 'running with root privileges' >&2); then
    fail "lintian found errors in $package"
  fi
done

dpkg-deb -f "$build"/vellum-cli_*.deb Depends | grep -qi 'qt' &&
  fail "vellum-cli depends on Qt: $(dpkg-deb -f "$build"/vellum-cli_*.deb Depends)"

entry="$work/vellum/usr/share/applications/vellum.desktop"
[ -f "$entry" ] || fail "vellum has no desktop entry"
findings=$(desktop-file-validate "$entry" 2>&1) || true
[ -z "$findings" ] || fail "desktop-file-validate: $findings"

# What a file manager sees once the packages are installed (GIO, as most file managers use it):
# the MIME database compiles without a complaint, a message file made by the packaged vellum-cli
# is of the type the desktop entry declares, and the editor is that type's application.
share="$work/vellum/usr/share"
type=$(sed -n 's/^MimeType=\([^;]*\);.*/\1/p' "$entry")
findings=$(XDG_DATA_HOME="$share" update-mime-database "$share/mime" 2>&1) ||
  fail "update-mime-database: $findings"
[ -z "$findings" ] || fail "update-mime-database: $findings"
update-desktop-database "$share/applications"
message_file="$work/dec-systemmsg-ru.dat"
"$work/vellum-cli/usr/bin/vellum-cli" demo --records 10 "$message_file" >/dev/null ||
  fail "the packaged vellum-cli could not write a demo file"
mkdir "$work/empty"
as_installed() {
  PATH="$work/vellum/usr/bin:$PATH" XDG_DATA_DIRS="$share:/usr/share" \
    XDG_DATA_HOME="$work/empty" XDG_CONFIG_HOME="$work/empty" XDG_CONFIG_DIRS="$work/empty" "$@"
}
found=$(as_installed gio info -a standard::content-type "$message_file" |
  sed -n 's/^ *standard::content-type: //p')
[ "$found" = "$type" ] || fail "a message file is of the type \"$found\", not $type"
as_installed gio mime "$type" | grep -q "^Default application .*: vellum.desktop$" ||
  fail "the editor is not the application of $type: $(as_installed gio mime "$type")"

echo "Debian packages: $(cd "$build" && ls ./*.deb | tr '\n' ' ')- lintian, desktop entry and file type pass"
