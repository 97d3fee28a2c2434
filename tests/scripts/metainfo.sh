#!/usr/bin/env bash
# The AppStream metainfo: valid, every release described, and every
# screenshot one that the build made from the program itself.
#   metainfo.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
metainfo=$1/data/org.orvane.Orvane.metainfo.xml
shots=$2/screenshots
fail() { echo "FAIL: $*"; exit 1; }
appstreamcli validate --no-net "$metainfo" >/dev/null || fail "appstreamcli validate: $(appstreamcli validate --no-net "$metainfo")"
python3 - "$metainfo" "$shots" <<'PY' || exit 1
import os, sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
images = [i.text.strip() for i in root.iter("image")]
problems = [] if images else ["no screenshots"]
for url in images:
    path = os.path.join(sys.argv[2], os.path.basename(url))
    if not os.path.isfile(path):
        problems.append(f"{url}: the build made no {path}")
    elif open(path, "rb").read(8) != b"\x89PNG\r\n\x1a\n":
        problems.append(f"{path} is no PNG image")
for release in root.iter("release"):
    if release.find("description") is None:
        problems.append(f"release {release.get('version')} has no description")
for p in problems:
    print("FAIL:", p)
sys.exit(1 if problems else 0)
PY
echo "ok: the metainfo is valid, its screenshots made in the build"
