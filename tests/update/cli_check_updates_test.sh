#!/usr/bin/env bash
# zova --check-updates end to end: the demo devices against the demo update server, and an
# unreachable server. Usage: cli_check_updates_test.sh <path to zova>
set -u
zova=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ZOVA_DATA_HOME=$work/data ZOVA_CACHE_HOME=$work/cache ZOVA_CONFIG_HOME=$work/config
export ZOVA_RUNTIME_DIR=$work/run
mkdir -p "$work/run"
unset ZOVA_UPDATE_URL http_proxy HTTP_PROXY all_proxy ALL_PROXY
fail=0
check() { if [ "$1" != "$2" ]; then echo "FAIL: $3: got [$1] expected [$2]"; fail=1; fi; }

out=$("$zova" --demo --check-updates 2>"$work/err"); rc=$?
check "$rc" 0 "demo exit code"
expected=$(printf 'MS\tV0100\t-\t7 UpdateOkText\nZA42 ZUZOZURE\tV0100\tV0101\t1 NeedUpdateText\nQ60\tV0100\tV0101\t1 NeedUpdateText\nAP\tV%s\t%s\t1 NeedUpdateText' "$2" "$3")
check "$out" "$expected" "demo rows"
# The demo's date of the last check stays in the demo's folder, never in the user's.
grep -q '"updatelasttime"' "$work/run/AT42 ZOVA demo/data/updatetime.config" || { echo "FAIL: no updatetime.config"; fail=1; }
[ ! -e "$work/data/AT42 ZOVA/updatetime.config" ] || { echo "FAIL: the demo wrote the user's data"; fail=1; }

# In the demo an outside address is never asked: the demo server answers instead.
out=$(ZOVA_UPDATE_URL=http://192.0.2.1:9/api/ "$zova" --demo --check-updates 2>"$work/err"); rc=$?
check "$rc" 0 "demo with an outside address: exit code"
check "$out" "$expected" "demo with an outside address: rows"

out=$(ZOVA_UPDATE_URL=http://127.0.0.1:1/api/ "$zova" --demo --check-updates 2>"$work/err"); rc=$?
check "$rc" 1 "unreachable exit code"
check "$(printf '%s\n' "$out" | wc -l)" 4 "unreachable rows"
grep -q "could not be reached" "$work/err" || { echo "FAIL: no message"; cat "$work/err"; fail=1; }

"$zova" --check-updates extra >/dev/null 2>&1; rc=$?
check "$rc" 2 "usage exit code"
exit $fail
