#!/usr/bin/env bash
# The shell's rooms depend one way: no two folders of src/main include each other's headers.
# Prints each pair that does, with the files, and fails; the root of src/main (the state, the
# middle, the loop) is above every folder and is not one of them.
set -euo pipefail
cd "$1/src/main"
edges=$(grep -rHo --include='*.h' --include='*.cpp' '#include "main/[a-z_]*/' . |
  sed -E 's|^\./([a-z_]+)/[^:]*:#include "main/([a-z_]+)/|\1 \2|' | grep -v '^\./' |
  awk '$1 != $2' | sort -u)
status=0
while read -r from to; do
  [ -n "$from" ] || continue
  if grep -qx "$to $from" <<<"$edges"; then
    echo "src/main/$from and src/main/$to include each other:"
    grep -rl --include='*.h' --include='*.cpp' "#include \"main/$to/" "$from" | sed 's/^/  /'
    status=1
  fi
done <<<"$edges"
exit $status
