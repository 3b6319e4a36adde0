#!/usr/bin/env bash
# Renders the PNG sizes of the icon from its SVG (run after changing the SVG; the PNGs are kept
# in the repository so that building needs no SVG renderer, and the program's window icon
# needs no SVG plugin). Needs rsvg-convert (Debian package librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")"
for id in org.qk4710.Utility org.qk4710.Station; do
  for size in 16 22 24 32 48 64 128 256; do
    mkdir -p "icons/${size}x${size}"
    rsvg-convert -w "$size" -h "$size" "$id.svg" -o "icons/${size}x${size}/$id.png"
  done
done
