// Keep-alive: the engine lives while this page pings it, and ends a little after the page has
// sent its close notice (unless the page comes back, as in a reload). Runs before the access
// lock, on its own.

(function () {
  'use strict';

  function ping() {
    try {
      fetch('/api/ping', { cache: 'no-store' }).catch(() => {}); // a missed ping: the next one, 3 s later, counts
    } catch (e) { console.error(e); /* no engine to tell */ }
  }

  function avisarCierre() {
    try {
      if (navigator.sendBeacon) navigator.sendBeacon('/api/cerrar-ventana', '1');
      else fetch('/api/cerrar-ventana', { method: 'POST', keepalive: true }).catch(() => {}); // the engine also ends when the pings stop
    } catch (e) { console.error(e); /* the page is going anyway */ }
  }

  ping();
  setInterval(ping, 3000);
  // A browser may freeze a page in the background: ping as soon as it is back.
  document.addEventListener('visibilitychange', () => { if (!document.hidden) ping(); });
  window.addEventListener('focus', ping);
  window.addEventListener('pageshow', ping);
  // Only when the page really goes: before-unload may still be cancelled by the user at the
  // page's own leave prompt, and a notice sent then would count a page that stays.
  window.addEventListener('pagehide', avisarCierre);
})();
