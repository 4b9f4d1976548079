#!/usr/bin/env bash
# The program opens libcurl and GIO when an update check first needs them, and the sound server's
# client when music capture or the headset first reaches for the server, so none of them (nor
# GObject) may be linked into it, directly or through another library.
# Usage: late_libraries_not_linked_test.sh <path to zova>
set -u
zova=${1:?usage: late_libraries_not_linked_test.sh <path to zova>}
needed=$(readelf -d "$zova" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
loaded=$(ldd "$zova")
[ -n "$needed" ] && [ -n "$loaded" ] || { echo "FAIL: no library list for $zova"; exit 1; }
fail=0
for library in libcurl.so libgio-2.0.so libgobject-2.0.so libpulse.so libpulse-simple.so; do
  if grep -qF "$library" <<<"$needed"; then echo "FAIL: $library is linked"; fail=1; fi
  if grep -qF "$library" <<<"$loaded"; then echo "FAIL: $library is loaded at start"; fail=1; fi
done
exit $fail
