#!/bin/sh
# The study page's cost beside the charts': the whole orvtamo-report process
# for the five-year request of bench/report_process.sh (the busiest user,
# scope "all"), with --page (and with --page-questions), and with --chart as
# a PNG and as an SVG picture, run in turns (chart PNG, chart SVG, page, page
# with questions, again) pinned to one
# core, so that the machine's drift falls on all three alike.  Prints the
# median CPU time (user + system) and wall time of each, the page's ratio to
# each chart, and the page's size.
#
#   bench/page_process.sh BUILD_DIR [ROUNDS] [CORE]
#
# BUILD_DIR is the CMake build tree; the database is found as
# bench/five_years.sh says.
set -eu
build=${1:-build}
rounds=${2:-30}
core=${3:-0}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/orvtamo-page-bench.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
. "$(dirname "$0")/five_years.sh"
python3 - "$cli" "$db" "$uid" "$start" "$last" "$rounds" "$core" "$scratch" <<'PY'
import os, resource, statistics, subprocess, sys, time
cli, db, uid, start, end, rounds, core, scratch = sys.argv[1:]
request = [cli, "--database", db, "--uid", uid, "--from", "@" + start, "--to", "@" + end,
           "--scope", "all"]
runs = [("--chart PNG", ["--chart", scratch + "/charts.png"]),
        ("--chart SVG", ["--chart", scratch + "/charts.svg"]),
        ("--page", ["--page", scratch + "/page.html"]),
        ("+questions", ["--page", scratch + "/page-q.html", "--page-questions"])]
cpu = {name: [] for name, _ in runs}
wall = {name: [] for name, _ in runs}
for warmup in range(2):
    for _, extra in runs:
        subprocess.run(["taskset", "-c", core] + request + extra, stdout=subprocess.DEVNULL, check=True)
for _ in range(int(rounds)):
    for name, extra in runs:
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        t0 = time.perf_counter()
        subprocess.run(["taskset", "-c", core] + request + extra, stdout=subprocess.DEVNULL, check=True)
        t1 = time.perf_counter()
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        cpu[name].append((after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime))
        wall[name].append(t1 - t0)
print(f"{rounds} rounds in turns on core {core}; medians (min .. max)")
for name, _ in runs:
    c, w = cpu[name], wall[name]
    print(f"  {name:12} cpu {statistics.median(c)*1000:7.1f} ms ({min(c)*1000:.1f} .. {max(c)*1000:.1f})"
          f"   wall {statistics.median(w)*1000:7.1f} ms")
page = statistics.median(cpu["--page"])
for name in ("--chart PNG", "--chart SVG"):
    print(f"  --page / {name}: {page / statistics.median(cpu[name]):.2f} x cpu")
print(f"  --page --page-questions / --chart PNG: "
      f"{statistics.median(cpu['+questions']) / statistics.median(cpu['--chart PNG']):.2f} x cpu")
size = os.path.getsize(scratch + "/page.html")
print(f"  page size: {size} bytes ({size / 1048576:.2f} MiB); charts.png {os.path.getsize(scratch + '/charts.png')} bytes,"
      f" charts.svg {os.path.getsize(scratch + '/charts.svg')} bytes;"
      f" with the questions {os.path.getsize(scratch + '/page-q.html')} bytes")
PY
