# The fuzz scripts' common part, sourced by scripts/fuzz-*: from the project's
# folder, `fuzz_build TARGET` configures build-fuzz/ (or $FUZZ_BUILD) once
# with clang, AddressSanitizer and UndefinedBehaviorSanitizer, and builds
# TARGET in it at nice 10 (the machine is shared).  Sets BUILD.
BUILD=${FUZZ_BUILD:-build-fuzz}

fuzz_build() {
    flags="-g -O1 -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=undefined -fsanitize=fuzzer-no-link"
    if [ ! -f "$BUILD/CMakeCache.txt" ]; then
        CC=clang CXX=clang++ cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DORV_BUILD_FUZZ=ON -DORV_BUILD_TESTS=OFF -DORV_BUILD_UI=OFF -DORV_BUILD_BENCH=OFF \
            -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" >/dev/null
    fi
    nice -n 10 cmake --build "$BUILD" --target "$1" -j 2
}
