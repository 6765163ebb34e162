// One learner's files worked on at once by the real desktop program (the
// headless host on the class folder, with the drill's own locks) and by two
// tablets syncing to a real `velkora serve`: the desktop's re-presentation that
// starts afresh puts its completed records back while the tablets append
// records and answer-log lines and send writes again; then the desktop's own
// wrong answers go in beside theirs. At the end every write a tablet was
// answered for is in the files exactly once, and the desktop's are all there.
// Run: node --test src/server/ (after ./web.sh and a native build).
import assert from 'node:assert/strict';
import {spawn} from 'node:child_process';
import {existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {after, before, test} from 'node:test';

import {nativeProgram, startClassServer, wrongAnswerRecord} from '../test_support/browser.mjs';

const Learner = 'MIX';
const RecordFile = `HDATA${Learner}`;
const LogFile = `HLOG${Learner}.csv`;
const Patience = 60000;
// Problems whose answer is 345, so that the desktop's keys do not depend on
// the order its re-presentation draws them in.
const Given = [[352, 7], [545, 200], [745, 400], [400, 55], [999, 654], [600, 255], [700, 355], [846, 501],
  [457, 112], [555, 210], [888, 543], [678, 333]];
const TileRequests = 40;
const WritesPerTablet = 40;

const Data = mkdtempSync(join(tmpdir(), 'velkora-desktop-tablets-'));
const Folder = join(Data, '4b');
let server;
let base;

before(async () => {
  mkdirSync(Folder);
  server = startClassServer(Data);
  ({base} = await server.started);
});
after(async () => {
  const ended = new Promise((done) => server.child.once('exit', done));
  server.child.kill('SIGTERM');
  await ended;
  rmSync(Data, {recursive: true, force: true});
});

// The desktop: a re-presentation that starts afresh, every problem answered
// right (its records leave the file at its end), then the tile diagram asked
// for again and again in a test, each request a wrong-answer record.
function runDesktop() {
  let steps = `idle\nkey GRPH+3\nidle\nkey 0\nidle\ntype ${Learner}\nkey RET\nidle\n`;
  steps += 'key 5\nidle\nkey 4\nidle\nkey 3\nidle\n'.repeat(Given.length);
  steps += `key GRPH+N\nidle\ntype ${Learner}\nkey RET\nidle\nkey GRPH+1\nidle\n`;
  steps += 'key RET\nidle\n'.repeat(TileRequests) + 'key ESC\nidle\nkey GRPH+E\nidle\n';
  const script = join(Data, 'desktop.script');
  writeFileSync(script, steps);
  const desktop = spawn(nativeProgram(), ['--data', Folder, '--headless', '--script', script], {stdio: ['ignore', 'ignore', 'pipe']});
  let errors = '';
  desktop.stderr.on('data', (chunk) => { errors += chunk; });
  return new Promise((done) => desktop.on('exit', (status) => done({status, errors, at: Date.now()})));
}

// A line of the answer log as the drill writes it when it shows a problem.
const logLine = (minuend, subtrahend) => `1999-12-31,10:00:00,problem,test,,,1,${minuend},${subtrahend},,,,,,,,,,\n`;

// A tablet's writes, numbered from 1: records and log lines by turns, each
// with a problem of its own so that it can be counted in the files.
function tabletWrites(tablet) {
  return Array.from({length: WritesPerTablet}, (_, i) => {
    const minuend = 100 + i;
    const subtrahend = tablet;
    return i % 2 === 0
      ? {sequence: i + 1, kind: 'records', name: RecordFile, data: wrongAnswerRecord('1999-12-31', minuend, subtrahend)}
      : {sequence: i + 1, kind: 'lines', name: LogFile, data: Buffer.from(logLine(minuend, subtrahend))};
  });
}

async function sync(device, writes) {
  const parts = [Buffer.from(`velkora-sync 1 ${device}\n`)];
  for (const write of writes)
    parts.push(Buffer.from(`${write.sequence} ${write.kind} ${Buffer.byteLength(write.name)} ${write.data.length}\n${write.name}`),
        write.data);
  const response = await fetch(`${base}/4b/api/sync`, {method: 'POST', body: Buffer.concat(parts),
    headers: {'Content-Type': 'application/octet-stream'}, signal: AbortSignal.timeout(Patience)});
  return {status: response.status, applied: Number(response.headers.get('X-Velkora-Applied')), text: await response.text()};
}

// A tablet sends each write, sends it again as a tablet does whose answer
// was lost, and now and then sends the last ones again with the next; the
// times at which the server answered for a write the first time.
async function runTablet(tablet) {
  const device = `mixed-tablet-${tablet}-0123456789`;
  const writes = tabletWrites(tablet);
  const answeredAt = [];
  for (const [i, write] of writes.entries()) {
    const batch = i % 5 === 4 ? writes.slice(i - 2, i + 1) : [write];
    const first = await sync(device, batch);
    assert.equal(first.status, 200, `tablet ${tablet}, write ${write.sequence}: ${first.text}`);
    assert.equal(first.applied, write.sequence);
    answeredAt.push(Date.now());
    const again = await sync(device, [write]);
    assert.equal(again.status, 200, `tablet ${tablet}, write ${write.sequence} again: ${again.text}`);
    assert.equal(again.applied, write.sequence);
  }
  return {writes, answeredAt};
}

async function until(condition, what) {
  const end = Date.now() + Patience;
  while (!condition()) {
    if (Date.now() > end) throw new Error(`not within ${Patience} ms: ${what}`);
    await new Promise((done) => setTimeout(done, 5));
  }
}

const recordsOf = (bytes) => Array.from({length: bytes.length / 14}, (_, i) => bytes.subarray(i * 14, i * 14 + 14));
const countOf = (items, item) => items.filter((each) => each.equals(item)).length;

test('the desktop\'s put-back and wrong answers beside two tablets\' appends and resends: each write once', async () => {
  writeFileSync(join(Folder, RecordFile), Buffer.concat(Given.map(([m, s]) => wrongAnswerRecord('2024-05-20', m, s))));
  const desktop = runDesktop();
  // The tablets begin once the desktop's re-presentation has copied the file
  // (its first log line is written after the copy): their records are not
  // among the problems it presents, and none of them is its to take out.
  await until(() => existsSync(join(Folder, LogFile)), 'the desktop\'s re-presentation under way');
  const tablets = await Promise.all([runTablet(1), runTablet(2)]);
  const {status, errors, at: desktopEnded} = await desktop;
  assert.equal(status, 0, errors);
  assert.ok(tablets.some(({answeredAt}) => answeredAt[0] < desktopEnded), 'the tablets wrote while the desktop worked');

  const records = recordsOf(readFileSync(join(Folder, RecordFile)));
  const lines = readFileSync(join(Folder, LogFile), 'utf8').split('\n').slice(0, -1);
  for (const [tablet, {writes}] of tablets.entries())
    for (const write of writes) {
      const found = write.kind === 'records' ? countOf(records, write.data)
        : lines.filter((line) => `${line}\n` === write.data.toString()).length;
      assert.equal(found, 1, `tablet ${tablet + 1}'s write ${write.sequence} (${write.kind})`);
    }
  // The desktop's own: the put-back took every record it presented, each tile request is a record and a line.
  const tablet = (record) => record.toString('latin1', 0, 10) === '1999-12-31';
  assert.equal(records.filter((record) => !tablet(record)).length, TileRequests);
  const sent = (kind) => tablets.flatMap(({writes}) => writes).filter((write) => write.kind === kind).length;
  assert.equal(records.filter(tablet).length, sent('records'));
  assert.match(lines[0], /^date,time,event,/);
  assert.equal(lines.filter((line) => line.startsWith('date,')).length, 1, 'one header');
  const desktopLines = (pattern) => lines.filter((line) => pattern.test(line)).length;
  assert.equal(desktopLines(/^[^,]*,[^,]*,problem,replay,/), Given.length);
  assert.equal(desktopLines(/^[^,]*,[^,]*,key,replay,.*,right,/), Given.length * 3);
  assert.equal(desktopLines(/^[^,]*,[^,]*,end,replay,/), 1);
  assert.equal(desktopLines(/^[^,]*,[^,]*,tiles,test,/), TileRequests);
  // The header; the re-presentation's start, problems and keys, end; the test's start, problem, tiles, ESC.
  assert.equal(lines.length, 1 + 1 + Given.length * 4 + 1 + 1 + 1 + TileRequests + 1 + sent('lines'));
});
