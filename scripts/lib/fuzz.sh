# The fuzz build: clang, libFuzzer, ASan and UBSan over the whole project, in
# its own folder (LANDSUITE_FUZZ_BUILD_DIR, build-fuzz/ by default); only the
# fuzz targets and the seed writer are built. fuzz_build configures, builds
# and writes the seed corpora into $FUZZ_BUILD/seeds/<target>/.
# The targets: fuzz/<target>_fuzz.cpp. Regression inputs: fuzz/regressions/<target>/
# (replayed by CI); inputs of faults not mended yet: fuzz/pending/<target>/.

FUZZ_TARGETS=(shapefile dgn dbf tidyline tonekeys text)

fuzz_build() {
  local top=$1
  FUZZ_BUILD=${LANDSUITE_FUZZ_BUILD_DIR:-$top/build-fuzz}
  CC=clang CXX=clang++ cmake -S "$top" -B "$FUZZ_BUILD" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DLANDSUITE_FUZZ=ON -DLANDSUITE_BENCH=OFF \
    -DLANDSUITE_WERROR="${LANDSUITE_WERROR:-OFF}" >/dev/null
  cmake --build "$FUZZ_BUILD" -j "${LANDSUITE_JOBS:-$(nproc)}" --target landsuite_fuzz
  rm -rf "$FUZZ_BUILD/seeds"
  "$FUZZ_BUILD/fuzz/fuzz_seeds" "$FUZZ_BUILD/seeds"
}

# Sanitizer settings of every run: leaks found (GEOS's own is suppressed in
# the targets), UBSan's reports fatal and with a stack.
fuzz_environment() {
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:symbolize=1}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
  export QT_QPA_PLATFORM=offscreen
}
