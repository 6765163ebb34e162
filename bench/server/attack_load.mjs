// The class server with one client trying to stop it, measured (not a test):
// 300 pupils, each on an address of its own, sync a key every 2 s (a line of
// the answer log, one in five with a wrong-answer record) while an attacker,
// in a process of its own, holds 4,000 slow connections (a request head a line
// a second, each connection opened again as soon as the server ends it). It
// prints the pupils' latency (p50, p99, max), their errors, how many
// connections the attacker held, and the server's resident memory, for:
//   - no attacker (the floor of the same run),
//   - the attacker on one address of its own (the server's bound per address),
//   - the attacker behind the school's one address (--connections-per-address 0,
//     as a school behind NAT sets it): only the deadlines and the room made by
//     ending the idlest connection keep the pupils going.
//
// Run after a native build, with enough open files:
//   sh -c 'ulimit -n 65536; node bench/server/attack_load.mjs [SECONDS]'
import {fork, spawn} from 'node:child_process';
import {mkdirSync, mkdtempSync, readFileSync, rmSync} from 'node:fs';
import {Agent, request} from 'node:http';
import {connect} from 'node:net';
import {tmpdir} from 'node:os';
import {join} from 'node:path';

import {nativeProgram, wrongAnswerRecord} from '../../src/test_support/browser.mjs';

const Pupils = 300;
const Held = 4000;
const KeyMs = 2000;
const Record = wrongAnswerRecord('2024-06-03', 352, 7);  // one wrong answer, 352 - 7
const AttackerAddress = '127.0.0.66';

// The attacker's process: holds `count` slow heads on the port until killed, and reports how many are open.
if (process.argv[2] === '--attacker') {
  const port = Number(process.argv[3]);
  const count = Number(process.argv[4]);
  const open = new Set();
  const hold = () => {
    const socket = connect({host: '127.0.0.1', port, localAddress: AttackerAddress});
    socket.on('connect', () => {
      open.add(socket);
      socket.write('GET /4b/ HTTP/1.1\r\nHost: 127.0.0.1\r\n');
    });
    socket.on('error', () => {});
    socket.on('close', () => {
      open.delete(socket);
      setTimeout(hold, 100);
    });
  };
  for (let i = 0; i < count; ++i) hold();
  setInterval(() => {
    for (const socket of open) socket.write('X-Slow: 1\r\n');
  }, 1000);
  setInterval(() => process.send(open.size), 500);
} else {
  await main();
}

function serverMemory(pid) {
  const status = readFileSync(`/proc/${pid}/status`, 'utf8');
  const kib = (field) => Number(status.match(new RegExp(`${field}:\\s+(\\d+)`))[1]);
  return {rssKiB: kib('VmRSS'), peakKiB: kib('VmHWM')};
}

function startServer(data, options) {
  const server = spawn(nativeProgram(), ['serve', '--data', data, '--listen', '127.0.0.1:0', ...options],
      {stdio: ['ignore', 'pipe', 'ignore']});
  return new Promise((resolve) => {
    let output = '';
    server.stdout.on('data', (chunk) => {
      output += chunk;
      const found = output.match(/pupils open http:\/\/127\.0\.0\.1:(\d+)\//);
      if (found) resolve({server, port: Number(found[1])});
    });
  });
}

function sync(port, agent, from, body) {
  return new Promise((resolve, reject) => {
    const sent = request({host: '127.0.0.1', port, path: '/4b/api/sync', method: 'POST', agent, localAddress: from,
      headers: {'content-type': 'application/octet-stream'}}, (response) => {
      let text = '';
      response.on('data', (chunk) => (text += chunk));
      response.on('end', () => resolve({status: response.statusCode, text}));
    });
    sent.setTimeout(30000, () => sent.destroy(new Error('no answer in 30 s')));
    sent.on('error', reject);
    sent.end(body);
  });
}

async function pupil(port, index, until, run) {
  const agent = new Agent({keepAlive: true, maxSockets: 1});
  const from = `127.0.${1 + Math.floor(index / 250)}.${1 + (index % 250)}`;
  const device = `${run.name}-tablet-${String(index).padStart(6, '0')}`;
  const name = `P${index}`;
  let sequence = 0;
  await new Promise((done) => setTimeout(done, Math.random() * KeyMs));
  while (Date.now() < until) {
    const started = performance.now();
    const line = Buffer.from(`2024-06-03,10:20:30,key,test,,,${sequence},352,7,900,ones,5,5,right,normal,,,,\n`);
    const parts = [Buffer.from(`velkora-sync 1 ${device}\n${++sequence} lines ${name.length + 8} ${line.length}\nHLOG${name}.csv`), line];
    if (sequence % 5 === 0) parts.push(Buffer.from(`${++sequence} records ${name.length + 5} 14\nHDATA${name}`), Record);
    try {
      const answer = await sync(port, agent, from, Buffer.concat(parts));
      if (answer.status !== 200) ++run.errors;
    } catch {
      ++run.errors;
    }
    run.latencies.push(performance.now() - started);
    await new Promise((done) => setTimeout(done, Math.max(0, KeyMs - (performance.now() - started))));
  }
  agent.destroy();
}

async function measure(what, options, attacked, seconds) {
  const data = mkdtempSync(join(process.env.VELKORA_BENCH_DIR || tmpdir(), 'velkora-attack-'));
  mkdirSync(join(data, '4b'));
  const {server, port} = await startServer(data, options);
  const held = [];
  let attacker = null;
  if (attacked) {
    attacker = fork(new URL(import.meta.url).pathname, ['--attacker', String(port), String(Held)]);
    attacker.on('message', (open) => held.push(open));
    // The attacker's connections first, then the pupils.
    await new Promise((done) => setTimeout(done, 3000));
  }
  const run = {name: attacked ? (options.length ? 'nat' : 'own') : 'none', latencies: [], errors: 0};
  const until = Date.now() + seconds * 1000;
  await Promise.all(Array.from({length: Pupils}, (_, i) => pupil(port, i, until, run)));
  const memory = serverMemory(server.pid);
  if (attacker) attacker.kill('SIGTERM');
  server.kill('SIGTERM');
  await new Promise((done) => server.once('exit', done));
  rmSync(data, {recursive: true, force: true});
  const sorted = run.latencies.sort((a, b) => a - b);
  const at = (p) => sorted[Math.min(sorted.length - 1, Math.floor((sorted.length * p) / 100))].toFixed(1);
  const heldText = held.length ? `; the attacker held ${Math.min(...held)}–${Math.max(...held)} connections` : '';
  console.log(`${what}: ${sorted.length} appends, ${run.errors} errors; p50 ${at(50)} ms, p99 ${at(99)} ms, ` +
      `max ${sorted[sorted.length - 1].toFixed(1)} ms${heldText}; server resident ${(memory.rssKiB / 1024).toFixed(1)} MiB, ` +
      `peak ${(memory.peakKiB / 1024).toFixed(1)} MiB`);
}

async function main() {
  const seconds = Number(process.argv[2] || 30);
  console.log(`${Pupils} pupils for ${seconds} s, an attacker holding ${Held} slow heads:`);
  await measure('no attacker', [], false, seconds);
  await measure('the attacker on an address of its own', [], true, seconds);
  await measure('the attacker behind the school\'s one address', ['--connections-per-address', '0'], true, seconds);
}
