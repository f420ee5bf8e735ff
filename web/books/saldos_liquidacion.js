// The settlement's typed carry-overs, "Remanente" and "Excedente de períodos anteriores", of
// each taxpayer and period: typed for one period they belong to it alone, so that another
// period or taxpayer starts without them and the period's work and archive keep them.

import { _perfilActivoKey } from '../shell/estado.js';
import { _perfilActivo } from '../shell/perfiles.js';
import { _archNitDigitos } from '../shell/archivo_comun.js';

const _saldos = new Map();

// The active taxpayer: its NIT's digits, or its profile for one without a NIT.
export function _titularSaldos() {
  const p = _perfilActivo();
  const nit = _archNitDigitos(p);
  return nit || (p ? 'perfil:' + _perfilActivoKey : '');
}

function _claveSaldos(anio, mes) {
  return _titularSaldos() + '|' + String(anio) + '-' + String(mes).padStart(2, '0');
}

// {remanente, excedente} as typed (texts) for that period of the active taxpayer; null when
// nothing was typed.
export function saldosDe(anio, mes) {
  const s = _saldos.get(_claveSaldos(anio, mes));
  return s ? { ...s } : null;
}

// Sets them; a value that is not a non-empty text counts as nothing typed.
export function ponerSaldos(anio, mes, s) {
  const t = (v) => (typeof v === 'string' || typeof v === 'number' ? String(v).trim() : '');
  const remanente = t(s && s.remanente);
  const excedente = t(s && s.excedente);
  const k = _claveSaldos(anio, mes);
  if (!remanente && !excedente) _saldos.delete(k);
  else _saldos.set(k, { remanente, excedente });
}
