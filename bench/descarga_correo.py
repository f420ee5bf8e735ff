#!/usr/bin/env python3
"""Whole mailbox download of a private Dovecot holding N messages (half with a DTE JSON and
its PDF, the rest plain noise) through the real engine's routes: messages per second and the
engine's peak memory (VmHWM), beside Python's imaplib fetching the same messages alone
(RFC822) from the same mailbox in the same run.

    python3 bench/descarga_correo.py [build/velarix[,otro/velarix...]] [mensajes] [rondas] [factura]

With "factura" each PDF is named Factura-<n>.pdf instead of by its generation code, so that
every one must be read; imaplib then also hands each PDF it fetched to a reader of PDFs in
place (`bench_pdf_aislado --en-sitio`, the engine's own readers called as a library is), the
bare tool's whole work.

Each round fetches with imaplib, then downloads with each engine named (one running engine
each, its documents cleared before every download), so that every ratio compares runs made
in the same minute on a shared machine; min, median and max of the rounds are printed.
"""
import base64
import datetime
import email
import email.policy
import imaplib
import json
import os
import shutil
import ssl
import struct
import subprocess
import sys
import tempfile
import time
import urllib.request

RAIZ = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
GUION = os.path.join(RAIZ, 'tests', 'mail', 'dovecot.sh')
USUARIO, CLAVE = 'bench@prueba.test', 'clave-bench'


def pdf(texto):
    contenido = 'BT /F1 12 Tf 40 700 Td (%s) Tj ET' % texto
    objs = ['<< /Type /Catalog /Pages 2 0 R >>', '<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
            '<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R '
            '/Resources << /Font << /F1 5 0 R >> >> >>',
            '<< /Length %d >>\nstream\n%s\nendstream' % (len(contenido), contenido),
            '<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>']
    s, pos = '%PDF-1.4\n', []
    for i, o in enumerate(objs):
        pos.append(len(s))
        s += '%d 0 obj\n%s\nendobj\n' % (i + 1, o)
    x = len(s)
    s += 'xref\n0 %d\n0000000000 65535 f \n' % (len(objs) + 1) + ''.join('%010d 00000 n \n' % p for p in pos)
    return (s + 'trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n' % (len(objs) + 1, x)).encode()


def dte(n):
    cod = '11111111-AAAA-4BBB-8CCC-%012d' % n
    return cod, json.dumps({
        'identificacion': {'version': 3, 'ambiente': '01', 'tipoDte': '03', 'codigoGeneracion': cod,
                           'numeroControl': 'DTE-03-M001P001-%015d' % n, 'fecEmi': '2025-01-06'},
        'emisor': {'nit': '06141234567890', 'nrc': '1234567', 'nombre': 'PROVEEDOR %d' % (n % 50)},
        'receptor': {'nit': '06149876543210', 'nombre': 'CONTRIBUYENTE'},
        'cuerpoDocumento': [{'numItem': 1, 'descripcion': 'Servicio', 'ventaGravada': 100.0}],
        'resumen': {'totalGravada': 100.0, 'tributos': [{'codigo': '20', 'valor': 13.0}],
                    'montoTotalOperacion': 113.0, 'totalPagar': 113.0}}).encode()


def adjunto(nombre, tipo, datos):
    b = base64.encodebytes(datos).decode().replace('\n', '\r\n')
    return ('Content-Type: %s; name="%s"\r\nContent-Disposition: attachment; filename="%s"\r\n'
            'Content-Transfer-Encoding: base64\r\n\r\n%s' % (tipo, nombre, nombre, b))


FACTURA = len(sys.argv) > 4 and sys.argv[4] == 'factura'


def mensaje(n):
    partes = ['Content-Type: text/plain; charset=utf-8\r\n\r\n' + ('Texto del correo %d. ' % n) * 40 + '\r\n']
    if n % 2 == 0:
        cod, j = dte(n)
        asunto = 'Factura electronica %d' % n
        partes += [adjunto(cod + '.json', 'application/json', j), adjunto(('Factura-%d' % n if FACTURA else cod) + '.pdf', 'application/pdf', pdf(cod))]
    else:
        asunto = 'Boletin %d' % n
    m = ('MIME-Version: 1.0\r\nFrom: Proveedor <v%d@proveedor.com.sv>\r\nTo: %s\r\nSubject: %s\r\n'
         'Message-ID: <m%d@bench>\r\nContent-Type: multipart/mixed; boundary="B"\r\n\r\n' % (n % 50, USUARIO, asunto, n))
    return (m + ''.join('--B\r\n' + p + '\r\n' for p in partes) + '--B--\r\n').encode()


def pedir(url, cuerpo=None):
    datos = None if cuerpo is None else json.dumps(cuerpo).encode()
    with urllib.request.urlopen(urllib.request.Request(url, data=datos, method='POST' if datos else 'GET')) as r:
        return json.loads(r.read())


def leer_pdfs(lector, crudo):
    """Hands each PDF attachment of one message to the in-place reader and waits its answer."""
    for parte in email.message_from_bytes(crudo, policy=email.policy.compat32).walk():
        if parte.get_content_type() != 'application/pdf':
            continue
        d = parte.get_payload(decode=True)
        lector.stdin.write(struct.pack('<Q', len(d)) + d)
        lector.stdin.flush()
        lector.stdout.readline()


def imaplib_solo(puerto, ca, desde, lector=None):
    ctx = ssl.create_default_context(cafile=ca)
    t0 = time.perf_counter()
    im = imaplib.IMAP4_SSL('127.0.0.1', puerto, ssl_context=ctx)
    im.login(USUARIO, CLAVE)
    im.select('INBOX', readonly=True)
    _, ids = im.search(None, '(SINCE %s)' % desde)
    bytes_ = 0
    nums = ids[0].split()
    for num in nums:
        _, d = im.fetch(num, '(RFC822)')
        bytes_ += len(d[0][1])
        if lector:
            leer_pdfs(lector, d[0][1])
    im.logout()
    return time.perf_counter() - t0, len(nums), bytes_


class Motor:
    def __init__(self, binario, tmp, k, ca, puerto):
        casa = os.path.join(tmp, 'motor%d' % k)
        os.mkdir(casa)
        env = dict(os.environ, VELARIX_SIN_VENTANA='1', VELARIX_HOME=casa, VELARIX_CA_FILE=ca,
                   VELARIX_PUERTO='%d' % (30000 + (os.getpid() * 7 + 200 * k) % 20000))
        self.binario = binario
        self.proc = subprocess.Popen([binario], env=env, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, text=True)
        linea = ''
        while 'http://' not in linea:
            linea = self.proc.stdout.readline()
        self.url = linea[linea.index('http://'):].strip()
        prot = pedir(self.url + '/api/proteger-secreto', {'secreto': CLAVE})['protegido']
        self.cuenta = {'email': USUARIO, 'pass': prot, 'provider': 'imap', 'host': '127.0.0.1',
                       'port': str(puerto)}

    def descargar(self, hoy):
        pedir(self.url + '/api/limpiar', {})
        t0 = time.perf_counter()
        pedir(self.url + '/api/descargar', {'cuentas': [self.cuenta], 'desde': hoy, 'hasta': hoy})
        while pedir(self.url + '/api/status')['activo']:
            time.sleep(0.05)
        t = time.perf_counter() - t0
        return t, pedir(self.url + '/api/status')['docs_count']

    def memoria_pico(self):
        with open('/proc/%d/status' % self.proc.pid) as f:
            return int(next(l for l in f if l.startswith('VmHWM')).split()[1]) / 1024

    def terminar(self):
        self.proc.terminate()
        self.proc.wait()


def rango(v, fmt):
    v = sorted(v)
    return '%s / %s / %s' % (fmt % v[0], fmt % v[len(v) // 2], fmt % v[-1])


def main():
    binarios = (sys.argv[1] if len(sys.argv) > 1 else os.path.join(RAIZ, 'build', 'velarix')).split(',')
    total = int(sys.argv[2]) if len(sys.argv) > 2 else 2000
    rondas = int(sys.argv[3]) if len(sys.argv) > 3 else 1
    tmp = tempfile.mkdtemp(prefix='velarix-bench-correo-')
    os.chmod(tmp, 0o755)  # Dovecot's own users must reach the mailbox inside
    dov = os.path.join(tmp, 'dovecot')
    puerto = int(subprocess.check_output(['bash', GUION, 'start', dov, USUARIO, CLAVE], text=True).strip())
    motores, lector = [], None
    try:
        nuevo = os.path.join(dov, 'home', 'Maildir', 'new')
        dueno = os.stat(nuevo)
        for n in range(total):
            ruta = os.path.join(nuevo, '%d.%06d.bench' % (time.time_ns(), n))
            with open(ruta, 'wb') as f:
                f.write(mensaje(n))
            os.chown(ruta, dueno.st_uid, dueno.st_gid)
        ca = os.path.join(dov, 'ca.pem')
        # The download's window is in El Salvador's days (UTC-6).
        hoy = (datetime.datetime.now(datetime.timezone.utc) - datetime.timedelta(hours=6)).date().isoformat()
        desde = datetime.date.today().strftime('%d-%b-%Y')
        # A first bare fetch warms Dovecot's index, so every round reads the same state.
        imaplib_solo(puerto, ca, desde)
        motores = [Motor(b, tmp, k, ca, puerto) for k, b in enumerate(binarios)]
        if FACTURA:
            lector = subprocess.Popen([os.path.join(os.path.dirname(binarios[0]), 'bench_pdf_aislado'),
                                       '--en-sitio'], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        t_imaplib, t_motor, docs = [], [[] for _ in motores], [set() for _ in motores]
        for r in range(rondas):
            t, n, bytes_ = imaplib_solo(puerto, ca, desde, lector)
            t_imaplib.append(t)
            linea = 'ronda %d: imaplib %.2f s' % (r + 1, t)
            for k, m in enumerate(motores):
                tm, d = m.descargar(hoy)
                t_motor[k].append(tm)
                docs[k].add(d)
                linea += '; %s %.2f s (%.2fx)' % (m.binario, tm, tm / t)
            print(linea, flush=True)
        print('mensajes: %d (%.1f MB), %d rondas; min / mediana / max' % (n, bytes_ / 1e6, rondas))
        print('imaplib, traer (RFC822)%s: %s s, %s mensajes/s'
              % (' y leer sus PDF en sitio' if lector else '', rango(t_imaplib, '%.2f'),
                 rango([n / t for t in t_imaplib], '%.0f')))
        for k, m in enumerate(motores):
            print('descarga completa, %s: %s s, %s mensajes/s, documentos %s, memoria pico %.1f MB'
                  % (m.binario, rango(t_motor[k], '%.2f'), rango([n / t for t in t_motor[k]], '%.0f'),
                     sorted(docs[k]), m.memoria_pico()))
            print('relacion motor / imaplib de la misma ronda: %s'
                  % rango([a / b for a, b in zip(t_motor[k], t_imaplib)], '%.2fx'))
    finally:
        for m in motores:
            m.terminar()
        if lector:
            lector.stdin.close()
            lector.wait()
        subprocess.call(['bash', GUION, 'stop', dov])
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == '__main__':
    main()
