// The teacher's page of the school's portal in Debian's chromium against a
// real `velkora serve` on 127.0.0.1: the register's OneRoster ZIP (Japan
// Profile, UTF-8 with a byte order mark, zipped by zip) uploaded for the
// class, the portal ids it gave shown, a pupil's id set and undone by the
// teacher, then a second register with a moved pupil and a corrected name;
// the other class and the pupils' files untouched; a class folder named lti
// not served.
// Run: node --test src/server/portal_page_test.mjs (after a native build).
import assert from 'node:assert/strict';
import {execFileSync, spawnSync} from 'node:child_process';
import {mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {after, before, test} from 'node:test';

import {launchChromium, nativeProgram, startClassServer} from '../test_support/browser.mjs';

const Data = mkdtempSync(join(tmpdir(), 'velkora-portal-'));
const Passwords = {'3-1': 'sakura-2024', '3-2': 'momiji-2024'};
const Bom = '\uFEFF';
const ClassOne = 'c1000000-0000-4000-8000-000000000001';
const ClassTwo = 'c2000000-0000-4000-8000-000000000002';
const Taro = 'a0000000-0000-4000-8000-000000000001';
const Hanako = 'a0000000-0000-4000-8000-000000000002';
const Jiro = 'a0000000-0000-4000-8000-000000000003';
const HanakosPortalId = 'b0000000-0000-4000-8000-0000000000b2';
const TarosRecords = Buffer.from('2024-06-03\x60\x01\x07\x00', 'latin1');
// VELKORA_SCREENSHOTS=DIR keeps a picture of the page there.
const Screenshots = process.env.VELKORA_SCREENSHOTS;
let server;
let serverSaid = '';
let base;
let browser;

// A Japan Profile bulk set as a school's system exports it: each file UTF-8 with a BOM, zipped.
function register(name, {taroFamily, jiroClass}) {
  const folder = join(Data, name);
  mkdirSync(folder);
  const files = {
    'manifest.csv': 'propertyName,value\nmanifest.version,1.0\noneroster.version,1.2\nfile.academicSessions,bulk\n' +
      'file.classes,bulk\nfile.enrollments,bulk\nfile.orgs,bulk\nfile.roles,bulk\nfile.users,bulk\n',
    'orgs.csv': 'sourcedId,status,dateLastModified,name,type,identifier,parentSourcedId\ns1,,,市立第一小学校,school,B113210000019,\n',
    'academicSessions.csv': 'sourcedId,status,dateLastModified,title,type,startDate,endDate,parentSourcedId,schoolYear\n' +
      't1,,,2024年度,schoolYear,2024-04-01,2025-03-31,,2024\n',
    'classes.csv': 'sourcedId,status,dateLastModified,title,grades,courseSourcedId,classCode,classType,location,' +
      'schoolSourcedId,termSourcedIds,subjects,subjectCodes,periods,metadata.jp.specialNeeds\n' +
      `${ClassOne},,2024-04-01T00:00:00Z,3年1組,P3,,3-1,homeroom,,s1,t1,,,,false\n` +
      `${ClassTwo},,2024-04-01T00:00:00Z,3年2組,P3,,3-2,homeroom,,s1,t1,,,,false\n`,
    'users.csv': 'sourcedId,status,dateLastModified,enabledUser,username,userIds,givenName,familyName,middleName,' +
      'identifier,email,sms,phone,agentSourcedIds,grades,password,userMasterIdentifier,resourceSourcedIds,' +
      'preferredGivenName,preferredMiddleName,preferredFamilyName,primaryOrgSourcedId,pronouns,' +
      'metadata.jp.kanaGivenName,metadata.jp.kanaFamilyName,metadata.jp.kanaMiddleName,metadata.jp.homeClass\n' +
      [[Taro, '太郎', taroFamily, 'たろう', 'やまだ'], [Hanako, '花子', '佐藤', 'はなこ', 'さとう'],
        [Jiro, '次郎', '鈴木', 'じろう', 'すずき']]
          .map(([id, given, family, kanaGiven, kanaFamily]) =>
            `${id},,2024-04-01T00:00:00Z,true,u,,${given},${family},,,,,,,P3,,,,,,,s1,,${kanaGiven},${kanaFamily},,\n`)
          .join(''),
    'enrollments.csv': 'sourcedId,status,dateLastModified,classSourcedId,schoolSourcedId,userSourcedId,role,primary,' +
      'beginDate,endDate,metadata.jp.ShussekiNo,metadata.jp.PublicFlg\n' +
      `e1,,2024-04-01T00:00:00Z,${ClassOne},s1,${Taro},student,false,,,2,true\n` +
      `e2,,2024-04-01T00:00:00Z,${ClassOne},s1,${Hanako},student,false,,,1,true\n` +
      `e3,,2024-04-01T00:00:00Z,${jiroClass},s1,${Jiro},student,false,,,3,true\n`,
    'roles.csv': 'sourcedId,status,dateLastModified,userSourcedId,roleType,role,orgSourcedId,userProfileSourcedId,' +
      'beginDate,endDate\n',
  };
  for (const [file, text] of Object.entries(files)) writeFileSync(join(folder, file), Bom + text);
  const zip = join(Data, `${name}.zip`);
  execFileSync('zip', ['-q', '-j', zip, ...Object.keys(files).map((file) => join(folder, file))]);
  return zip;
}

before(async () => {
  for (const [id, password] of Object.entries(Passwords)) {
    mkdirSync(join(Data, id));
    const set = spawnSync(nativeProgram(), ['password', id, '--data', Data], {input: `${password}\n`, encoding: 'utf8'});
    assert.equal(set.status, 0, set.stderr);
  }
  writeFileSync(join(Data, '3-1', 'HDATA山田太郎'), TarosRecords);
  mkdirSync(join(Data, 'lti'));  // shadowed by the portal's addresses
  const serving = startClassServer(Data);
  server = serving.child;
  server.stdout.on('data', (chunk) => (serverSaid += chunk));
  server.stderr.on('data', (chunk) => (serverSaid += chunk));
  ({base} = await serving.started);
  browser = await launchChromium();
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.kill('SIGTERM');
  rmSync(Data, {recursive: true, force: true});
});

async function portalPage(id) {
  const page = await browser.context.newPage();
  await page.goto(`${base}/${id}/teacher/`);
  if (await page.$('input[name=password]')) {
    await page.fill('input[name=password]', Passwords[id]);
    await page.click('button');
  }
  await page.click('nav >> text=ポータル');
  await page.waitForSelector('h2:text("学習eポータル")');
  return page;
}

async function upload(page, zip) {
  await page.setInputFiles('#roster-file', zip);
  await page.click('#roster-upload');
  await page.waitForFunction(() => /読みこみました|ありません|読めません/.test(document.getElementById('roster-message').textContent),
      null, {timeout: 20000});
  return page.textContent('#roster-message');
}

const rowOf = (page, name) => page.locator('table.portal-pupils tr', {hasText: name});

test('the register read in for the class, its ids set and undone by the teacher, then a pupil moved in', async () => {
  const teacherTwo = await portalPage('3-2');
  const first = register('first', {taroFamily: '山田', jiroClass: ClassTwo});
  assert.match(await upload(teacherTwo, first), /3-2（3年2組）: 1 人/);
  await teacherTwo.close();

  const page = await portalPage('3-1');
  assert.match(await page.textContent('main'), /まだありません/);
  const said = await upload(page, first);
  assert.match(said, /名簿を読みこみました。\n3-1（3年1組）: 2 人\n3-1: 加わった児童: 佐藤 花子、山田 太郎/);
  // The tables show what the import set, without a reload.
  await page.waitForSelector(`table.portal-classes code:text("${ClassOne}")`);
  assert.match(await rowOf(page, '山田 太郎').textContent(), new RegExp(`${Taro}（校務システムの名簿）`));

  // The teacher gives 佐藤 花子 the portal's id the register lacks, typed with a slip first.
  const idField = rowOf(page, '佐藤 花子').locator('input[name=id]');
  await idField.fill('b0000000-0000');
  await rowOf(page, '佐藤 花子').locator('button:text("つなぐ")').click();
  await page.waitForSelector('text=児童のIDの形がちがいます');
  await rowOf(page, '佐藤 花子').locator('input[name=id]').fill(`　${HanakosPortalId}`);
  await rowOf(page, '佐藤 花子').locator('button:text("つなぐ")').click();
  await page.waitForSelector(`text=佐藤 花子 さんに、ID ${HanakosPortalId} をつなぎました。`);
  assert.match(await rowOf(page, '佐藤 花子').textContent(), new RegExp(`${HanakosPortalId}（先生）`));
  // Another class's id is refused with the class named.
  await page.fill('input[aria-label=クラスID]', ClassTwo);
  await page.click('button:text("設定する")');
  await page.waitForSelector('text=ほかのクラス（3-2）のものになっています');

  // 山田 becomes 山口 in the register, and 鈴木 moves from 3年2組 into 3年1組.
  const second = register('second', {taroFamily: '山口', jiroClass: ClassOne});
  const saidAgain = await upload(page, second);
  for (const line of ['3-1（3年1組）: 3 人', '3-1: ほかのクラスから移った児童: 鈴木 次郎（3-2 から）',
    '3-1: 名前が直った児童: 山田 太郎 → 山口 太郎', '3-1: 先生がつないだ児童（名簿にないので、そのままにしました）: 佐藤 花子'])
    assert.ok(saidAgain.includes(line), `${line} in ${saidAgain}`);
  await page.waitForSelector('table.portal-pupils tr:has-text("鈴木 次郎")');
  if (Screenshots) await page.screenshot({path: join(Screenshots, 'portal-page.png'), fullPage: true});
  assert.match(await rowOf(page, '山口 太郎').textContent(), /山田太郎/, 'the learner field, so the files, stay');
  assert.ok(readFileSync(join(Data, '3-1', 'HDATA山田太郎')).equals(TarosRecords));
  assert.match(readFileSync(join(Data, '3-2', '.velkora-roster.tsv'), 'utf8'), new RegExp(Jiro),
      'the other class is not this teacher\'s to change');

  // Undone, the register's id alone is left.
  await rowOf(page, '佐藤 花子').locator('button:text("外す")').click();
  await page.waitForSelector(`text=佐藤 花子 さんから、ID ${HanakosPortalId} を外しました。`);
  assert.doesNotMatch(await rowOf(page, '佐藤 花子').textContent(), new RegExp(HanakosPortalId));
  assert.match(await rowOf(page, '佐藤 花子').textContent(), new RegExp(Hanako));
  await page.close();
});

test('a class folder named lti is not served, and the server says so as it starts', async () => {
  for (let tries = 0; !serverSaid.includes('warning:'); ++tries) {
    assert.ok(tries < 100, `no warning: ${serverSaid}`);
    await new Promise((done) => setTimeout(done, 100));
  }
  assert.match(serverSaid, /warning: the folder \S*lti is not served as a class: the portal's addresses are below \/lti\//);
  assert.doesNotMatch(serverSaid, /pupils open \S*\/lti\//);
  const made = spawnSync(nativeProgram(), ['password', 'lti', '--data', Data], {input: 'sakura-2024\n', encoding: 'utf8'});
  assert.equal(made.status, 2);
  assert.match(made.stderr, /「lti」は学習eポータルからの起動のアドレス/);
});

test('what is no register is told in Japanese, nothing written', async () => {
  const page = await portalPage('3-1');
  const roster = readFileSync(join(Data, '3-1', '.velkora-roster.tsv'));
  const notZip = join(Data, 'register.csv');
  writeFileSync(notZip, '番号,氏名\n1,田中\n');
  assert.match(await upload(page, notZip), /ZIP ファイルとして読めませんでした/);
  assert.ok(readFileSync(join(Data, '3-1', '.velkora-roster.tsv')).equals(roster));
  await page.close();
});
