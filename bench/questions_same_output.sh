#!/bin/sh
# Checks that two builds of orvtamo-report write the same --questions CSV,
# the same report and the same messages for a table of requests on a
# database: users 1 to 3, the scopes all, smart and set (the second set
# --list-sets names), with and without never-studied questions, over the
# five years up to the last session.  For a change meant to be faster only.
#
#   bench/questions_same_output.sh BEFORE_REPORT AFTER_REPORT DATABASE
#
# orvtamo-sql (it finds the last session) is ORVTAMO_SQL when set, else the
# one beside AFTER_REPORT, else the one beside BEFORE_REPORT: a binary copied
# aside for the comparison has none beside it.
set -u
before=$1
after=$2
db=$3
sql=${ORVTAMO_SQL:-}
for dir in "$(dirname "$after")" "$(dirname "$before")"; do
  [ -n "$sql" ] || { [ -x "$dir/orvtamo-sql" ] && sql="$dir/orvtamo-sql"; }
done
[ -n "$sql" ] || { echo "questions_same_output: no orvtamo-sql beside either build; set ORVTAMO_SQL" >&2; exit 2; }
last=$("$sql" "$db" "SELECT max(EndTime) FROM daily_log")
start=$((last - (5 * 365 + 1) * 86400))
sid=$("$after" --database "$db" --list-sets | sed -n 2p | cut -f1)
tmp=$(mktemp -d "${TMPDIR:-/tmp}/orvtamo-same.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
fail=0
n=0
for uid in 1 2 3; do
  for scope in all smart set; do
    for flag in --include-unlearned --exclude-unlearned; do
      rm -f "$tmp/b.csv" "$tmp/a.csv"
      chosen="--scope $scope"
      [ "$scope" = set ] && chosen="--scope set --sid $sid"
      args="--database $db --uid $uid --from @$start --to @$last $chosen $flag"
      # shellcheck disable=SC2086
      "$before" $args --questions "$tmp/b.csv" >"$tmp/b.txt" 2>"$tmp/b.err"
      rb=$?
      # shellcheck disable=SC2086
      "$after" $args --questions "$tmp/a.csv" >"$tmp/a.txt" 2>"$tmp/a.err"
      ra=$?
      n=$((n + 1))
      if [ $rb != $ra ] || ! cmp -s "$tmp/b.csv" "$tmp/a.csv" || ! cmp -s "$tmp/b.txt" "$tmp/a.txt" ||
        ! cmp -s "$tmp/b.err" "$tmp/a.err"; then
        echo "differ: uid $uid, $chosen, $flag (exit $rb / $ra)"
        fail=1
      else
        echo "same: uid $uid, $chosen, $flag (exit $rb, $(wc -l <"$tmp/a.csv") lines)"
      fi
    done
  done
done
echo "$n requests, $([ $fail = 0 ] && echo all the same || echo some differ)"
exit $fail
