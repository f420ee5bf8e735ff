#!/usr/bin/env python3
"""1,000 PDFs read one after another by each build named, rounds alternating between them:
the key-only route of "/api/completar-mh" (200 files a request), `_leer_pdf_aislado` alone,
and the same reading in place (`_leer_pdf_aqui`), each build's `bench_pdf_aislado --mil`.

    python3 bench/pdf_seguidos.py build/bench_pdf_aislado,piso/bench_pdf_aislado [pdfs] [rondas]

Ratios are to the first build's figure of the same round.
"""
import subprocess
import sys


def main():
    binarios = sys.argv[1].split(',')
    n = sys.argv[2] if len(sys.argv) > 2 else '1000'
    rondas = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    cifras = {b: [] for b in binarios}
    for r in range(rondas):
        for b in (binarios if r % 2 == 0 else binarios[::-1]):
            salida = subprocess.check_output([b, '--mil', n], text=True).split()
            cifras[b].append(dict(zip(salida[0::2], map(float, salida[1::2]))))
            print('ronda %d %s: %s' % (r + 1, b, ' '.join(salida)), flush=True)
    base = binarios[-1]

    def rango(v, f):
        v = sorted(v)
        return '%s / %s / %s' % (f % v[0], f % v[len(v) // 2], f % v[-1])

    for clave in ('ruta', 'aislado', 'aqui', 'cpu'):
        for b in binarios:
            print('%-8s %-40s %s s' % (clave, b, rango([c[clave] for c in cifras[b]], '%.2f')), end='')
            if b != base:
                print('  %s x %s' % (rango([a[clave] / p[clave] for a, p in zip(cifras[b], cifras[base])], '%.2f'), base), end='')
            print('  %s x en sitio' % rango([c[clave] / c['aqui'] for c in cifras[b]], '%.2f'))


if __name__ == '__main__':
    main()
