// The teacher's pages and the class list in Debian's chromium against a real
// `velkora serve` on 127.0.0.1: the password set as the IT person sets it, the
// sign-in, the class list typed and read from a Shift-JIS register, a file put
// in and the class's ZIP taken out (unzip checks it), the QR code (zbar reads it), a form
// posted from another site refused; on the pupils' page the names offered at
// the name entry and a name not on the list asked about.
// Run: node --test src/server/ (after ./web.sh and a native build).
import assert from 'node:assert/strict';
import {execFileSync, spawnSync} from 'node:child_process';
import {existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {after, before, test} from 'node:test';

import {launchChromium, nativeProgram, startClassServer} from '../test_support/browser.mjs';

const Password = 'sakura-2024';
const Data = mkdtempSync(join(tmpdir(), 'velkora-serve-'));
const ClassFolder = join(Data, '4b');
let server;
let base;
let browser;

before(async () => {
  mkdirSync(ClassFolder);
  const set = spawnSync(nativeProgram(), ['password', '4b', '--data', Data], {input: `${Password}\n`, encoding: 'utf8'});
  assert.equal(set.status, 0, set.stderr);
  const serving = startClassServer(Data);
  server = serving.child;
  ({base} = await serving.started);
  browser = await launchChromium();
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.kill('SIGTERM');
  rmSync(Data, {recursive: true, force: true});
});

// The browser keeps its session for the day: the sign-in only when it asks for one.
async function signedInPage() {
  const page = await browser.context.newPage();
  await page.goto(`${base}/4b/teacher/`);
  if (await page.$('input[name=password]')) {
    await page.fill('input[name=password]', Password);
    await page.click('button');
  }
  await page.waitForSelector('h2:text("いまのようす")');
  return page;
}

test('a wrong password is refused, the right one opens the class', async () => {
  const page = await browser.context.newPage();
  await page.goto(`${base}/4b/teacher/files`);  // leads to the sign-in
  await page.fill('input[name=password]', 'not-the-password');
  await page.click('button');
  await page.waitForSelector('text=パスワードがちがいます');
  await page.close();
  const teacher = await signedInPage();
  assert.equal(new URL(teacher.url()).pathname, '/4b/teacher/');
  assert.match(await teacher.textContent('body'), /児童が開くアドレス: http:\/\/127\.0\.0\.1:\d+\/4b\//);
  await teacher.close();
});

test('the class list is typed, read from a register and offered at the pupils\' name entry', async () => {
  const page = await signedInPage();
  await page.click('text=名簿');
  await page.fill('#names', 'やまだ\nすずき\n');
  await page.click('button:text("保存する")');
  await page.waitForSelector('text=保存しました（2 人）');
  assert.equal(readFileSync(join(ClassFolder, 'class-list.txt'), 'utf8'), 'やまだ\nすずき\n');

  // A register exported in Shift-JIS: 番号,氏名 / 1,田中 / 2,佐藤
  const register = Buffer.from('94d48d862c8e8196bc0d0a312c936392860d0a322c8db293a10d0a', 'hex');
  const file = join(Data, 'register.csv');
  writeFileSync(file, register);
  await page.setInputFiles('#register-file', file);
  await page.click('#import');
  await page.waitForSelector('text=「氏名」の列から 2 人');
  assert.equal(await page.inputValue('#names'), '1,田中\n2,佐藤\n');
  await page.click('button:text("保存する")');
  await page.waitForSelector('text=保存しました（2 人）');

  const pupil = await browser.context.newPage();
  await pupil.goto(`${base}/4b/`);
  await pupil.waitForFunction(() => Velkora.page.waitingForInput);
  await pupil.keyboard.press('Alt+n');
  await pupil.waitForSelector('#class-names button:text("佐藤")');
  await pupil.click('#class-names button:text("佐藤")');
  await pupil.waitForFunction(() => document.getElementById('learner').textContent === '佐藤');
  await pupil.waitForSelector('#class-names', {state: 'hidden'});

  // A typed name not on the list is asked about; 名前を直す takes it back.
  await pupil.keyboard.press('Alt+n');
  await pupil.waitForSelector('#class-names button:text("田中")');
  await pupil.keyboard.type('TANAKA');
  await pupil.keyboard.press('Enter');
  await pupil.waitForSelector('#class-names-question[open]');
  await pupil.click('text=名前を直す');
  await pupil.keyboard.type('12');
  await pupil.keyboard.press('Enter');
  await pupil.waitForSelector('#class-names-question[open]');
  await pupil.click('text=この名前で始める');
  await pupil.waitForFunction(() => document.getElementById('learner').textContent === '12');
  await pupil.close();
  await page.close();
});

test('a register or a typed list with a quote left open is refused with its line, the list kept', async () => {
  const page = await signedInPage();
  await page.click('text=名簿');
  const kept = readFileSync(join(ClassFolder, 'class-list.txt'), 'utf8');
  const typedBefore = await page.inputValue('#names');
  const file = join(Data, 'open-quote.csv');
  writeFileSync(file, '氏名\n山田\n"佐藤\n田中\n');
  await page.setInputFiles('#register-file', file);
  await page.click('#import');
  await page.waitForSelector('#import-message:text("読みこめませんでした。3行目")');
  assert.equal(await page.inputValue('#names'), typedBefore);

  const typed = '山田\n"佐藤\n田中\n';
  await page.fill('#names', typed);
  await page.click('button:text("保存する")');
  await page.waitForSelector('text=保存しませんでした。2行目');
  assert.equal(await page.inputValue('#names'), typed, 'what was typed is there to correct');
  assert.equal(readFileSync(join(ClassFolder, 'class-list.txt'), 'utf8'), kept);
  await page.close();
});

test('a file goes in and the class comes out as a ZIP that unzip accepts', async () => {
  const page = await signedInPage();
  await page.click('text=記録ファイル');
  const record = Buffer.from('2024-06-03', 'latin1');
  const file = join(Data, 'HDATA7');
  writeFileSync(file, Buffer.concat([record, Buffer.from([0x60, 0x01, 0x7f, 0x00])]));
  await page.setInputFiles('#upload-files', file);
  await page.click('#upload');
  await page.waitForSelector('text=HDATA7: 入れました。');
  assert.equal(readFileSync(join(ClassFolder, 'HDATA7')).length, 14);

  // A log of some years, larger than any upload: downloaded alone and in the ZIP all the same.
  const large = Buffer.alloc(9 << 20, 'v1,test,2024-06-03\n');
  writeFileSync(join(ClassFolder, 'HLOGやまだ.csv'), large);
  await page.reload();
  const [one] = await Promise.all([page.waitForEvent('download'), page.click('text=HLOGやまだ.csv')]);
  const alone = join(Data, 'alone.csv');
  await one.saveAs(alone);
  assert.ok(readFileSync(alone).equals(large));
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('text=すべてダウンロード (ZIP)')]);
  const archive = join(Data, 'class.zip');
  await download.saveAs(archive);
  const tested = execFileSync('unzip', ['-t', archive], {encoding: 'utf8'});
  assert.match(tested, /testing: HDATA7 +OK/);
  assert.match(tested, /testing: HLOGやまだ\.csv +OK/);
  assert.match(tested, /No errors detected/);
  rmSync(join(ClassFolder, 'HLOGやまだ.csv'));

  await page.click('text=QRコード');
  await page.waitForFunction(() => document.querySelector('img.qr')?.complete);
  // The code as a tablet's camera sees it: drawn by chromium, read by zbar.
  const picture = join(Data, 'qr.png');
  await page.locator('img.qr').screenshot({path: picture});
  const read = spawnSync('zbarimg', ['--raw', '-q', picture], {encoding: 'utf8'});
  assert.equal(read.status, 0, `zbarimg read no code: ${read.stderr}`);
  assert.equal(read.stdout.trim(), `${base}/4b/`);
  await page.close();
});

test('a form posted from another site changes nothing', async () => {
  const teacher = await signedInPage();
  await teacher.close();
  const before = readFileSync(join(ClassFolder, 'class-list.txt'), 'utf8');
  // Another site's page, answered by the browser itself: nothing leaves this machine.
  const page = await browser.context.newPage();
  await page.route('http://other-site.test/', (route) => route.fulfill({
    contentType: 'text/html',
    body: `<form method="post" action="${base}/4b/teacher/class-list"><input name="names" value="evil">` +
        '<button>go</button></form>',
  }));
  await page.goto('http://other-site.test/');
  const [answer] = await Promise.all([page.waitForResponse(`${base}/4b/teacher/class-list`), page.click('button')]);
  assert.equal(answer.status(), 403);
  await page.close();
  assert.equal(readFileSync(join(ClassFolder, 'class-list.txt'), 'utf8'), before);
  assert.ok(existsSync(join(ClassFolder, '.teacher-password')));
});

test('a class made while the server runs is served at once, and no longer once its folder is gone', async () => {
  assert.equal((await fetch(`${base}/5a/`)).status, 404);
  const set = spawnSync(nativeProgram(), ['password', '5a', '--data', Data], {input: 'ume-no-hana-5a\n', encoding: 'utf8'});
  assert.equal(set.status, 0, set.stderr);

  const page = await browser.context.newPage();
  await page.goto(`${base}/5a/teacher/`);
  await page.fill('input[name=password]', 'ume-no-hana-5a');
  await page.click('button');
  await page.waitForSelector('h2:text("いまのようす")');
  assert.match(await page.textContent('body'), /児童が開くアドレス: http:\/\/127\.0\.0\.1:\d+\/5a\//);
  await page.close();

  // A pupil's page of the new class, and its write in the new class folder.
  const pupil = await browser.context.newPage();
  assert.equal((await pupil.goto(`${base}/5a/`)).status(), 200);
  const record = Buffer.concat([Buffer.from('2024-06-03', 'latin1'), Buffer.from([0x60, 0x01, 0x07, 0x00])]);
  const sent = await pupil.evaluate(async (bytes) => {
    const body = new Uint8Array([...new TextEncoder().encode('velkora-sync 1 new-class-tablet-01\n1 records 6 14\nHDATA5'), ...bytes]);
    const response = await fetch('api/sync', {method: 'POST', body, headers: {'Content-Type': 'application/octet-stream'}});
    return `${response.status} ${await response.text()}`;
  }, [...record]);
  assert.equal(sent, '200 applied 1\n');
  assert.deepEqual(readFileSync(join(Data, '5a', 'HDATA5')), record);
  await pupil.close();

  rmSync(join(Data, '5a'), {recursive: true});
  assert.equal((await fetch(`${base}/5a/`)).status, 404);
  assert.equal((await fetch(`${base}/5a/teacher/`)).status, 404);
  assert.equal((await fetch(`${base}/4b/`)).status, 200);
});
