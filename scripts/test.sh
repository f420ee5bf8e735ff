#!/usr/bin/env bash
# Runs every test: C++ unit tests, the same readers under AddressSanitizer and
# UndefinedBehaviorSanitizer, bounded fuzzing runs, black-box tests of the real binary,
# page logic tests in jsdom and end-to-end tests in headless Chromium.
set -uo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
JOBS=${JOBS:-$(nproc)}
FUZZ_SECONDS=${FUZZ_SECONDS:-60}
export VELARIX_BIN="$PWD/$BUILD/velarix"
export VELARIX_PAGINA="$PWD/$BUILD/generated/pagina.html"
mkdir -p tests/artefactos

fallos=()
etapa() {
    local nombre=$1; shift
    echo "=== $nombre"
    if ! "$@"; then fallos+=("$nombre"); fi
}

unit() { ctest --test-dir "$BUILD" -j "$JOBS" --output-on-failure --timeout 300; }

sanitizers() {
    cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELARIX_SANITIZE=ON > /dev/null || return 1
    # The target list is read whole first: grep -q stops at its match, and under pipefail the
    # writer cut short by it would make a present target look absent.
    local objetivos=() todos
    todos=$(ninja -C build-asan -t targets all) || return 1
    for t in test_documents test_pdfread test_mail test_archive; do
        grep -q "^$t:" <<< "$todos" && objetivos+=("$t")
    done
    [ ${#objetivos[@]} -eq 0 ] && return 0
    cmake --build build-asan -j "$JOBS" --target "${objetivos[@]}" > build-asan/compilacion.log 2>&1 ||
        { tail -30 build-asan/compilacion.log; return 1; }
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        ctest --test-dir build-asan -j "$JOBS" --output-on-failure -L 'documents|pdfread|mail|archive' --timeout 600
}

fuzz() {
    CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DVELARIX_FUZZ=ON > /dev/null || return 1
    cmake --build build-fuzz -j "$JOBS" > build-fuzz/compilacion.log 2>&1 ||
        { tail -30 build-fuzz/compilacion.log; return 1; }
    local ok=0 pids=()
    for h in build-fuzz/fuzz_*; do
        [ -x "$h" ] || continue
        local n; n=$(basename "$h")
        local corpus="tests/fuzz/corpus/${n#fuzz_}"
        mkdir -p "build-fuzz/$n.work"
        ( "$h" -max_total_time="$FUZZ_SECONDS" -rss_limit_mb=2048 -timeout=10 \
              -artifact_prefix="build-fuzz/$n.work/" "build-fuzz/$n.work" \
              $( [ -d "$corpus" ] && echo "$corpus" ) > "build-fuzz/$n.log" 2>&1 \
          && echo "$n: sin fallos ($(grep -o 'Done [0-9]* runs' "build-fuzz/$n.log"))" \
          || { echo "$n: FALLO"; tail -40 "build-fuzz/$n.log"; exit 1; } ) &
        pids+=($!)
    done
    for p in "${pids[@]}"; do wait "$p" || ok=1; done
    return $ok
}

node_tests() {
    local archivos
    archivos=$(find tests -name '*_test.js' -not -path 'tests/e2e/*' | sort)
    [ -z "$archivos" ] && return 0
    node --test --test-concurrency="$JOBS" $archivos
}

e2e() {
    local archivos
    archivos=$(find tests/e2e -name '*_test.js' | sort)
    [ -z "$archivos" ] && return 0
    node --test --test-concurrency=2 $archivos
}

# With no argument every stage runs; otherwise only those named (unit, sanitizers, fuzz,
# node, e2e), in the order given.
etapas=("$@")
[ ${#etapas[@]} -eq 0 ] && etapas=(unit sanitizers fuzz node e2e)
for e in "${etapas[@]}"; do
    case "$e" in
        unit) etapa "pruebas unitarias" unit ;;
        sanitizers) etapa "sanitizers" sanitizers ;;
        fuzz) etapa "fuzzing" fuzz ;;
        node) etapa "pruebas de la pagina y de caja negra" node_tests ;;
        e2e) etapa "extremo a extremo" e2e ;;
        *) echo "etapa desconocida: $e"; fallos+=("$e") ;;
    esac
done

if [ ${#fallos[@]} -gt 0 ]; then
    echo "FALLARON: ${fallos[*]}"
    exit 1
fi
echo "Todas las etapas pasaron."
