// The access lock's markup: only Enter in the password field enters, as the button does.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cargarPagina } = require('../pagina');
const { hasta } = require('../../espera');

async function abrir(t) {
  const p = await cargarPagina({ librerias: false });
  t.after(() => p.window.close());
  return p.window;
}

function teclear(w, tecla) {
  w.document.getElementById('loginPass').dispatchEvent(new w.KeyboardEvent('keydown', { key: tecla, bubbles: true }));
}

test('a key in the password field: Enter tries the password, any other key does not', async (t) => {
  const w = await abrir(t);
  const error = w.document.getElementById('loginError');
  for (const tecla of ['a', 'Tab', 'Escape', ' ', 'NumpadEnter', 'enter']) {
    teclear(w, tecla);
    assert.equal(error.textContent, '', tecla);
  }
  teclear(w, 'Enter');
  assert.equal(error.textContent, 'Ingrese su contraseña');
});

test('Enter with the first-use password opens the page, as the "Ingresar" button does', async (t) => {
  for (const entrar of [(w) => teclear(w, 'Enter'), (w) => w.document.getElementById('btnLoginEntrar').click()]) {
    const w = await abrir(t);
    const app = w.document.getElementById('mainApp');
    w.document.getElementById('loginPass').value = w.PASS_INICIAL;
    assert.equal(app.style.display, 'none');
    entrar(w);
    await hasta(() => app.style.display === 'block');
  }
});
