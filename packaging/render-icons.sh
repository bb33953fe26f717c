#!/usr/bin/env bash
# Renders the PNG sizes of the hicolor theme from quorvan.svg. The PNGs are committed, so building the package needs
# no SVG renderer; run this (it needs rsvg-convert, from librsvg2-bin) after changing the SVG.
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 24 32 48 64 128 256 512; do
    rsvg-convert -w "$size" -h "$size" quorvan.svg -o "icons/quorvan-$size.png"
done
