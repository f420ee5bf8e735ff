// The supplier directory and the receiver names in local storage, and the supplier groups of
// the identification dialog, on the assembled page.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { cargarPagina, importar } = require('../pagina');

const guardado = (w, k) => JSON.parse(w.localStorage.getItem(k) || 'null');

test('nombres del receptor: normalización, mínimo de 4 caracteres, contribuyente identificado y nombres cortados', async () => {
  const { window: w } = await cargarPagina({ librerias: false });
  assert.equal(w._receptorNorm('Comercial  La Palma, S.A.'), w._receptorNorm('COMERCIAL LA PALMA SA'));
  w.receptorMarcar('ABC', '0614-010101-101-1');
  w.receptorMarcar('EMPRESA UNO', 'sin digitos');
  assert.equal(guardado(w, 'dte_receptores'), null, 'nothing stored');
  assert.equal(w.esNombreReceptor('ABC', '06140101011011'), false);
  w.receptorMarcar('Ferreteria El Sol, S.A. de C.V.', '0614-010101-101-1');
  w.receptorMarcar('FERRETERIA EL SOL SA DE CV', '06140101011011');
  w.receptorMarcar('ABC SA DE CV', '06140101011011');
  assert.deepEqual(guardado(w, 'dte_receptores'), { '06140101011011': ['FERRETERIA EL SOL SA DE CV', 'ABC SA DE CV'] });
  const casos = [
    ['FERRETERIA EL SOL SA DE', '06140101011011', true],
    ['ferreteria el sol, s.a. de c.v.', '0614 0101 0110 11', true],
    ['ABC SA', '06140101011011', false],
    ['FERRETERIA EL SOL SA DE CV', '99999999', false],
    ['FERRETERIA EL SOL SA DE CV', '', false],
  ];
  for (const [nombre, doc, esperado] of casos) assert.equal(w.esNombreReceptor(nombre, doc), esperado, nombre + ' ' + doc);
});

test('directorio: aprende el primer nombre, nunca de un PDF sin confirmar, 8 dígitos; lo que escribe el usuario gana', async () => {
  const { window: w } = await cargarPagina({ librerias: false });
  w.dirProvAprender([
    { proveedor: 'PRIMERO SA', nitProv: '0614-010101-101-1', nrcProv: '12' },
    { proveedor: 'SEGUNDO SA', nitProv: '06140101011011' },
    { proveedor: 'CORTO SA', nitProv: '1234567' },
    { proveedor: 'DEL PDF SA', nitProv: '11112222', origenMH: true },
    { proveedor: 'CONFIRMADO SA', nitProv: '33334444', origenMH: true, provConfirmado: true },
    { proveedor: 'ABC', nitProv: '55556666' },
  ]);
  assert.deepEqual(guardado(w, 'dte_proveedores'), {
    '06140101011011': { nombre: 'PRIMERO SA', nrc: '12' },
    '33334444': { nombre: 'CONFIRMADO SA', nrc: '' },
  });
  const sinNombre = [{ proveedor: ' ', nitProv: '0614-010101-101-1', provPendiente: true }, { proveedor: '', nitProv: '1234567' }];
  w.dirProvCompletar(sinNombre);
  assert.equal(sinNombre[0].proveedor, 'PRIMERO SA');
  assert.equal(sinNombre[0].nrcProv, '12');
  assert.equal(sinNombre[0].provDesdeDirectorio, true);
  assert.equal(sinNombre[0].provPendiente, false);
  assert.equal(sinNombre[1].proveedor, '', 'a 7-digit NIT is never completed');
  w.ponerDocs([...w.docs, { proveedor: '', nitProv: '06140101011011' }, { proveedor: 'OTRO', nitProv: '06140101011011' }]);
  w.dirProvRecordar('0614-010101-101-1', '  Nombre Escrito  ', '77');
  assert.deepEqual(guardado(w, 'dte_proveedores')['06140101011011'], { nombre: 'Nombre Escrito', nrc: '77' });
  assert.equal(w.docs[0].proveedor, 'Nombre Escrito');
  assert.equal(w.docs[1].proveedor, 'OTRO');
  w.dirProvRecordar('1234567', 'XYZ', '');
  w.dirProvRecordar('88889999', 'AB', '');
  assert.equal(guardado(w, 'dte_proveedores')['88889999'], undefined, 'fewer than 3 characters');
});

test('grupos de proveedores pendientes y el contribuyente de los documentos', async () => {
  const { window: w } = await cargarPagina({ librerias: false });
  w.ponerDocs([...w.docs,
    { proveedor: 'DEL JSON SA', nitProv: '1' },
    { proveedor: 'Comercial La Palma, S.A.', provDesdePDF: true, totalCompras: '10.5' },
    { proveedor: 'COMERCIAL LA PALMA SA', provDesdePDF: true, totalCompras: 2 },
    { proveedor: '', provPendiente: true },
    { proveedor: '', provPendiente: true },
    { proveedor: 'CONFIRMADO', nitProv: '0614-1', nrcProv: '', provConfirmado: true, totalCompras: 'x' },
    { proveedor: 'X', nitProv: '06141', nrcProv: '55', provDesdePDF: true, totalCompras: 1 },
  ]);
  const g = w._provPendientes();
  assert.deepEqual(Array.from(g.keys()), ['NOM::COMERCIAL LA PALMA SA', 'SINNIT::0', 'SINNIT::1', '06141']);
  assert.equal(g.get('NOM::COMERCIAL LA PALMA SA').sugerido, 'Comercial La Palma, S.A.');
  assert.equal(g.get('NOM::COMERCIAL LA PALMA SA').monto, 12.5);
  assert.equal(g.get('06141').nrc, '55');
  assert.equal(g.get('06141').docs.length, 2);
  assert.equal(g.get('06141').nit, '0614-1');
  w.ponerPerfiles({ a: { nombre: 'PERFIL', nit: '0614-999' } });
  w.ponerPerfilActivoKey('a');
  assert.equal(w._docContribuyente(), '0614-999');
  w.ponerDocs([...w.docs, { docReceptorMH: '111' }, { docReceptorMH: '222' }]);
  assert.equal(w._docContribuyente(), '', 'two receivers loaded: nothing assumed');
});

test('el total de un grupo lee cada monto como los libros: una lista no es monto', async () => {
  const { window: w } = await cargarPagina({ librerias: false });
  w.ponerDocs(['100.00', '0.10', 0.2].map((t, i) => ({ proveedor: 'LISTA SA', provDesdePDF: true, totalCompras: i ? t : [t] })));
  assert.equal(w._provPendientes().get('NOM::LISTA SA').monto, 0.3);
});

test('posibles ventas: el diálogo muestra los textos como texto y quitarlas saca exactamente esos registros', async () => {
  const { window: w, document: doc } = await cargarPagina({ librerias: false });
  w.ponerDocs([...w.docs,
    { proveedor: '', provEraReceptor: true, numControl: '<img src=x onerror=alert(1)>', fecha: '2024-03-05', totalCompras: 10 },
    { proveedor: 'ESCRITO DESPUES', provEraReceptor: true, totalCompras: 5 },
    { proveedor: 'NORMAL' },
  ]);
  w.confirm = () => true;
  w.revisarPosiblesVentas();
  const contenido = doc.getElementById('valContent');
  assert.ok(contenido.textContent.includes('<img src=x onerror=alert(1)>'));
  assert.equal(contenido.querySelector('img'), null);
  doc.getElementById('btnQuitarVentas').click();
  assert.deepEqual(Array.from(w.docs, (d) => d.proveedor), ['ESCRITO DESPUES', 'NORMAL']);
});

test('un navegador que no deja guardar los nombres de proveedores y receptores lo dice', async () => {
  const { window: w } = await cargarPagina({ librerias: false });
  const avisos = [];
  importar(w, 'shell/avisos.js')._ponerMostradorAvisos((m, t) => { avisos.push([String(m), t]); });
  // A full storage refuses every write.
  w.Storage.prototype.setItem = () => { throw new w.DOMException('lleno', 'QuotaExceededError'); };
  w.dirProvRecordar('0614-010101-101-1', 'PROVEEDOR ESCRITO SA', '12');
  w.receptorMarcar('MI EMPRESA SA DE CV', '06140101011011');
  assert.equal(avisos.length, 2);
  for (const [m, t] of avisos) {
    assert.equal(t, 'err');
    assert.match(m, /No se pudieron guardar los nombres de proveedores y receptores/);
  }
  assert.equal(guardado(w, 'dte_proveedores'), null);
});
