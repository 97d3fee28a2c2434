#!/usr/bin/env bash
# Renders the icon's PNG sizes from its SVG (needs rsvg-convert, Debian's
# librsvg2-bin). Run after changing the SVG; the PNGs are kept in the tree.
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 22 24 32 48 64 128 256; do
  mkdir -p "${size}x${size}"
  rsvg-convert -w "$size" -h "$size" org.orvane.Orvane.svg -o "${size}x${size}/org.orvane.Orvane.png"
done
