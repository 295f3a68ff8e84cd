# Shared by scripts/run and scripts/test.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
JOBS="${LUMO_JOBS:-$(nproc)}"

configure() { # build-dir, extra cmake arguments...
    local dir="$1"; shift
    if [ ! -f "$dir/build.ninja" ]; then
        cmake -S "$ROOT" -B "$dir" -G Ninja "$@"
    else
        cmake -S "$ROOT" -B "$dir" "$@" > /dev/null
    fi
}

configure_and_build() { # build-dir, extra cmake arguments...
    configure "$@"
    cmake --build "$1" -j "$JOBS"
}

# The optimised build without tests or benchmarks: scripts/run, the packages and the tour.
RELEASE="$ROOT/build/release"
build_release() {
    configure_and_build "$RELEASE" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMO_BUILD_TESTS=OFF -DLUMO_BUILD_BENCH=OFF
}
