// Which clients each form of --listen takes, against a real `velkora serve`:
// [::] both IPv4 and IPv6, an IPv4 address IPv4 alone, an IPv6 address IPv6
// alone; and an IPv4 client that comes through [::] is the same client, by its
// IPv4 address, as it is on an IPv4 socket.
// Run: node --test src/server/ (after a native build).
import assert from 'node:assert/strict';
import {mkdirSync, mkdtempSync, rmSync} from 'node:fs';
import {connect, createServer} from 'node:net';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {after, before, test} from 'node:test';

import {startClassServer} from '../test_support/browser.mjs';

const Patience = 10000;
const Data = mkdtempSync(join(tmpdir(), 'velkora-listen-'));
let ipv6Loopback = false;

// Whether this machine can listen on ::1 at all (a container may have no IPv6).
function canListenOnIpv6Loopback() {
  return new Promise((resolve) => {
    const probe = createServer();
    probe.once('error', () => resolve(false));
    probe.listen(0, '::1', () => probe.close(() => resolve(true)));
  });
}

before(async () => {
  mkdirSync(join(Data, '4b'));
  ipv6Loopback = await canListenOnIpv6Loopback();
});
after(() => rmSync(Data, {recursive: true, force: true}));

// One plain request to `host`:`port`: the answer's status, or 'refused'.
function statusFrom(host, port, head = '') {
  return new Promise((resolve, reject) => {
    const socket = connect({host, port});
    let text = '';
    const timer = setTimeout(() => {
      socket.destroy();
      reject(new Error(`no answer from ${host}:${port}`));
    }, Patience);
    socket.on('connect', () => socket.write(`GET /4b/api/records?name=HDATA1 HTTP/1.1\r\nHost: x\r\n${head}Connection: close\r\n\r\n`));
    socket.on('data', (chunk) => { text += chunk; });
    socket.on('error', (error) => {
      clearTimeout(timer);
      if (error.code === 'ECONNREFUSED') resolve('refused');
      else reject(error);
    });
    socket.on('close', () => {
      clearTimeout(timer);
      const status = /^HTTP\/1\.1 (\d+)/.exec(text);
      resolve(status ? Number(status[1]) : 'closed');
    });
  });
}

async function stop(child) {
  if (child.exitCode !== null || child.signalCode !== null) return;
  const ended = new Promise((done) => child.once('exit', done));
  child.kill('SIGTERM');
  await ended;
}

const Forms = [
  {listen: '[::]:0', ipv4: true, ipv6: true, needsIpv6: true},
  {listen: '0.0.0.0:0', ipv4: true, ipv6: false},
  {listen: '127.0.0.1:0', ipv4: true, ipv6: false},
  {listen: '[::1]:0', ipv4: false, ipv6: true, needsIpv6: true},
];

for (const form of Forms) {
  test(`--listen ${form.listen}: IPv4 ${form.ipv4 ? 'taken' : 'not taken'}, IPv6 ${form.ipv6 ? 'taken' : 'not taken'}`,
      async (t) => {
        if (form.needsIpv6 && !ipv6Loopback) {
          t.skip('this machine has no IPv6 loopback (::1): IPv6 is not tried');
          return;
        }
        const {child, started} = startClassServer(Data, ['--listen', form.listen]);
        try {
          const {port} = await started;
          assert.equal(await statusFrom('127.0.0.1', port), form.ipv4 ? 404 : 'refused');
          if (!ipv6Loopback) t.diagnostic('this machine has no IPv6 loopback (::1): IPv6 is not tried');
          else assert.equal(await statusFrom('::1', port), form.ipv6 ? 404 : 'refused');
        } finally {
          await stop(child);
        }
      });
}

test('an IPv4 client through [::] is named by its IPv4 address, as on an IPv4 socket', async (t) => {
  if (!ipv6Loopback) {
    t.skip('this machine has no IPv6 loopback (::1): no socket of both families to try');
    return;
  }
  const {child, started} = startClassServer(Data, ['--listen', '[::]:0']);
  let log = '';
  child.stderr.on('data', (chunk) => { log += chunk; });
  try {
    const {port} = await started;
    // A body over its route's limit is refused and logged with the client's address.
    assert.equal(await statusFrom('127.0.0.1', port, 'Content-Length: 99999999\r\n'), 413);
  } finally {
    await stop(child);
  }
  assert.match(log, /from 127\.0\.0\.1 refused/);
  assert.doesNotMatch(log, /::ffff:/);
});
