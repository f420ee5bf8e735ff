// QR codes read by the browser's barcode detector: availability, image loading and the QR
// of an image file the user loads. No function here throws; every promise resolves.

export function _qrDisponibleNavegador() {
  return typeof window !== 'undefined' && typeof window.BarcodeDetector === 'function';
}

// The image of a data URL, or null when it does not load.
export function _cargarImagenQR(dataUrl) {
  return new Promise((listo) => {
    try {
      const img = new Image();
      img.onload = () => { listo(img); };
      img.onerror = () => { listo(null); };
      img.src = dataUrl;
    } catch (e) {
      listo(null); // an image the browser refuses is one without a code: the promise still resolves
    }
  });
}

export function _ladosImagenQR(img) {
  return { w: img.naturalWidth || img.width || 0, h: img.naturalHeight || img.height || 0 };
}

// Small codes (receipts) need more resolution: the whole image at scales 1, 2 and 3.
export async function _leerQRImagen(dataUrl) {
  try {
    if (!_qrDisponibleNavegador()) return null;
    const img = await _cargarImagenQR(dataUrl);
    if (!img) return null;
    const lados = _ladosImagenQR(img);
    const escalas = [1, 2, 3];
    for (let i = 0; i < escalas.length; i++) {
      try {
        const lienzo = document.createElement('canvas');
        lienzo.width = Math.min(lados.w * escalas[i], 4000);
        lienzo.height = Math.min(lados.h * escalas[i], 4000);
        const ctx = lienzo.getContext('2d');
        ctx.imageSmoothingEnabled = true;
        ctx.drawImage(img, 0, 0, lienzo.width, lienzo.height);
        const detector = new window.BarcodeDetector({ formats: ['qr_code'] });
        const codigos = await detector.detect(lienzo);
        if (codigos && codigos.length) {
          for (let k = 0; k < codigos.length; k++) {
            const v = codigos[k] && codigos[k].rawValue;
            if (typeof v === 'string' && v.indexOf('codGen') >= 0) return v;
          }
          return (codigos[0] && codigos[0].rawValue) || null;
        }
      } catch (e) {
        // a scale the detector cannot take: a larger one may still read the code
      }
    }
    return null;
  } catch (e) {
    return null; // no code read: the file is read as one without a QR, never as a failure
  }
}
