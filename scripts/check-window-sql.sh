#!/usr/bin/env bash
# Windows keep no SQL: a form or widget gathers input and calls a service. Fails
# when a window source (a file declaring a class derived from a Qt widget or
# dialog, or any Frm* file) runs a query itself.
set -euo pipefail
cd "$(dirname "$0")/.."

# A query object, a call on a connection, or SQL text in a string.
pattern='QSqlQuery\b|(\.|->)(newQuery|execRaw|scalar)\(|(db|Db|DBCon|Con)\w*(\.|->)exec\(|"[^"]*\b(SELECT|INSERT INTO|UPDATE|DELETE FROM)\b'
found=0
while IFS= read -r f; do
  # A window file: its name says so, or it declares a class on a Qt widget base.
  base=$(basename "$f")
  if [[ $base == Frm* ]] \
     || grep -qE 'class [A-Za-z_]+ *: *public (TFrm[A-Za-z]*|Q[A-Za-z]*(Widget|Dialog|Window|Frame|View|Edit|Box|Button|Label|Delegate|Area|Bar|Menu))\b' "$f" "${f%.cpp}.h" 2>/dev/null; then
    if hits=$(grep -nE "$pattern" "$f"); then
      echo "$f runs SQL in a window:"
      echo "$hits" | sed 's/^/  /'
      found=1
    fi
  fi
done < <(git ls-files -- '*.cpp' | grep -vE '(^|/)tests/|^bench/|^testsupport/|^schema/')
if [ $found -ne 0 ]; then
  echo "check-window-sql: move these statements into a service" >&2
  exit 1
fi
echo "check-window-sql: no window runs SQL"
