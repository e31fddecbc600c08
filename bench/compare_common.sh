# What the compare_*.sh scripts share; sourced, not run. Set `seconds` to
# the default length of audio before sourcing: the options are read here.
#
#   -b BUILD_DIR   a build with the benchmarks (default: build)
#   -s SECONDS     seconds of audio per run
#   -r REPEATS     runs per format; each side's lowest CPU time counts (a
#                  busy machine only ever adds CPU time)

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build="$here/../build"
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

# Runs the command with its standard output in file OUT and its error output
# in OUT.err, and writes the user + system CPU seconds it took to file CPU
# (the second line of `times`: the children). A failing command ends the
# script with its error output.
#   cpu_of OUT CPU COMMAND...
cpu_of() {
  local out=$1 cpu=$2
  shift 2
  local times_out
  if ! times_out=$(
    "$@" >"$out" 2>"$out.err" || exit 1
    times
  ); then
    cat "$out.err" >&2
    echo "failed: $*" >&2
    exit 1
  fi
  echo "$times_out" | awk 'NR == 2 {
      split($1, u, "m"); split($2, s, "m");
      printf "%.3f\n", u[1] * 60 + u[2] + s[1] * 60 + s[2] }' >"$cpu"
}

# The smaller of two numbers; B may be empty.
lowest() { awk -v a="$1" -v b="$2" 'BEGIN { print (b == "" || a < b) ? a : b }'; }
