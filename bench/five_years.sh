# The five-year request of the process benchmarks, sourced by them after
# they set `build` (the CMake build tree) and `scratch` (a folder of their
# own, removed at exit).  Sets `cli` and `sql` (the programs), `db` (the
# large bench database: BUILD_DIR/bench/large.db, which report_bench unpacks
# on its first run, else large.db.xz unpacked from $ORV_BENCH_DB_XZ or the
# place the build was configured with into the scratch folder), `start` and
# `last` (the five years up to its last session) and `uid` (the user with
# the most sessions).
cli="$build/cli/orvtamo-report"
sql="$build/cli/orvtamo-sql"
db="$build/bench/large.db"
if [ ! -f "$db" ]; then
  xz=${ORV_BENCH_DB_XZ:-$(sed -n 's/^ORV_BENCH_DB_XZ:FILEPATH=//p' "$build/CMakeCache.txt")}
  [ -f "$xz" ] || { echo "$(basename "$0" .sh): no $db and no $xz; run $build/bench/report_bench once" >&2; exit 1; }
  db="$scratch/large.db"
  xz -dc -- "$xz" > "$db"
fi
last=$("$sql" "$db" "SELECT max(EndTime) FROM daily_log")
start=$((last - (5 * 365 + 1) * 86400))
uid=$("$sql" "$db" \
  "SELECT uid FROM log_id, daily_log WHERE log_id.lid=daily_log.lid GROUP BY uid ORDER BY count(*) DESC LIMIT 1")
