#!/bin/bash
# The layer check passes on this tree, and names file, line and layers when a file
# includes a layer above its own (platform including app), Qt outside src/ui, or a
# database provider's header outside the provider and its registry.
set -u
root=${1:?repository root}
check="$root/scripts/check-layers"
fail() { echo "FAILED: $*"; exit 1; }

out=$(python3 "$check" "$root") || fail "the tree itself: $out"

tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/src/platform" "$tmp/src/app" "$tmp/src/engine" "$tmp/tests/workbook" "$tmp/src/db/sqlite" "$tmp/src/ui" "$tmp/tests/db"
printf '#include "base/StrUtil.h"\n#include "platform/Folders.h"\n' > "$tmp/src/platform/Ok.cpp"
printf '#include <string>\n#include "app/Settings.h"\n' > "$tmp/src/platform/Folders.cpp"
printf '#include <QWidget>\n' > "$tmp/src/engine/Grid.cpp"
printf '#include "workbook/XLSDocument.h"\n#include "db/DBLogon.h"\n' > "$tmp/tests/workbook/Bad_test.cpp"
printf '#include "db/DBLogon.h"\n#include "db/sqlite/SqliteDBLogonOption.h"\n' > "$tmp/src/ui/Logon.cpp"
for ok in src/db/Providers.cpp src/db/sqlite/OkSqlite.cpp tests/db/OkSqlite_test.cpp; do
  printf '#include "db/sqlite/SqliteDBLogonOption.h"\n' > "$tmp/$ok"
done

out=$(python3 "$check" "$tmp"); code=$?
[ $code -eq 1 ] || fail "exit code $code for upward includes"
expect=(
  "check-layers: src/platform/Folders.cpp:2: includes \"app/Settings.h\": layer 'platform' may not use layer 'app' (allowed: base, platform)"
  "check-layers: src/engine/Grid.cpp:1: includes <QWidget>: only src/ui may use Qt"
  "check-layers: tests/workbook/Bad_test.cpp:2: includes \"db/DBLogon.h\": layer 'workbook' may not use layer 'db' (allowed: app, base, platform, workbook)"
  "check-layers: src/ui/Logon.cpp:2: includes \"db/sqlite/SqliteDBLogonOption.h\": only src/db/Providers.cpp and src/db/sqlite/ include a provider's headers"
  "check-layers: 4 include(s) break the layers"
)
for line in "${expect[@]}"; do
  grep -qxF "$line" <<<"$out" || fail "missing line: $line
got:
$out"
done
[ "$(grep -c 'Ok' <<<"$out")" -eq 0 ] && [ "$(grep -c 'Providers.cpp:' <<<"$out")" -eq 0 ] || fail "allowed includes reported: $out"
echo "check-layers test: ok"
