// QR code of a page rendered by the engine (pngPagina). The code covers a small part of the
// sheet and the detector misses a small code in a large image, so the page is searched in
// overlapping tiles (4 columns, 5 rows, 40 % overlap), each enlarged twice, after the whole
// page at its own size.

import { _cargarImagenQR, _ladosImagenQR, _qrDisponibleNavegador } from './qr_imagen.js';

// The zones in search order: {x, y, w, h, f}.
export function _zonasQRPagina(W, H) {
  const zonas = [{ x: 0, y: 0, w: W, h: H, f: 1 }];
  const cw = Math.ceil(W / 4);
  const ch = Math.ceil(H / 5);
  const dx = Math.max(1, Math.round(cw * 0.6));
  const dy = Math.max(1, Math.round(ch * 0.6));
  for (let y = 0; y < H; y += dy) {
    for (let x = 0; x < W; x += dx) {
      const w = Math.min(cw, W - x);
      const h = Math.min(ch, H - y);
      if (w > 80 && h > 80) zonas.push({ x: x, y: y, w: w, h: h, f: 2 });
    }
  }
  return zonas;
}

function _esQRDeDte(texto) {
  return typeof texto === 'string' && (texto.indexOf('codGen') >= 0 || texto.indexOf('codigoGeneracion') >= 0);
}

export async function _leerQRPagina(dataUrl) {
  try {
    if (!_qrDisponibleNavegador()) return null;
    let detector;
    try {
      detector = new window.BarcodeDetector({ formats: ['qr_code'] });
    } catch (e) {
      return null; // a detector without QR codes reads none: the page is read by its text
    }
    const img = await _cargarImagenQR(dataUrl);
    if (!img) return null;
    const lados = _ladosImagenQR(img);
    const zonas = _zonasQRPagina(lados.w, lados.h);
    const lienzo = document.createElement('canvas');
    const ctx = lienzo.getContext('2d');
    for (let i = 0; i < zonas.length; i++) {
      const z = zonas[i];
      try {
        lienzo.width = Math.min(Math.round(z.w * z.f), 4000);
        lienzo.height = Math.min(Math.round(z.h * z.f), 4000);
        ctx.fillStyle = '#ffffff';
        ctx.fillRect(0, 0, lienzo.width, lienzo.height);
        ctx.drawImage(img, z.x, z.y, z.w, z.h, 0, 0, lienzo.width, lienzo.height);
        const codigos = await detector.detect(lienzo);
        for (let k = 0; codigos && k < codigos.length; k++) {
          if (codigos[k] && _esQRDeDte(codigos[k].rawValue)) return codigos[k].rawValue;
        }
      } catch (e) {
        // a zone the detector cannot take: the next zone may still hold the code
      }
    }
    return null;
  } catch (e) {
    return null; // no code read: the page is read as one without a QR, never as a failure
  }
}
