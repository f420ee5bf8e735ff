#!/usr/bin/env bash
# Runs every benchmark for `make bench`. Figures only: nothing here fails the build.
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
echo "=== ping y status (HTTP)"
bash bench/ping.sh "$BUILD/velarix" || true
echo "=== lector tolerante de DTE (documentos/s y MB/s)"
cmake --build "$BUILD" --target bench_lector_dte > /dev/null &&
    "$BUILD/bench_lector_dte" || true
python3 bench/lector_dte_python.py || true
echo "=== lectura de PDF (llave con QR, emisor por posicion, imagen de pagina)"
cmake --build "$BUILD" --target bench_pdfread > /dev/null &&
    "$BUILD/bench_pdfread" || true
cmake --build "$BUILD" --target bench_pdf_aislado > /dev/null &&
    "$BUILD/bench_pdf_aislado" ../shared/corpus/hostile/pdf-mangled-2994.pdf || true
echo "=== pagina que se infla a megabytes de texto frente a una valida de su tamano; 1.000 PDF seguidos"
"$BUILD/bench_pdf_aislado" --inflado || true
python3 bench/pdf_seguidos.py "$BUILD/bench_pdf_aislado" 1000 3 || true
echo "=== ventas en la pagina (5,000 ventas: ingreso, registro, libros, anexos)"
cmake --build "$BUILD" --target velarix > /dev/null &&
    VELARIX_BIN="$BUILD/velarix" node bench/ventas_page.js 5000 5 || true
echo "=== pagina: 5.000 compras (registro, libro, Anexo 3, Excel)"
VELARIX_BIN="$BUILD/velarix" node bench/compras_page.js 5000 3 || true
echo "=== completado desde Hacienda (50 PDF contra el sustituto local; fusion en la pagina)"
VELARIX_BIN="$BUILD/velarix" node bench/completar_mh.js 50 2 || true
echo "=== IMAP: login y carpetas, 200 mensajes de 50 KB (ConexionCorreo frente a imaplib)"
cmake --build "$BUILD" --target bench_imap > /dev/null &&
    "$BUILD/bench_imap" 200 3 || true
echo "=== IMAP hostil: respuestas sueltas y lista de carpetas larga frente a un servidor llano"
cmake --build "$BUILD" --target bench_imap_hostil > /dev/null &&
    "$BUILD/bench_imap_hostil" 16 40000 || true
echo "=== archivo: guardar 2.000 documentos, libros en PDF"
VELARIX_BIN="$BUILD/velarix" node bench/archivo.js 2000 70 || true
echo "=== respaldo: restaurar 1.200 archivos frente a unzip; configuracion de 200.000 claves"
VELARIX_BIN="$BUILD/velarix" node bench/respaldo.js 1200 5 200000 2 || true
echo "=== respaldo inflado: copia de 1 MB hecha para inflarse frente a una valida; mes de 50.000 ventas"
VELARIX_BIN="$BUILD/velarix" node bench/respaldo_inflado.js 3 50000 || true
