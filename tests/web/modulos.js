// Reads the page's modules as a reader would follow them: what each imports and from which file,
// what it declares and exports at the top, the functions it registers to be reached by name, the
// names it calls by name, its texts (and those written under a key of an object), and the names it
// reaches through window.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const { Linter } = require('eslint');

const WEB = path.resolve(__dirname, '..', '..', 'web');

// The functions that take a function's registered name.
const POR_NOMBRE = ['_llamar', '_hayFuncion', '_funcionPorNombre'];

// The file (a path under web/) a module's import names, or the import as written when it is
// not a file of the page.
function resolver(ruta, fuente) {
  if (!fuente.startsWith('./') && !fuente.startsWith('../')) return fuente;
  const destino = path.posix.normalize(path.posix.join(path.posix.dirname(ruta), fuente));
  return destino.startsWith('../') ? fuente : destino;
}

// The area of a module: its folder under web/; the files at web/'s top are the page's top ('').
function areaDe(ruta) {
  return ruta.includes('/') ? ruta.split('/')[0] : '';
}

// window.nombre (or window['nombre']).
function nombreEnVentana(n) {
  if (n.type !== 'MemberExpression' || n.object.type !== 'Identifier' || n.object.name !== 'window') return '';
  if (!n.computed && n.property.type === 'Identifier') return n.property.name;
  if (n.computed && n.property.type === 'Literal' && typeof n.property.value === 'string') return n.property.value;
  return '';
}

function nombresDePatron(p, nombres) {
  if (!p) return nombres;
  if (p.type === 'Identifier') nombres.push(p.name);
  else if (p.type === 'ObjectPattern') for (const q of p.properties) nombresDePatron(q.type === 'RestElement' ? q.argument : q.value, nombres);
  else if (p.type === 'ArrayPattern') for (const q of p.elements) nombresDePatron(q, nombres);
  else if (p.type === 'RestElement') nombresDePatron(p.argument, nombres);
  else if (p.type === 'AssignmentPattern') nombresDePatron(p.left, nombres);
  return nombres;
}

// The names a top-level statement declares, with its line.
function declaradosPor(n) {
  const d = n.type === 'ExportNamedDeclaration' || n.type === 'ExportDefaultDeclaration' ? n.declaration : n;
  if (!d) return [];
  if ((d.type === 'FunctionDeclaration' || d.type === 'ClassDeclaration') && d.id) return [d.id.name];
  if (d.type === 'VariableDeclaration') return d.declarations.flatMap((v) => nombresDePatron(v.id, []));
  return [];
}

function nombreDeClave(p) {
  if (p.type !== 'Property' || p.computed) return '';
  if (p.key.type === 'Identifier') return p.key.name;
  return typeof p.key.value === 'string' ? p.key.value : '';
}

// One module: ruta (under web/) and its code.
function leerModulo(ruta, codigo) {
  const m = {
    ruta, area: areaDe(ruta), importaciones: [], declarados: new Map(), funciones: new Set(), exportados: new Map(), importados: new Map(),
    registros: [], porNombre: [], textos: [], claves: [], ventana: [],
  };
  const registros = [];
  const regla = {
    create() {
      const importacion = (n) => {
        if (!n.source || typeof n.source.value !== 'string') return;
        const de = resolver(ruta, n.source.value);
        const nombres = [];
        for (const s of n.specifiers || []) {
          if (s.type === 'ImportSpecifier') nombres.push([s.imported.name, s.local.name]);
          else if (s.type === 'ImportDefaultSpecifier') nombres.push(['default', s.local.name]);
          else if (s.type === 'ExportSpecifier') nombres.push([s.local.name, '']);
          else if (s.type === 'ImportNamespaceSpecifier') nombres.push(['*', s.local.name]);
        }
        m.importaciones.push({ de, linea: n.loc.start.line, nombres });
        for (const [importado, local] of nombres) if (local) m.importados.set(local, { de, nombre: importado });
      };
      return {
        ImportDeclaration: importacion,
        ExportAllDeclaration: importacion,
        ImportExpression(n) {
          if (n.source.type === 'Literal') m.importaciones.push({ de: resolver(ruta, n.source.value), linea: n.loc.start.line, nombres: [] });
        },
        ExportNamedDeclaration(n) {
          if (n.source) importacion(n);
          for (const nombre of declaradosPor(n)) m.exportados.set(nombre, { local: nombre, linea: n.loc.start.line });
          for (const s of n.specifiers) m.exportados.set(s.exported.name, { local: n.source ? '' : s.local.name, linea: n.loc.start.line });
        },
        CallExpression(n) {
          if (n.callee.type !== 'Identifier') return;
          const [primero] = n.arguments;
          if (POR_NOMBRE.includes(n.callee.name) && primero && primero.type === 'Literal' && typeof primero.value === 'string') {
            m.porNombre.push({ nombre: primero.value, linea: n.loc.start.line, funcion: n.callee.name });
          }
          if (n.callee.name === '_registrarFunciones') registros.push(n);
        },
        Literal(n) {
          if (typeof n.value === 'string') m.textos.push({ valor: n.value, linea: n.loc.start.line });
        },
        Property(n) {
          const clave = nombreDeClave(n);
          if (clave && n.value.type === 'Literal' && typeof n.value.value === 'string') m.claves.push({ clave, valor: n.value.value, linea: n.loc.start.line });
        },
        TemplateElement(n) {
          m.textos.push({ valor: n.value.cooked, linea: n.loc.start.line });
        },
        MemberExpression(n) {
          const nombre = nombreEnVentana(n);
          if (nombre) m.ventana.push({ nombre, linea: n.loc.start.line });
        },
        'Program:exit'(programa) {
          for (const n of programa.body) {
            for (const nombre of declaradosPor(n)) m.declarados.set(nombre, n.loc.start.line);
            const d = n.type === 'ExportNamedDeclaration' ? n.declaration : n;
            if (d && d.type === 'FunctionDeclaration') m.funciones.add(d.id.name);
          }
        },
      };
    },
  };
  const mensajes = new Linter({ configType: 'flat' }).verify(codigo, [{
    plugins: { modulos: { rules: { leer: regla } } },
    rules: { 'modulos/leer': 'error' },
    languageOptions: { ecmaVersion: 2022, sourceType: 'module' },
  }], ruta);
  const fatal = mensajes.find((x) => x.fatal);
  if (fatal) throw new Error(ruta + ':' + fatal.line + ': ' + fatal.message);
  // A registered function is defined where the registering module takes it from: its import, or
  // itself; `funcion` is its name there. A registration that is not an object written in place
  // cannot be followed.
  for (const n of registros) {
    const [tabla] = n.arguments;
    if (!tabla || tabla.type !== 'ObjectExpression') {
      m.registros.push({ nombre: '', definidoEn: '', funcion: '', linea: n.loc.start.line });
      continue;
    }
    for (const p of tabla.properties) {
      const nombre = nombreDeClave(p);
      const local = p.type === 'Property' && p.value.type === 'Identifier' ? p.value.name : '';
      const importado = local && m.importados.get(local);
      m.registros.push({
        nombre, definidoEn: importado ? importado.de : ruta, funcion: importado ? importado.nombre : local, linea: p.loc.start.line,
      });
    }
  }
  return m;
}

// [ruta, código] of every module under web/, by path.
function modulosDeLaPagina() {
  return fs.readdirSync(WEB, { recursive: true })
    .map((f) => f.split(path.sep).join('/'))
    .filter((f) => f.endsWith('.js'))
    .sort()
    .map((f) => [f, fs.readFileSync(path.join(WEB, f), 'utf8')]);
}

module.exports = { WEB, POR_NOMBRE, areaDe, leerModulo, modulosDeLaPagina };
