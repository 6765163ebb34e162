// The class server with pages in Debian's chromium: many pages at once with
// the server killed and started again, each learner's files equal to the
// headless host's for the same keys; a page offline and back; a put-back sent
// late; a pupil's wrong answers shown on another tablet; what is refused over the network; a
// desktop program appending to the same folder at the same time.
// Run: node --test src/server/ (after ./web.sh and a native build).
import assert from 'node:assert/strict';
import {execFileSync, spawn} from 'node:child_process';
import {mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {after, before, test} from 'node:test';

import {chromium} from 'playwright-core';

import {
  chromiumEnvironment, clockLine, nativeProgram, runHeadless, setPageClock, SourceDir, typeWithInputMethod, waitForPicture,
  wrongAnswerRecord,
} from '../test_support/browser.mjs';

const Site = process.env.VELKORA_WEB_SITE || `${SourceDir}/build/web/site`;
const Pages = Number(process.env.VELKORA_SERVER_PAGES || 30);
const Today = new Date(Date.UTC(2024, 5, 3, 10, 20, 30));
// Three problems with the one answer 345, so that the keys of a re-presentation
// do not depend on the order it draws them in.
const GivenRecords = Buffer.concat([
  wrongAnswerRecord('2024-05-20', 352, 7),
  wrongAnswerRecord('2024-05-21', 545, 200),
  wrongAnswerRecord('2024-05-22', 745, 400),
]);
// After the name: a wrong ones digit, then each problem answered.
const Answers = ['9', '5', '4', '3', '5', '4', '3', '5', '4', '3'];
const HeadlessAnswers = 'key 9 5 4 3\nidle\nkey 5 4 3\nidle\nkey 5 4 3\nidle\n';

let data;
let server;
let browser;

// The server on the folder, at `port` (0: any); resolves once it listens.
function startServer(port = 0) {
  const child = spawn(nativeProgram(), ['serve', '--data', data, '--listen', `127.0.0.1:${port}`, '--page', Site],
      {stdio: ['ignore', 'pipe', 'inherit']});
  return new Promise((resolve, reject) => {
    let output = '';
    child.stdout.on('data', (chunk) => {
      output += chunk;
      const found = output.match(/pupils open (http:\/\/127\.0\.0\.1:(\d+))\//);
      if (found) resolve({child, base: found[1], port: Number(found[2])});
    });
    child.on('exit', (code) => reject(new Error(`the server ended (${code}): ${output}`)));
  });
}

// Polls until `condition` holds, at most `limitMs`.
async function until(condition, what, limitMs = 60000) {
  const end = Date.now() + limitMs;
  while (!(await condition())) {
    if (Date.now() > end) throw new Error(`not within ${limitMs} ms: ${what}`);
    await new Promise((done) => setTimeout(done, 25));
  }
}

function stopServer(signal = 'SIGTERM') {
  const ended = new Promise((done) => server.child.once('exit', done));
  server.child.kill(signal);
  return ended;
}

before(async () => {
  data = mkdtempSync(join(tmpdir(), 'velkora-server-'));
  mkdirSync(join(data, '4b'));
  mkdirSync(join(data, '4c'));
  server = await startServer();
  const executablePath = execFileSync('sh', ['-c', 'command -v chromium'], {encoding: 'utf8'}).trim();
  browser = await chromium.launch({executablePath, env: chromiumEnvironment(), headless: true,
    args: ['--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update']});
});
after(async () => {
  await browser.close();
  await stopServer();
  rmSync(data, {recursive: true, force: true});
});

const classFile = (name) => readFileSync(join(data, '4b', name));
const classFiles = (classId) => readdirSync(join(data, classId)).filter((name) => !name.startsWith('.')).sort();

async function openPupilPage() {
  const context = await browser.newContext({viewport: {width: 1024, height: 700}, hasTouch: true, timezoneId: 'UTC'});
  await setPageClock(context, Today);
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(`${server.base}/4b/`);
  await page.waitForFunction(() => typeof Velkora !== 'undefined' && Velkora.page && Velkora.page.frames > 0, null, {timeout: 60000});
  return {context, page, errors};
}

// The re-presentation for the learner, up to its first problem: mode '1' keeps
// the records, '0' starts afresh.
async function startRepresentation(page, learner, mode = '1') {
  await page.keyboard.press('Alt+3');
  await page.keyboard.press(mode);
  await typeWithInputMethod(page, learner, learner);
  await page.keyboard.press('Enter');
  await page.waitForFunction((name) => document.getElementById('learner').textContent === name &&
      document.getElementById('problem').textContent !== '―', learner, {timeout: 60000});
}

async function answer(page, keys) {
  for (const key of keys) {
    await page.keyboard.press(key);
    await page.waitForTimeout(20);
  }
}

const waitingWrites = (page) => page.evaluate(() => Velkora.store.waiting());

async function allSent(page, timeout = 180000) {
  try {
    await page.waitForFunction(() => Velkora.store.waiting() === 0 && document.getElementById('problem').textContent === '―',
        null, {timeout});
  } catch (error) {
    const state = await page.evaluate(() => ({waiting: Velkora.store.waiting(), problem: document.getElementById('problem').textContent,
      learner: document.getElementById('learner').textContent, unsent: document.getElementById('unsent').title,
      warning: document.getElementById('warning').textContent}));
    throw new Error(`not all sent: ${JSON.stringify(state)}`);
  }
}

// The lines of an answer log with the columns of the clock emptied.
function withoutTimes(log) {
  const [header, ...lines] = log.toString('utf8').trimEnd().split('\n');
  const clock = header.split(',').flatMap((column, i) => (column === 'time' || column === 'ms' ? [i] : []));
  return [header, ...lines.map((line) => line.split(',').map((field, i) => (clock.includes(i) ? '' : field)).join(','))];
}

function expectedFiles(learner) {
  const script = `${clockLine(Today)}\nidle\nkey GRPH+3\nidle\nkey 1\nidle\ntype ${learner}\nkey RET\nidle\n${HeadlessAnswers}`;
  const files = runHeadless(script, {[`HDATA${learner}`]: GivenRecords});
  return {records: files.get(`HDATA${learner}`), log: files.get(`HLOG${learner}.csv`)};
}

test('pages at once, the server killed and started again meanwhile: each file as the headless host writes it', async () => {
  const learners = Array.from({length: Pages}, (_, i) => `P${String(i + 1).padStart(2, '0')}`);
  for (const learner of learners) writeFileSync(join(data, '4b', `HDATA${learner}`), GivenRecords);
  const expected = expectedFiles(learners[0]);
  assert.equal(expected.records.length, 4 * 14);

  const pupils = await Promise.all(learners.map(() => openPupilPage()));
  try {
    await Promise.all(pupils.map(({page}, i) => startRepresentation(page, learners[i])));
    // The pupils answer; meanwhile the server is killed and, a moment later, started again.
    let answered = false;
    const answering = Promise.all(pupils.map(({page}) => answer(page, Answers))).then(() => (answered = true));
    // Killed once the pupils' wrong answers reach the disk, started again once a page has writes waiting for it.
    await until(() => learners.some((learner) => classFile(`HDATA${learner}`).length > GivenRecords.length),
        'a wrong answer on the disk');
    await stopServer('SIGKILL');
    await until(async () => answered || (await Promise.all(pupils.map(({page}) => waitingWrites(page)))).some((n) => n > 0),
        'a write waiting for the server');
    server = await startServer(server.port);
    await answering;
    await Promise.all(pupils.map(({page}) => allSent(page)));
    for (const [i, learner] of learners.entries()) {
      assert.deepEqual(classFile(`HDATA${learner}`), expected.records, `the records of ${learner}`);
      assert.deepEqual(withoutTimes(classFile(`HLOG${learner}.csv`)), withoutTimes(expected.log), `the log of ${learner}`);
      assert.deepEqual(pupils[i].errors, []);
    }
  } finally {
    await Promise.all(pupils.map(({context}) => context.close()));
  }
});

test('a page offline keeps its writes, shows how many wait, and sends them in order when it is back', async () => {
  const learner = 'OFF';
  writeFileSync(join(data, '4b', `HDATA${learner}`), GivenRecords);
  const expected = expectedFiles(learner);
  const {context, page, errors} = await openPupilPage();
  try {
    await startRepresentation(page, learner);
    // The problem shown is logged; once that line is on the server, the page goes offline.
    await page.waitForFunction(() => Velkora.store.waiting() === 0);
    const logBefore = classFile(`HLOG${learner}.csv`);
    await context.setOffline(true);
    await answer(page, Answers);
    await page.waitForFunction(() => document.getElementById('problem').textContent === '―', null, {timeout: 60000});
    assert.ok(await waitingWrites(page) > 0);
    assert.match(await page.textContent('#unsent'), /^未送信 \d+$/);
    assert.deepEqual(classFile(`HDATA${learner}`), GivenRecords, 'nothing reached the server');
    assert.deepEqual(classFile(`HLOG${learner}.csv`), logBefore);
    await context.setOffline(false);
    await allSent(page);
    assert.equal(await page.textContent('#unsent'), '');
    assert.deepEqual(classFile(`HDATA${learner}`), expected.records);
    assert.deepEqual(withoutTimes(classFile(`HLOG${learner}.csv`)), withoutTimes(expected.log));
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('a put-back sent late takes out only the records it completed, not those another tablet wrote meanwhile', async () => {
  const learner = 'BACK';
  writeFileSync(join(data, '4b', `HDATA${learner}`), GivenRecords);
  // The headless host's afresh re-presentation with every problem right leaves no record.
  const script = `${clockLine(Today)}\nidle\nkey GRPH+3\nidle\nkey 0\nidle\ntype ${learner}\nkey RET\nidle\n` +
      'key 5 4 3\nidle\nkey 5 4 3\nidle\nkey 5 4 3\nidle\n';
  assert.equal(runHeadless(script, {[`HDATA${learner}`]: GivenRecords}).has(`HDATA${learner}`), false);
  const {context, page, errors} = await openPupilPage();
  try {
    await startRepresentation(page, learner, '0');
    await context.setOffline(true);
    await answer(page, ['5', '4', '3', '5', '4', '3', '5', '4', '3']);
    await page.waitForFunction(() => document.getElementById('problem').textContent === '―', null, {timeout: 60000});
    // Meanwhile another tablet writes a wrong answer of the same pupil.
    const other = wrongAnswerRecord('2024-06-03', 881, 36);
    const payload = Buffer.concat([Buffer.from(`velkora-sync 1 other-tablet-000001\n1 records 9 14\nHDATA${learner}`), other]);
    assert.equal((await fetch(`${server.base}/4b/api/sync`, {method: 'POST', body: payload,
      headers: {'Content-Type': 'application/octet-stream'}})).status, 200);
    await context.setOffline(false);
    await allSent(page);
    assert.deepEqual(classFile(`HDATA${learner}`), other);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('wrong answers written on one tablet are shown on another', async () => {
  const learner = 'MOVE';
  writeFileSync(join(data, '4b', `HDATA${learner}`), GivenRecords);
  const first = await openPupilPage();
  try {
    await startRepresentation(first.page, learner);
    await answer(first.page, Answers);
    await allSent(first.page);
  } finally {
    await first.context.close();
  }
  const written = classFile(`HDATA${learner}`);
  assert.equal(written.length, 4 * 14);
  const viewer = runHeadless(`${clockLine(Today)}\nidle\nclick 9 22\nidle\ntype ${learner}\nkey RET\nidle\nshot viewer.png\n`,
      {[`HDATA${learner}`]: written});
  const second = await openPupilPage();
  try {
    const box = await second.page.locator('#screen').boundingBox();
    await second.page.mouse.click(box.x + ((21 * 8 + 4) * box.width) / 640, box.y + ((8 * 16 + 8) * box.height) / 400);
    await typeWithInputMethod(second.page, learner, learner);
    await second.page.keyboard.press('Enter');
    await waitForPicture(second.page, viewer.get('viewer.png'), 'the wrong answers of the other tablet in the viewer');
    assert.deepEqual(second.errors, []);
  } finally {
    await second.context.close();
  }
});

test('refused over the network, each with nothing written: another class, a path, a foreign site, a large body', async () => {
  writeFileSync(join(data, '4c', 'HDATAC'), GivenRecords);
  const listing = () => ['4b', '4c'].map((classId) => classFiles(classId).map((name) => [name, readFileSync(join(data, classId, name))]));
  const before = listing();
  const body = (name) => {
    const record = wrongAnswerRecord('2024-06-03', 352, 7);
    return Buffer.concat([Buffer.from(`velkora-sync 1 0123456789abcdef01\n1 records ${Buffer.byteLength(name)} 14\n${name}`), record]);
  };
  const post = (path, payload, headers = {}) => fetch(`${server.base}${path}`, {method: 'POST', body: payload,
    headers: {'Content-Type': 'application/octet-stream', ...headers}});
  assert.equal((await fetch(`${server.base}/4b/api/records?name=HDATAC`)).status, 404);
  assert.equal((await fetch(`${server.base}/4b/api/records?name=..%2F4c%2FHDATAC`)).status, 400);
  assert.equal((await post('/4b/api/sync', body('../4c/HDATAC'))).status, 400);
  assert.equal((await post('/4b/api/sync', body('HDATAC'), {Origin: 'http://elsewhere.example'})).status, 403);
  // Refused before it is read: the answer 413, or the connection closed while the client still sends.
  const large = await post('/4b/api/sync', Buffer.alloc(2 * 1024 * 1024, 0x41)).then((response) => response.status, () => 'closed');
  assert.ok(large === 413 || large === 'closed', `a large body: ${large}`);
  assert.equal((await fetch(`${server.base}/4b/`, {method: 'POST', body: 'x'})).status, 413);
  assert.deepEqual(listing(), before);
});

test('a desktop program appends to the same folder while the server does: every record stays', async () => {
  const learner = 'DESK';
  const requests = 40;
  // The desktop asks for the tile diagram: each request is a record, whatever the problem.
  const script = join(data, 'desk.script');
  let steps = `idle\nkey GRPH+N\nidle\ntype ${learner}\nkey RET\nidle\nkey GRPH+1\nidle\n`;
  for (let i = 0; i < requests; ++i) steps += 'key RET\nidle\n';
  writeFileSync(script, steps + 'key ESC\nidle\nkey GRPH+E\nidle\n');
  const desktop = spawn(nativeProgram(), ['--data', join(data, '4b'), '--headless', '--script', script], {stdio: 'ignore'});
  const desktopDone = new Promise((done) => desktop.on('exit', done));
  // The server's appends, each a record of its own, while the desktop works.
  const mine = [];
  for (let i = 0; i < 60; ++i) {
    const record = wrongAnswerRecord('1999-12-31', 100 + i, i);
    mine.push(record);
    const payload = Buffer.concat([Buffer.from(`velkora-sync 1 desk-test-tablet-01\n${i + 1} records 9 14\nHDATA${learner}`), record]);
    const response = await fetch(`${server.base}/4b/api/sync`, {method: 'POST', body: payload,
      headers: {'Content-Type': 'application/octet-stream'}});
    assert.equal(response.status, 200);
  }
  assert.equal(await desktopDone, 0);
  const file = classFile(`HDATA${learner}`);
  assert.equal(file.length, (requests + mine.length) * 14);
  const records = Array.from({length: file.length / 14}, (_, i) => file.subarray(i * 14, i * 14 + 14));
  const fromServer = records.filter((record) => record.toString('latin1', 0, 10) === '1999-12-31');
  assert.deepEqual(fromServer, mine, 'the server\'s records, each once, in order');
});

test('a second server on the same data folder is refused, naming the first', async () => {
  const second = spawn(nativeProgram(), ['serve', '--data', data, '--listen', '127.0.0.1:0', '--page', Site],
      {stdio: ['ignore', 'pipe', 'pipe']});
  let errorText = '';
  second.stderr.on('data', (chunk) => (errorText += chunk));
  const code = await new Promise((done) => second.on('exit', done));
  assert.equal(code, 1);
  assert.match(errorText, new RegExp(`served already \\(pid ${server.child.pid}, ${server.base.replace(/[.]/g, '\\.')}\\)`));
});

// A learner's name in Japanese too: its file name's length is sent in UTF-8 bytes.
test('a pupil named 山田 whose sends fail: tried again by themselves, without waiting for the next write', async () => {
  const learner = '山田';
  writeFileSync(join(data, '4b', `HDATA${learner}`), GivenRecords);
  const expected = expectedFiles(learner);
  const {context, page, errors} = await openPupilPage();
  try {
    await startRepresentation(page, learner);
    // Every send fails while the pupil answers; after the last key the program writes nothing more.
    let failing = true;
    let failed = 0;
    await page.route('**/api/sync', (route) => (failing && ++failed ? route.abort('connectionreset') : route.continue()));
    await answer(page, Answers);
    await page.waitForFunction(() => document.getElementById('problem').textContent === '―', null, {timeout: 60000});
    failing = false;
    await allSent(page, 60000);
    assert.ok(failed > 0, 'a send failed');
    assert.deepEqual(classFile(`HDATA${learner}`), expected.records);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('two browsers with one tablet id (copied from one image): the copy takes an id of its own, nothing lost', async () => {
  const [first, copy] = [await openPupilPage(), await openPupilPage()];
  try {
    const id = await first.page.evaluate(() => Velkora.store.device());
    // The copy gets the first one's id and next number, as a cloned browser profile would have them.
    await copy.page.evaluate(async (shared) => {
      const database = await new Promise((resolve, reject) => {
        const request = indexedDB.open('velkora-class-server', 1);
        request.onsuccess = () => resolve(request.result);
        request.onerror = () => reject(request.error);
      });
      const transaction = database.transaction('device', 'readwrite');
      transaction.objectStore('device').put(shared, 'id');
      transaction.objectStore('device').put(1, 'next');
      await new Promise((done) => (transaction.oncomplete = done));
      database.close();
    }, id);
    await copy.page.reload();
    await copy.page.waitForFunction(() => typeof Velkora !== 'undefined' && Velkora.page && Velkora.page.frames > 0, null, {timeout: 60000});
    assert.equal(await copy.page.evaluate(() => Velkora.store.device()), id);
    const learners = ['CLONEA', 'CLONEB'];
    for (const learner of learners) writeFileSync(join(data, '4b', `HDATA${learner}`), GivenRecords);
    const expected = expectedFiles(learners[0]);
    await startRepresentation(first.page, learners[0]);
    await answer(first.page, Answers);
    await allSent(first.page);
    await startRepresentation(copy.page, learners[1]);
    await answer(copy.page, Answers);
    await allSent(copy.page);
    assert.notEqual(await copy.page.evaluate(() => Velkora.store.device()), id);
    for (const learner of learners) {
      assert.deepEqual(classFile(`HDATA${learner}`), expected.records, `the records of ${learner}`);
      assert.deepEqual(withoutTimes(classFile(`HLOG${learner}.csv`)), withoutTimes(expected.log), `the log of ${learner}`);
    }
    assert.deepEqual([...first.errors, ...copy.errors], []);
  } finally {
    await Promise.all([first.context.close(), copy.context.close()]);
  }
});

test('a put-back waiting to be sent: applied to the file the page shows, and a record\'s twin kept', async () => {
  const learner = 'TWIN';
  // Two records alike (today's wrong answer to the same problem, twice); the
  // afresh re-presentation answers one wrong again, so one of them stays.
  const twin = wrongAnswerRecord('2024-06-03', 352, 7);
  writeFileSync(join(data, '4b', `HDATA${learner}`), Buffer.concat([twin, twin]));
  const script = `${clockLine(Today)}\nidle\nkey GRPH+3\nidle\nkey 0\nidle\ntype ${learner}\nkey RET\nidle\n` +
      'key 9 5 4 3\nidle\nkey 5 4 3\nidle\n';
  const expected = runHeadless(script, {[`HDATA${learner}`]: Buffer.concat([twin, twin])}).get(`HDATA${learner}`);
  assert.deepEqual(expected, twin);
  const {context, page, errors} = await openPupilPage();
  try {
    let failing = true;
    await page.route('**/api/sync', (route) => (failing ? route.abort('connectionreset') : route.continue()));
    await startRepresentation(page, learner, '0');
    await answer(page, ['9', '5', '4', '3', '5', '4', '3']);
    await page.waitForFunction(() => document.getElementById('problem').textContent === '―', null, {timeout: 60000});
    // Named again while the put-back waits: the server's file with it applied.
    await startRepresentation(page, learner, '1');
    const shown = await page.evaluate((name) => Array.from(FS.readFile(Velkora.folder.pathOf(name))), `HDATA${learner}`);
    assert.deepEqual(Buffer.from(shown), expected);
    failing = false;
    await page.waitForFunction(() => Velkora.store.waiting() === 0, null, {timeout: 60000});
    assert.deepEqual(classFile(`HDATA${learner}`), expected);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});
