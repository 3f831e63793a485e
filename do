#!/usr/bin/env bash
# The one entry point for people and CI.
#   ./do demo                 set up, build, play the default scene headless
#   ./do test [PRESET...]     set up, build, run every test (presets: release asan by default)
#   ./do run -- ARGS          the host stand-in `tovarin` with ARGS
#   ./do bench [FILTER [ARGS...]]  benchmarks whose names match FILTER (Google Benchmark args follow)
#   ./do fuzz TARGET SECONDS  run a fuzz target (side_file_fuzz, host_scene_fuzz) for that long
set -euo pipefail
cd "$(dirname "$0")"

packages=(cmake ninja-build g++ pkg-config libassimp-dev libgl-dev libglu1-mesa-dev libegl-dev
          libegl-mesa0 libgl1-mesa-dri libx11-dev libfreetype-dev fonts-dejavu-core libpng-dev
          libfltk1.3-dev libmuparser-dev libgtest-dev libgmock-dev libbenchmark-dev xvfb xdotool
          clang libclang-rt-14-dev libtinygltf-dev nodejs)
# The Khronos glTF validator that the export tests run, from npm into .tools/ of this tree.
gltf_validator=gltf-validator@2.0.0-dev.3.10

install_missing() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing Debian packages: ${missing[*]}" >&2
    echo "install them as root (apt-get install ${missing[*]}) and run again" >&2
    exit 1
  fi
  echo "installing: ${missing[*]}" >&2
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >&2
}

install_tools() {
  # Debian's nodejs comes without npm; some node builds bring their own.
  if ! command -v npm >/dev/null; then
    if [ "$(id -u)" -ne 0 ]; then
      echo "missing: npm (install it as root: apt-get install npm) and run again" >&2
      exit 1
    fi
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq npm >&2
  fi
  if [ ! -f .tools/node_modules/gltf-validator/package.json ]; then
    echo "installing: $gltf_validator (into .tools/)" >&2
    mkdir -p .tools
    npm install --prefix .tools --no-audit --no-fund --silent "$gltf_validator" >&2
  fi
}

build() {  # build PRESET
  local preset=$1
  [ -f "build/$preset/build.ninja" ] || cmake --preset "$preset" >&2
  cmake --build --preset "$preset" >&2
}

# The fuzz targets, built with clang in a tree of their own.
fuzz_build() {
  [ -f build/fuzz/build.ninja ] ||
    cmake -S fuzz -B build/fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ >&2
  cmake --build build/fuzz >&2
}

# fuzz_run TARGET SECONDS: the saved crashes first (each must pass now), then a run from the
# seeds for SECONDS; a crash found is kept in fuzz/regressions/<corpus>/.
fuzz_run() {
  local target=$1 seconds=$2 corpus=${1%_fuzz}
  local regressions=fuzz/regressions/$corpus work
  mkdir -p "$regressions"
  if compgen -G "$regressions/*" > /dev/null; then
    build/fuzz/"$target" "$regressions"/* > /dev/null 2>&1 ||
      { echo "$target: a saved crash in $regressions fails again" >&2; return 1; }
  fi
  work=$(mktemp -d)
  if ! build/fuzz/"$target" -max_total_time="$seconds" -max_len=8192 -print_final_stats=1 \
       -artifact_prefix="$regressions/" "$work" "fuzz/corpus/$corpus" 2>&1 | tail -n 12 >&2; then
    rm -rf "$work"
    echo "$target: crashed; the input is kept in $regressions/" >&2
    return 1
  fi
  rm -rf "$work"
}

cmd=${1:-}
[ $# -gt 0 ] && shift
case "$cmd" in
  demo)
    install_missing; build release
    exec build/release/bin/tovarin demo "$@" ;;
  test)
    install_missing; install_tools
    presets=("$@"); [ ${#presets[@]} -eq 0 ] && presets=(release asan)
    for p in "${presets[@]}"; do
      build "$p"
      echo "== tests ($p)"
      ctest --preset "$p" -j "$(nproc)"
    done
    if command -v clang++ > /dev/null; then
      fuzz_build
      for target in side_file_fuzz host_scene_fuzz; do
        echo "== fuzz ($target, 20 s)"
        fuzz_run "$target" 20
      done
    else
      echo "== fuzz skipped: clang++ is not installed" >&2
    fi ;;
  fuzz)
    [ $# -eq 2 ] || { echo "usage: ./do fuzz side_file_fuzz|host_scene_fuzz SECONDS" >&2; exit 2; }
    case "$1" in side_file_fuzz|host_scene_fuzz) ;; *) echo "unknown fuzz target '$1'" >&2; exit 2 ;; esac
    install_missing; fuzz_build
    fuzz_run "$1" "$2" ;;
  run)
    [ "${1:-}" = "--" ] && shift
    install_missing; build release
    exec build/release/bin/tovarin "$@" ;;
  bench)
    install_missing; build release
    filter=${1:-.}; [ $# -gt 0 ] && shift
    exec build/release/bench/tovarin_bench --benchmark_filter="$filter" "$@" ;;
  *)
    sed -n '2,7p' "$0" | sed 's/^# \{0,1\}//' >&2
    exit 2 ;;
esac
