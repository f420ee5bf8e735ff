# The same mailbox through Python's imaplib, for comparison with bench/imap.cpp.
import imaplib
import ssl
import sys
import time

host, puerto, ca, rondas = sys.argv[1], int(sys.argv[2]), sys.argv[3], int(sys.argv[4])
ctx = ssl.create_default_context(cafile=ca)
for r in range(rondas):
    t0 = time.perf_counter()
    m = imaplib.IMAP4_SSL(host, puerto, ssl_context=ctx)
    m.login("usuario@prueba.test", "clave-de-prueba")
    carpetas = m.list()[1]
    t_login = time.perf_counter() - t0
    t1 = time.perf_counter()
    m.select('"INBOX"', readonly=True)
    nums = m.search(None, "(SINCE 01-Jan-2000 BEFORE 01-Jan-2100)")[1][0].split()
    total = 0
    for n in nums:
        total += len(m.fetch(n, "(RFC822)")[1][0][1])
    t_fetch = time.perf_counter() - t1
    m.logout()
    print("imaplib (Python) ronda %d: login+LIST (%d carpetas) %.1f ms; %d mensajes en %.3f s: %.0f mensajes/s, %.1f MB/s"
          % (r + 1, len(carpetas), t_login * 1000, len(nums), t_fetch, len(nums) / t_fetch, total / t_fetch / 1e6))
