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

seconds=600
# shellcheck source=bench/compare_common.sh
source "$(dirname "${BASH_SOURCE[0]}")/compare_common.sh"

gen="$build/bench/generator_cpu"
[ -x "$gen" ] || { echo "no $gen: build with -DVELMORA_BUILD_BENCH=ON first" >&2; exit 1; }
command -v sox >/dev/null || { echo "sox is not installed (scripts/setup.sh installs it)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# CPU seconds of the command; its error output is passed on, except sox's
# warnings about clipped dither at 8 bits, which would only clutter the
# table.
cpu() {
  cpu_of "$work/out" "$work/cpu" "$@"
  grep -v '^sox WARN dither' "$work/out.err" >&2 || true
  cat "$work/cpu"
}

printf '%-18s %10s %12s %7s %12s %7s\n' "format" "sox ms/s" "alone ms/s" "ratio" "path ms/s" "ratio"
for rate in 44100 48000 96000 192000; do
  for bits in 8 16 24 32; do
    sox_cpu="" alone_cpu="" path_cpu="" audio=""
    for ((i = 0; i < repeats; i++)); do
      c=$(cpu sox -n -r "$rate" -b "$bits" -c 2 -t raw /dev/null synth "$seconds" sine 1000)
      sox_cpu=$(lowest "$c" "$sox_cpu")
      c=$(cpu "$gen" "$rate" "$bits" "$seconds" alone)
      alone_cpu=$(lowest "$c" "$alone_cpu")
      c=$(cpu "$gen" "$rate" "$bits" "$seconds")
      path_cpu=$(lowest "$c" "$path_cpu")
      audio=$(sed -n 's/.* audio_s=\([0-9.]*\) .*/\1/p' "$work/out")
    done
    [ -n "$audio" ] || { echo "generator_cpu reported nothing for $rate Hz $bits bits" >&2; exit 1; }
    awk -v r="$rate" -v b="$bits" -v sc="$sox_cpu" -v sa="$seconds" -v ac="$alone_cpu" -v pc="$path_cpu" -v ga="$audio" '
      function ratio(x) { return x > 0 ? sprintf("%.1f", s / x) : "inf" }
      BEGIN {
        s = sc * 1000 / sa; a = ac * 1000 / ga; p = pc * 1000 / ga
        printf "%-18s %10.3f %12.3f %7s %12.3f %7s\n", sprintf("%.1f kHz / %d bit", r / 1000, b), s, a, ratio(a), p, ratio(p) }'
  done
done
