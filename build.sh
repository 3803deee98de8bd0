#!/usr/bin/env bash
# One entry point for developers and CI.
#   ./build.sh test [--asan]   install missing packages, configure, build, run every test
#   ./build.sh run [OPTIONS] [GAME_DIR]  build the library and the test host, run a game folder
#                              (without one: the sample's first screens twice, into
#                              build/run-output/first and second); options go to the test host
#   ./build.sh bench           build and run the benchmarks (Release)
#   run and bench build the Lindrel compiler with the profile of a training compile, as shipped
#   builds are; RUXAL_COMPILER_PROFILE=0 builds it without one.
#   ./build.sh fuzz            build the libFuzzer targets (needs clang)
set -euo pipefail
# Paths a developer gives (`./build.sh run ../mygame`) are meant from where they called us.
CALLER=$(pwd)
cd "$(dirname "$0")"
ROOT=$(pwd)

PACKAGES=(cmake ninja-build g++ ccache mold pkg-config python3 libxml2-utils tzdata
  libgtest-dev libgmock-dev libbenchmark-dev
  libegl-dev libgles-dev libgl1-mesa-dri
  libfreetype-dev zlib1g-dev libspdlog-dev libfmt-dev nlohmann-json3-dev
  libtinygltf-dev libstb-dev libonig-dev libboost-locale-dev
  fonts-dejavu-core fonts-konatu  # the fonts the font tests render
  libpng-dev libturbojpeg0-dev  # oracles of the image codec tests
  libfribidi-dev  # oracle of the bidirectional reordering
  bison  # the RXS2 grammar's parsers are generated
  clang)  # CI's compiler, and the fuzz builds' one

# Peers the benchmarks measure against; only `./build.sh bench` installs them.
BENCH_PACKAGES=(lua5.4 liblua5.4-dev liblzma-dev libbz2-dev libpng-dev libturbojpeg0-dev libvorbis-dev libpixman-1-dev
  libbullet-dev libassimp-dev)

install_packages() {
  local missing=()
  for p in "${PACKAGES[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
}

jobs() { nproc 2>/dev/null || echo 2; }

# ON unless RUXAL_COMPILER_PROFILE turns the compiler's profile off.
compiler_profile() {
  case "${RUXAL_COMPILER_PROFILE:-1}" in
    0|off|OFF|no|false) echo OFF ;;
    *) echo ON ;;
  esac
}

# Seconds since the epoch, for the phase times `tools/ci_time.sh` reads.
now() { date +%s; }

configure_and_build() {
  local dir=$1; shift
  local t0 t1 t2
  t0=$(now)
  cmake -S "$ROOT" -B "$dir" -G Ninja "$@" >/dev/null
  t1=$(now)
  cmake --build "$dir" -j "$(jobs)"
  t2=$(now)
  echo "phase configure: $((t1 - t0)) s"
  echo "phase build: $((t2 - t1)) s"
}

cmd=${1:-test}
[ $# -gt 0 ] && shift
case "$cmd" in
  test)
    asan=0
    for a in "$@"; do
      case "$a" in
        --asan) asan=1 ;;
        *) echo "unknown option: $a" >&2; exit 2 ;;
      esac
    done
    install_packages
    if [ $asan -eq 1 ]; then
      dir="$ROOT/build-asan"
      configure_and_build "$dir" -DRUXAL_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
      # LeakSanitizer's walk of each thread's dynamic TLS at exit races the GL driver's worker
      # threads that end then (it stops with "Tracer caught signal 11"): without that walk it
      # reads nothing of theirs; a pointer kept only in such TLS would show as a leak, never hide one.
      export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0}
      export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
    else
      dir="$ROOT/build"
      # CI builds once from a clean clone: no debug information to write or link, the quicker
      # optimisation level (the tests check behaviour, not speed), the libraries' shared
      # precompiled header, and clang, the compiler of Android's NDK, which compiles the test
      # batches in half GCC's time (a third off the whole build). Local builds keep the default
      # compiler, so both compilers build every change.
      ci_flags=()
      [ "${CI:-}" = true ] && ci_flags=(-DRUXAL_DEBUG_INFO=OFF -DRUXAL_QUICK_OPTIMIZE=ON -DRUXAL_LIB_PCH=ON
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
      # The compiler's profile is for what ships (run, bench): the tests check behaviour, which
      # is the same either way, and a tree that ./build.sh run set up builds without it again.
      configure_and_build "$dir" "${ci_flags[@]}" -DRUXAL_COMPILER_PROFILE=OFF
    fi
    export EGL_PLATFORM=surfaceless
    t0=$(now)
    ctest --test-dir "$dir" --output-on-failure -j "$(jobs)"
    echo "phase test: $(($(now) - t0)) s"
    ;;
  run)
    install_packages
    # A build folder that is set up configures itself again when a CMake file changes (Ninja's
    # own check): configuring every run cost most of a re-run.
    profile=$(compiler_profile)
    if [ ! -f "$ROOT/build/CMakeCache.txt" ] || [ ! -f "$ROOT/build/build.ninja" ] ||
       ! grep -qx "RUXAL_COMPILER_PROFILE:STRING=$profile" "$ROOT/build/CMakeCache.txt"; then
      cmake -S "$ROOT" -B "$ROOT/build" -G Ninja -DRUXAL_COMPILER_PROFILE="$profile" >/dev/null
    fi
    # Only the library, the test host and the sample game: the unit tests are not needed to
    # run a game.
    cmake --build "$ROOT/build" -j "$(jobs)" --target ruxaltez ruxal_test_host sample_games
    export EGL_PLATFORM=surfaceless
    out="$ROOT/build/run-output"
    status=0
    # A game folder among the arguments: one run of it, as given. Without one: the sample's
    # first screens twice, first/ from an empty save folder, then second/ over the same save
    # folder.
    has_game=0
    prev=""
    for a in "$@"; do
      case "$prev" in --*) [ "$prev" = --plugin ] || { prev=""; continue; } ;; esac
      case "$a" in --plugin) ;; --*) ;; *) has_game=1 ;; esac
      prev=$a
    done
    # Konatu (fonts-konatu) is the fallback font folder of every run: a face a game names that
    # neither its own fonts nor the machine provide draws in it. A later --font-dir replaces it.
    konatu=$(dpkg -L fonts-konatu 2>/dev/null | grep -m1 '\.ttf$' || true)
    font_dir=${konatu%/*}
    if [ $has_game -eq 1 ]; then
      # From the caller's folder, so that relative game, input, save and cache paths mean what
      # the caller meant. Debug-level lines (what the game writes with Trace) go into log.txt;
      # a later --log-priority info leaves them out.
      (cd "$CALLER" && "$ROOT/build/tools/ruxal_test_host" --library "$ROOT/build/libruxaltez.so" --out "$out" \
        --default-game "$ROOT/build/games/sample" ${font_dir:+--font-dir "$font_dir"} --log-priority debug \
        "$@") || status=$?
      echo "Output folder: $out"
      exit $status
    fi
    variants="$ROOT/tests/fixtures/games/sample/variants"
    rm -rf "$out/save"
    mkdir -p "$out"
    for run in first second; do
      (cd "$CALLER" && "$ROOT/build/tools/ruxal_test_host" --library "$ROOT/build/libruxaltez.so" \
        --out "$out/$run" --save "$out/save" --time-ms 20000 ${font_dir:+--font-dir "$font_dir"} \
        --input "$variants/$run.input" --log-priority debug "$@" "$ROOT/build/games/sample-screens") || status=$?
    done
    echo "Output folders: $out/first $out/second"
    exit $status
    ;;
  bench)
    install_packages "${BENCH_PACKAGES[@]}"
    bench_args=(-DCMAKE_BUILD_TYPE=Release -DRUXAL_BENCH=ON -DRUXAL_TESTS=OFF
      -DRUXAL_COMPILER_PROFILE="$(compiler_profile)")
    configure_and_build "$ROOT/build-bench" "${bench_args[@]}"
    export EGL_PLATFORM=surfaceless
    for b in "$ROOT"/build-bench/bench/*/bench_*; do
      [ -x "$b" ] && "$b" "$@"
    done
    ;;
  fuzz)
    install_packages
    if ! command -v clang++ >/dev/null 2>&1; then
      echo "clang is not installed: fuzz targets skipped."
      exit 0
    fi
    configure_and_build "$ROOT/build-fuzz" -DRUXAL_FUZZ=ON \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
    echo "Fuzz targets are in build-fuzz/tests/fuzz/. Run one with its seeds and dictionary (new"
    echo "inputs go to the first folder, never into the checked-in corpus):"
    for t in "$ROOT"/build-fuzz/tests/fuzz/fuzz_*; do
      [ -x "$t" ] || continue
      name=${t##*/fuzz_}
      line="  mkdir -p build-fuzz/corpus/$name && build-fuzz/tests/fuzz/fuzz_$name build-fuzz/corpus/$name"
      [ -d "$ROOT/tests/fuzz/corpus/$name" ] && line+=" tests/fuzz/corpus/$name"
      [ -f "$ROOT/tests/fuzz/$name.dict" ] && line+=" -dict=tests/fuzz/$name.dict"
      case $name in compiler_module|compiler_program) line+=" -max_len=65536 -len_control=0" ;; esac
      case $name in polygon_triangulation) line+=" -max_len=65536" ;; esac
      echo "$line -max_total_time=600"
    done
    ;;
  *)
    echo "usage: ./build.sh test [--asan] | run [OPTIONS] [GAME_DIR] | bench | fuzz" >&2
    exit 2
    ;;
esac
