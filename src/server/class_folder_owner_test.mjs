// A school's server on its first day, in Debian's chromium against a real
// server on 127.0.0.1: a class folder made by hand as root, which the
// server's user cannot write. The password command says what to run, the
// server says it at its start, the teacher's sign-in page says the server
// cannot use the folder; once the line printed is run, the teacher signs in.
// As root only (the server runs as nobody). Run: node --test src/server/
import assert from 'node:assert/strict';
import {spawn, spawnSync} from 'node:child_process';
import {chmodSync, chownSync, copyFileSync, cpSync, mkdirSync, mkdtempSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {dirname, join} from 'node:path';
import {after, test} from 'node:test';

import {launchChromium, nativeProgram, SourceDir} from '../test_support/browser.mjs';

const Site = process.env.VELKORA_WEB_SITE || `${SourceDir}/build/web/site`;

const Nobody = 65534;
const Password = 'sakura-2024';
const asRoot = process.getuid && process.getuid() === 0;
let work, data, server, browser;

after(async () => {
  if (browser) await browser.close();
  if (server) server.kill('SIGTERM');
  if (work) rmSync(work, {recursive: true, force: true});
});

// Starts the server as nobody, from copies nobody can read wherever the tree
// is (a home folder of 0700, say); resolves to its address and all it said
// once it names the class 4b's problem.
function startServerAsNobody() {
  const program = join(work, 'velkora-server');
  copyFileSync(join(dirname(nativeProgram()), 'velkora-server'), program);
  chmodSync(program, 0o755);
  cpSync(Site, join(work, 'site'), {recursive: true});
  return new Promise((resolve, reject) => {
    server = spawn('runuser', ['-u', 'nobody', '--', program, 'serve', '--data', data, '--page', join(work, 'site'),
      '--listen', '127.0.0.1:0'], {stdio: ['ignore', 'pipe', 'pipe']});
    let output = '';
    const timer = setTimeout(() => reject(new Error(`the server did not say it: ${output}`)), 20000);
    const take = (chunk) => {
      output += chunk;
      const address = /pupils open (http:\/\/127\.0\.0\.1:\d+)\/4b\//.exec(output);
      if (address && /class 4b: .*\n/.test(output)) {
        clearTimeout(timer);
        resolve({base: address[1], said: output});
      }
    };
    server.stdout.on('data', take);
    server.stderr.on('data', take);
    server.on('exit', (status) => reject(new Error(`the server ended (${status}): ${output}`)));
  });
}

test('a class folder the server cannot write is named, with the line that mends it', {skip: !asRoot && 'needs root'}, async () => {
  work = mkdtempSync(join(tmpdir(), 'velkora-school-'));
  chmodSync(work, 0o755);
  data = join(work, 'school');
  mkdirSync(data, {mode: 0o755});
  chownSync(data, Nobody, Nobody);  // the server's user owns the data folder
  const classFolder = join(data, '4b');
  mkdirSync(classFolder, {mode: 0o755});  // root's, as made by hand

  const set = spawnSync(nativeProgram(), ['password', '4b', '--data', data], {input: `${Password}\n`, encoding: 'utf8'});
  assert.equal(set.status, 1, set.stderr);
  const line = /root で次を実行してください: (.*)$/m.exec(set.stderr);
  assert.ok(line, set.stderr);
  assert.match(line[1], /^chown -R nobody:\S+ '.*\/4b' && chmod 2770 '.*\/4b'$/);

  const {base, said} = await startServerAsNobody();
  assert.ok(said.includes(line[1]), said);  // the same line, to the IT person at the start

  browser = await launchChromium();
  const page = await browser.context.newPage();
  const refused = await page.goto(`${base}/4b/teacher/`);
  assert.equal(refused.status(), 503);
  await page.waitForSelector('text=このクラスのフォルダーをサーバーが読み書きできません');

  // The line as printed mends it, without a restart.
  const mend = spawnSync('sh', ['-c', line[1]], {encoding: 'utf8'});
  assert.equal(mend.status, 0, mend.stderr);
  await page.goto(`${base}/4b/teacher/`);
  await page.fill('input[name=password]', Password);
  await page.click('button');
  await page.waitForFunction(() => !document.querySelector('input[name=password]'));
  assert.equal(new URL(page.url()).pathname, '/4b/teacher/');
  await page.close();
});
