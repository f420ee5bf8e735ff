// Reads the page's modules as a reader would follow them: what each imports and from which file,
// what it declares and exports at the top, the functions it registers to be reached by name, the
// names it calls by name, its texts (and those written under a key of an object), the names it
// reaches through window, and what it changes in place of what it imports.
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

// The methods that change a list in place.
const METODOS_QUE_CAMBIAN = ['push', 'pop', 'shift', 'unshift', 'splice', 'sort', 'reverse', 'fill', 'copyWithin'];

// The outermost member expression of a chain that starts at n (docs, docs[i], docs.a.b), and the
// chain's members after the name, as written ('' where computed).
function cadenaDesde(n) {
  const miembros = [];
  while (n.parent && n.parent.type === 'MemberExpression' && n.parent.object === n) {
    n = n.parent;
    miembros.push(n.computed ? '' : n.property.name);
  }
  return { exterior: n, miembros };
}

// How a use of a name changes in place what the name holds: a mutating method, a write or a
// step of one of its members (length included), a delete of one, or Object.assign onto it; ''
// where the use only reads it.
function cambioEnSitio(uso) {
  const { exterior, miembros } = cadenaDesde(uso);
  const p = exterior.parent;
  if (!p) return '';
  if (p.type === 'CallExpression' && p.callee.type === 'MemberExpression' && p.callee.object.type === 'Identifier' &&
    p.callee.object.name === 'Object' && p.callee.property.name === 'assign' && p.arguments[0] === exterior) return 'Object.assign';
  if (miembros.length === 0) return '';
  const ultimo = miembros[miembros.length - 1];
  if (p.type === 'CallExpression' && p.callee === exterior && METODOS_QUE_CAMBIAN.includes(ultimo)) return ultimo + '()';
  if (p.type === 'AssignmentExpression' && p.left === exterior) return (ultimo || '[]') + ' ' + p.operator;
  if (p.type === 'UpdateExpression' && p.argument === exterior) return (ultimo || '[]') + ' ' + p.operator;
  if (p.type === 'UnaryExpression' && p.operator === 'delete' && p.argument === exterior) return 'delete';
  return '';
}

// The names the page's global object goes by: window, globalThis, self and document.defaultView.
const NOMBRES_DE_VENTANA = ['window', 'globalThis', 'self'];

// Whether an expression is the global object: one of its names, document.defaultView, or a
// local name a module gave it (`copias`, as `const w = window`).
function esVentana(n, copias) {
  if (!n) return false;
  if (n.type === 'Identifier') return NOMBRES_DE_VENTANA.includes(n.name) || copias.has(n.name);
  return n.type === 'MemberExpression' && !n.computed && n.property.type === 'Identifier' && n.property.name === 'defaultView' &&
    n.object.type === 'Identifier' && n.object.name === 'document';
}

// The name a member of the global object is reached by: window.nombre, window['nombre'] or
// window[`nombre`]; CALCULADO where the name is computed, so no reader can follow it.
const CALCULADO = '[nombre calculado]';
function nombreDeMiembro(n) {
  if (!n.computed && n.property.type === 'Identifier') return n.property.name;
  if (n.property.type === 'Literal' && typeof n.property.value === 'string') return n.property.value;
  if (n.property.type === 'TemplateLiteral' && n.property.expressions.length === 0) return n.property.quasis[0].value.cooked;
  return CALCULADO;
}

// A text written whole (a literal or a template without parts), or null when it is computed.
function textoFijo(n) {
  if (n.type === 'Literal' && typeof n.value === 'string') return n.value;
  if (n.type === 'TemplateLiteral' && n.expressions.length === 0) return n.quasis[0].value.cooked;
  return null;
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
    registros: [], porNombre: [], textos: [], claves: [], ventana: [], cambios: [],
  };
  const registros = [];
  const copias = new Set();
  const candidatos = [];
  const miembros = [];
  const regla = {
    create(contexto) {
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
        // An import() of a computed path is a use of an area no reader can follow.
        ImportExpression(n) {
          const fuente = textoFijo(n.source);
          m.importaciones.push({ de: fuente === null ? CALCULADO : resolver(ruta, fuente), linea: n.loc.start.line, nombres: [] });
        },
        ExportNamedDeclaration(n) {
          if (n.source) importacion(n);
          for (const nombre of declaradosPor(n)) m.exportados.set(nombre, { local: nombre, linea: n.loc.start.line });
          for (const s of n.specifiers) m.exportados.set(s.exported.name, { local: n.source ? '' : s.local.name, linea: n.loc.start.line });
        },
        CallExpression(n) {
          if (n.callee.type !== 'Identifier') return;
          const [primero] = n.arguments;
          if (POR_NOMBRE.includes(n.callee.name) && primero) {
            // A name held in a variable is a table's (what the tables hold is read apart); a
            // name built in place, by joining texts, cannot be followed.
            const nombre = primero.type === 'Literal' && typeof primero.value === 'string' ? primero.value : null;
            const armado = primero.type === 'BinaryExpression' || primero.type === 'CallExpression' ||
              (primero.type === 'TemplateLiteral' && primero.expressions.length > 0);
            if (nombre !== null || armado) m.porNombre.push({ nombre: nombre === null ? CALCULADO : nombre, linea: n.loc.start.line, funcion: n.callee.name });
          }
          if (n.callee.name === '_registrarFunciones') registros.push(n);
        },
        VariableDeclarator(n) {
          if (esVentana(n.init, copias) && n.id.type === 'Identifier') copias.add(n.id.name);
          // const { genRet } = window: each name taken is reached through window.
          if (esVentana(n.init, copias) && n.id.type === 'ObjectPattern') {
            for (const p of n.id.properties) {
              const clave = p.type === 'Property' ? (p.computed ? textoFijo(p.key) : nombreDeClave(p)) : null;
              miembros.push({ nombre: clave || CALCULADO, linea: p.loc.start.line });
            }
          }
        },
        AssignmentExpression(n) {
          if (n.left.type === 'Identifier' && esVentana(n.right, copias)) copias.add(n.left.name);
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
          candidatos.push(n);
        },
        'Program:exit'(programa) {
          // What the module changes in place of what it imports: each use that resolves to an
          // import (a local of the same name is not one), with the member a namespace reaches.
          const ambito = contexto.sourceCode.scopeManager.scopes.find((a) => a.type === 'module');
          for (const v of ambito ? ambito.variables : []) {
            const importado = m.importados.get(v.name);
            if (!importado || !v.defs.some((d) => d.type === 'ImportBinding')) continue;
            for (const r of v.references) {
              const usado = r.identifier;
              const porEspacio = importado.nombre === '*' && usado.parent.type === 'MemberExpression' && usado.parent.object === usado;
              const raiz = porEspacio ? usado.parent : usado;
              const forma = cambioEnSitio(raiz);
              if (!forma) continue;
              const nombre = porEspacio ? nombreDeMiembro(usado.parent) : importado.nombre;
              m.cambios.push({ de: importado.de, nombre, forma, linea: usado.loc.start.line });
            }
          }
          m.cambios.sort((a, b) => a.linea - b.linea);
          // Copies of window are known once the whole module is read.
          for (const n of candidatos) if (esVentana(n.object, copias)) miembros.push({ nombre: nombreDeMiembro(n), linea: n.loc.start.line });
          m.ventana.push(...miembros.sort((a, b) => a.linea - b.linea));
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

// The page's window as a test reaches it: `w` (the tests' name for it), window, globalThis, self,
// any `.window` or `.w` of an object (a loaded page, a test's environment), and a local name given
// one of them (`copias`).
const VENTANA_DE_PRUEBA = ['w', 'window', 'globalThis', 'self'];
function esVentanaDePrueba(n, copias) {
  if (!n) return false;
  if (n.type === 'Identifier') return VENTANA_DE_PRUEBA.includes(n.name) || copias.has(n.name);
  return n.type === 'MemberExpression' && !n.computed && ['window', 'w'].includes(n.property.name);
}

// The state module as a test reaches it: importar(w, 'shell/estado.js'), a page's
// importar('shell/estado.js'), window.__modulos['shell/estado.js'], and a local name given one.
function esEspacioDeEstado(n, espacios, estado) {
  if (!n) return false;
  if (n.type === 'Identifier') return espacios.has(n.name);
  const fijo = (a) => a && textoFijo(a) === estado;
  if (n.type === 'CallExpression') {
    const llamada = n.callee.type === 'Identifier' ? n.callee.name : n.callee.type === 'MemberExpression' && !n.callee.computed ? n.callee.property.name : '';
    return llamada === 'importar' && fijo(n.arguments[n.arguments.length - 1]);
  }
  return n.type === 'MemberExpression' && n.computed && fijo(n.property);
}

// Every place a test or bench file (or page code it holds in a text, as the texts it hands the
// browser to run) changes in place one of the page's state values `nombres` reached through the
// window, the state module, a local name given one of its lists, or as the page's own global:
// [{ nombre, forma, linea }]. `enTexto`: the line of the text `codigo` was read from. A change
// on a line that ends in the comment A_PROPOSITO is one the test makes on purpose (to show the
// page copes with code that skips the state's functions) and is not counted.
const A_PROPOSITO = 'cambio en el sitio a propósito';
function cambiosPorVentana(ruta, codigo, nombres, estado = 'shell/estado.js', enTexto = 0) {
  const desde = enTexto ? enTexto - 1 : 0;
  const cambios = [];
  const textos = [];
  const marcadas = new Set();
  const enNombres = new RegExp('(^|[^\\w$])(' + [...nombres].map((n) => n.replace(/\$/g, '\\$')).join('|') + ')([^\\w$]|$)');
  const regla = {
    create(contexto) {
      const copias = new Set();
      const espacios = new Set();
      const candidatos = [];
      const alias = [];
      const tomar = (id, valor) => {
        if (id.type !== 'Identifier') return;
        if (esVentanaDePrueba(valor, copias)) copias.add(id.name);
        else if (esEspacioDeEstado(valor, espacios, estado)) espacios.add(id.name);
      };
      const anotar = (nombre, raiz) => {
        const forma = cambioEnSitio(raiz);
        if (forma) cambios.push({ nombre, forma, linea: desde + raiz.loc.start.line });
      };
      return {
        VariableDeclarator(n) {
          tomar(n.id, n.init);
          // const lista = w.docs: the state's own list under a name of the test's.
          const deEstado = n.init && n.init.type === 'MemberExpression' && nombres.has(nombreDeMiembro(n.init)) ? nombreDeMiembro(n.init) : '';
          if (deEstado && n.id.type === 'Identifier') alias.push([n, deEstado]);
          // const { window: w } = await pagina(): the page's window under a name of its own.
          if (n.id.type === 'ObjectPattern') {
            for (const p of n.id.properties) if (p.type === 'Property' && nombreDeClave(p) === 'window' && p.value.type === 'Identifier') copias.add(p.value.name);
          }
        },
        AssignmentExpression(n) { tomar(n.left, n.right); },
        MemberExpression(n) { candidatos.push(n); },
        Literal(n) { if (typeof n.value === 'string' && enNombres.test(n.value)) textos.push([n.value, n.loc.start.line]); },
        TemplateLiteral(n) {
          // Each part written in the template reads as one name, so the code around it still reads.
          const texto = n.quasis.map((q) => q.value.cooked).join('__parte');
          if (enNombres.test(texto)) textos.push([texto, n.loc.start.line]);
        },
        'Program:exit'() {
          for (const c of contexto.sourceCode.getAllComments()) if (c.type === 'Line' && c.value.trim() === A_PROPOSITO) marcadas.add(desde + c.loc.start.line);
          for (const n of candidatos) {
            if (!esVentanaDePrueba(n.object, copias) && !esEspacioDeEstado(n.object, espacios, estado)) continue;
            const nombre = nombreDeMiembro(n);
            if (nombres.has(nombre)) anotar(nombre, n);
          }
          for (const [n, nombre] of alias) {
            if (!esVentanaDePrueba(n.init.object, copias) && !esEspacioDeEstado(n.init.object, espacios, estado)) continue;
            for (const v of contexto.sourceCode.scopeManager.getDeclaredVariables(n)) for (const r of v.references) if (r.identifier !== n.id) anotar(nombre, r.identifier);
          }
          // A name of the state no declaration holds is the page's global, in code the browser runs.
          for (const r of contexto.sourceCode.scopeManager.globalScope.through) {
            if (nombres.has(r.identifier.name)) anotar(r.identifier.name, r.identifier);
          }
        },
      };
    },
  };
  const linter = new Linter({ configType: 'flat' });
  // A test is a CommonJS script, unless it only reads as a module.
  const leer = (sourceType) => {
    cambios.length = 0;
    textos.length = 0;
    return linter.verify(codigo, [{
      plugins: { modulos: { rules: { leer: regla } } },
      rules: { 'modulos/leer': 'error' },
      languageOptions: { ecmaVersion: 'latest', sourceType },
    }], ruta).find((x) => x.fatal);
  };
  const fatal = leer('commonjs') && leer('module');
  // A text that reads as code is code the page may run; one that does not is only a text.
  if (fatal && enTexto) return [];
  if (fatal) throw new Error(ruta + ':' + fatal.line + ': ' + fatal.message);
  for (const [texto, linea] of textos) cambios.push(...cambiosPorVentana(ruta, texto, nombres, estado, desde + linea));
  return cambios.filter((c) => !marcadas.has(c.linea)).sort((a, b) => a.linea - b.linea);
}

// [ruta, código] of every JavaScript file of the tests and benches, by path from the project's root.
function archivosDePrueba() {
  const raiz = path.resolve(WEB, '..');
  return ['tests', 'bench'].flatMap((d) => fs.readdirSync(path.join(raiz, d), { recursive: true })
    .map((f) => d + '/' + f.split(path.sep).join('/')))
    .filter((f) => /\.(c|m)?js$/.test(f) && !f.includes('node_modules/') && !f.startsWith('tests/artefactos/'))
    .sort()
    .map((f) => [f, fs.readFileSync(path.join(raiz, f), 'utf8')]);
}

// [ruta, código] of every module under web/, by path.
function modulosDeLaPagina() {
  return fs.readdirSync(WEB, { recursive: true })
    .map((f) => f.split(path.sep).join('/'))
    .filter((f) => f.endsWith('.js'))
    .sort()
    .map((f) => [f, fs.readFileSync(path.join(WEB, f), 'utf8')]);
}

module.exports = { WEB, POR_NOMBRE, CALCULADO, archivosDePrueba, areaDe, cambiosPorVentana, leerModulo, modulosDeLaPagina };
