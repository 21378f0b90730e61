#!/usr/bin/env bash
# Builds the Debian packages in a configured and built build folder (cpack -G DEB) and checks
# them: lintian finds no error, the desktop entry passes desktop-file-validate without a word,
# the MIME type compiles and names the message files, each package holds its program, manual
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

# The MIME type as the desktop compiles it: update-mime-database complains of a broken file,
# and its glob list must send the message files to the type the desktop entry declares.
mime="$work/mime"
mkdir -p "$mime/packages"
cp "$work/vellum/usr/share/mime/packages/vellum.xml" "$mime/packages/"
findings=$(XDG_DATA_HOME="$work" update-mime-database "$mime" 2>&1) || fail "update-mime-database: $findings"
[ -z "$findings" ] || fail "update-mime-database: $findings"
type=$(sed -n 's/^MimeType=\([^;]*\);.*/\1/p' "$entry")
grep -qx "[0-9]*:$type:dec-systemmsg\*\.dat" "$mime/globs2" ||
  fail "the MIME type $type does not name dec-systemmsg*.dat"

echo "Debian packages: $(cd "$build" && ls ./*.deb | tr '\n' ' ')- lintian, desktop entry and MIME type pass"
