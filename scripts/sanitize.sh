#!/usr/bin/env bash
# The core and its tests under AddressSanitizer and UndefinedBehaviorSanitizer
# in ./build-asan (no windows, no benchmarks), the fuzz corpora replayed
# through the file readers among them. Where clang++ is installed, the
# libFuzzer targets are built in ./build-fuzz and run over the corpora once.
set -euo pipefail
cd "$(dirname "$0")/.."

launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
common=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVALTROVE_BUILD_UI=OFF -DVALTROVE_BUILD_BENCH=OFF
        -DVALTROVE_SANITIZE=ON "${launcher[@]}")

export ASAN_OPTIONS=abort_on_error=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

if [ ! -f build-asan/CMakeCache.txt ]; then
  cmake -S . -B build-asan "${common[@]}"
fi
cmake --build build-asan -j"$(nproc)"
ctest --test-dir build-asan --output-on-failure -j2

if command -v clang++ >/dev/null 2>&1; then
  if [ ! -f build-fuzz/CMakeCache.txt ]; then
    cmake -S . -B build-fuzz "${common[@]}" -DCMAKE_CXX_COMPILER=clang++ -DVALTROVE_BUILD_FUZZERS=ON
  fi
  # One target per build: the first one brings the build files up to date,
  # so targets added since the last configure are known to the next.
  for reader in project document page; do
    cmake --build build-fuzz -j"$(nproc)" --target ${reader}_fuzzer
  done
  for reader in project document page; do
    build-fuzz/tests/fuzz/${reader}_fuzzer -runs=0 tests/fuzz/corpus/${reader}
  done
else
  echo "sanitize: clang++ is not installed, so the libFuzzer targets are not built"
fi
