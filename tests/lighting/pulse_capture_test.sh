#!/usr/bin/env bash
# Runs the loopback capture test against a PulseAudio server of its own: two null sinks, the
# first the default, in a private runtime folder; the server is stopped at the end.
# The packages come from scripts/install-deps (pulseaudio, pulseaudio-utils).
set -euo pipefail
test_binary=$1
if ! command -v pulseaudio >/dev/null || ! command -v pactl >/dev/null; then
  echo "pulse_capture_test: pulseaudio and pactl are missing; run scripts/install-deps" >&2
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
cat >"$root/server.pa" <<'PA'
load-module module-native-protocol-unix
load-module module-null-sink sink_name=zova_first rate=48000 channels=2
load-module module-null-sink sink_name=zova_second rate=48000 channels=2
set-default-sink zova_first
PA
export HOME="$root" XDG_RUNTIME_DIR="$root/run" PULSE_RUNTIME_PATH="$root/run/pulse"
export PULSE_SERVER="unix:$root/run/pulse/native"
unset DBUS_SESSION_BUS_ADDRESS || true
pulseaudio -n --daemonize=no --exit-idle-time=-1 --disable-shm=yes -F "$root/server.pa" \
  --log-target=file:"$root/server.log" &
server_pid=$!
for _ in $(seq 1 100); do
  pactl info >/dev/null 2>&1 && break
  sleep 0.1
done
if ! pactl info >/dev/null 2>&1; then
  echo "pulse_capture_test: the server did not start" >&2
  cat "$root/server.log" >&2 || true
  exit 1
fi
"$test_binary"
