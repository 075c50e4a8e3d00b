#!/usr/bin/env bash
# make-audio-ads.sh LIST OUTDIR ESPEAK LAME FFMPEG
# Speaks each line of LIST ("name: sentence") with eSpeak NG and encodes it
# into OUTDIR: a mono 32 kbit/s MP3 (name.mp3) by default, an ADTS AAC
# stream at 48 kbit/s for a name ending in ".aac". A name followed by
# "/SECONDS" is made exactly that long (the speech, then silence).
set -euo pipefail
list=$1 out=$2 espeak=$3 lame=$4 ffmpeg=$5
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
while IFS= read -r line; do
  case "$line" in ''|'#'*) continue ;; esac
  spec=${line%%:*}
  text=${line#*:}
  name=${spec%%/*}
  seconds=
  [ "$name" != "$spec" ] && seconds=${spec#*/}
  ext=mp3
  case "$name" in *.aac) ext=aac; name=${name%.aac} ;; esac
  "$espeak" -v en-us -s 150 -w "$tmp/$name.wav" "$text"
  if [ -n "$seconds" ]; then
    "$ffmpeg" -nostdin -loglevel error -y -i "$tmp/$name.wav" -af "apad=whole_dur=$seconds" -t "$seconds" \
      "$tmp/$name.timed.wav"
    mv "$tmp/$name.timed.wav" "$tmp/$name.wav"
  fi
  if [ "$ext" = aac ]; then
    "$ffmpeg" -nostdin -loglevel error -y -i "$tmp/$name.wav" -c:a aac -b:a 48k -f adts "$tmp/$name.aac"
  else
    "$lame" --quiet -b 32 -m m "$tmp/$name.wav" "$tmp/$name.mp3"
  fi
  mv "$tmp/$name.$ext" "$out/$name.$ext"
done < "$list"
