#!/usr/bin/env bash
# Every screenshot the metainfo names is a picture in packaging/screenshots/ (published on
# the home page under the same name), of the size the metainfo gives, and the default one
# at least the 624 x 351 software centres ask for.
#
#   screenshots-test.sh METAINFO SCREENSHOTS_DIR
set -uo pipefail

metainfo="$1" folder="$2"
status=0
fail() { echo "FAIL: $*" >&2; status=1; }

images="$(grep -o '<image type="source" width="[0-9]*" height="[0-9]*">[^<]*</image>' "$metainfo")"
[ -n "$images" ] || { echo "FAIL: the metainfo names no screenshot" >&2; exit 1; }
while IFS= read -r image; do
    width="$(sed -E 's/.*width="([0-9]+)".*/\1/' <<<"$image")"
    height="$(sed -E 's/.*height="([0-9]+)".*/\1/' <<<"$image")"
    url="$(sed -E 's/.*>([^<]*)<\/image>/\1/' <<<"$image")"
    case "$url" in
        https://quavera.org/screenshots/*) ;;
        *) fail "$url is not on the home page's screenshots"; continue ;;
    esac
    picture="$folder/${url##*/}"
    [ -f "$picture" ] || { fail "no $picture for $url"; continue; }
    file -b "$picture" | grep -q "^PNG image data, $width x $height," \
        || fail "$picture is $(file -b "$picture"), the metainfo says $width x $height"
done <<<"$images"

default="$(grep -A3 '<screenshot type="default">' "$metainfo" | grep -o 'width="[0-9]*" height="[0-9]*"')"
width="$(sed -E 's/width="([0-9]+)".*/\1/' <<<"$default")" height="$(sed -E 's/.*height="([0-9]+)"/\1/' <<<"$default")"
if [ "${width:-0}" -lt 624 ] || [ "${height:-0}" -lt 351 ]; then
    fail "the default screenshot is ${width}x$height, under 624x351"
fi
[ "$(grep -cE '<screenshot( |>)' "$metainfo")" = "$(grep -c '<caption>' "$metainfo")" ] \
    || fail "not every screenshot has a caption"

[ "$status" = 0 ] && echo "screenshots: $(wc -l <<<"$images") pictures as the metainfo names them"
exit "$status"
