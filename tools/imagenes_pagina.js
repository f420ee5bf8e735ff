// Draws the page's three pictures with headless Chromium and writes them to web/img/:
// logo.png (820 x 215, transparent, for the dark blue header), mapa.jpg (460 x 554, the lock
// card's background) and icono.png (64 x 64, the page icon, also written into web/index.html).
//
//   node tools/imagenes_pagina.js
//
// The files are committed; the build only embeds them. Run this again after changing a drawing
// (it needs Debian's chromium and the URW Gothic and Nimbus Sans faces of fonts-urw-base35).
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const { chromium } = require('playwright-core');

const DESTINO = path.resolve(__dirname, '..', 'web', 'img');

// The emblem: a rounded square in the page's blues holding a white check that forms a "V",
// above three ledger lines.
function emblema(x, y, lado, id) {
  const k = lado / 100;
  return `
  <defs>
    <linearGradient id="${id}" x1="0" y1="0" x2="1" y2="1">
      <stop offset="0" stop-color="#5b9bd5"/><stop offset="1" stop-color="#1f5ea8"/>
    </linearGradient>
  </defs>
  <g transform="translate(${x} ${y}) scale(${k})">
    <rect x="2" y="2" width="96" height="96" rx="24" fill="url(#${id})"/>
    <rect x="2" y="2" width="96" height="96" rx="24" fill="none" stroke="#ffffff" stroke-opacity=".35" stroke-width="2"/>
    <path d="M22 36 L44 66 L80 20" fill="none" stroke="#ffffff" stroke-width="11" stroke-linecap="round" stroke-linejoin="round"/>
    <path d="M26 80 H74" stroke="#d9ecfb" stroke-width="6" stroke-linecap="round"/>
    <path d="M36 90 H64" stroke="#9cc3e8" stroke-width="5" stroke-linecap="round"/>
  </g>`;
}

function svgLogo() {
  return `<svg xmlns="http://www.w3.org/2000/svg" width="820" height="215" viewBox="0 0 820 215">
  ${emblema(18, 24, 167, 'gl')}
  <text x="222" y="128" font-family="URW Gothic" font-weight="600" font-size="112" fill="#ffffff" letter-spacing="2">Velarix</text>
  <rect x="228" y="153" width="40" height="5" rx="2.5" fill="#5b9bd5"/>
  <text x="282" y="163" font-family="Nimbus Sans" font-size="25" fill="#cfe3f7" letter-spacing="2.2">GESTIÓN DE IVA · EL SALVADOR</text>
</svg>`;
}

function svgIcono() {
  return `<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">${emblema(1, 1, 62, 'gi')}</svg>`;
}

// Soft contour lines around a few centres, a light grid of meridians and parallels, and a few
// location marks: a quiet map for the lock card.
function svgMapa() {
  const ancho = 460, alto = 554;
  const centros = [[120, 150, 1.0], [360, 120, 0.8], [300, 420, 1.1], [70, 470, 0.7]];
  let curvas = '';
  for (const [cx, cy, esc] of centros) {
    for (let r = 1; r <= 9; r++) {
      const puntos = [];
      for (let a = 0; a <= 360; a += 6) {
        const t = (a * Math.PI) / 180;
        const radio = r * 22 * esc * (1 + 0.18 * Math.sin(3 * t + r * 0.7) + 0.09 * Math.cos(5 * t - r));
        puntos.push(`${(cx + radio * Math.cos(t)).toFixed(1)},${(cy + radio * 0.82 * Math.sin(t)).toFixed(1)}`);
      }
      const op = (0.55 - r * 0.04).toFixed(2);
      curvas += `<polyline points="${puntos.join(' ')}" fill="none" stroke="#9cc3e8" stroke-opacity="${op}" stroke-width="1.2"/>`;
    }
  }
  let rejilla = '';
  for (let x = 20; x < ancho; x += 46) rejilla += `<path d="M${x} 0V${alto}" stroke="#cfe3f7" stroke-opacity=".55" stroke-width="1"/>`;
  for (let y = 18; y < alto; y += 46) rejilla += `<path d="M0 ${y}H${ancho}" stroke="#cfe3f7" stroke-opacity=".55" stroke-width="1"/>`;
  const marca = (x, y) => `<g transform="translate(${x} ${y})"><path d="M0 0c-7-9-11-14-11-20a11 11 0 0 1 22 0c0 6-4 11-11 20z" fill="#5b9bd5" fill-opacity=".45"/><circle cx="0" cy="-20" r="4" fill="#ffffff" fill-opacity=".9"/></g>`;
  return `<svg xmlns="http://www.w3.org/2000/svg" width="${ancho}" height="${alto}" viewBox="0 0 ${ancho} ${alto}">
  <defs>
    <linearGradient id="fondo" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#dcebfa"/><stop offset=".45" stop-color="#f1f7fd"/><stop offset="1" stop-color="#e6f0fa"/>
    </linearGradient>
    <radialGradient id="brillo" cx=".5" cy=".05" r=".7">
      <stop offset="0" stop-color="#ffffff" stop-opacity=".9"/><stop offset="1" stop-color="#ffffff" stop-opacity="0"/>
    </radialGradient>
  </defs>
  <rect width="${ancho}" height="${alto}" fill="url(#fondo)"/>
  ${rejilla}
  ${curvas}
  ${marca(120, 160)}${marca(362, 128)}${marca(296, 430)}
  <path d="M120 160 Q 240 110 362 128 Q 350 300 296 430" fill="none" stroke="#2f6fb0" stroke-opacity=".25" stroke-width="2" stroke-dasharray="6 7"/>
  <rect width="${ancho}" height="${alto}" fill="url(#brillo)"/>
</svg>`;
}

async function dibujar(navegador, svg, ancho, alto, archivo, tipo) {
  const pagina = await navegador.newPage({ viewport: { width: ancho, height: alto }, deviceScaleFactor: 1 });
  await pagina.setContent(`<!DOCTYPE html><html><body style="margin:0;background:transparent">${svg}</body></html>`);
  await pagina.evaluate(() => document.fonts.ready);
  const opciones = { path: path.join(DESTINO, archivo), clip: { x: 0, y: 0, width: ancho, height: alto }, type: tipo };
  if (tipo === 'png') opciones.omitBackground = true; else opciones.quality = 88;
  await pagina.screenshot(opciones);
  await pagina.close();
}

async function main() {
  fs.mkdirSync(DESTINO, { recursive: true });
  const navegador = await chromium.launch({
    executablePath: process.env.VELARIX_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--font-render-hinting=none'],
  });
  try {
    await dibujar(navegador, svgLogo(), 820, 215, 'logo.png', 'png');
    await dibujar(navegador, svgMapa(), 460, 554, 'mapa.jpg', 'jpeg');
    await dibujar(navegador, svgIcono(), 64, 64, 'icono.png', 'png');
  } finally {
    await navegador.close();
  }
  ponerIcono();
}

// The page icon travels inside the page as a data URL: write it into web/index.html.
function ponerIcono() {
  const indice = path.resolve(__dirname, '..', 'web', 'index.html');
  const datos = 'data:image/png;base64,' + fs.readFileSync(path.join(DESTINO, 'icono.png')).toString('base64');
  const html = fs.readFileSync(indice, 'utf8');
  const nuevo = html.replace(/(<link rel="icon" type="image\/png" href=")[^"]*(")/, '$1' + datos + '$2');
  if (nuevo !== html) fs.writeFileSync(indice, nuevo);
}

main().catch((e) => { console.error(e); process.exit(1); });
