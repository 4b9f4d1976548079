#!/usr/bin/env bash
# Runs a test binary against a PulseAudio server of its own, in a private runtime folder, set up
# by the given startup script; the server is stopped at the end.
#   with_pulse_server.sh SERVER_PA TEST_BINARY [TEST ARGUMENTS...]
# ZOVA_PULSE_FLAGS adds daemon flags (for example --disallow-module-loading).
# The packages come from scripts/install-deps (pulseaudio, pulseaudio-utils).
set -euo pipefail
server_pa=$1
shift
if ! command -v pulseaudio >/dev/null || ! command -v pactl >/dev/null; then
  echo "with_pulse_server: pulseaudio and pactl are missing; run scripts/install-deps" >&2
  exit 1
fi
root=$(mktemp -d)
server_pid=
cleanup() {
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -rf "$root"
}
trap cleanup EXIT
mkdir -m 700 "$root/run"
export HOME="$root" XDG_RUNTIME_DIR="$root/run" PULSE_RUNTIME_PATH="$root/run/pulse"
export PULSE_SERVER="unix:$root/run/pulse/native"
unset DBUS_SESSION_BUS_ADDRESS || true
# shellcheck disable=SC2086 # the extra flags are words
pulseaudio -n --daemonize=no --exit-idle-time=-1 --disable-shm=yes -F "$server_pa" \
  ${ZOVA_PULSE_FLAGS:-} --log-target=file:"$root/server.log" &
server_pid=$!
for _ in $(seq 1 100); do
  pactl info >/dev/null 2>&1 && break
  sleep 0.1
done
if ! pactl info >/dev/null 2>&1; then
  echo "with_pulse_server: the server did not start" >&2
  cat "$root/server.log" >&2 || true
  exit 1
fi
"$@"
