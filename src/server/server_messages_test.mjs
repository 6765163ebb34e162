// What the class server says to a pupil's page and its browser, against a real
// `velkora serve` on 127.0.0.1: each refusal of its own in Japanese plain text
// (the raw reason, where there is one, in the server's log alone); and the few
// requests the HTTP library answers before the server sees them, with its own
// English pages, which the page replaces by words of its own; and what the
// pupil reads of either on the page's strip, in Debian's chromium.
// Run: node --test src/server/ (after ./web.sh and a native build).
import assert from 'node:assert/strict';
import {mkdirSync, mkdtempSync, renameSync, rmSync, writeFileSync} from 'node:fs';
import {connect} from 'node:net';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {after, before, test} from 'node:test';

import {launchChromium, startClassServer, typeWithInputMethod, wrongAnswerRecord} from '../test_support/browser.mjs';

const Patience = 20000;
const Data = mkdtempSync(join(tmpdir(), 'velkora-messages-'));
let server;
let base;
let port;

before(async () => {
  mkdirSync(join(Data, '4b'));
  server = startClassServer(Data);
  ({base, port} = await server.started);
});
after(async () => {
  const ended = new Promise((done) => server.child.once('exit', done));
  server.child.kill('SIGTERM');
  await ended;
  rmSync(Data, {recursive: true, force: true});
});

const Sync = {'Content-Type': 'application/octet-stream'};
const OnePage = 'ページを開きなおしてください。';

// [what, method, path, headers, body, status, text, Allow]
const OwnAnswers = [
  ['a class that is not there', 'GET', '/5z/', {}, null, 404, 'そのクラスはありません。アドレスのクラスの名前を確かめてください。'],
  ['a page the class has not', 'GET', '/4b/nothing.html', {}, null, 404, 'そのページはありません。'],
  ['an address of the pupils\' API that is not there', 'GET', '/4b/api/nothing', {}, null, 404, 'そのアドレスはありません。'],
  ['the portal\'s addresses of a server with no portal', 'GET', '/lti/login', {}, null, 404, 'そのアドレスはありません。'],
  ['records written to', 'POST', '/4b/api/records?name=HDATA1', Sync, null, 405, `このアドレスは GET でしか使えません。${OnePage}`, 'GET'],
  ['a sync read', 'GET', '/4b/api/sync', {}, null, 405, `このアドレスは POST でしか使えません。${OnePage}`, 'POST'],
  ['a launch read', 'GET', '/4b/api/launch', {}, null, 405, `このアドレスは POST でしか使えません。${OnePage}`, 'POST'],
  ['an answer log asked for as records', 'GET', '/4b/api/records?name=HLOG1.csv', {}, null, 400, '誤答の記録のファイルの名前ではありません。'],
  ['a learner with no records yet', 'GET', '/4b/api/records?name=HDATA1', {}, null, 404, 'この学習者の誤答の記録は、まだありません。'],
  ['a sync from another site\'s page', 'POST', '/4b/api/sync', {...Sync, Origin: 'http://elsewhere.example'}, 'x', 403,
    'ほかのサイトのページからは受け付けません。'],
  ['a sync that is not the drill\'s form', 'POST', '/4b/api/sync', {'Content-Type': 'text/plain'}, 'x', 415,
    'ドリルが送る形ではないため、受け付けません。'],
  ['a sync the drill never writes', 'POST', '/4b/api/sync', Sync, 'velkora-sync 1 x\n', 400, 'ドリルが書く記録ではないため、受け付けません'],
  ['a portal\'s ticket that is not one', 'POST', '/4b/api/launch', {}, 'nothing', 403,
    'この起動は使用済みか、期限が切れています。もう一度ポータルから開いてください。'],
  ['a portal\'s session that is not one', 'GET', '/4b/api/records?name=HDATA1', {'X-Velkora-Launch': 'nothing'}, null, 403,
    'ポータルからの起動が切れています。もう一度ポータルから開いてください。'],
];

test('the server\'s own refusals to the pupils\' page: Japanese plain text, one case each', async (t) => {
  for (const [what, method, path, headers, body, status, text, allow] of OwnAnswers) {
    await t.test(what, async () => {
      const response = await fetch(base + path, {method, headers, body: body ?? undefined, redirect: 'manual',
        signal: AbortSignal.timeout(Patience)}).catch((error) => ({error}));
      assert.ok(!response.error, `${what}: ${response.error}`);
      assert.equal(response.status, status);
      assert.equal(response.headers.get('content-type'), 'text/plain; charset=utf-8');
      assert.equal((await response.text()).trim(), text);
      if (allow) assert.equal(response.headers.get('allow'), allow);
    });
  }
});

test('the class list\'s address, written to, says so in Japanese', async () => {
  const response = await fetch(`${base}/4b/api/class-list`, {method: 'POST'});
  assert.equal(response.status, 405);
  assert.deepEqual(await response.json(), {message: `このアドレスは GET でしか使えません。${OnePage}`});
});

// A raw request: {status, type, text} as it was answered.
function raw(request) {
  return new Promise((resolve, reject) => {
    const socket = connect({host: '127.0.0.1', port});
    let bytes = '';
    const timer = setTimeout(() => {
      socket.destroy();
      reject(new Error('no answer'));
    }, Patience);
    socket.on('connect', () => socket.write(request));
    socket.on('data', (chunk) => { bytes += chunk; });
    socket.on('error', () => {});
    socket.on('close', () => {
      clearTimeout(timer);
      const status = /^HTTP\/1\.1 (\d+)/.exec(bytes);
      const [head, ...body] = bytes.split('\r\n\r\n');
      const type = /\r\ncontent-type: ([^\r]*)/i.exec(head);
      resolve({status: status ? Number(status[1]) : null, type: type ? type[1] : null, text: body.join('\r\n\r\n')});
    });
  });
}

test('a sync declared over its limit is refused in Japanese before a byte of it is read', async () => {
  const answer = await raw('POST /4b/api/sync HTTP/1.1\r\nHost: x\r\nContent-Type: application/octet-stream\r\n' +
    `Content-Length: ${2 << 20}\r\n\r\n`);
  assert.equal(answer.status, 413);
  assert.equal(answer.type, 'text/plain; charset=utf-8');
  assert.equal(answer.text.trim(), '送られたデータが大きすぎます。');
});

// What the library answers before any of the server's code runs: its pages
// carry no content type, so the page tells them from the server's own and
// shows its own words instead (serverWords in the page's remote store).
const LibraryAnswers = [
  ['a head over the connection\'s 8 KiB', `GET /4b/ HTTP/1.1\r\nHost: x\r\nX-Big: ${'a'.repeat(9000)}\r\n\r\n`, 431],
  ['an address over 8 KiB', `GET /4b/${'a'.repeat(9000)} HTTP/1.1\r\nHost: x\r\n\r\n`, 414],
  ['a header line with no colon', 'GET /4b/ HTTP/1.1\r\nHost: x\r\nNoColon\r\n\r\n', 400],
  ['a chunked body that is not', 'POST /4b/api/sync HTTP/1.1\r\nHost: x\r\nContent-Type: application/octet-stream\r\n' +
    'Transfer-Encoding: chunked\r\n\r\nZZ\r\nab\r\n0\r\n\r\n', 400],
  ['an HTTP version it does not speak', 'GET /4b/ HTTP/3.0\r\nHost: x\r\n\r\n', 505],
];

test('what the HTTP library answers itself: its status, with no content type of the server\'s', async (t) => {
  for (const [what, request, status] of LibraryAnswers) {
    await t.test(what, async () => {
      const answer = await raw(request);
      assert.equal(answer.status, status);
      assert.equal(answer.type, null);
    });
  }
});

test('the pupil reads on the strip what the server says, and the library\'s answers in the page\'s own words', async () => {
  const learner = 'STRIP';
  writeFileSync(join(Data, '4b', `HDATA${learner}`), Buffer.concat([wrongAnswerRecord('2024-05-20', 352, 7),
    wrongAnswerRecord('2024-05-21', 545, 200)]));
  const browser = await launchChromium();
  const moved = join(Data, '4b-moved');
  try {
    const page = await browser.context.newPage();
    await page.goto(`${base}/4b/`);
    await page.waitForFunction(() => typeof Velkora !== 'undefined' && Velkora.page && Velkora.page.frames > 0, null,
        {timeout: 60000});
    // The re-presentation that keeps the records: its first lines of the answer log reach the server.
    await page.keyboard.press('Alt+3');
    await page.keyboard.press('1');
    await typeWithInputMethod(page, learner, learner);
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.getElementById('problem').textContent !== '―' && Velkora.store.waiting() === 0,
        null, {timeout: 60000});
    const strip = () => page.textContent('#warning');
    const stripShows = (text) => page.waitForFunction((want) => document.getElementById('warning').textContent === want,
        text, {timeout: 60000});

    // The class folder taken away: the server's own words.
    renameSync(join(Data, '4b'), moved);
    await page.keyboard.press('9');  // a wrong ones digit: a record and a line to send
    await stripShows('そのクラスはありません。アドレスのクラスの名前を確かめてください。');
    renameSync(moved, join(Data, '4b'));
    await stripShows('');
    await page.waitForFunction(() => Velkora.store.waiting() === 0, null, {timeout: 60000});

    // Cookies that make the sync's head larger than the library takes: its own English page, never shown.
    const cookie = (i) => ({name: `big${i}`, value: 'x'.repeat(4000), url: `${base}/4b/api/sync`});
    await browser.context.addCookies([0, 1, 2].map(cookie));
    await page.keyboard.press('9');
    await stripShows('教室のサーバーが、送ったものを読めませんでした。');
    assert.doesNotMatch(await strip(), /[A-Za-z]/);
    await browser.context.clearCookies();
    await stripShows('');
    await page.waitForFunction(() => Velkora.store.waiting() === 0, null, {timeout: 60000});
  } finally {
    try {
      renameSync(moved, join(Data, '4b'));
    } catch {
      // back in its place already
    }
    await browser.close();
  }
});
