#!/usr/bin/env bash
# GET /api/ping with 64 concurrent connections (wrk), a new connection per request, on the engine
# beside nginx answering the same body with a connection per request (the floor), in interleaved
# rounds: requests per second, 99th-percentile latency and the server's processor time per
# request (user + system time of all its processes and threads over the run, divided by the
# requests answered). Then GET /api/status once and the engine's idle resident memory.
#   bench/ping.sh [path-to-velarix]   (RONDAS=3, DURACION=10s, HILOS=4 by default;
#   VELARIX_BIN_ANTES=path runs an older engine in the same rounds)
set -euo pipefail
cd "$(dirname "$0")/.."
BIN=${1:-${VELARIX_BIN:-build/velarix}}
ANTES=${VELARIX_BIN_ANTES:-}
DURACION=${DURACION:-10s}
HILOS=${HILOS:-4}
RONDAS=${RONDAS:-3}
CONEXIONES=64
command -v wrk > /dev/null || { echo "ping.sh: wrk no está instalado"; exit 1; }
NGINX=$(command -v nginx || echo /usr/sbin/nginx)
[ -x "$NGINX" ] || NGINX=""
[ -n "$NGINX" ] || echo "ping.sh: nginx no está instalado; se mide el motor sin su piso"

TRABAJO=$(mktemp -d)
# The servers started, to be ended at exit (added here, not in the functions that start them,
# which run in a subshell of their own).
PIDS=()
terminar() {
    for p in "${PIDS[@]}"; do kill "$p" 2> /dev/null || true; done
    rm -rf "$TRABAJO"
}
trap terminar EXIT
TICK=$(getconf CLK_TCK)

# Starts an engine in its own home and port range (the two engines' ranges apart); prints its
# pid and URL.
BASE=$((30000 + RANDOM % 150 * 200))
arrancar_motor() {
    local bin=$1 nombre=$2 base=$3
    mkdir -p "$TRABAJO/$nombre"
    VELARIX_SIN_VENTANA=1 VELARIX_PUERTO=$base VELARIX_HOME="$TRABAJO/$nombre" "$bin" \
        > "$TRABAJO/$nombre.salida" 2>&1 &
    local pid=$!
    for _ in $(seq 1 400); do
        grep -q "corriendo en" "$TRABAJO/$nombre.salida" && break
        sleep 0.05
    done
    local url
    url=$(grep -o 'http://127.0.0.1:[0-9]*' "$TRABAJO/$nombre.salida") ||
        { echo "ping.sh: $bin no arrancó" >&2; exit 1; }
    # Keep the watchdog's idle limit out of the way and settle the start-up allocations.
    curl -s "$url/api/ping" > /dev/null
    echo "$pid $url"
}

# nginx as the floor: one small fixed JSON reply, no keep-alive (it closes after each reply as
# the engine does), no access log, a worker per processor.
arrancar_nginx() {
    local puerto=$((BASE + 150)) d="$TRABAJO/nginx"
    mkdir -p "$d/logs"
    cat > "$d/nginx.conf" << FIN
worker_processes auto;
daemon off;
pid $d/nginx.pid;
error_log $d/logs/error.log warn;
events { worker_connections 1024; }
http {
    access_log off;
    keepalive_timeout 0;
    client_body_temp_path $d/cuerpos;
    proxy_temp_path $d/proxy;
    fastcgi_temp_path $d/fastcgi;
    uwsgi_temp_path $d/uwsgi;
    scgi_temp_path $d/scgi;
    server {
        listen 127.0.0.1:$puerto;
        location = /api/ping {
            default_type "application/json; charset=utf-8";
            return 200 '{"ok": true}';
        }
    }
}
FIN
    "$NGINX" -e "$d/logs/error.log" -p "$d" -c "$d/nginx.conf" > "$d/salida" 2>&1 &
    local pid=$!
    for _ in $(seq 1 100); do
        curl -s -o /dev/null "http://127.0.0.1:$puerto/api/ping" && break
        sleep 0.05
    done
    echo "$pid http://127.0.0.1:$puerto"
}

# The pid and every child process of it (nginx's workers; an engine's threads count in its own).
procesos() { echo "$1" $(ps -o pid= --ppid "$1" 2> /dev/null || true); }

# Processor time, in ticks, of the processes given (user + system, threads that ended included).
ticks() {
    local t=0 p
    for p in "$@"; do
        [ -r "/proc/$p/stat" ] || continue
        t=$((t + $(sed 's/^.*) //' "/proc/$p/stat" | awk '{print $12 + $13}')))
    done
    echo "$t"
}

# One wrk run against a server: "requests/s p99_ms cpu_us_per_request errors".
medir() {
    local pid=$1 url=$2 antes despues salida
    local -a ps_
    read -r -a ps_ <<< "$(procesos "$pid")"
    antes=$(ticks "${ps_[@]}")
    salida=$(wrk -t"$HILOS" -c"$CONEXIONES" -d"$DURACION" --latency "$url/api/ping")
    despues=$(ticks "${ps_[@]}")
    echo "$salida" | awk -v dt=$((despues - antes)) -v tick="$TICK" '
        function ms(v) {
            if (v ~ /us$/) return v / 1000
            if (v ~ /ms$/) return v + 0
            if (v ~ /s$/) return v * 1000
            return v
        }
        / requests in / {n = $1}
        /Requests\/sec/ {rps = $2}
        /^ +99%/ {p99 = ms($2)}
        /Non-2xx|Socket errors/ {sub(/^ +/, ""); err = err $0 "; "}
        END {printf "%.0f %.2f %.1f %s\n", rps, p99, n ? dt / tick * 1e6 / n : 0, err ? err : "-"}'
}

read -r PID URL <<< "$(arrancar_motor "$BIN" motor "$BASE")"
PIDS+=("$PID")
[ -n "${URL:-}" ] || exit 1
rss() { awk '/^VmRSS/ {print $2 " kB"}' "/proc/$PID/status"; }
sleep 1
echo "motor: $URL (pid $PID), RSS en reposo: $(rss)"
SERVIDORES=("motor $PID $URL")
if [ -n "$ANTES" ]; then
    read -r PID_A URL_A <<< "$(arrancar_motor "$ANTES" antes $((BASE + 60)))"
    PIDS+=("$PID_A")
    echo "motor anterior: $URL_A (pid $PID_A)"
    SERVIDORES+=("antes $PID_A $URL_A")
fi
if [ -n "$NGINX" ]; then
    read -r PID_N URL_N <<< "$(arrancar_nginx)"
    PIDS+=("$PID_N")
    echo "nginx: $URL_N (pid $PID_N, $(($(procesos "$PID_N" | wc -w) - 1)) workers)"
    SERVIDORES=("nginx $PID_N $URL_N" "${SERVIDORES[@]}")
fi

echo "--- GET /api/ping, $CONEXIONES conexiones, $HILOS hilos, $DURACION, $RONDAS rondas alternadas"
echo "ronda servidor peticiones/s p99_ms cpu_us_por_peticion errores"
RESULTADOS="$TRABAJO/resultados"
for ronda in $(seq 1 "$RONDAS"); do
    # Each round starts with a different server, so no one always follows the same neighbour.
    n=${#SERVIDORES[@]}
    for i in $(seq 0 $((n - 1))); do
        read -r nombre pid url <<< "${SERVIDORES[$(((i + ronda - 1) % n))]}"
        linea="$ronda $nombre $(medir "$pid" "$url")"
        echo "$linea" | tee -a "$RESULTADOS"
    done
    echo "carga: $(cut -d' ' -f1-3 /proc/loadavg)"
done

# min / median / max per server, and each engine's ratios to nginx of the same round.
python3 - "$RESULTADOS" << 'FIN'
import statistics, sys
filas = [l.split(maxsplit=5) for l in open(sys.argv[1])]
por = {}
for ronda, nombre, rps, p99, cpu, _ in filas:
    por.setdefault(nombre, {})[int(ronda)] = (float(rps), float(p99), float(cpu))
def tres(vs, f):
    vs = sorted(vs)
    return " / ".join(f.format(v) for v in (vs[0], statistics.median(vs), vs[-1]))
print("servidor: peticiones/s | p99 ms | cpu µs por petición (min / mediana / max)")
for nombre, rondas in por.items():
    v = list(rondas.values())
    print(f"{nombre}: {tres([x[0] for x in v], '{:,.0f}')} | {tres([x[1] for x in v], '{:.2f}')}"
          f" | {tres([x[2] for x in v], '{:.1f}')}")
piso = por.get("nginx")
if piso:
    for nombre, rondas in por.items():
        if nombre == "nginx":
            continue
        comunes = [r for r in rondas if r in piso]
        cpu = [rondas[r][2] / piso[r][2] for r in comunes if piso[r][2]]
        rps = [rondas[r][0] / piso[r][0] for r in comunes if piso[r][0]]
        if cpu:
            print(f"{nombre} ÷ nginx: cpu por petición {tres(cpu, '{:.2f}')} ×,"
                  f" peticiones/s {tres(rps, '{:.2f}')} ×")
FIN

echo "--- GET /api/status, $CONEXIONES conexiones, $HILOS hilos, $DURACION (motor)"
wrk -t"$HILOS" -c"$CONEXIONES" -d"$DURACION" --latency "$URL/api/status" |
    awk '/Requests\/sec/ {print "peticiones/s: " $2} /^ +99%/ {print "latencia p99: " $2}
         /Non-2xx|Socket errors/ {print}'
sleep 1
echo "RSS en reposo tras la carga: $(rss)"
