// ZIP archives of the class folder: written uncompressed (the files are small),
// read stored or deflated (as a desktop's archiver makes them). Names in UTF-8;
// an archive from a Japanese desktop may name its files in Shift-JIS instead.
var VelkoraZip = (() => {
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

  function dosTime(date) {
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

  async function inflate(bytes) {
    if (typeof DecompressionStream === 'undefined') throw new Error('この ZIP は圧縮されています。圧縮なしで作り直してください。');
    const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('deflate-raw'));
    return new Uint8Array(await new Response(stream).arrayBuffer());
  }

  const isArchive = (bytes) => bytes.length >= 4 && new DataView(bytes.buffer, bytes.byteOffset).getUint32(0, true) === LocalHeader;

  // The archive's bytes -> [[name, bytes], ...] of its files (folders in names dropped).
  async function read(bytes) {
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
    const files = [];
    for (let i = 0; i < count; ++i) {
      if (at + 46 > bytes.length || view.getUint32(at, true) !== CentralHeader) throw new Error('ZIP ファイルが壊れています。');
      const flags = view.getUint16(at + 8, true);
      const method = view.getUint16(at + 10, true);
      const size = view.getUint32(at + 20, true);
      const nameLength = view.getUint16(at + 28, true);
      const skip = nameLength + view.getUint16(at + 30, true) + view.getUint16(at + 32, true);
      const local = view.getUint32(at + 42, true);
      const name = decodeName(bytes.subarray(at + 46, at + 46 + nameLength), flags);
      at += 46 + skip;
      if (name.endsWith('/')) continue;
      if (local + 30 > bytes.length) throw new Error('ZIP ファイルが壊れています。');
      const data = local + 30 + view.getUint16(local + 26, true) + view.getUint16(local + 28, true);
      if (data + size > bytes.length) throw new Error('ZIP ファイルが壊れています。');
      const stored = bytes.subarray(data, data + size);
      if (method !== 0 && method !== 8) throw new Error('この ZIP の圧縮方式は読めません。');
      files.push([name.split('/').pop(), method === 0 ? stored.slice() : await inflate(stored)]);
    }
    return files;
  }

  return {write, read, isArchive, crc32};
})();
