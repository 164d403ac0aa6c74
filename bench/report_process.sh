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
# BUILD_DIR is the CMake build tree (the database is found as
# bench/five_years.sh says).
set -eu
build=${1:-build}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/orvtamo-report-bench.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
. "$(dirname "$0")/five_years.sh"
series="$scratch/series.csv"
report="$cli --database $db --uid $uid --from @$start --to @$last --scope all"
hyperfine --warmup 2 --runs 20 -N "$report" "$report --series $series --step day" \
  "$report --calendar $scratch/calendar.csv" "$report --calendar $scratch/calendar.png" \
  "$report --sets $scratch/sets.csv" "$report --questions $scratch/questions.csv"
