// The class server under a school's load, measured (not a test): simulated
// pupils as plain HTTP clients, each at a pupil's pace (a judged key every
// 2 s, now and then a burst of ten times that), each key a line of the answer
// log and one in five a wrong-answer record, sent as the page sends them. It
// prints the latency of an append with the server's sync to the disk (p50,
// p99), the server's CPU and resident memory, the errors; then 10,000
// connections opened at once, each served or refused; then the page's first
// load and a reload from the server in bytes transferred. Beside the server's
// figures, in the same run: the disk's own floor (the same pupils doing the
// same syncs without the server), and the server's syncs a write (by strace).
//
// Run after a native build and ./web.sh, with enough open files:
//   sh -c 'ulimit -n 65536; node bench/server/pupils_load.mjs [PUPILS] [SECONDS] [START]'
// START: the seconds within which every tablet starts (a school's first
// lesson: 10), 2 unless given; the first seconds' p99 is printed on its own.
// Each pupil connects from a loopback address of its own (127.1.x.y), as the
// tablets of a school's network do, so the server's bounds for one address
// (its connections, its new tablets) are met as in a school.
// The class folder is made in the system's temporary folder: on tmpfs the sync
// costs nothing, so give VELKORA_BENCH_DIR a folder on a disk to measure it.
// On a disk that other programs write to as well, the p99 moves a lot from one
// minute to the next: to compare two builds, run both at once, each with its
// own VELKORA_BINARY, so that both meet the same disk.
import {spawn, spawnSync} from 'node:child_process';
import {mkdirSync, mkdtempSync, promises as files, readFileSync, rmSync, statfsSync} from 'node:fs';
import {connect} from 'node:net';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {Agent, request} from 'node:http';

import {nativeProgram, SourceDir, wrongAnswerRecord} from '../../src/test_support/browser.mjs';

const Pupils = Number(process.argv[2] || 1000);
const Seconds = Number(process.argv[3] || 60);
const KeyMs = 2000;
const Record = wrongAnswerRecord('2024-06-03', 352, 7);  // one wrong answer, 352 - 7
const StartMs = Number(process.argv[4] || KeyMs / 1000) * 1000;
const Connections = 10000;

const data = mkdtempSync(join(process.env.VELKORA_BENCH_DIR || tmpdir(), 'velkora-load-'));
mkdirSync(join(data, '4b'));
// The server's syncs to the disk counted by strace (only those calls stop it), where there is one.
const syncCount = join(data, 'syncs.txt');
const serve = [nativeProgram(), 'serve', '--data', data, '--listen', '127.0.0.1:0', '--page', `${SourceDir}/build/web/site`];
const traced = spawnSync('sh', ['-c', 'command -v strace'], {encoding: 'utf8'}).stdout.trim() !== '';
const server = traced
  ? spawn('strace', ['--seccomp-bpf', '-f', '-c', '-e', 'trace=fsync,fdatasync', '-o', syncCount, ...serve],
      {stdio: ['ignore', 'pipe', 'inherit']})
  : spawn(serve[0], serve.slice(1), {stdio: ['ignore', 'pipe', 'inherit']});
const serverPid = () => (traced ? Number(readFileSync(`/proc/${server.pid}/task/${server.pid}/children`, 'utf8').trim()) : server.pid);
const base = await new Promise((resolve) => {
  let output = '';
  server.stdout.on('data', (chunk) => {
    output += chunk;
    const found = output.match(/pupils open (http:\/\/[^/]+)\//);
    if (found) resolve(found[1]);
  });
});

function serverUsage() {
  const stat = readFileSync(`/proc/${serverPid()}/stat`, 'utf8').split(') ')[1].split(' ');
  const status = readFileSync(`/proc/${serverPid()}/status`, 'utf8');
  const kib = (field) => Number(status.match(new RegExp(`${field}:\\s+(\\d+)`))[1]);
  return {cpuSeconds: (Number(stat[11]) + Number(stat[12])) / 100, rssKiB: kib('VmRSS'), peakKiB: kib('VmHWM')};
}

// A request over the pupil's own kept-alive connection: {status, headers, body}.
function send(agent, path, options = {}, body = null) {
  return new Promise((resolve, reject) => {
    const sent = request(`${base}${path}`, {agent, ...options}, (response) => {
      const chunks = [];
      response.on('data', (chunk) => chunks.push(chunk));
      response.on('end', () => resolve({status: response.statusCode, headers: response.headers, body: Buffer.concat(chunks)}));
    });
    sent.on('error', reject);
    sent.end(body);
  });
}

const latencies = [];
const startLatencies = [];  // of the appends begun while the tablets still start
let errors = 0;
const errorKinds = new Map();  // what each error was: a status and the answer's first line, or the client's error
const noteError = (kind) => {
  ++errors;
  errorKinds.set(kind, (errorKinds.get(kind) || 0) + 1);
};
let writes = 0;  // answered, each a record or a log line

async function pupil(index, until) {
  const agent = new Agent({keepAlive: true, maxSockets: 1});
  const device = `bench-tablet-${String(index).padStart(6, '0')}`;
  const localAddress = `127.1.${Math.floor(index / 250)}.${(index % 250) + 1}`;
  const name = `P${index}`;
  let sequence = 0;
  let burst = 0;
  await new Promise((done) => setTimeout(done, Math.random() * StartMs));
  while (Date.now() < until) {
    const started = performance.now();
    const line = Buffer.from(`2024-06-03,10:20:30,key,test,,,${sequence},352,7,900,ones,5,5,right,normal,,,,\n`);
    const parts = [Buffer.from(`velkora-sync 1 ${device}\n${++sequence} lines ${name.length + 8} ${line.length}\nHLOG${name}.csv`), line];
    if (sequence % 5 === 0) {
      parts.push(Buffer.from(`${++sequence} records ${name.length + 5} 14\nHDATA${name}`), Record);
    }
    try {
      const response = await send(agent, '/4b/api/sync',
          {method: 'POST', localAddress, headers: {'content-type': 'application/octet-stream'}}, Buffer.concat(parts));
      if (response.status !== 200 || response.body.toString() !== `applied ${sequence}\n`) {
        noteError(`${response.status} ${response.body.toString().split('\n').slice(-1)[0].slice(0, 60)}`);
      } else {
        writes += parts.length / 2;
      }
    } catch (error) {
      noteError(error.code || error.message);
    }
    latencies.push(performance.now() - started);
    if (started < startEnd) startLatencies.push(performance.now() - started);
    // One key in fifty starts a burst: ten keys at ten times the pace.
    if (burst === 0 && Math.random() < 0.02) burst = 10;
    const pause = burst > 0 ? KeyMs / 10 : KeyMs;
    if (burst > 0) --burst;
    await new Promise((done) => setTimeout(done, Math.max(0, pause - (performance.now() - started))));
  }
  agent.destroy();
}

const percentile = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor((sorted.length * p) / 100))];

// The disk's own floor: the same pupils doing the same syncs without the server
// (a journal entry rewritten in place and synced, then the line or the record
// appended and synced), as many at once as the server has threads.
const floorLatencies = [];
async function floorPupil(index, until, folder) {
  // The learner's files opened for each append, as the server does: 10,000
  // pupils holding three files each would pass the open files a process may have.
  const journal = await files.open(join(folder, `journal-${index}`), 'w+');
  const log = join(folder, `HLOGP${index}.csv`);
  const records = join(folder, `HDATAP${index}`);
  const entry = Buffer.alloc(512, 0x20);
  const line = Buffer.from('2024-06-03,10:20:30,key,test,,,1,352,7,900,ones,5,5,right,normal,,,,\n');
  let sequence = 0;
  await new Promise((done) => setTimeout(done, Math.random() * StartMs));
  while (Date.now() < until) {
    const started = performance.now();
    for (const [path, bytes] of ++sequence % 5 === 0 ? [[log, line], [records, Record]] : [[log, line]]) {
      await journal.write(entry, 0, entry.length, 0);
      await journal.datasync();
      const file = await files.open(path, 'a');
      await file.write(bytes);
      await file.sync();
      await file.close();
    }
    floorLatencies.push(performance.now() - started);
    await new Promise((done) => setTimeout(done, Math.max(0, KeyMs - (performance.now() - started))));
  }
  await journal.close();
}

const before = serverUsage();
const until = Date.now() + Seconds * 1000;
const startEnd = performance.now() + StartMs;
await Promise.all(Array.from({length: Pupils}, (_, i) => pupil(i, until)));
const used = serverUsage();
const sorted = [...latencies].sort((a, b) => a - b);
const fs = statfsSync(data);
console.log(`class folder on a file system of type 0x${fs.type.toString(16)} (0x1021994 is tmpfs)`);
console.log(`${Pupils} pupils for ${Seconds} s: ${latencies.length} appends, ${errors} errors`);
for (const [kind, count] of errorKinds) console.log(`  ${count} × ${kind}`);
console.log(`append latency with the sync: p50 ${percentile(sorted, 50).toFixed(1)} ms, p99 ${percentile(sorted, 99).toFixed(1)} ms, ` +
    `max ${sorted[sorted.length - 1].toFixed(1)} ms`);
const startSorted = [...startLatencies].sort((a, b) => a - b);
console.log(`while the tablets start (${StartMs / 1000} s): ${startSorted.length} appends, ` +
    `p50 ${percentile(startSorted, 50).toFixed(1)} ms, p99 ${percentile(startSorted, 99).toFixed(1)} ms`);
console.log(`server CPU: ${(((used.cpuSeconds - before.cpuSeconds) / Seconds) * 100).toFixed(1)} % of one core; ` +
    `resident ${(used.rssKiB / 1024).toFixed(1)} MiB, peak ${(used.peakKiB / 1024).toFixed(1)} MiB`);
const floorFolder = join(data, 'floor');
mkdirSync(floorFolder);
const floorUntil = Date.now() + Seconds * 1000;
await Promise.all(Array.from({length: Pupils}, (_, i) => floorPupil(i, floorUntil, floorFolder)));
const floorSorted = [...floorLatencies].sort((a, b) => a - b);
console.log(`the disk's floor, the same syncs without the server (${process.env.UV_THREADPOOL_SIZE || 4} at once): ` +
    `p50 ${percentile(floorSorted, 50).toFixed(1)} ms, p99 ${percentile(floorSorted, 99).toFixed(1)} ms`);

// 10,000 connections at once, each asking for a file: served, or refused at the door.
const outcomes = {served: 0, refused: 0};
await Promise.all(Array.from({length: Connections}, () => new Promise((done) => {
  const socket = connect({host: '127.0.0.1', port: Number(new URL(base).port)});
  let answer = '';
  socket.setTimeout(60000);
  socket.on('connect', () => socket.write('GET /4b/api/records?name=HDATAP1 HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n'));
  socket.on('data', (chunk) => (answer += chunk));
  const end = () => {
    if (/^HTTP\/1\.1 200/.test(answer)) ++outcomes.served;
    else ++outcomes.refused;
    done();
  };
  socket.on('close', end);
  socket.on('error', () => {});
  socket.on('timeout', () => socket.destroy());
})));
const alive = await fetch(`${base}/4b/api/records?name=HDATAP1`).then((response) => response.status, () => 'no answer');
console.log(`${Connections} connections at once: ${outcomes.served} served, ${outcomes.refused} refused or closed; ` +
    `afterwards the server answers ${alive}; peak resident ${(serverUsage().peakKiB / 1024).toFixed(1)} MiB`);

// The page as a tablet loads it: compressed the first time, then only asked whether it changed.
let first = 0;
let again = 0;
for (const file of ['', 'index.js', 'index.wasm']) {
  const response = await send(undefined, `/4b/${file}`, {headers: {'accept-encoding': 'gzip'}});
  first += response.body.length + JSON.stringify(response.headers).length;
  const revalidated = await send(undefined, `/4b/${file}`, {headers: {'accept-encoding': 'gzip', 'if-none-match': response.headers.etag}});
  again += revalidated.body.length + JSON.stringify(revalidated.headers).length;
}
console.log(`the page's first load: ${(first / 1024).toFixed(1)} KiB transferred; a reload: ${(again / 1024).toFixed(1)} KiB`);

const ended = new Promise((done) => server.once('exit', done));
process.kill(serverPid(), 'SIGTERM');  // strace, where it counts, ends with it and writes its count
await ended;
if (traced) {
  const calls = readFileSync(syncCount, 'utf8').split('\n').map((row) => row.trim().split(/\s+/))
      .filter((row) => row[row.length - 1] === 'fsync' || row[row.length - 1] === 'fdatasync')
      .reduce((sum, row) => sum + Number(row[3]), 0);
  console.log(`syncs to the disk: ${calls} for ${writes} answered writes, ${(calls / writes).toFixed(2)} a write`);
}
rmSync(data, {recursive: true, force: true});
