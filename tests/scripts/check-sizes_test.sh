#!/bin/bash
# The size check passes on this tree, and names the file over 700 lines and the function
# (a test body too) over 100 lines; functions of 100 lines and lambdas pass.
set -u
root=${1:?repository root}
check="$root/scripts/check-sizes"
fail() { echo "FAILED: $*"; exit 1; }

out=$(python3 "$check" "$root") || fail "the tree itself: $out"

tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/src/base" "$tmp/tests/base"
body() { for ((i = 0; i < $1; ++i)); do echo "    x += $i;  // a { brace in a comment"; done; }
{
  echo 'int Short(int x) {'; body 97; echo '    return x;'; echo '}'
  echo 'struct TLong {'; echo '    int Long(int x) const {'; body 99; echo '    return x;'; echo '    }'; echo '};'
  echo 'const char* kText = "} {";'
} > "$tmp/src/base/Sizes.cpp"
{
  echo 'TEST(Sizes, LongBody) {'; echo '    int x = 0;'; body 99; echo '}'
  echo 'void WithLambda() {'; echo '    auto f = [](int x) {'; body 50; echo '        return x;'; echo '    };'; echo '}'
} > "$tmp/tests/base/Sizes_test.cpp"
for ((i = 0; i < 701; ++i)); do echo "// line $i"; done > "$tmp/src/base/Big.h"

out=$(python3 "$check" "$tmp"); code=$?
[ $code -eq 1 ] || fail "exit code $code for long files and functions"
expect=(
  "check-sizes: src/base/Big.h: 701 lines (at most 700)"
  "check-sizes: src/base/Sizes.cpp:102: function Long is 102 lines (at most 100)"
  "check-sizes: tests/base/Sizes_test.cpp:1: function TEST is 102 lines (at most 100)"
  "check-sizes: 3 file(s) or function(s) too long"
)
for line in "${expect[@]}"; do
  grep -qxF "$line" <<<"$out" || fail "missing line: $line
got:
$out"
done
[ "$(grep -c 'Short\|WithLambda' <<<"$out")" -eq 0 ] || fail "short functions reported: $out"
echo "check-sizes test: ok"
