#!/bin/sh
# Drags with the real pointer under X: press at SX,SY, move to TX,TY, release.
#   drag_pointer.sh SX SY TX TY
# Small moves past the drag threshold first, then about 20 steps, then a one-pixel wiggle with
# pauses so the drop target's status arrives before the release.
set -e
sx=$1 sy=$2 tx=$3 ty=$4
xdotool mousemove --sync "$sx" "$sy"
sleep 0.2
xdotool mousedown 1
sleep 0.2
for i in 1 2 3; do
    xdotool mousemove "$((sx + 4 * i))" "$((sy + 4 * i))"
    sleep 0.03
done
sx=$((sx + 12)) sy=$((sy + 12))
for i in $(seq 1 20); do
    xdotool mousemove "$((sx + (tx - sx) * i / 20))" "$((sy + (ty - sy) * i / 20))"
    sleep 0.03
done
sleep 0.3
xdotool mousemove "$((tx + 1))" "$ty"
sleep 0.3
xdotool mousemove "$tx" "$ty"
sleep 0.3
xdotool mouseup 1
