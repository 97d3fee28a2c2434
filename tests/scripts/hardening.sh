#!/usr/bin/env bash
# The programs the package installs are built with Debian's hardening: a
# relocation table bound at start (BIND_NOW) and read-only after it
# (GNU_RELRO), the stack protector, and fortified library calls. Skipped
# (77) where dpkg-buildflags or readelf is missing.
set -euo pipefail
bin_dir=$1
command -v dpkg-buildflags >/dev/null && command -v readelf >/dev/null || exit 77
status=0
for program in orv orvtool orvtool-volumes orvtool-print orvtool-fetch orv-reader orv-reader-mail; do
  file="$bin_dir/$program"
  [ -e "$file" ] || continue
  dynamic=$(readelf -d "$file")
  headers=$(readelf -lW "$file")
  symbols=$(readelf --dyn-syms -W "$file")
  grep -q 'BIND_NOW\|FLAGS.*NOW' <<<"$dynamic" || { echo "$program: not bound at start (-z now)"; status=1; }
  grep -q 'GNU_RELRO' <<<"$headers" || { echo "$program: no read-only relocations (-z relro)"; status=1; }
  grep -q '__stack_chk_fail' <<<"$symbols" || { echo "$program: no stack protector"; status=1; }
  grep -q '__[a-z_]*_chk' <<<"$symbols" || { echo "$program: no fortified calls"; status=1; }
done
[ "$status" -eq 0 ] && echo "ok: hardened"
exit "$status"
