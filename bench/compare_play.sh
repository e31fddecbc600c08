#!/usr/bin/env bash
# CPU per second of audio of what the user runs, beside sox playing the same
# tone: the window's components (bench/play_cpu: generator -> output on ALSA
# "default" -> meter, the output pacing the stream as in the program) and
# `sox -q -n -r R -b B -c 2 -t alsa default synth N sine 1000 vol -18dB`
# play at the same time, in real time, into one null sink of a private
# PulseAudio server started for the run. Each side's CPU time is the user +
# system time of its process as the shell reports it (getrusage of the
# children), in ms per second of audio; ratio = sox / program. Then the
# program's CPU and wake-ups by thread, per second of audio, as its last run
# left them (its threads' CPU is counted in 10 ms steps).
#
#   bench/compare_play.sh [-b BUILD_DIR] [-s SECONDS] [-r REPEATS]
#
# BUILD_DIR (default: build) holds a build with the benchmarks
# (-DVELMORA_BUILD_BENCH=ON). SECONDS of audio per run (default 60). With
# REPEATS above 1 each format runs that many times and each side's lowest
# CPU time counts (a busy machine only ever adds CPU time).
set -euo pipefail

seconds=60
# shellcheck source=bench/compare_common.sh
source "$(dirname "${BASH_SOURCE[0]}")/compare_common.sh"

player="$build/bench/play_cpu"
[ -x "$player" ] || { echo "no $player: build with -DVELMORA_BUILD_BENCH=ON first" >&2; exit 1; }
for tool in sox pulseaudio; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (scripts/setup.sh installs it)" >&2; exit 1; }
done

# A private sound server with a null sink; ALSA's "default" points at it.
dir=$(mktemp -d /tmp/velmora-play-XXXXXX)
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT
mkdir -p "$dir/config"
HOME=$dir XDG_RUNTIME_DIR=$dir XDG_CONFIG_HOME=$dir/config \
  pulseaudio -n --daemonize=yes --exit-idle-time=-1 --disallow-exit \
  -L "module-null-sink sink_name=velmora_bench" -L module-native-protocol-unix >"$dir/server.log" 2>&1 ||
  { cat "$dir/server.log" >&2; exit 1; }
server_pid=$(cat "$dir/pulse/pid")
printf 'pcm.!default { type pulse }\nctl.!default { type pulse }\n' >"$dir/asound.conf"
export XDG_RUNTIME_DIR=$dir PULSE_SERVER="unix:$dir/pulse/native" PULSE_COOKIE="$dir/config/pulse/cookie"
export ALSA_CONFIG_PATH="/usr/share/alsa/alsa.conf:$dir/asound.conf"

printf '%-18s %10s %14s %7s\n' "format" "sox ms/s" "program ms/s" "ratio"
for format in "44100 16" "192000 32"; do
  read -r rate bits <<<"$format"
  sox_cpu="" play_cpu=""
  for ((i = 0; i < repeats; i++)); do
    # Side by side on the same sink.
    cpu_of "$dir/play.out" "$dir/play.cpu" "$player" "$rate" "$bits" "$seconds" &
    p1=$!
    cpu_of "$dir/sox.out" "$dir/sox.cpu" sox -q -n -r "$rate" -b "$bits" -c 2 -t alsa default synth "$seconds" sine 1000 vol -18dB &
    p2=$!
    wait "$p1" || exit 1
    wait "$p2" || exit 1
    play_cpu=$(lowest "$(cat "$dir/play.cpu")" "$play_cpu")
    sox_cpu=$(lowest "$(cat "$dir/sox.cpu")" "$sox_cpu")
  done
  audio=$(sed -n 's/^audio_s=\([0-9.]*\) .*/\1/p' "$dir/play.out")
  [ -n "$audio" ] || { echo "play_cpu reported nothing for $rate Hz $bits bits" >&2; exit 1; }
  awk -v r="$rate" -v b="$bits" -v sc="$sox_cpu" -v sa="$seconds" -v pc="$play_cpu" -v pa="$audio" '
    BEGIN {
      s = sc * 1000 / sa; p = pc * 1000 / pa
      printf "%-18s %10.3f %14.3f %7s\n", sprintf("%.1f kHz / %d bit", r / 1000, b), s, p, (p > 0 ? sprintf("%.2f", s / p) : "inf") }'
  cp "$dir/play.out" "$dir/threads-$rate"
done

echo
echo "program by thread, per second of audio (last run): CPU ms, wake-ups"
for format in "44100 16" "192000 32"; do
  read -r rate bits <<<"$format"
  audio=$(sed -n 's/^audio_s=\([0-9.]*\) .*/\1/p' "$dir/threads-$rate")
  echo "  $((rate / 1000)) kHz / $bits bit:"
  sed -n 's/^thread \(.*\) cpu_ms=\([0-9.]*\) wakeups=\([0-9]*\)$/\2 \3 \1/p' "$dir/threads-$rate" | sort -rn |
    awk -v a="$audio" '{ ms = $1; w = $2; $1 = ""; $2 = ""; printf "    %-18s %8.3f %8.1f\n", substr($0, 3), ms / a, w / a }'
done
