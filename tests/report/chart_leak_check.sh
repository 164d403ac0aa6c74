#!/bin/sh
# orvtamo-report --chart under valgrind's leak check: a block definitely
# lost (memory nothing points at any more) fails the test.  Qt's and the
# font libraries' caches, still reachable at exit, are not counted.
#
#   chart_leak_check.sh VALGRIND ORVTAMO-REPORT DATABASE
set -eu
valgrind=$1 report=$2 database=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
TZ=Asia/Tokyo "$valgrind" --quiet --leak-check=full --show-leak-kinds=definite \
    --errors-for-leak-kinds=definite --error-exitcode=99 --log-file="$scratch/valgrind.log" \
    "$report" --database "$database" --uid 1 --from 2006-03-07 --to 2006-03-27 \
    --chart "$scratch/chart.png" >"$scratch/report.txt" 2>"$scratch/err.txt" || status=$?
status=${status:-0}
if [ "$status" != 0 ]; then
    echo "orvtamo-report --chart under valgrind: exit status $status" >&2
    cat "$scratch/err.txt" "$scratch/valgrind.log" >&2
    exit 1
fi
[ -s "$scratch/chart.png" ] || { echo "no chart written" >&2; exit 1; }
echo "no block definitely lost"
