#!/usr/bin/env bash
# CPU per second of stereo audio: sox's sine synthesis against the program's
# generator pipeline (bench/generator_cpu), the same length of audio for each
# format that the main window offers, one format after the other on this
# machine. All are timed the same way: user + system CPU time of the child
# process as the shell reports it (getrusage of the children), in ms per
# second of audio. Two columns for the program: the generator alone (its
# output read by stand-in sinks) and the whole path (generator, output on a
# virtual device, meter). ratio = sox / that column.
#
#   bench/compare_sox.sh [-b BUILD_DIR] [-s SECONDS] [-r REPEATS]
#
# BUILD_DIR (default: build) holds a build with the benchmarks
# (-DVELMORA_BUILD_BENCH=ON). SECONDS of audio per run (default 600). With
# REPEATS above 1 each side runs that many times per format and its lowest
# CPU time counts (a busy machine only ever adds CPU time).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build="$here/../build"
seconds=600
repeats=1
while getopts "b:s:r:" opt; do
  case $opt in
    b) build=$OPTARG ;;
    s) seconds=$OPTARG ;;
    r) repeats=$OPTARG ;;
    *) echo "usage: $0 [-b BUILD_DIR] [-s SECONDS] [-r REPEATS]" >&2; exit 2 ;;
  esac
done
[[ $seconds =~ ^[1-9][0-9]*$ && $repeats =~ ^[1-9][0-9]*$ ]] || { echo "SECONDS and REPEATS must be positive whole numbers" >&2; exit 2; }

gen="$build/bench/generator_cpu"
[ -x "$gen" ] || { echo "no $gen: build with -DVELMORA_BUILD_BENCH=ON first" >&2; exit 1; }
command -v sox >/dev/null || { echo "sox is not installed (scripts/setup.sh installs it)" >&2; exit 1; }

out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT

# Runs the command with its standard output in $out and prints the user +
# system CPU seconds it took (the second line of `times`: the children).
# A failing command ends the script. Its error output is passed on, except
# sox's warnings about clipped dither at 8 bits, which would only clutter the
# table.
cpu_of() {
  local times_out
  if ! times_out=$(
    "$@" >"$out" 2>"$err" || exit 1
    times
  ); then
    cat "$err" >&2
    echo "failed: $*" >&2
    exit 1
  fi
  grep -v '^sox WARN dither' "$err" >&2 || true
  echo "$times_out" | awk 'NR == 2 {
      split($1, u, "m"); split($2, s, "m");
      printf "%.3f\n", u[1] * 60 + u[2] + s[1] * 60 + s[2] }'
}

lowest() { awk -v a="$1" -v b="$2" 'BEGIN { print (b == "" || a < b) ? a : b }'; }

printf '%-18s %10s %12s %7s %12s %7s\n' "format" "sox ms/s" "alone ms/s" "ratio" "path ms/s" "ratio"
for rate in 44100 48000 96000 192000; do
  for bits in 8 16 24 32; do
    sox_cpu="" alone_cpu="" path_cpu="" audio=""
    for ((i = 0; i < repeats; i++)); do
      c=$(cpu_of sox -n -r "$rate" -b "$bits" -c 2 -t raw /dev/null synth "$seconds" sine 1000)
      sox_cpu=$(lowest "$c" "$sox_cpu")
      c=$(cpu_of "$gen" "$rate" "$bits" "$seconds" alone)
      alone_cpu=$(lowest "$c" "$alone_cpu")
      c=$(cpu_of "$gen" "$rate" "$bits" "$seconds")
      path_cpu=$(lowest "$c" "$path_cpu")
      audio=$(sed -n 's/.* audio_s=\([0-9.]*\) .*/\1/p' "$out")
    done
    [ -n "$audio" ] || { echo "generator_cpu reported nothing for $rate Hz $bits bits" >&2; exit 1; }
    awk -v r="$rate" -v b="$bits" -v sc="$sox_cpu" -v sa="$seconds" -v ac="$alone_cpu" -v pc="$path_cpu" -v ga="$audio" '
      function ratio(x) { return x > 0 ? sprintf("%.1f", s / x) : "inf" }
      BEGIN {
        s = sc * 1000 / sa; a = ac * 1000 / ga; p = pc * 1000 / ga
        printf "%-18s %10.3f %12.3f %7s %12.3f %7s\n", sprintf("%.1f kHz / %d bit", r / 1000, b), s, a, ratio(a), p, ratio(p) }'
  done
done
