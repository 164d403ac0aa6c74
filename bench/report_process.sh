#!/bin/sh
# Times the whole orvtamo-report process (open the large bench database,
# analyse, write) for the 5-year request in the scope "all", with hyperfine:
# the plain report, and beside it the same report with its study history by
# day written with --series, with its study calendar written with --calendar
# as CSV, and with the calendar of the period's last year drawn as a PNG
# picture (the drawing's cost is the difference from the CSV), and with the
# breakdown by set and folder written with --sets, and with the questions
# behind its counts written with --questions.
#
#   bench/report_process.sh BUILD_DIR
#
# BUILD_DIR is the CMake build tree; report_bench unpacks large.db into
# BUILD_DIR/bench on its first run (run it once before this script).
set -eu
build=${1:-build}
db="$build/bench/large.db"
cli="$build/cli/orvtamo-report"
[ -f "$db" ] || { echo "report_process: $db is missing; run $build/bench/report_bench once" >&2; exit 1; }
last=$("$build/cli/orvtamo-sql" "$db" "SELECT max(EndTime) FROM daily_log")
start=$((last - (5 * 365 + 1) * 86400))
uid=$("$build/cli/orvtamo-sql" "$db" \
  "SELECT uid FROM log_id, daily_log WHERE log_id.lid=daily_log.lid GROUP BY uid ORDER BY count(*) DESC LIMIT 1")
series=$(mktemp "${TMPDIR:-/tmp}/orvtamo-series.XXXXXX")
calendar=$(mktemp -d "${TMPDIR:-/tmp}/orvtamo-calendar.XXXXXX")
trap 'rm -f "$series"; rm -rf "$calendar"' EXIT
report="$cli --database $db --uid $uid --from @$start --to @$last --scope all"
hyperfine --warmup 2 --runs 20 -N "$report" "$report --series $series --step day" \
  "$report --calendar $calendar/calendar.csv" "$report --calendar $calendar/calendar.png" \
  "$report --sets $calendar/sets.csv" "$report --questions $calendar/questions.csv"
