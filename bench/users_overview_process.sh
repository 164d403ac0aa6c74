#!/bin/sh
# Times the users overview against one user's report, each as a whole
# orvtamo-report process (open the large bench database, analyse, write),
# for the 5-year request in the scope "all": the plain report of the user
# with the most sessions beside --all-users for every user of the file.
# Pinned to one core and given as CPU time (user + system), which the
# machine's other work disturbs less than the wall clock.
#
#   bench/users_overview_process.sh BUILD_DIR [CPU]
#
# BUILD_DIR is the CMake build tree (the database is found as
# bench/five_years.sh says).  CPU is the core to pin to (default 0).
set -eu
build=${1:-build}
cpu=${2:-0}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/orvtamo-users.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
. "$(dirname "$0")/five_years.sh"
request="$cli --database $db --from @$start --to @$last --scope all"
taskset -c "$cpu" hyperfine --warmup 3 --runs 40 -N --export-json "$scratch/times.json" \
  "$request --uid $uid" "$request --all-users $scratch/users.csv --goal 0 --rest-days 0"
python3 - "$scratch/times.json" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
cpu = [r["user"] + r["system"] for r in results]
for r, c in zip(results, cpu):
    print(f"{c * 1000:7.1f} ms CPU (user {r['user'] * 1000:.1f} + system {r['system'] * 1000:.1f})  {r['command'].split(' --scope all ')[1]}")
print(f"overview / one report: {cpu[1] / cpu[0]:.2f}")
PY
