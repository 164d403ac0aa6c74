#!/bin/sh
# verify_units.sh SERVICE TIMER PROGRAM: systemd-analyze verify --user of the
# two units, the service's ExecStart pointed at PROGRAM (the built one, as
# the installed path does not exist here), in a scratch runtime folder and
# home, so that the real user's systemd is never asked.  Any message fails.
set -eu
service=$1 timer=$2 program=$3
if ! command -v systemd-analyze >/dev/null 2>&1; then
    echo "verify_units: systemd-analyze is absent (package systemd): not checked"
    exit 77
fi
grep -qx 'ExecStart=/.*/orvtamo-remind' "$service" || { echo "verify_units: ExecStart: $(grep ExecStart "$service")"; exit 1; }
grep -qx 'OnCalendar=\*-\*-\* 20:00:00' "$timer" || { echo "verify_units: the timer is not at 20:00"; exit 1; }
grep -qx 'Persistent=true' "$timer" || { echo "verify_units: the timer is not persistent"; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/run" "$scratch/units" "$scratch/home"
chmod 700 "$scratch/run"
sed "s|^ExecStart=.*|ExecStart=$program|" "$service" >"$scratch/units/orvtamo-remind.service"
cp "$timer" "$scratch/units/orvtamo-remind.timer"
if ! XDG_RUNTIME_DIR=$scratch/run HOME=$scratch/home XDG_CONFIG_HOME=$scratch/home/config \
    systemd-analyze --man=no verify --user "$scratch/units/orvtamo-remind.timer" \
    "$scratch/units/orvtamo-remind.service" >"$scratch/out" 2>&1; then
    cat "$scratch/out"
    echo "verify_units: systemd-analyze verify failed"
    exit 1
fi
if [ -s "$scratch/out" ]; then
    cat "$scratch/out"
    echo "verify_units: systemd-analyze verify warned"
    exit 1
fi
echo "verify_units: both units verify"
