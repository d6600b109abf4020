#!/usr/bin/env bash
# Draws the window's design pictures: the start-up picture shown in the plot area and the
# program's icon in two sizes. The results are committed; run this again after a change.
# Needs ImageMagick and the DejaVu fonts (scripts/packages/test.txt and run.txt).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# Start-up picture, 254 x 160: aqua field, black top row, blue lines at rows 17, 81 and
# 145, and the product name in bold blue-violet filling rows 30 to 64.
convert -size 2000x400 xc:none -font DejaVu-Sans-Bold -pointsize 260 \
    -fill 'rgb(83,0,238)' -gravity center -annotate +0+0 'Quavera' -trim +repage \
    -resize x35 "$tmp/name.png"
convert -size 254x160 xc:'rgb(0,255,255)' \
    -fill black -draw 'line 0,0 253,0' \
    -fill 'rgb(0,0,255)' -draw 'line 0,17 253,17' -draw 'line 0,81 253,81' -draw 'line 0,145 253,145' \
    "$tmp/name.png" -gravity north -geometry +0+30 -composite \
    -depth 8 -type TrueColor -define png:color-type=2 startup.png

# Icon: a small display screen in a grey frame, green grid on black, a white wave trace;
# 16 colours.
draw_icon() {
    local size="$1" out="$2" frame grid="" wave="polyline" x y inner
    frame=$(( size / 8 ))
    inner=$(( size - 1 - 2 * frame ))
    for k in 1 2 3; do
        x=$(( frame + k * inner / 4 ))
        grid+="line $x,$((frame + 1)) $x,$((size - 2 - frame)) "
        grid+="line $((frame + 1)),$x $((size - 2 - frame)),$x "
    done
    for (( x = frame + 1; x <= size - 2 - frame; x++ )); do
        y=$(awk -v x="$x" -v f="$frame" -v n="$inner" \
            'BEGIN { printf "%d", f + n / 2 - (n / 3) * sin((x - f) * 6.2832 / (n - 1) * 1.5) + 0.5 }')
        wave+=" $x,$y"
    done
    convert -size "${size}x${size}" xc:'rgb(128,128,128)' \
        -fill 'rgb(192,192,192)' -draw "rectangle 1,1 $((size - 2)),$((size - 2))" \
        -fill black -draw "rectangle $frame,$frame $((size - 1 - frame)),$((size - 1 - frame))" \
        +antialias -fill none -stroke 'rgb(0,192,0)' -strokewidth 1 -draw "$grid" \
        -stroke white -draw "$wave" \
        -colors 16 "PNG8:$out"
}
draw_icon 32 icon32.png
draw_icon 16 icon16.png
