#!/usr/bin/env bash
# The one entry point for people and CI.
#   ./do demo                 set up, build, play the default scene headless
#   ./do test [PRESET...]     set up, build, run every test (presets: release asan by default)
#   ./do run -- ARGS          the host stand-in `tovarin` with ARGS
#   ./do bench [FILTER [ARGS...]]  benchmarks whose names match FILTER (Google Benchmark args follow)
set -euo pipefail
cd "$(dirname "$0")"

packages=(cmake ninja-build g++ pkg-config libassimp-dev libgl-dev libglu1-mesa-dev libegl-dev
          libegl-mesa0 libgl1-mesa-dri libx11-dev libfreetype-dev fonts-dejavu-core libpng-dev
          libfltk1.3-dev libmuparser-dev libgtest-dev libgmock-dev libbenchmark-dev xvfb xdotool
          libtinygltf-dev nodejs)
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
    done ;;
  run)
    [ "${1:-}" = "--" ] && shift
    install_missing; build release
    exec build/release/bin/tovarin "$@" ;;
  bench)
    install_missing; build release
    filter=${1:-.}; [ $# -gt 0 ] && shift
    exec build/release/bench/tovarin_bench --benchmark_filter="$filter" "$@" ;;
  *)
    sed -n '2,6p' "$0" | sed 's/^# \{0,1\}//' >&2
    exit 2 ;;
esac
