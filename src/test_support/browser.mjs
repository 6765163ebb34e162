// What the browser tests and measurements share: a static server for the built
// page on 127.0.0.1, Debian's chromium driven by Playwright, the canvas read
// back, and the headless host run on a script for the same state.
import {execFileSync, spawn, spawnSync} from 'node:child_process';
import {existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {createServer} from 'node:http';
import {tmpdir} from 'node:os';
import {extname, join, normalize, resolve} from 'node:path';
import {fileURLToPath} from 'node:url';

import {chromium} from 'playwright-core';

export const SourceDir = resolve(fileURLToPath(new URL('.', import.meta.url)), '../..');

const Types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
};

// Serves `folder` on 127.0.0.1 at a free port; resolves to {url, close}.
export function serveFolder(folder) {
  const server = createServer((request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname));
    const file = join(folder, path.endsWith('/') ? path + 'index.html' : path);
    if (!file.startsWith(folder) || !existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, {'Content-Type': Types[extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-store'});
    response.end(readFileSync(file));
  });
  return new Promise((done) => {
    server.listen(0, '127.0.0.1', () => {
      done({url: `http://127.0.0.1:${server.address().port}/`, close: () => new Promise((closed) => server.close(closed))});
    });
  });
}

// Chromium writes a download's name in the locale's coding: without a UTF-8
// locale (LANG unset, as under a bare su or cron) 「HDATA山田」 would be saved as
// "download". The browser gets a UTF-8 locale whatever the caller's.
export function chromiumEnvironment() {
  const locale = process.env.LC_ALL || process.env.LC_CTYPE || process.env.LANG || '';
  if (/utf-?8/i.test(locale)) return process.env;
  return {...process.env, LC_ALL: 'C.UTF-8'};
}

// Debian's chromium on PATH, headless, quiet, with a profile of its own.
export async function launchChromium() {
  const executablePath = execFileSync('sh', ['-c', 'command -v chromium'], {encoding: 'utf8'}).trim();
  const profile = mkdtempSync(join(tmpdir(), 'velkora-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath,
    env: chromiumEnvironment(),
    headless: true,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
    viewport: {width: 1280, height: 800},
    hasTouch: true,
    timezoneId: 'UTC',
    acceptDownloads: true,
  });
  const close = async () => {
    await context.close();
    rmSync(profile, {recursive: true, force: true});
  };
  return {context, close, profile};
}

// The page's wall clock set to `when` (a Date, taken as UTC; the context runs
// in UTC), running on from there, as the headless host's `clock` sets it.
export async function setPageClock(context, when) {
  await context.addInitScript((base) => {
    const RealDate = Date;
    const start = RealDate.now();
    const now = () => base + (RealDate.now() - start);
    globalThis.Date = class extends RealDate {
      constructor(...args) {
        if (args.length === 0) super(now());
        else super(...args);
      }
      static now() {
        return now();
      }
    };
  }, when.getTime());
}

// The headless host's text of that clock.
export function clockLine(when) {
  return `clock ${when.toISOString().slice(0, 19).replace('T', ' ')}.00`;
}

// The program built for this machine, for the headless host.
export function nativeProgram() {
  const candidates = [process.env.VELKORA_BINARY, `${SourceDir}/build/debug/velkora`, `${SourceDir}/build/release/velkora`];
  const found = candidates.find((path) => path && existsSync(path));
  if (!found) throw new Error('no native velkora built: run ./test.sh first, or set VELKORA_BINARY');
  return resolve(found);  // the headless host runs in a folder of its own
}

// Starts the class server over `data` on a free port of 127.0.0.1 (or where a
// `--listen` in `options` says). `child` is the server's process at once;
// `started` resolves to the address the server prints for its pupils
// (http://127.0.0.1:PORT) and that port once it listens.
export function startClassServer(data, options = []) {
  const child = spawn(nativeProgram(), ['serve', '--data', data, '--listen', '127.0.0.1:0', ...options],
      {stdio: ['ignore', 'pipe', 'pipe']});
  let output = '';
  const started = new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`the server did not start: ${output}`)), 20000);
    const take = (chunk) => {
      output += chunk;
      const found = /pupils open (http:\/\/[^/\s]+:(\d+))\//.exec(output);
      if (found) {
        clearTimeout(timer);
        resolve({base: found[1], port: Number(found[2])});
      }
    };
    child.stdout.on('data', take);
    child.stderr.on('data', take);
    child.on('exit', (status) => reject(new Error(`the server ended (${status}): ${output}`)));
  });
  return {child, started};
}

// Runs the headless host on `script` in a fresh folder holding `files`
// (name -> bytes, or null for a folder of that name); returns the folder's
// files afterwards (name -> bytes) and its pictures by the names the script
// gave them.
export function runHeadless(script, files = {}) {
  const folder = mkdtempSync(join(tmpdir(), 'velkora-headless-'));
  try {
    for (const [name, bytes] of Object.entries(files)) {
      if (bytes === null) mkdirSync(join(folder, name));
      else writeFileSync(join(folder, name), bytes);
    }
    writeFileSync(join(folder, 'steps.script'), script);
    const run = spawnSync(nativeProgram(), ['--headless', '--script', 'steps.script'], {cwd: folder, encoding: 'utf8'});
    if (run.status !== 0) throw new Error(`headless run failed (${run.error || run.status}): ${run.stderr}`);
    const result = new Map();
    for (const entry of readdirSync(folder, {withFileTypes: true}))
      if (entry.isFile() && entry.name !== 'steps.script') result.set(entry.name, readFileSync(join(folder, entry.name)));
    return result;
  } finally {
    rmSync(folder, {recursive: true, force: true});
  }
}

// How many dots of the canvas differ from the PNG picture.
export function differingDots(page, png) {
  return page.evaluate(async (base64) => {
    // Decoded in place: the class server's page may fetch from its own server alone.
    const png = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([png], {type: 'image/png'}));
    const expected = new OffscreenCanvas(bitmap.width, bitmap.height).getContext('2d');
    expected.drawImage(bitmap, 0, 0);
    const want = expected.getImageData(0, 0, bitmap.width, bitmap.height).data;
    const screen = document.getElementById('screen');
    const have = screen.getContext('2d').getImageData(0, 0, screen.width, screen.height).data;
    if (want.length !== have.length) return Infinity;
    let differing = 0;
    for (let i = 0; i < want.length; i += 4)
      if (want[i] !== have[i] || want[i + 1] !== have[i + 1] || want[i + 2] !== have[i + 2]) ++differing;
    return differing;
  }, png.toString('base64'));
}

// Waits until the canvas shows the PNG picture dot for dot.
export async function waitForPicture(page, png, what, timeoutMs = 30000) {
  const end = Date.now() + timeoutMs;
  let differing;
  while ((differing = await differingDots(page, png)) !== 0) {
    if (Date.now() > end) throw new Error(`the page never showed ${what}: ${differing} dots differ`);
    await page.waitForTimeout(100);
  }
}

// Types text through the browser's input method, as a composition, once the
// page offers it (while the program reads a line).
export async function typeWithInputMethod(page, reading, text) {
  await page.waitForFunction(() => document.activeElement === document.getElementById('ime'));
  const session = await page.context().newCDPSession(page);
  await session.send('Input.imeSetComposition', {text: reading, selectionStart: reading.length, selectionEnd: reading.length});
  await session.send('Input.insertText', {text});
  await session.detach();
}

// One 14-byte record: the date's ten characters, the minuend and the subtrahend
// as 16-bit little-endian numbers.
export function wrongAnswerRecord(date, minuend, subtrahend) {
  const record = Buffer.alloc(14);
  record.write(date, 0, 'latin1');
  record.writeInt16LE(minuend, 10);
  record.writeInt16LE(subtrahend, 12);
  return record;
}
