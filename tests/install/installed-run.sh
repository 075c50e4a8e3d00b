#!/usr/bin/env bash
# installed-run.sh BUILD_DIR SOURCE_DIR
# Installs the build into a temporary prefix, copies the prefix to another
# folder, hides the build and source trees (an empty folder mounted over each,
# in a mount namespace of its own), and then runs the installed programs: the
# sample server, the assistant's self-test against it, the advertising
# stand-in and tavrel-listen. Fails on any missing file or failed step.
set -euo pipefail

if [ "${1:-}" = --inside ]; then
  # Second half, in the private mount namespace (or, where none can be made,
  # as it is: the prefix is still a copy that never saw the build tree).
  prefix=$2 work=$3
  fail() { echo "installed: FAIL $*" >&2; exit 1; }
  pids=()
  trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done' EXIT
  started() {  # started OUT PID: waits for the program's "listening" line
    for _ in $(seq 1 300); do
      grep -q '^listening ' "$1" && return 0
      kill -0 "$2" 2>/dev/null || return 1
      sleep 0.1
    done
    return 1
  }

  "$prefix/bin/tavrel-sample-server" --http-port 0 --https-port 0 > "$work/server.out" 2> "$work/server.err" &
  pids+=($!)
  started "$work/server.out" $! || fail "the installed sample server did not start: $(cat "$work/server.err")"
  line=$(head -n 1 "$work/server.out")
  echo "installed: sample server $line"
  http=$(sed -E 's/.*http=([0-9]+).*/\1/' <<< "$line")
  https=$(sed -E 's/.*https=([0-9]+).*/\1/' <<< "$line")

  "$prefix/bin/tavrel-ads-server" --port 0 > "$work/ads.out" 2> "$work/ads.err" &
  pids+=($!)
  started "$work/ads.out" $! || fail "the installed advertising stand-in did not start: $(cat "$work/ads.err")"
  ads=$(sed -nE 's/^listening http=([0-9]+).*/\1/p' "$work/ads.out")
  # Text and audio advertisements take turns: the first two counts give one of each.
  for count in 0 1; do
    curl -sS -o /dev/null -w '%{content_type}\n' \
      "http://127.0.0.1:$ads/Quil/getAd?type=Text&apiKey=tavrel-ads-demo&count=$count&preferences=1"
  done > "$work/ads.types"
  grep -q '^text/plain' "$work/ads.types" || fail "no text advertisement: $(cat "$work/ads.types")"
  grep -q '^audio/mpeg' "$work/ads.types" || fail "no audio advertisement: $(cat "$work/ads.types")"
  echo "installed: advertising stand-in serves $(tr '\n' ' ' < "$work/ads.types")"

  echo "installed: tavrel --selftest --settings-server"
  # Pointed at both installed stand-ins, as scripts/run points the build's.
  TAVREL_ADS_HOST=127.0.0.1:$ads TAVREL_ADS_MAPPINGHOST=127.0.0.1:$ads TAVREL_ADS_IPLOCATIONHOST=127.0.0.1:$ads \
    TAVREL_ADS_PROBEHOST=127.0.0.1:$ads TAVREL_SERVER_HOST=127.0.0.1 TAVREL_SERVER_HTTPPORT=$http TAVREL_SERVER_HTTPSPORT=$https \
    TAVREL_TLS_CAFILE="$prefix/share/tavrel/sample-server/tls/ca.pem" QT_QPA_PLATFORM=offscreen \
    "$prefix/bin/tavrel" --selftest --settings-server || fail "the installed self-test failed"

  result=$("$prefix/bin/tavrel-listen" --grammar "$prefix/share/tavrel/grammars/system.gram" "$work/time.wav") ||
    fail "tavrel-listen failed"
  echo "installed: tavrel-listen $result"
  grep -q 'what time is it' <<< "$result" || fail "tavrel-listen did not hear \"what time is it\""
  echo "installed: every step passed"
  exit 0
fi

build=$(cd "$1" && pwd -P)
source=$(cd "$2" && pwd -P)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "installed: FAIL $*" >&2; exit 1; }

cmake --install "$build" --prefix "$work/prefix" > "$work/install.log" || { cat "$work/install.log"; fail "cmake --install"; }
# Another folder than the one installed into: only relative paths can lead
# the programs to their files.
cp -a "$work/prefix" "$work/moved"
prefix=$work/moved
for f in bin/tavrel bin/tavrel-listen bin/tavrel-sample-server bin/tavrel-ads-server \
         share/tavrel/Morvane_DB.sqlite share/tavrel/tavrel.ini share/tavrel/demo.ver share/tavrel/guide.plist \
         share/tavrel/grammars/system.gram share/tavrel/images/Login_Icon.svg share/tavrel/sounds/peep.wav \
         share/tavrel/Tutorial share/tavrel/TutorialContent.plist share/tavrel/Music/BG_Music_1.wav \
         share/tavrel/tavrel_login_struct.xml share/tavrel/tavrel_conf_struct.xml \
         share/tavrel/sample-server/fixtures/users.xml share/tavrel/sample-server/tls/ca.pem \
         share/tavrel/ads-server/fixtures/text-ads.txt share/tavrel/ads-server/audio/audio-1.mp3 \
         share/applications/tavrel.desktop share/icons/hicolor/scalable/apps/tavrel.svg \
         share/icons/hicolor/128x128/apps/tavrel.png; do
  [ -e "$prefix/$f" ] || fail "not installed: $f"
done
desktop-file-validate "$prefix/share/applications/tavrel.desktop" || fail "the desktop entry does not validate"
# The PNG header's width and height, 4 bytes each from byte 16.
size=$(od -An -tu1 -j16 -N8 "$prefix/share/icons/hicolor/128x128/apps/tavrel.png" | tr -s ' ' | sed 's/^ //')
[ "$size" = "0 0 0 128 0 0 0 128" ] || fail "the icon is not 128 x 128 ($size)"
espeak-ng -w "$work/time.wav" "what time is it"

# Sanitizer suppressions named by path (scripts/test-sanitizers keeps them in
# the source tree) are copied out before the tree is hidden.
for var in UBSAN_OPTIONS ASAN_OPTIONS TSAN_OPTIONS LSAN_OPTIONS; do
  value=${!var:-}
  supp=$(sed -nE 's/.*suppressions=([^:]*).*/\1/p' <<< "$value")
  if [ -n "$supp" ] && [ -f "$supp" ]; then
    cp "$supp" "$work/$var.supp"
    export "$var=${value/suppressions=$supp/suppressions=$work/$var.supp}"
  fi
done

# A home of its own: no settings file or data folder of the machine's user.
mkdir -p "$work/home"
cp "$0" "$work/installed-run.sh"
cd "$work"
run=(env -u TAVREL_RESOURCES_DIR -u TAVREL_DOCUMENTS_DIR -u TAVREL_SETTINGS -u XDG_DATA_HOME -u XDG_CONFIG_HOME
     HOME="$work/home" bash "$work/installed-run.sh" --inside "$prefix" "$work")
hide="mount -t tmpfs -o ro,size=4k none '$source'"
case "$build/" in "$source"/*) ;; *) hide="$hide && mount -t tmpfs -o ro,size=4k none '$build'" ;; esac
if unshare --mount --propagation private true 2>/dev/null; then
  echo "installed: the source tree $source and the build tree $build are hidden"
  unshare --mount --propagation private sh -c "$hide && exec \"\$@\"" sh "${run[@]}"
elif unshare --user --map-root-user --mount true 2>/dev/null; then
  echo "installed: the source tree $source and the build tree $build are hidden"
  unshare --user --map-root-user --mount sh -c "$hide && exec \"\$@\"" sh "${run[@]}"
else
  echo "installed: no mount namespace can be made here; the trees stay visible, the prefix is a copy"
  "${run[@]}"
fi
