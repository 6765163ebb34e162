// No single client stops a class or keeps the teacher out, against a real
// `velkora serve` on 127.0.0.1: clients bound to several 127.0.0.x source
// addresses hold slow heads, idle connections and endless bodies while a pupil
// on another address is answered; bodies over their route's limit are refused;
// guessers on rotating addresses (named by a trusted proxy's X-Forwarded-For)
// never keep the teacher's own browser, Debian's chromium, out.
// Run: node --test src/server/ (after ./web.sh and a native build).
import assert from 'node:assert/strict';
import {spawnSync} from 'node:child_process';
import {mkdirSync, mkdtempSync, rmSync} from 'node:fs';
import {request} from 'node:http';
import {connect} from 'node:net';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {after, before, test} from 'node:test';

import {launchChromium, nativeProgram, startClassServer} from '../test_support/browser.mjs';

const Password = 'sakura-2024';
const SyncLimit = 1024 * 1024;
const PerAddress = 64;
// Longer than any deadline of the server's (a body of 1 MiB: 26 s), shorter than a test's patience.
const Patience = 45000;
const Data = mkdtempSync(join(tmpdir(), 'velkora-guard-'));
const servers = [];

// A server on the folder with `options`; resolves to its port once it listens.
// One server a data folder: the one before is stopped first.
async function startServer(options = []) {
  for (const before of servers.splice(0)) {
    if (before.exitCode !== null || before.signalCode !== null) continue;
    const ended = new Promise((done) => before.once('exit', done));
    before.kill('SIGTERM');
    await ended;
  }
  const {child, started} = startClassServer(Data, options);
  servers.push(child);
  return started;
}

before(() => {
  mkdirSync(join(Data, '4b'));
  const set = spawnSync(nativeProgram(), ['password', '4b', '--data', Data], {input: `${Password}\n`, encoding: 'utf8'});
  assert.equal(set.status, 0, set.stderr);
});

after(() => {
  for (const child of servers) child.kill('SIGTERM');
  rmSync(Data, {recursive: true, force: true});
});

// A raw connection from `from` that sends `send(socket)`; resolves, once the
// server has answered or closed it, to {status, text, closed, socket}. An
// answered connection is kept open when `keep` is set, for the caller to end.
function exchange(port, from, send, keep = false) {
  return new Promise((resolve, reject) => {
    const socket = connect({host: '127.0.0.1', port, localAddress: from});
    let bytes = Buffer.alloc(0);
    let done = false;
    const finish = (closed) => {
      if (done) return;
      done = true;
      clearTimeout(timer);
      const text = bytes.toString('utf8');
      const status = /^HTTP\/1\.1 (\d+)/.exec(text);
      resolve({status: status ? Number(status[1]) : null, text, closed, socket});
      if (!keep || closed) socket.destroy();
    };
    const timer = setTimeout(() => {
      socket.destroy();
      reject(new Error(`no answer and not closed from ${from}`));
    }, Patience);
    socket.on('connect', () => send(socket));
    socket.on('data', (chunk) => {
      bytes = Buffer.concat([bytes, chunk]);
      const head = bytes.indexOf('\r\n\r\n');
      const length = /content-length: (\d+)/i.exec(bytes.subarray(0, Math.max(head, 0)).toString());
      if (head >= 0 && length && bytes.length >= head + 4 + Number(length[1])) finish(false);
    });
    socket.on('error', () => finish(true));
    socket.on('close', () => finish(true));
  });
}

// An HTTP request from `from`: {status, headers, body}.
function send(port, from, method, path, headers = {}, body = '') {
  return new Promise((resolve, reject) => {
    const r = request({host: '127.0.0.1', port, localAddress: from, method, path, headers, agent: false}, (response) => {
      let text = '';
      response.setEncoding('utf8');
      response.on('data', (chunk) => { text += chunk; });
      response.on('end', () => resolve({status: response.statusCode, headers: response.headers, body: text}));
    });
    r.setTimeout(Patience, () => r.destroy(new Error(`${method} ${path}: no answer`)));
    r.on('error', reject);
    r.end(body);
  });
}

const syncHead = (framing) => `POST /4b/api/sync HTTP/1.1\r\nHost: 127.0.0.1\r\n` +
  `Content-Type: application/octet-stream\r\n${framing}\r\n\r\n`;
const chunk = (bytes) => `${bytes.toString(16)}\r\n${'A'.repeat(bytes)}\r\n`;

test('an address holds its bound of connections, and no more unless the server is told it is a school behind one', async () => {
  const cases = [
    {what: 'the default', options: [], answered: PerAddress},
    {what: 'a bound of its own', options: ['--connections-per-address', '10'], answered: 10},
    {what: 'no bound', options: ['--connections-per-address', '0'], answered: 100},
  ];
  for (const c of cases) {
    const {port} = await startServer(c.options);
    // Each answered connection is kept alive, and so keeps its place.
    const get = (socket) => socket.write('GET /4b/api/class-list HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n');
    const results = await Promise.all(Array.from({length: 100}, () => exchange(port, '127.0.0.5', get, true)));
    assert.equal(results.filter((r) => r.status === 200).length, c.answered, c.what);
    assert.ok(results.every((r) => r.status === 200 || (r.status === null && r.closed)), c.what);
    assert.equal((await send(port, '127.0.0.6', 'GET', '/4b/api/class-list')).status, 200, `${c.what}: another address`);
    for (const r of results) r.socket.destroy();
    servers.at(-1).kill('SIGTERM');  // the next start waits for it to end
  }
});

test('slow heads, idle connections and endless bodies from one address are ended while a pupil is answered', async () => {
  const {port} = await startServer();
  const attacks = [
    {what: 'a head a line a second', from: '127.0.0.11', start: (socket) => {
      socket.write('GET /4b/ HTTP/1.1\r\nHost: 127.0.0.1\r\n');
      const timer = setInterval(() => socket.write('X-Slow: 1\r\n'), 1000);
      socket.on('close', () => clearInterval(timer));
    }},
    {what: 'idle from the start', from: '127.0.0.12', start: () => {}},
    {what: 'a chunked body without an end, fast', from: '127.0.0.13', start: (socket) => {
      socket.write(syncHead('Transfer-Encoding: chunked'));
      const more = () => { while (!socket.destroyed && socket.write(chunk(16384))); };
      socket.on('drain', more);
      more();
    }},
    {what: 'a chunked body without an end, a little a second', from: '127.0.0.14', start: (socket) => {
      socket.write(syncHead('Transfer-Encoding: chunked'));
      const timer = setInterval(() => socket.write(chunk(100)), 1000);
      socket.on('close', () => clearInterval(timer));
    }},
  ];
  const held = attacks.map((attack) => Promise.all(
      Array.from({length: PerAddress}, () => exchange(port, attack.from, attack.start))));
  let ended = false;
  const answers = [];
  const pupil = (async () => {
    while (!ended) answers.push((await send(port, '127.0.0.2', 'GET', '/4b/api/class-list')).status);
  })();
  const results = await Promise.all(held);
  ended = true;
  await pupil;
  for (const [i, attack] of attacks.entries())
    assert.ok(results[i].every((r) => r.closed && r.status === null), `${attack.what}: ended unanswered`);
  assert.ok(answers.length > 0);
  assert.deepEqual(answers.filter((status) => status !== 200), []);
});

test('a body over its route\'s limit is refused: declared before it is read, chunked where it passes the limit', async () => {
  const {port} = await startServer();
  const cases = [
    // The route answers 400 to bytes that are no sync: the body reached it.
    {what: 'declared at the limit', send: (s) => s.write(syncHead(`Content-Length: ${SyncLimit}`) + 'A'.repeat(SyncLimit)),
      status: 400},
    {what: 'declared a byte over, and never sent', send: (s) => s.write(syncHead(`Content-Length: ${SyncLimit + 1}`)),
      status: 413},
    {what: 'chunked to the limit', send: (s) => s.write(syncHead('Transfer-Encoding: chunked') + chunk(SyncLimit) + '0\r\n\r\n'),
      status: 400},
    {what: 'chunked a byte over, in a chunk of its own',
      send: (s) => s.write(syncHead('Transfer-Encoding: chunked') + chunk(SyncLimit) + chunk(1) + '0\r\n\r\n'), status: null},
    {what: 'chunked a byte over, in one chunk',
      send: (s) => s.write(syncHead('Transfer-Encoding: chunked') + chunk(SyncLimit + 1) + '0\r\n\r\n'), status: null},
  ];
  for (const c of cases) {
    const result = await exchange(port, '127.0.0.3', c.send);
    assert.equal(result.status, c.status, `${c.what}: ${result.text.slice(0, 80)}`);
    if (c.status === 413) assert.match(result.text, /送られたデータが大きすぎます/);
    if (c.status === null) assert.ok(result.closed, c.what);
  }
});

const signInForm = (password) => `password=${encodeURIComponent(password)}`;
const signIn = (port, from, password, headers = {}) => send(port, from, 'POST', '/4b/teacher/sign-in',
    {'Content-Type': 'application/x-www-form-urlencoded', ...headers}, signInForm(password));

test('wrong passwords sent at once from one address: only as many are checked as one after the other', async () => {
  const {port} = await startServer();
  const statuses = (await Promise.all(Array.from({length: 16}, () => signIn(port, '127.0.0.21', 'guess'))))
      .map((r) => r.status);
  assert.equal(statuses.filter((s) => s === 403).length, 4, statuses.join(' '));
  assert.equal(statuses.filter((s) => s === 429).length, 12, statuses.join(' '));
});

test('guessers on rotating addresses never keep the teacher\'s own browser out; only the trusted proxy is believed', async () => {
  const {port} = await startServer(['--trusted-proxy', '127.0.0.1']);
  const base = `http://127.0.0.1:${port}`;
  const browser = await launchChromium();
  try {
    const page = await browser.context.newPage();
    const signInOnPage = async () => {
      await page.goto(`${base}/4b/teacher/`);
      await page.fill('input[name=password]', Password);
      await page.click('button');
    };
    // The teacher signed in on this browser before, and signed out.
    await signInOnPage();
    await page.waitForSelector('h2:text("いまのようす")');
    await page.click('button:text("サインアウト")');
    await page.waitForSelector('input[name=password]');

    // Forty addresses through the proxy, one of them the proxy's own (the
    // teacher's browser comes through it too), guess on, eight at a time,
    // until each has been told to wait.
    const addresses = ['127.0.0.1', ...Array.from({length: 39}, (_, i) => `198.51.100.${i + 1}`)];
    const toldToWait = new Set();
    let everyOneWaited;
    const waited = new Promise((done) => { everyOneWaited = done; });
    let guessing = true;
    const guessers = Array.from({length: 8}, async (_, lane) => {
      // Bounded far beyond what the waits need.
      for (let i = lane; guessing && i < 40 * 40; i += 8) {
        const address = addresses[i % addresses.length];
        const answer = await signIn(port, '127.0.0.1', 'guess', {'X-Forwarded-For': `203.0.113.250, ${address}`});
        if (answer.status === 429) toldToWait.add(address);
        if (toldToWait.size === addresses.length) everyOneWaited(true);
      }
      everyOneWaited(false);
    });
    assert.ok(await waited, `told to wait: ${[...toldToWait].join(' ')}`);

    // While they guess on, the teacher's browser signs in, and so does a new address.
    await signInOnPage();
    await page.waitForSelector('h2:text("いまのようす")');
    assert.equal((await signIn(port, '127.0.0.1', Password, {'X-Forwarded-For': '198.51.100.200'})).status, 303);
    guessing = false;
    await Promise.all(guessers);

    // Not from the proxy: X-Forwarded-For is the client's own word, not believed.
    const untrusted = [];
    for (let i = 0; i < 6; ++i)
      untrusted.push((await signIn(port, '127.0.0.31', 'guess', {'X-Forwarded-For': `198.51.100.${100 + i}`})).status);
    assert.deepEqual(untrusted, [403, 403, 403, 403, 429, 429]);
  } finally {
    await browser.close();
  }
});
