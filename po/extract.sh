#!/usr/bin/env bash
# Extracts the template of every translatable text of the game into <output>: the code's calls
# of i18n::tr, trc, trn and N_ (src/), the desktop entry's Name, GenericName, Comment and
# Keywords, and the AppStream metainfo's texts. The file names in it are relative to the tree.
#   po/extract.sh <source tree> <output.pot> [<version>]
set -euo pipefail
source_dir=$(realpath "$1")
output=$(realpath -m "$2")
version=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$source_dir"

find src -name '*.cpp' -o -name '*.h' | LC_ALL=C sort >"$work/sources"
# --keyword= drops gettext's own names: only the game's four count.
xgettext --language=C++ --from-code=UTF-8 --add-comments=TRANSLATORS --sort-by-file --add-location=file \
  --keyword= --keyword=tr:1 --keyword=trc:1c,2 --keyword=trn:1,2 --keyword=N_ \
  --files-from="$work/sources" --output="$work/code.pot"
xgettext --language=Desktop --keyword= --keyword=Name --keyword=GenericName --keyword=Comment \
  --keyword=Keywords --output="$work/desktop.pot" packaging/org.brackwell.brackwell.desktop.in
xgettext --its=/usr/share/gettext/its/metainfo.its --output="$work/metainfo.pot" \
  packaging/org.brackwell.brackwell.metainfo.xml.in
msgcat --use-first "$work/code.pot" "$work/desktop.pot" "$work/metainfo.pot" \
  --output="$work/all.pot"
# msgcat drops the template's header fields; xgettext puts them back from the joined file.
xgettext --language=PO --add-location=file --package-name=brackwell ${version:+--package-version="$version"} \
  --msgid-bugs-address="https://brackwell.org/translations" --add-comments \
  --output="$output" "$work/all.pot"
