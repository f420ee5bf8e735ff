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
export VELARIX_PAGINA_PRUEBA="$PWD/$BUILD/generated/pagina_prueba.html"
mkdir -p tests/artefactos

fallos=()
etapa() {
    local nombre=$1; shift
    echo "=== $nombre"
    if ! "$@"; then fallos+=("$nombre"); fi
}

# The tree's form: every C++ file as clang-format writes it, and every script (the page's, the
# tests', the benchmarks' and the tools') through the lint of eslint.config.js.
revision() {
    local ok=0 archivos
    mapfile -t archivos < <(git ls-files '*.cpp' '*.h')
    clang-format --dry-run --Werror "${archivos[@]}" || { echo "clang-format: archivos sin el formato del árbol"; ok=1; }
    npx --no-install eslint . || ok=1
    return $ok
}

# ctest counts a skipped test as passed and lists it without its reason (the published sample
# documents absent, say): each one's reason is read back from ctest's log of the run.
con_omitidas() {
    local dir=$1; shift
    local log=$dir/Testing/Temporary/LastTest.log r=0
    rm -f "$log"
    "$@" || r=$?
    [ -f "$log" ] && awk '
        /^\[ RUN      \] / { prueba = $4; motivo = ""; leyendo = 0 }
        leyendo && /^\[  SKIPPED \] / {
            print "omitida: " prueba ": " (motivo == "" ? "(sin motivo)" : motivo); leyendo = 0; next
        }
        leyendo && NF { motivo = motivo (motivo == "" ? "" : " ") $0 }
        /: Skipped$/ { leyendo = 1 }
    ' "$log"
    return $r
}

unit() { con_omitidas "$BUILD" ctest --test-dir "$BUILD" -j "$JOBS" --output-on-failure --timeout 300; }

sanitizers() {
    cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELARIX_SANITIZE=ON > /dev/null || return 1
    # The target list is read whole first: grep -q stops at its match, and under pipefail the
    # writer cut short by it would make a present target look absent.
    local objetivos=(test_documents test_pdfread test_mail test_download test_archive) todos faltan=()
    todos=$(ninja -C build-asan -t targets all) || return 1
    for t in "${objetivos[@]}"; do
        grep -q "^$t:" <<< "$todos" || faltan+=("$t")
    done
    # A reader left out of the sanitizer build is a reader not tested under it: a failure, not
    # a pass with one program fewer.
    [ ${#faltan[@]} -gt 0 ] && { echo "programas de prueba ausentes para los sanitizers: ${faltan[*]}"; return 1; }
    cmake --build build-asan -j "$JOBS" --target "${objetivos[@]}" > build-asan/compilacion.log 2>&1 ||
        { tail -30 build-asan/compilacion.log; return 1; }
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        con_omitidas build-asan ctest --test-dir build-asan -j "$JOBS" --output-on-failure -L 'documents|pdfread|mail|download|archive' --timeout 600
}

fuzz() {
    CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DVELARIX_FUZZ=ON > /dev/null || return 1
    cmake --build build-fuzz -j "$JOBS" > build-fuzz/compilacion.log 2>&1 ||
        { tail -30 build-fuzz/compilacion.log; return 1; }
    local ok=0 pids=()
    for h in build-fuzz/fuzz_*; do
        [ -f "$h" ] && [ -x "$h" ] || continue
        local n; n=$(basename "$h")
        local corpus="tests/fuzz/corpus/${n#fuzz_}"
        mkdir -p "build-fuzz/$n.work"
        # The PDF and image readers get room for files that inflate or decode for long, as
        # hostile ones do; the others keep the inputs their seeds suggest.
        local largo=()
        case "$n" in
            fuzz_pdf_llave | fuzz_pdf_pagina | fuzz_imagen_gris) largo=(-max_len=1048576) ;;
        esac
        ( "$h" "${largo[@]}" -max_total_time="$FUZZ_SECONDS" -rss_limit_mb=2048 -timeout=10 \
              -artifact_prefix="build-fuzz/$n.work/" "build-fuzz/$n.work" \
              $( [ -d "$corpus" ] && echo "$corpus" ) > "build-fuzz/$n.log" 2>&1 \
          && echo "$n: sin fallos ($(grep -o 'Done [0-9]* runs' "build-fuzz/$n.log"))" \
          || { echo "$n: FALLO"; tail -40 "build-fuzz/$n.log"; exit 1; } ) &
        pids+=($!)
    done
    for p in "${pids[@]}"; do wait "$p" || ok=1; done
    return $ok
}

# Every test file has a time limit, so a hang fails the run with the file's name instead of
# eating the whole CI time; the stage itself has one too, for a runner that cannot stop a file.
PLAZO_ARCHIVO=${PLAZO_ARCHIVO:-600}
PLAZO_ETAPA=${PLAZO_ETAPA:-2400}
nodo_con_plazo() {
    local plazo=()
    node --test-timeout=1000 -e 0 2> /dev/null && plazo=(--test-timeout="$((PLAZO_ARCHIVO * 1000))")
    timeout --kill-after=30 "$PLAZO_ETAPA" node --test "${plazo[@]}" "$@"
}

node_tests() {
    local archivos
    archivos=$(find tests -name '*_test.js' -not -path 'tests/e2e/*' | sort)
    [ -z "$archivos" ] && return 0
    nodo_con_plazo --test-concurrency="$JOBS" $archivos
}

e2e() {
    local archivos
    archivos=$(find tests/e2e -name '*_test.js' | sort)
    [ -z "$archivos" ] && return 0
    nodo_con_plazo --test-concurrency=2 $archivos
}

# With no argument every stage runs; otherwise only those named (revision, unit, sanitizers,
# fuzz, node, e2e), in the order given.
etapas=("$@")
[ ${#etapas[@]} -eq 0 ] && etapas=(revision unit sanitizers fuzz node e2e)
for e in "${etapas[@]}"; do
    case "$e" in
        revision) etapa "formato y revisión de los guiones" revision ;;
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
