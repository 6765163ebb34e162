// ZIP archives of the class folder: written uncompressed (the files are small),
// read stored or deflated as any archiver makes them (extra fields, data
// descriptors, folders). Names in UTF-8; an archive from a Japanese desktop may
// name its files in Shift-JIS instead.
Velkora.zip = (() => {
  'use strict';
  const LocalHeader = 0x04034b50;
  const CentralHeader = 0x02014b50;
  const EndOfDirectory = 0x06054b50;
  const Utf8Names = 0x0800;

  const crcTable = (() => {
    const table = new Uint32Array(256);
    for (let n = 0; n < 256; ++n) {
      let c = n;
      for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
      table[n] = c >>> 0;
    }
    return table;
  })();

  function crc32(bytes) {
    let crc = 0xffffffff;
    for (const byte of bytes) crc = crcTable[(crc ^ byte) & 0xff] ^ (crc >>> 8);
    return (crc ^ 0xffffffff) >>> 0;
  }

  // The DOS date and time of the archive's entries, local as archivers read them; none before 1980.
  function dosTime(date) {
    if (date.getFullYear() < 1980) date = new Date(1980, 0, 1);
    return {
      time: (date.getHours() << 11) | (date.getMinutes() << 5) | (date.getSeconds() >> 1),
      date: ((date.getFullYear() - 1980) << 9) | ((date.getMonth() + 1) << 5) | date.getDate(),
    };
  }

  // files: [[name, bytes], ...] -> the archive's bytes.
  function write(files, when = new Date()) {
    const encoder = new TextEncoder();
    const stamp = dosTime(when);
    const locals = [];
    const centrals = [];
    let offset = 0;
    files.forEach(([name, bytes]) => {
      const encodedName = encoder.encode(name);
      const crc = crc32(bytes);
      const local = new DataView(new ArrayBuffer(30));
      local.setUint32(0, LocalHeader, true);
      local.setUint16(4, 20, true);
      local.setUint16(6, Utf8Names, true);
      local.setUint16(10, stamp.time, true);
      local.setUint16(12, stamp.date, true);
      local.setUint32(14, crc, true);
      local.setUint32(18, bytes.length, true);
      local.setUint32(22, bytes.length, true);
      local.setUint16(26, encodedName.length, true);
      locals.push(new Uint8Array(local.buffer), encodedName, bytes);
      const central = new DataView(new ArrayBuffer(46));
      central.setUint32(0, CentralHeader, true);
      central.setUint16(4, 20, true);
      central.setUint16(6, 20, true);
      central.setUint16(8, Utf8Names, true);
      central.setUint16(12, stamp.time, true);
      central.setUint16(14, stamp.date, true);
      central.setUint32(16, crc, true);
      central.setUint32(20, bytes.length, true);
      central.setUint32(24, bytes.length, true);
      central.setUint16(28, encodedName.length, true);
      central.setUint32(42, offset, true);
      centrals.push(new Uint8Array(central.buffer), encodedName);
      offset += 30 + encodedName.length + bytes.length;
    });
    const directorySize = centrals.reduce((sum, part) => sum + part.length, 0);
    const end = new DataView(new ArrayBuffer(22));
    end.setUint32(0, EndOfDirectory, true);
    end.setUint16(8, files.length, true);
    end.setUint16(10, files.length, true);
    end.setUint32(12, directorySize, true);
    end.setUint32(16, offset, true);
    const parts = [...locals, ...centrals, new Uint8Array(end.buffer)];
    const archive = new Uint8Array(parts.reduce((sum, part) => sum + part.length, 0));
    let at = 0;
    for (const part of parts) {
      archive.set(part, at);
      at += part.length;
    }
    return archive;
  }

  function decodeName(bytes, flags) {
    if (flags & Utf8Names) return new TextDecoder().decode(bytes);
    try {
      return new TextDecoder('utf-8', {fatal: true}).decode(bytes);
    } catch (error) {
      return new TextDecoder('shift_jis').decode(bytes);
    }
  }

  const broken = () => new Error('ZIP ファイルが壊れています。');

  // Inflates at most `size` bytes: an entry that holds more than it declares is refused as it comes.
  async function inflate(bytes, size) {
    if (typeof DecompressionStream === 'undefined') throw new Error('この ZIP は圧縮されています。圧縮なしで作り直してください。');
    const reader = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('deflate-raw')).getReader();
    const out = new Uint8Array(size);
    let at = 0;
    try {
      for (;;) {
        const {done, value} = await reader.read();
        if (done) break;
        if (at + value.length > size) throw broken();
        out.set(value, at);
        at += value.length;
      }
    } catch (error) {
      reader.cancel().catch(() => {});
      throw error.message === broken().message ? error : broken();
    }
    if (at !== size) throw broken();
    return out;
  }

  const isArchive = (bytes) => bytes.length >= 4 && new DataView(bytes.buffer, bytes.byteOffset).getUint32(0, true) === LocalHeader;

  // The archive's directory, nothing inflated: [{name, size, content()}, ...]
  // for its files, with the sizes the archive declares (folder entries
  // skipped, folders dropped from names); content() resolves to the file's
  // bytes, checked against the declared size and CRC.
  function entries(bytes) {
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    let end = -1;
    for (let at = bytes.length - 22; at >= Math.max(0, bytes.length - 22 - 0xffff); --at) {
      if (view.getUint32(at, true) === EndOfDirectory) {
        end = at;
        break;
      }
    }
    if (end < 0) throw new Error('ZIP ファイルとして読めません。');
    const count = view.getUint16(end + 10, true);
    let at = view.getUint32(end + 16, true);
    if (count === 0xffff || at === 0xffffffff) throw new Error('この ZIP は大きすぎて読めません。');
    const files = [];
    for (let i = 0; i < count; ++i) {
      if (at + 46 > bytes.length || view.getUint32(at, true) !== CentralHeader) throw broken();
      const flags = view.getUint16(at + 8, true);
      const method = view.getUint16(at + 10, true);
      const crc = view.getUint32(at + 16, true);
      const packed = view.getUint32(at + 20, true);
      const size = view.getUint32(at + 24, true);
      const nameLength = view.getUint16(at + 28, true);
      const skip = nameLength + view.getUint16(at + 30, true) + view.getUint16(at + 32, true);
      const local = view.getUint32(at + 42, true);
      if (at + 46 + nameLength > bytes.length) throw broken();
      const name = decodeName(bytes.subarray(at + 46, at + 46 + nameLength), flags);
      at += 46 + skip;
      if (name.endsWith('/') || name.endsWith('\\')) continue;
      if (flags & 1) throw new Error(`${name}: 暗号化されたファイルは読めません。`);
      if (method !== 0 && method !== 8) throw new Error(`${name}: この ZIP の圧縮方式は読めません。`);
      if (packed === 0xffffffff || size === 0xffffffff) throw new Error('この ZIP は大きすぎて読めません。');
      if (local + 30 > bytes.length || view.getUint32(local, true) !== LocalHeader) throw broken();
      // The local header's name and extra field may differ from the directory's.
      const data = local + 30 + view.getUint16(local + 26, true) + view.getUint16(local + 28, true);
      if (data + packed > bytes.length) throw broken();
      const content = async () => {
        const stored = bytes.subarray(data, data + packed);
        if (method === 0 && packed !== size) throw broken();
        const file = method === 0 ? stored.slice() : await inflate(stored, size);
        if (crc32(file) !== crc) throw broken();
        return file;
      };
      files.push({name: name.split(/[/\\]/).pop(), size, content});
    }
    return files;
  }

  return {write, entries, isArchive, crc32};
})();
