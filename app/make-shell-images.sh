#!/usr/bin/env bash
# Draws the application's own pictures (window icon, tray icon, splash screen)
# into resources/images/ with ImageMagick. The logo drawing,
# resources/images/Kestrov_logo_white.svg, is written by hand. Run again after
# changing the drawings here; the files are kept in the repository so a build
# needs no ImageMagick.
set -euo pipefail
cd "$(dirname "$0")/.."
OUT=resources/images
mkdir -p "$OUT"

BLUE='#42a2c8'
DARK='#263238'
SLATE='#323e44'
FONT=DejaVu-Sans-Bold

# Strip dates and other chunks that change from run to run.
PNG_OPTS=(-define png:exclude-chunks=date,time -strip)

icon() {   # size, file
  local s=$1 r=$(( $1 / 6 ))
  convert -size "${s}x${s}" xc:none \
    -fill "$BLUE" -draw "roundrectangle 0,0 $((s - 1)),$((s - 1)) $r,$r" \
    -fill white -font "$FONT" -pointsize $(( s * 3 / 4 )) -gravity center -annotate +0+0 'K' \
    "${PNG_OPTS[@]}" "PNG32:$2"
}

icon 64 "$OUT/icon64.png"
icon 32 "$OUT/tray_icon_32x32.png"

# The splash screen, 484 x 435: program name, what it does, maker.
convert -size 484x435 gradient:"$SLATE"-"$DARK" \
  -fill "$BLUE" -draw "rectangle 0,0 483,5" \
  -fill "$BLUE" -draw "roundrectangle 202,70 282,150 14,14" \
  -fill white -font "$FONT" -pointsize 60 -gravity north -annotate +0+78 'K' \
  -fill white -font "$FONT" -pointsize 72 -gravity north -annotate +0+175 'TQX4' \
  -fill '#c8d2d6' -font DejaVu-Sans -pointsize 18 -gravity north -annotate +0+275 'Loudspeaker system setup and control' \
  -fill white -font "$FONT" -pointsize 20 -kerning 8 -gravity south -annotate +0+40 'KESTROV' \
  "${PNG_OPTS[@]}" "PNG24:$OUT/plashscreen2.png"
