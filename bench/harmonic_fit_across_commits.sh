#!/usr/bin/env bash
# The harmonic benchmark (HarmonicAnaBench.cpp of this tree) built against
# the harmonic library of other commits and run interleaved with this
# tree's build, so that a fit's cost is compared across commits in one run
# on one machine, under whatever load it carries at the time:
#   bench/harmonic_fit_across_commits.sh [-r rounds] [-f filter] <commit>...
# The first commit is the one measured, the others what it is measured
# against; each round runs every benchmark once in every build, the builds
# in an order rotated from round to round. For each benchmark it prints,
# per other commit, the median and range over the rounds of the first's CPU
# time divided by that commit's in the same round (below 1: the first is
# faster), then each build's fit against the plain least squares of the
# same terms (FitHarmonics / Plain).
# Each commit is checked out in a temporary work tree that is removed once
# its benchmark is built (the build directory too: the disk is shared).
# RUN_CPUS (default 2-7) is the cpu list every build and run is pinned to.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=7
filter='/1000000$'
while getopts "r:f:" opt; do
  case "$opt" in
    r) rounds="$OPTARG" ;;
    f) filter="$OPTARG" ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ $# -ge 1 ] || { echo "usage: $0 [-r rounds] [-f filter] <commit>..." >&2; exit 2; }
cpus="${RUN_CPUS:-2-7}"
out=$(mktemp -d "${TMPDIR:-/tmp}/harmonic-across.XXXXXX")
trap 'rm -rf "$out"; git worktree prune' EXIT
export CCACHE_NOHASHDIR=1

names=()
for c in "$@"; do
  sha=$(git rev-parse --short "$c^{commit}")
  tree="$out/tree-$sha"
  git worktree add --detach -q "$tree" "$sha"
  # The same benchmark source for every commit.
  cp bench/HarmonicAnaBench.cpp "$tree/bench/HarmonicAnaBench.cpp"
  echo "== building $c ($sha)" >&2
  (
    cd "$tree"
    export CCACHE_BASEDIR="$PWD"
    launcher=()
    command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    taskset -c "$cpus" cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >build.log
    taskset -c "$cpus" cmake --build build --parallel "${JOBS:-2}" --target harmonicana_bench >>build.log
  ) || { tail -n 30 "$tree/build.log" >&2; exit 1; }
  cp "$tree/build/bin/harmonicana_bench" "$out/bench-$sha"
  git worktree remove --force "$tree"
  names+=("$sha")
done

# Each benchmark by itself, every build in turn, so that the runs compared
# lie close in time.
mapfile -t benches < <("$out/bench-${names[0]}" --benchmark_list_tests --benchmark_filter="$filter")
for ((r = 0; r < rounds; ++r)); do
  for b in "${benches[@]}"; do
    for ((i = 0; i < ${#names[@]}; ++i)); do
      sha=${names[$(((i + r) % ${#names[@]}))]}
      taskset -c "$cpus" "$out/bench-$sha" --benchmark_filter="^$b\$" --benchmark_format=csv 2>/dev/null |
        awk -F, -v sha="$sha" -v r="$r" '$1 ~ /^"BM_/ { gsub(/"/, "", $1); print r, sha, $1, $4 }'
    done
  done
done >"$out/times"
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"

# Ratios within one round, then their median and range over the rounds.
awk -v ref="${names[0]}" -v order="${names[*]}" '
  { t[$1, $2, $3] = $4; rounds[$1] = 1; if (!(($3) in bench)) { bench[$3] = 1; list[++nb] = $3 } }
  function summary(v, n,   i, j, x, s) {
    for (i = 2; i <= n; ++i) { x = v[i]; for (j = i - 1; j >= 1 && v[j] > x; --j) v[j + 1] = v[j]; v[j + 1] = x }
    s = (n % 2) ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
    return sprintf("%.2f (%.2f-%.2f)", s, v[1], v[n])
  }
  END {
    nc = split(order, shas, " ")
    print "CPU time of " ref " against each, median (range) over the rounds:"
    for (k = 1; k <= nb; ++k) {
      b = list[k]
      line = sprintf("  %-40s", b)
      for (c = 2; c <= nc; ++c) {
        n = 0; delete v
        for (r in rounds) if (t[r, shas[c], b] > 0 && t[r, ref, b] > 0) v[++n] = t[r, ref, b] / t[r, shas[c], b]
        line = line sprintf("  %s %s", shas[c], n ? summary(v, n) : "-")
      }
      print line
    }
    print "FitHarmonics / plain least squares of the same terms, median (range):"
    for (k = 1; k <= nb; ++k) {
      b = list[k]
      if (b ~ /Plain/) continue
      plain = b; sub(/Placed/, "", plain); sub(/\//, "Plain/", plain)
      if (!((plain) in bench)) continue
      line = sprintf("  %-40s", b)
      for (c = 1; c <= nc; ++c) {
        n = 0; delete v
        for (r in rounds) if (t[r, shas[c], plain] > 0) v[++n] = t[r, shas[c], b] / t[r, shas[c], plain]
        line = line sprintf("  %s %s", shas[c], n ? summary(v, n) : "-")
      }
      print line
    }
  }' "$out/times"
