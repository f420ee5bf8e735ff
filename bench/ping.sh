#!/usr/bin/env bash
# Requests per second and 99th-percentile latency of GET /api/ping and /api/status with 64
# concurrent connections (wrk), and the engine's resident memory when idle.
#   bench/ping.sh [path-to-velarix]   (DURACION=10s by default)
set -euo pipefail
cd "$(dirname "$0")/.."
BIN=${1:-${VELARIX_BIN:-build/velarix}}
DURACION=${DURACION:-10s}
HILOS=${HILOS:-4}
CONEXIONES=64
command -v wrk > /dev/null || { echo "ping.sh: wrk no está instalado"; exit 1; }

BASE=$((30000 + RANDOM % 300 * 100))
CASA=$(mktemp -d)
SALIDA=$(mktemp)
VELARIX_SIN_VENTANA=1 VELARIX_PUERTO=$BASE VELARIX_HOME=$CASA "$BIN" > "$SALIDA" 2>&1 &
PID=$!
trap 'kill $PID 2>/dev/null; rm -rf "$CASA" "$SALIDA"' EXIT
for _ in $(seq 1 100); do
    grep -q "corriendo en" "$SALIDA" && break
    sleep 0.05
done
URL=$(grep -o 'http://127.0.0.1:[0-9]*' "$SALIDA")
# Keep the watchdog's idle limit out of the way and settle the start-up allocations.
curl -s "$URL/api/ping" > /dev/null
sleep 1
rss() { awk '/^VmRSS/ {print $2 " kB"}' "/proc/$PID/status"; }
echo "motor: $URL (pid $PID), RSS en reposo: $(rss)"

for ruta in /api/ping /api/status; do
    echo "--- GET $ruta, $CONEXIONES conexiones, $HILOS hilos, $DURACION"
    wrk -t"$HILOS" -c"$CONEXIONES" -d"$DURACION" --latency "$URL$ruta" |
        awk '/Requests\/sec/ {print "peticiones/s: " $2} /^ +99%/ {print "latencia p99: " $2}
             /Non-2xx|Socket errors/ {print}'
done
sleep 1
echo "RSS en reposo tras la carga: $(rss)"
