#!/usr/bin/env bash
# make-audio-ads.sh LIST OUTDIR ESPEAK LAME
# Speaks each line of LIST ("name: sentence") with eSpeak NG and encodes it
# as a mono 32 kbit/s MP3, OUTDIR/name.mp3.
set -euo pipefail
list=$1 out=$2 espeak=$3 lame=$4
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
while IFS= read -r line; do
  case "$line" in ''|'#'*) continue ;; esac
  name=${line%%:*}
  text=${line#*:}
  "$espeak" -v en-us -s 150 -w "$tmp/$name.wav" "$text"
  "$lame" --quiet -b 32 -m m "$tmp/$name.wav" "$tmp/$name.mp3"
  mv "$tmp/$name.mp3" "$out/$name.mp3"
done < "$list"
