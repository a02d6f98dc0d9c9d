#!/usr/bin/env bash
# Draws the window's pictures with ImageMagick: the 750 x 104 banner (banner.rgb) and the
# 32 x 32 icon (demoboard.png). The results are committed; run this only to change them.
# The banner is drawn as a JPEG of quality 92 and kept as that JPEG's bare pixels (three bytes
# each, red, green, blue, row by row from the top), stored uncompressed in the program
# (demoboard.qrc): the window converts them into its picture in place (rawRgbPicture), with no
# decoder at all, where libjpeg's decoding, and then Qt's BMP reader, took millions of
# instructions at every start. Its size is written beside it in app/mainform.cpp (bannerSize).
set -euo pipefail
cd "$(dirname "$0")"

bold=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
book=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
navy='#1f3a68'
teal='#139a8f'
amber='#e08a1e'

# A locked carrier on a spectrum display: a sharp peak over a low noise floor.
peak=""
for x in $(seq 0 2 250); do
    d=$(( x - 125 ))
    y=$(awk -v d="$d" -v x="$x" 'BEGIN { n = 3 * sin(x * 0.9) + 2 * sin(x * 2.3);
        printf "%d", 84 - 62 / (1 + (d / 6) ^ 2) - 6 / (1 + (d / 40) ^ 2) + n }')
    peak+="$(( 470 + x )),$y "
done

convert -size 750x104 xc:white \
    -fill '#eef2f8' -draw "rectangle 0,0 749,103" \
    -fill white -draw "rectangle 0,0 449,103" \
    -stroke "$navy" -strokewidth 4 -fill none -draw "circle 52,52 52,14" \
    -stroke "$teal" -strokewidth 3 \
    -draw "bezier 22,52 32,22 42,22 52,52" -draw "bezier 52,52 62,82 72,82 82,52" \
    -stroke none -fill "$navy" -font "$bold" -pointsize 40 -annotate +104+58 'CORVANE' \
    -fill '#5a6b85' -font "$book" -pointsize 17 -annotate +106+86 'Demo Board Programmer' \
    -stroke '#c9d3e3' -strokewidth 1 \
    -draw "line 470,20 720,20" -draw "line 470,44 720,44" -draw "line 470,68 720,68" \
    -draw "line 470,92 720,92" \
    -draw "line 532,14 532,94" -draw "line 595,14 595,94" -draw "line 658,14 658,94" \
    -stroke "$amber" -strokewidth 2 -fill none -draw "polyline $peak" \
    -quality 92 banner.jpg
convert banner.jpg -depth 8 RGB:banner.rgb
rm banner.jpg

convert -size 32x32 xc:none \
    -fill "$navy" -draw "roundrectangle 0,0 31,31 6,6" \
    -stroke white -strokewidth 2 -fill none -draw "circle 16,16 16,5" \
    -stroke "$amber" -strokewidth 2 \
    -draw "bezier 7,16 10,8 13,8 16,16" -draw "bezier 16,16 19,24 22,24 25,16" \
    demoboard.png
