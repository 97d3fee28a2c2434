#!/bin/sh
# listing_atspi.py on a session bus of its own (the accessibility bus is
# started from it) and an X display of its own.
#   listing_atspi.sh BIN_DIR
# Exit status 77 (skipped) only when no session bus can start.
here=$(dirname "$0")
if ! command -v dbus-run-session >/dev/null; then
  echo "SKIP: dbus-run-session is missing: no session bus, no accessibility bus"
  exit 77
fi
exec dbus-run-session -- xvfb-run -a -s "-screen 0 1280x800x24" \
  /usr/bin/python3 "$here/listing_atspi.py" "$1"
