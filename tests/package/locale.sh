#!/usr/bin/env bash
# The installed tree (cmake --install into a scratch prefix) holds a catalogue for every
# language of po/LINGUAS under share/locale, a desktop entry with Name[de] and a metainfo with
# xml:lang="de", which desktop-file-validate and appstreamcli accept.
set -euo pipefail
build=$(realpath "$1")
source=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}
cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" || { cat "$work/install.log"; fail "cmake --install"; }
while read -r language; do
  [[ -z "$language" || "$language" == \#* ]] && continue
  mo="$work/prefix/share/locale/$language/LC_MESSAGES/brackwell.mo"
  [ -s "$mo" ] || fail "no catalogue $mo"
done <"$source/po/LINGUAS"
desktop="$work/prefix/share/applications/org.brackwell.brackwell.desktop"
metainfo="$work/prefix/share/metainfo/org.brackwell.brackwell.metainfo.xml"
grep -q '^Name\[de\]=' "$desktop" || fail "the desktop entry has no Name[de]"
grep -q '^Comment\[ru\]=' "$desktop" || fail "the desktop entry has no Comment[ru]"
grep -q 'xml:lang="de"' "$metainfo" || fail "the metainfo has no xml:lang=\"de\""
desktop-file-validate "$desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
echo PASS
