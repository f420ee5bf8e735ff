#!/usr/bin/env python3
"""Hostile mails beside valid mails of the same size, each downloaded alone through the real
engine's routes from a private Dovecot: the download's time and the engine's peak memory
(VmHWM, a fresh engine process for each download), and the ratio hostile / valid.

    python3 bench/hostil_correo.py [build/velarix[,otro/velarix...]] [casos]

casos: a comma list of zip, pdf, partes, enlaces (all by default). The links case serves its
links from a local server that sends a byte every 50 ms.
"""
import http.server
import json
import os
import random
import socketserver
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib
import datetime

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from descarga_correo import GUION, USUARIO, CLAVE, Motor, adjunto, dte, pdf  # noqa: E402

AL_AZAR = random.Random(43)


def correo(asunto, partes, n=0):
    m = ('MIME-Version: 1.0\r\nFrom: Proveedor <v@proveedor.com.sv>\r\nTo: %s\r\nSubject: %s\r\n'
         'Message-ID: <h%d@bench>\r\nContent-Type: multipart/mixed; boundary="B"\r\n\r\n' % (USUARIO, asunto, n))
    return (m + ''.join('--B\r\n' + p + '\r\n' for p in partes) + '--B--\r\n').encode()


def texto(t):
    return 'Content-Type: text/plain; charset=utf-8\r\n\r\n' + t + '\r\n'


def le(v, n):
    return v.to_bytes(n, 'little')


def zip_repetido():
    """One deflate stream of 25 MiB + 1 listed ten times, each listing declaring 1,000 bytes."""
    datos = b'\0' * ((25 << 20) + 1)
    c = zlib.compressobj(9, zlib.DEFLATED, -15)
    flujo = c.compress(datos) + c.flush()
    crc = zlib.crc32(datos)
    nombre = b'a.pdf'
    local = b'PK\3\4' + le(20, 2) + le(0, 2) + le(8, 2) + le(0, 4) + le(crc, 4) + le(len(flujo), 4) + \
        le(1000, 4) + le(len(nombre), 2) + le(0, 2) + nombre
    cd = b''
    for k in range(10):
        n = nombre if k == 0 else b'a%d.pdf' % k
        cd += b'PK\1\2' + le(20, 2) + le(20, 2) + le(0, 2) + le(8, 2) + le(0, 4) + le(crc, 4) + \
            le(len(flujo), 4) + le(1000, 4) + le(len(n), 2) + le(0, 6) + le(0, 2) + le(0, 4) + le(0, 4) + n
    cuerpo = local + flujo
    return cuerpo + cd + b'PK\5\6' + le(0, 4) + le(10, 2) + le(10, 2) + le(len(cd), 4) + le(len(cuerpo), 4) + le(0, 2)


def zip_valido(tamano):
    """A ZIP of JSON members that do not compress, about `tamano` bytes."""
    import io
    import zipfile
    b = io.BytesIO()
    with zipfile.ZipFile(b, 'w', zipfile.ZIP_DEFLATED) as z:
        k = 0
        while b.tell() < tamano:
            z.writestr('d%d.json' % k, json.dumps({'x': AL_AZAR.randbytes(3000).hex()}))
            k += 1
    return b.getvalue()


def pdf_flujo(flujo):
    """A one-page PDF whose content stream is the zlib stream given."""
    objs = [b'<< /Type /Catalog /Pages 2 0 R >>', b'<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
            b'<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R '
            b'/Resources << /Font << /F1 5 0 R >> >> >>',
            b'<< /Length %d /Filter /FlateDecode >>\nstream\n' % len(flujo) + flujo + b'\nendstream',
            b'<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>']
    s, pos = b'%PDF-1.4\n', []
    for i, o in enumerate(objs):
        pos.append(len(s))
        s += b'%d 0 obj\n' % (i + 1) + o + b'\nendobj\n'
    x = len(s)
    s += b'xref\n0 %d\n0000000000 65535 f \n' % (len(objs) + 1) + b''.join(b'%010d 00000 n \n' % p for p in pos)
    return s + b'trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n' % (len(objs) + 1, x)


def pdf_inflado():
    """A page whose content inflates to 1 GiB of blanks before one line of text."""
    c = zlib.compressobj(9)
    trozo = b' ' * (1 << 24)
    flujo = b''.join(c.compress(trozo) for _ in range(64))
    flujo += c.compress(b'BT /F1 12 Tf 40 700 Td (DTE-03-M001P001-000000000000001) Tj ET') + c.flush()
    return pdf_flujo(flujo)


def pdf_valido(tamano):
    """A page of text whose stream, of data that does not compress, is about `tamano` bytes."""
    relleno = b'%' + AL_AZAR.randbytes(tamano // 2).hex().encode() + b'\n'
    return pdf_flujo(zlib.compress(relleno + b'BT /F1 12 Tf 40 700 Td (DTE-03-M001P001-000000000000001) Tj ET', 9))


def partes(n):
    return [texto('p') for _ in range(n)]


class Lento(http.server.BaseHTTPRequestHandler):
    goteo = 0.05

    def do_GET(self):
        cuerpo = b' ' * 400 + dte(int(self.path.strip('/').split('.')[0][1:]))[1]
        self.send_response(200)
        self.send_header('Content-Length', str(len(cuerpo)))
        self.end_headers()
        try:
            if self.path.startswith('/l'):
                for b in cuerpo:
                    self.wfile.write(bytes([b]))
                    self.wfile.flush()
                    time.sleep(self.goteo)
            else:
                self.wfile.write(cuerpo)
        except OSError:
            pass

    def log_message(self, *a):
        pass


def casos(url_enlaces):
    zr = zip_repetido()
    zv = zip_valido(len(zr))
    yield ('zip', '60 ZIPs that list one stream ten times (%d KB each)' % (len(zr) // 1024),
           [correo('DTE lote', [texto('x')] + [adjunto('z%d.zip' % k, 'application/zip', zr) for k in range(60)])],
           [correo('DTE lote', [texto('x')] + [adjunto('z%d.zip' % k, 'application/zip', zv) for k in range(60)])])
    pi = pdf_inflado()
    yield ('pdf', 'a %d KB PDF whose page inflates to 1 GiB of blanks' % (len(pi) // 1024),
           [correo('DTE pdf', [texto('x'), adjunto('factura.pdf', 'application/pdf', pi)])],
           [correo('DTE pdf', [texto('x'), adjunto('factura.pdf', 'application/pdf', pdf_valido(len(pi)))])])
    muchas = correo('DTE partes', partes(100000))
    yield ('partes', 'a mail of 100,000 parts (%.1f MB)' % (len(muchas) / 1e6), [muchas],
           [correo('DTE partes', [texto('x'), adjunto('grande.pdf', 'application/pdf',
                                                     pdf_valido(len(muchas) * 3 // 4))])])
    enl = lambda p: correo('DTE enlaces', [texto(' '.join('%s/%s%d.json' % (url_enlaces, p, k) for k in range(8)))])
    yield ('enlaces', 'a mail of 8 links that send a byte every 50 ms', [enl('l')], [enl('r')])


def una_descarga(binario, tmp, k, mensajes, env):
    dov = os.path.join(tmp, 'dov%d' % k)
    puerto = int(subprocess.check_output(['bash', GUION, 'start', dov, USUARIO, CLAVE], text=True).strip())
    try:
        nuevo = os.path.join(dov, 'home', 'Maildir', 'new')
        dueno = os.stat(nuevo)
        for n, m in enumerate(mensajes):
            ruta = os.path.join(nuevo, '%d.%06d.bench' % (time.time_ns(), n))
            with open(ruta, 'wb') as f:
                f.write(m)
            os.chown(ruta, dueno.st_uid, dueno.st_gid)
        viejo = dict(os.environ)
        os.environ.update(env)
        try:
            motor = Motor(binario, tmp, k, os.path.join(dov, 'ca.pem'), puerto)
        finally:
            os.environ.clear()
            os.environ.update(viejo)
        try:
            hoy = (datetime.datetime.now(datetime.timezone.utc) - datetime.timedelta(hours=6)).date().isoformat()
            t, _ = motor.descargar(hoy)
            return t, motor.memoria_pico()
        finally:
            motor.terminar()
    finally:
        subprocess.call(['bash', GUION, 'stop', dov])


def main():
    binarios = (sys.argv[1] if len(sys.argv) > 1 else 'build/velarix').split(',')
    elegidos = (sys.argv[2] if len(sys.argv) > 2 else 'zip,pdf,partes,enlaces').split(',')
    tmp = tempfile.mkdtemp(prefix='velarix-bench-hostil-')
    os.chmod(tmp, 0o755)
    srv = socketserver.ThreadingTCPServer(('127.0.0.1', 0), Lento)
    srv.daemon_threads = True
    threading.Thread(target=srv.serve_forever, daemon=True).start()
    env = {'VELARIX_ENLACES_LOCALES': '1'}
    k = 0
    for nombre, que, hostiles, validos in casos('http://127.0.0.1:%d' % srv.server_address[1]):
        if nombre not in elegidos:
            continue
        for b in binarios:
            k += 1
            tv, mv = una_descarga(b, tmp, k, validos, env)
            k += 1
            th, mh = una_descarga(b, tmp, k, hostiles, env)
            print('%s | %s | %.2f s, %.0f MB | %.2f s, %.0f MB | %.1fx, %.1fx' %
                  (b, que, tv, mv, th, mh, th / tv, mh / mv), flush=True)
    srv.shutdown()


if __name__ == '__main__':
    main()
