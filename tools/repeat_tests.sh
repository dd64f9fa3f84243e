#!/usr/bin/env bash
# Runs the tests of the normal build N times (default 20) on a virtual
# display with the private sound server, as tools/test.sh does, and prints
# how often each passed: a test that does not pass every time is flaky.
# Usage: tools/repeat_tests.sh [N] [ctest -R pattern]   (after tools/test.sh or tools/build.sh)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
runs=${1:-20}
pattern=${2:-.}
bash tools/build.sh "$root/build" >/dev/null
source tools/test_services.sh
start_test_services
declare -A passed
names=()
for ((run = 1; run <= runs; ++run)); do
  log=$(mktemp)
  ctest --test-dir "$root/build" -R "$pattern" -j2 >"$log" 2>&1 || true
  while read -r name result; do
    [ -z "${passed[$name]+set}" ] && { passed[$name]=0; names+=("$name"); }
    [ "$result" = Passed ] && passed[$name]=$((passed[$name] + 1))
  done < <(sed -nE 's/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: ([^ ]+) \.+[* ]*([A-Za-z]+).*/\1 \2/p' "$log")
  rm -f "$log"
  echo "run $run of $runs done" >&2
done
echo "passes out of $runs runs:"
for name in "${names[@]}"; do printf '  %-40s %d\n' "$name" "${passed[$name]}"; done
