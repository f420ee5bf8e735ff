// The size of an archived file or backup as the explorer shows it: bytes, KB or MB.

export function _archTam(b) {
  if (b < 1024) return b + ' B';
  if (b < 1048576) return (b / 1024).toFixed(0) + ' KB';
  return (b / 1048576).toFixed(1) + ' MB';
}
