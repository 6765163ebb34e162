// The teacher's pages as a class teacher meets them on a school laptop
// (1366×768) and a tablet-sized screen (1024×768), in Debian's chromium
// against a real `velkora serve` on 127.0.0.1: a class named as schools name
// them, a register of 32 pupils, some working now. Every page has the menu and
// the class's name; what the teacher does on a page is in view without
// scrolling past a list; the pages speak Japanese (Latin letters only in
// names, addresses, file names and the established QR, ZIP and CSV).
// Screenshots of each page go to build/teacher-pages/.
import assert from 'node:assert/strict';
import {spawnSync} from 'node:child_process';
import {mkdirSync, mkdtempSync, rmSync, utimesSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {after, before, test} from 'node:test';

import {SourceDir, launchChromium, nativeProgram, startClassServer} from '../test_support/browser.mjs';

const Password = 'sakura-2024';
const ClassName = '4年2組';
const Data = mkdtempSync(join(tmpdir(), 'velkora-layout-'));
const ClassFolder = join(Data, ClassName);
const Shots = join(SourceDir, 'build', 'teacher-pages');
let server;
let base;
let browser;

const Header = 'date,time,event,kind,mode,interval,problem,minuend,subtrahend,ms,column,typed,expected,judged,' +
  'answer_mode,score,problems,wrong_digits,tile_requests\n';
const today = new Date().toLocaleDateString('sv-SE');  // YYYY-MM-DD of the local clock

// A test begun today: `wrong` problems answered wrong at the first key, then `right` right.
function testLog(wrong, right, score) {
  let log = `${Header}${today},09:00:00,start,test,,5,,,,,,,,,,,,,\n`;
  for (let n = 1; n <= wrong + right; ++n) {
    log += `${today},09:00:01,problem,test,,,${n},352,127,,,,,,,,,,\n`;
    const typed = n <= wrong ? '3' : '5';
    log += `${today},09:00:02,key,test,,,${n},352,127,100,ones,${typed},5,${typed === '5' ? 'right' : 'wrong'},normal,,,,\n`;
  }
  if (score !== undefined) log += `${today},09:00:09,end,test,,,,,,,,,,,,${score},${wrong + right},${wrong},0\n`;
  return log;
}

const Family = ['青木', '井上', '上田', '遠藤', '大野', '加藤', '木村', '小林', '佐藤', '鈴木', '田中', '中村', '長谷川', '林', '山田', '渡辺'];
const Given = ['花子', 'さくら子', '一郎', '健太'];
const Reading = ['あおき', 'いのうえ', 'うえだ', 'えんどう', 'おおの', 'かとう', 'きむら', 'こばやし', 'さとう', 'すずき', 'たなか',
  'なかむら', 'はせがわ', 'はやし', 'やまだ', 'わたなべ'];

function seedClass() {
  mkdirSync(ClassFolder);
  let register = '出席番号,氏名,ふりがな\r\n';
  for (let n = 1; n <= 32; ++n) register += `${n},${Family[n % 16]}\u3000${Given[n % 4]},${Reading[n % 16]}\r\n`;
  register += '33,長谷川\u3000さくら子,はせがわ さくらこ\r\n';  // 14 bytes without the blank: the number names the files
  writeFileSync(join(Data, 'register.csv'), register);
  const now = Date.now() / 1000;
  const log = (learner, text, secondsAgo) => {
    const file = join(ClassFolder, `HLOG${learner}.csv`);
    writeFileSync(file, text);
    utimesSync(file, now - secondsAgo, now - secondsAgo);
  };
  // The register's 14, 9, 10 and 8, by their files' names: the names without the blank.
  log('山田一郎', testLog(0, 6), 40);
  log('鈴木さくら子', testLog(4, 1), 20);
  log('田中一郎', testLog(1, 3), 1800);
  log('佐藤花子', testLog(0, 12, 100), 300);
  for (let n = 0; n < 20; ++n) writeFileSync(join(ClassFolder, `HDATA${Family[n % 16]}${n}`), Buffer.alloc(14 * n, 0x30));
}

before(async () => {
  seedClass();
  const set = spawnSync(nativeProgram(), ['password', ClassName, '--data', Data], {input: `${Password}\n`, encoding: 'utf8'});
  assert.equal(set.status, 0, set.stderr);
  const serving = startClassServer(Data);
  server = serving.child;
  base = `${(await serving.started).base}/${encodeURIComponent(ClassName)}`;
  browser = await launchChromium();
  mkdirSync(Shots, {recursive: true});
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.kill('SIGTERM');
  rmSync(Data, {recursive: true, force: true});
});

// Latin words a teacher would read: the page's text without addresses, file
// names, the pupils' names and the terms Japanese schools write in Latin letters.
async function latinWords(page) {
  const text = await page.evaluate(() => document.body.innerText);
  return text.replace(/https?:\/\/\S+/g, '').replace(/(HDATA|HLOG|BAIKAI)\S*/g, '').replace(/\b(QR|ZIP|CSV|ID|OneRoster)\b/g, '')
    .replace(/velkora-\S+\.zip/g, '').match(/[A-Za-z]{2,}/g) || [];
}

async function signedIn(page) {
  await page.goto(`${base}/teacher/`);
  if (await page.$('input[name=password]')) {
    assert.equal(await page.title(), `${ClassName} 先生用のページ`);
    assert.deepEqual(await latinWords(page), []);
    await page.screenshot({path: join(Shots, `sign-in-${page.viewportSize().width}.png`)});
    await page.fill('input[name=password]', Password);
    await page.click('button');
  }
  await page.waitForSelector('h2:text("いまのようす")');
}


// Each page, and what on it must be in view as it opens.
const Pages = [
  {path: '', title: 'いまのようす', controls: ['.teacher-menu nav a', '.teacher-menu button', 'table.pupils']},
  {path: 'report', title: 'レポート', controls: ['.teacher-menu nav a', '[data-print]']},
  {path: 'files', title: '記録ファイル', controls: ['a[href$="files.zip"]', '#upload-files', '#upload']},
  {path: 'class-list', title: '名簿', controls: ['#register-file', '#import', 'button:text("保存する")', '#names']},
  {path: 'portal', title: '学習eポータル', controls: ['#roster-file', '#roster-upload', 'input[aria-label=クラスID]']},
  {path: 'qr', title: '児童が開くアドレス', controls: ['[data-print]', '[data-full-screen]', '.address', 'img.qr', '.message']},
  {path: 'password', title: 'パスワードを変える', controls: ['input[name=current]', 'input[name=again]', 'button:text("変える")']},
];

for (const viewport of [{width: 1366, height: 768}, {width: 1024, height: 768}]) {
  test(`at ${viewport.width}×${viewport.height} every page has the menu, its controls in view and Japanese words`, async () => {
    const page = await browser.context.newPage();
    await page.setViewportSize(viewport);
    await signedIn(page);
    // The class list read from the register first, so that every page shows the class as the school has it.
    await page.goto(`${base}/teacher/class-list`);
    await page.setInputFiles('#register-file', join(Data, 'register.csv'));
    await page.click('#import');
    await page.waitForSelector('text=33 人を読みこみました');
    await page.click('button:text("保存する")');
    await page.waitForSelector('text=保存しました（33 人）');

    for (const {path, title, controls} of Pages) {
      await page.goto(`${base}/teacher/${path}`);
      await page.waitForLoadState('load');
      assert.equal(await page.title(), `${title} ― ${ClassName}`, path);
      assert.equal(await page.locator('.teacher-menu nav a').count(), 7, path);
      assert.equal(await page.locator('.teacher-menu h1').textContent(), `${ClassName} 先生用のページ`, path);
      const current = await page.locator('.teacher-menu a[aria-current=page]').textContent();
      assert.equal(current, {qr: 'QRコード', password: 'パスワード', portal: 'ポータル'}[path] ?? title, path);
      for (const selector of controls) {
        for (const box of await Promise.all((await page.locator(selector).all()).map((l) => l.boundingBox()))) {
          assert.ok(box, `${path}: ${selector} is shown`);
          assert.ok(box.y >= 0 && box.y + Math.min(box.height, 40) <= viewport.height,
            `${path}: ${selector} at ${box.y}+${box.height} is below the fold of ${viewport.height}`);
          assert.ok(box.x >= 0 && box.x + box.width <= viewport.width, `${path}: ${selector} runs off the side`);
        }
      }
      if (path === 'qr') {
        const qr = await page.locator('img.qr').boundingBox();
        assert.ok(qr.y + qr.height <= viewport.height, `the whole QR code is in view (${qr.y}+${qr.height})`);
      }
      assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= innerWidth), `${path}: no sideways scrolling`);
      assert.deepEqual(await latinWords(page), [], path);
      await page.screenshot({path: join(Shots, `${path || 'home'}-${viewport.width}.png`)});
    }
    await page.close();
  });
}

test('a pupil whose name does not fit the files goes by the number, and taps the register\'s name', async () => {
  const page = await browser.context.newPage();
  await signedIn(page);
  await page.goto(`${base}/teacher/class-list`);
  assert.match(await page.locator('main').innerText(), /33 長谷川\u3000さくら子: 名前がファイルの名前に入らないので.*出席番号「33」でファイルを作ります/);
  await page.close();

  const pupil = await browser.context.newPage();
  await pupil.goto(`${base}/`);
  await pupil.waitForFunction(() => Velkora.page.waitingForInput);
  await pupil.keyboard.press('Alt+n');
  await pupil.waitForSelector('#class-names button:text("長谷川\u3000さくら子")');
  const names = await pupil.locator('#class-names button').allTextContents();
  assert.equal(names.length, 33);
  assert.equal(names[0], '井上\u3000さくら子');  // the register's order and names
  await pupil.click('#class-names button:text("長谷川\u3000さくら子")');
  await pupil.waitForFunction(() => document.getElementById('learner').textContent === '33');
  await pupil.close();
});

test('いまのようす names who works, where, who stopped and who struggles', async () => {
  const page = await browser.context.newPage();
  await page.setViewportSize({width: 1366, height: 768});
  await signedIn(page);
  const text = await page.locator('main').innerText();
  assert.match(text, /いま取り組んでいる児童\s*2\s*人/);
  const working = await page.locator('h3:text("いま取り組んでいる児童") + table tbody tr').allInnerTexts();
  assert.equal(working.length, 2);
  assert.match(working.find((row) => row.includes('鈴木\u3000さくら子')), /診断テストの 5 問目.*4 問.*つまずいています/s);
  assert.match(working.find((row) => row.includes('山田\u3000一郎')), /診断テストの 6 問目/);
  assert.match(await page.locator('h3:text("とちゅうで止まっている児童") + table').innerText(), /田中\u3000一郎.*止まっています/s);
  assert.match(await page.locator('h3:text("きょう終えた児童") + table').innerText(), /佐藤\u3000花子.*100 点/s);
  await page.close();
});

test('the report and the QR code print, the QR code fills the screen, the report follows the class', async () => {
  const page = await browser.context.newPage();
  await page.clock.install();
  await signedIn(page);
  await page.goto(`${base}/teacher/report`);
  await page.evaluate(() => { window.print = () => { window.printed = true; }; });
  await page.click('[data-print]');
  assert.equal(await page.evaluate(() => window.printed), true);
  assert.doesNotMatch(await page.locator('body').innerText(), /森健太/);
  // A pupil's first answers reach the class; a minute on, the report shows them without a reload.
  writeFileSync(join(ClassFolder, 'HLOG森健太.csv'), testLog(2, 1, 33));
  await page.clock.runFor(61000);
  await page.waitForFunction(() => document.body.innerText.includes('森健太'), null, {timeout: 10000});
  assert.equal(await page.locator('.teacher-menu').count(), 1);

  await page.goto(`${base}/teacher/qr`);
  await page.evaluate(() => { window.print = () => { window.printed = true; }; });
  await page.click('[data-print]');
  assert.equal(await page.evaluate(() => window.printed), true);
  await page.click('[data-full-screen]');
  await page.waitForFunction(() => document.fullscreenElement?.id === 'qr-view', null, {timeout: 10000});
  await page.close();
});

test('a file too large to put in is told in Japanese', async () => {
  const page = await browser.context.newPage();
  await signedIn(page);
  await page.goto(`${base}/teacher/files`);
  const file = join(Data, 'HDATABIG');
  writeFileSync(file, Buffer.alloc(9 << 20, 0x30));
  await page.setInputFiles('#upload-files', file);
  await page.click('#upload');
  await page.waitForSelector('#upload-message:text("HDATABIG: ファイルが大きすぎます")');
  await page.close();
});
