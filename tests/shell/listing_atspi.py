#!/usr/bin/python3
"""The window as a screen reader reads it over AT-SPI: the listing is a
table of the documents with the shown columns' titles and the shown text,
its selection is the selected document, and the New Folder dialog's edit
field is named by its label.

Run on a session bus with an X display (listing_atspi.sh starts both):
    listing_atspi.py BIN_DIR
Exit status 0 passed, 1 failed, 77 the accessibility bus did not start."""

import os
import subprocess
import sys
import tempfile
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, Gio, GLib  # noqa: E402

import pyatspi  # noqa: E402

FAILURES = []


def check(what, got, expected):
    if got != expected:
        FAILURES.append(f"{what}: got {got!r}, expected {expected!r}")


def a11y_bus_address():
    try:
        bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        reply = bus.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress",
                              None, GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, 10000, None)
        return reply.unpack()[0]
    except GLib.Error:
        return ""


def wait_for(find, what, seconds=30):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        found = find()
        if found is not None:
            return found
        time.sleep(0.2)
    sys.exit(f"FAIL: {what} did not show on the accessibility bus within {seconds} s")


def application():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "Orvane":
            return app
    return None


def descendant(root, role, name=None):
    try:
        return pyatspi.findDescendant(
            root, lambda a: a is not None and a.getRole() == role
            and (name is None or a.name.startswith(name)), breadth_first=True)
    except GLib.Error:
        return None


def main():
    bin_dir = sys.argv[1]
    if not os.environ.get("DBUS_SESSION_BUS_ADDRESS") or not a11y_bus_address():
        print("SKIP: the accessibility bus (at-spi2-core's org.a11y.Bus) did not start")
        return 77

    home = tempfile.mkdtemp(prefix="orv-atspi-")
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=home + "/config",
               XDG_RUNTIME_DIR=home + "/run", QT_QPA_PLATFORM="xcb",
               QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    os.makedirs(home + "/config/orvane")
    os.makedirs(home + "/run", mode=0o700)
    with open(home + "/config/orvane/orv.ini", "w") as f:
        f.write("[ORV]\nSETTINGS=65535\nStartupHelp=0\n")
    folder = home + "/MAIL.ORV"
    letters = [("Alice Archer", "Bob Baker", "Garden fence"),
               ("Carol Cooper", "Dan Dyer", "Invoice for the roof")]
    orvtool = os.path.join(bin_dir, "orvtool")
    subprocess.run([orvtool, "new", folder], env=env, check=True, stdout=subprocess.DEVNULL)
    for i, (to, sender, subject) in enumerate(letters):
        path = f"{home}/LETTER{i + 1}.TXT"
        with open(path, "w") as f:
            f.write("x" * (10 + i))
        subprocess.run([orvtool, "add", folder, path, "--to", to, "--from", sender,
                        "--subject", subject, "--date", "12/24/2026"],
                       env=env, check=True, stdout=subprocess.DEVNULL)

    orv = subprocess.Popen([os.path.join(bin_dir, "orv"), folder], env=env)
    try:
        app = wait_for(application, "the program")
        listing = wait_for(lambda: descendant(app, pyatspi.ROLE_TABLE), "the listing's table")
        table = listing.queryTable()
        titles = [table.getColumnDescription(c) for c in range(table.nColumns)]
        check("column titles", titles, ["ID", "Name", "Size", "Date", "To", "From", "Subject"])
        rows = [[table.getAccessibleAt(r, c).name for c in range(table.nColumns)]
                for r in range(table.nRows)]
        check("rows", rows, [
            ["1", "LETTER1 TXT", "10", "12/24/2026", *letters[0]],
            ["2", "LETTER2 TXT", "11", "12/24/2026", *letters[1]],
        ])
        check("selected rows at start", list(table.getSelectedRows()), [])
        table.addRowSelection(1)
        check("selected rows", list(table.getSelectedRows()), [1])
        check("the selected row's cell is selected",
              table.getAccessibleAt(1, 4).getState().contains(pyatspi.STATE_SELECTED), True)

        item = descendant(app, pyatspi.ROLE_MENU_ITEM, "New Folder")
        if item is None:
            sys.exit("FAIL: no New Folder menu item on the accessibility bus")
        # The dialog is modal: the reply to the action may wait until it
        # closes, so the call is given up on after a second.
        Atspi.set_timeout(1000, 15000)
        try:
            item.queryAction().doAction(0)
        except GLib.Error:
            pass
        Atspi.set_timeout(25000, 15000)
        dialog = wait_for(lambda: descendant(app, pyatspi.ROLE_DIALOG, "New Folder"),
                          "the New Folder dialog")
        labels = [a.name for a in pyatspi.findAllDescendants(
            dialog, lambda a: a.getRole() == pyatspi.ROLE_LABEL)]
        if "New Folder Name" not in labels:
            FAILURES.append(f"dialog labels: {labels!r} lack 'New Folder Name'")
        edits = [a.name for a in pyatspi.findAllDescendants(
            dialog, lambda a: a.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY))]
        check("the dialog's edit fields", edits, ["New Folder Name"])
    finally:
        orv.kill()
        orv.wait()

    for f in FAILURES:
        print("FAIL:", f)
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
