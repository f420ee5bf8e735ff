#!/usr/bin/env python3
"""CPython's json loading the same sample files as bench_lector_dte, repeated alike."""
import json
import pathlib
import sys
import time

carpeta = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else \
    pathlib.Path(__file__).resolve().parent.parent.parent / "shared" / "corpus" / "dte-samples"
minimo = int(sys.argv[2]) if len(sys.argv) > 2 else 10000
muestras = [p.read_bytes() for p in sorted(carpeta.glob("*.json"))]
if not muestras:
    sys.exit(f"sin muestras en {carpeta}")
lote = []
while len(lote) < minimo:
    lote.extend(muestras)
total = sum(len(b) for b in lote)


def cargar():
    for b in lote:
        json.loads(b.decode("utf-8"))


mejor = float("inf")
for _ in range(7):
    t0 = time.thread_time()
    cargar()
    mejor = min(mejor, time.thread_time() - t0)
print(f"{len(lote)} documentos, {total / 1e6:.2f} MB, mejor de 7 rondas, tiempo de CPU, Python {sys.version.split()[0]}")
print(f"{'CPython json.loads':34s} {len(lote) / mejor:12.0f} {total / 1e6 / mejor:10.1f}")
