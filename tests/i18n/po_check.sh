#!/usr/bin/env bash
# Every catalogue of po/LINGUAS passes msgfmt --check, and against a template extracted afresh
# from the tree none of its entries is untranslated or fuzzy: a new text in the code, the desktop
# entry or the metainfo fails here until every language has it.
set -euo pipefail
source=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bash "$source/po/extract.sh" "$source" "$work/fresh.pot"
status=0
while read -r language; do
  [[ -z "$language" || "$language" == \#* ]] && continue
  po="$source/po/$language.po"
  msgfmt --check --output-file=/dev/null "$po" || { echo "FAIL: $language: msgfmt --check"; status=1; }
  msgmerge --quiet --no-fuzzy-matching --output-file="$work/$language.po" "$po" "$work/fresh.pot"
  for kind in untranslated only-fuzzy; do
    missing=$(msgattrib --"$kind" --no-obsolete --no-wrap "$work/$language.po" |
      grep -c '^msgid ' || true)
    # The header counts once as fuzzy-looking or untranslated only in an empty catalogue.
    entries=$((missing > 0 ? missing - 1 : 0))
    if [ "$entries" -gt 0 ]; then
      echo "FAIL: $language: $entries $kind texts:"
      # Read whole, so that head's early end cannot stop the check of the next language.
      msgattrib --"$kind" --no-obsolete "$work/$language.po" | grep -A1 '^msgid ' | sed -n 1,40p
      status=1
    fi
  done
done <"$source/po/LINGUAS"
[ "$status" -eq 0 ] && echo PASS
exit "$status"
