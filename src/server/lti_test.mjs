// The school's learning portal launching Velkora, in Debian's chromium: a
// simulated portal (its own RS256 keys, its key set served over TLS, by jose)
// takes the browser through the login initiation, its authorisation and the
// launch against a real `velkora serve` over TLS (certificates of a test CA
// made for the test, which the server is told to trust). A pupil
// launched takes a re-presentation with the name entered for them, and the
// records are that pupil's; a teacher lands in the class's pages signed in;
// a launch in the portal's frame goes on in a tab of its own; each wrong
// launch is refused with a page that says why, nothing written;
// a launched page cannot write a classmate's file; a token naming the
// portal's new key makes the server fetch the keys again, and keys that
// cannot be fetched (an address that is down, a certificate of no CA the
// server trusts) refuse the launch with a page that says so; the statement of the
// finished activity reaches a recording store (checked by an xAPI validator)
// once, also after the store was down for a while, naming the error the
// teacher's report names for the pupil.
// Run: node --test src/server/lti_test.mjs (after ./web.sh and a native build).
import assert from 'node:assert/strict';
import {execFileSync, spawn} from 'node:child_process';
import {createServer} from 'node:https';
import {createServer as createTcpServer} from 'node:net';
import {mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {after, before, test} from 'node:test';

import xapiValidation from '@learninglocker/xapi-validation';
import {exportJWK, generateKeyPair, SignJWT} from 'jose';
import {chromium} from 'playwright-core';

import {
  chromiumEnvironment, clockLine, nativeProgram, runHeadless, setPageClock, SourceDir, wrongAnswerRecord,
} from '../test_support/browser.mjs';

const Site = process.env.VELKORA_WEB_SITE || `${SourceDir}/build/web/site`;
const Today = new Date(Date.UTC(2024, 5, 3, 10, 20, 30));
const Claim = 'https://purl.imsglobal.org/spec/lti/claim/';
const Learner = 'http://purl.imsglobal.org/vocab/lis/v2/membership#Learner';
const Instructor = 'http://purl.imsglobal.org/vocab/lis/v2/membership#Instructor';
const Client = 'velkora-4f1c';
const KeysDown = 'velkora-keys-down';
const KeysUntrusted = 'velkora-keys-untrusted';
const Deployment = 'S_B113210000019';
const ClassSourcedId = 'c0ffee00-0000-4000-8000-000000000003';
const Pupil = {sub: '6f1e2d3c-0000-4000-8000-000000000001', learner: 'ヤマダ', name: '山田 太郎'};
const Classmate = {sub: '6f1e2d3c-0000-4000-8000-000000000002', learner: 'サトウ', name: '佐藤 花子'};
const Teacher = '7a7a7a7a-0000-4000-8000-000000000009';
const GivenRecords = Buffer.concat([
  wrongAnswerRecord('2024-05-20', 352, 7),
  wrongAnswerRecord('2024-05-21', 545, 200),
  wrongAnswerRecord('2024-05-22', 745, 400),
]);
// A test of the week before, in the answer log's own lines: each problem with
// the first digits the pupil typed (the right ones followed after a wrong one).
// Where the minuend has a 0 the pupil writes the digit below it (0−3 as 3), an
// error the teacher's report names, and so the statements sent after it; where
// the ones borrow without a 0 they are right, which tells it from taking the
// smaller digit from the larger.
const ErrorFollowed = {id: 'zero-minus-n-is-n', label: '0−3を3にしてしまう'};
function earlierTestLog() {
  const columns = ['date', 'time', 'event', 'kind', 'mode', 'interval', 'problem', 'minuend', 'subtrahend', 'ms',
    'column', 'typed', 'expected', 'judged', 'answer_mode', 'score', 'problems', 'wrong_digits', 'tile_requests'];
  const line = (fields) => columns.map((name) => fields[name] ?? '').join(',') + '\n';
  const at = {date: '2024-05-27', time: '10:20:30', kind: 'test'};
  const problems = [[640, 213, 433], [730, 124, 614], [850, 326, 536], [920, 417, 517], [560, 138, 438],
    [470, 252, 222], [380, 164, 224], [690, 271, 421], [352, 127, 225], [641, 235, 406], [483, 156, 327],
    [574, 238, 336]];
  const digits = (n) => [n % 10, Math.floor(n / 10) % 10, Math.floor(n / 100)];
  let log = columns.join(',') + '\n' + line({...at, event: 'start', interval: '5'});
  let wrong = 0;
  problems.forEach(([minuend, subtrahend, typedFirst], index) => {
    const number = {problem: index + 1, minuend, subtrahend};
    log += line({...at, event: 'problem', ...number});
    const [first, right] = [digits(typedFirst), digits(minuend - subtrahend)];
    ['ones', 'tens', 'hundreds'].forEach((column, c) => {
      for (const typed of first[c] === right[c] ? [right[c]] : [first[c], right[c]]) {
        const judged = typed === right[c] ? 'right' : 'wrong';
        wrong += judged === 'wrong';
        log += line({...at, event: 'key', ...number, ms: 1500, column, typed, expected: right[c], judged,
          answer_mode: 'normal'});
      }
    });
  });
  return log + line({...at, event: 'end', score: 100 - wrong, problems: problems.length, wrong_digits: wrong,
    tile_requests: 0});
}
// A wrong ones digit, then each of the three problems (all 345) answered.
const Answers = ['9', '5', '4', '3', '5', '4', '3', '5', '4', '3'];
const HeadlessAnswers = 'key 9 5 4 3\nidle\nkey 5 4 3\nidle\nkey 5 4 3\nidle\n';
// VELKORA_SCREENSHOTS=DIR keeps pictures of the launches there (the ones in docs/ are from it).
const Screenshots = process.env.VELKORA_SCREENSHOTS;
const screenshot = (page, name) => (Screenshots ? page.screenshot({path: join(Screenshots, name)}) : null);

let work;
let data;
let portal;
let store;
let server;
let browser;

// --- the simulated portal -----------------------------------------------------------

// The portal's keys, a stranger's, and what each login hint launches: who, and
// what is wrong with the token or its post.
async function startPortal(tls) {
  const own = await generateKeyPair('RS256', {extractable: true});
  const stranger = await generateKeyPair('RS256', {extractable: true});
  const jwk = {...(await exportJWK(own.publicKey)), kid: 'portal-1', alg: 'RS256', use: 'sig'};
  const launches = new Map();  // login hint -> {person, change, client}
  const seen = [];             // the authorisation requests as the portal got them
  let lastToken = null;
  // The key it signs with and the key set it serves; `keySetFetches` counts the requests for it.
  const state = {signing: {kid: 'portal-1', key: own.privateKey}, keySet: {keys: [jwk]}, keySetFetches: 0, stranger,
    launches, seen, base: ''};

  async function idToken(request, launch) {
    const now = Math.floor(Date.now() / 1000);
    const claims = {
      nonce: request.get('nonce'),
      name: launch.person.name,
      [`${Claim}message_type`]: 'LtiResourceLinkRequest',
      [`${Claim}version`]: '1.3.0',
      [`${Claim}deployment_id`]: Deployment,
      [`${Claim}target_link_uri`]: `${server.base}/lti/launch`,
      [`${Claim}resource_link`]: {id: 'subtraction-drill'},
      [`${Claim}roles`]: [launch.person.role],
      [`${Claim}context`]: {id: ClassSourcedId, label: '3-1', title: '3年1組'},
      [`${Claim}tool_platform`]: {guid: 'portal-guid-0001', name: '学習eポータル'},
      [`${Claim}custom`]: {grade: 'P3'},
    };
    const token = {claims, iss: state.base, aud: launch.client ?? Client, sub: launch.person.sub, iat: now - 5,
      exp: now + 300, key: state.signing.key};
    launch.change?.(token);
    return new SignJWT(token.claims).setProtectedHeader({alg: 'RS256', kid: state.signing.kid}).setIssuer(token.iss)
        .setAudience(token.aud).setSubject(token.sub).setIssuedAt(token.iat).setExpirationTime(token.exp)
        .sign(token.key);
  }

  const autoPost = (action, fields) => `<!DOCTYPE html><meta charset="utf-8"><form method="post" action="${action}">${
    Object.entries(fields).map(([name, value]) => `<input type="hidden" name="${name}" value="${value}">`).join('')
  }</form><script>document.forms[0].submit()</script>`;

  const https = createServer(tls, async (request, response) => {
    const address = new URL(request.url, state.base);
    const page = (status, html) => {
      response.writeHead(status, {'Content-Type': 'text/html; charset=utf-8'});
      response.end(html);
    };
    if (address.pathname === '/jwks') {
      state.keySetFetches += 1;
      response.writeHead(200, {'Content-Type': 'application/json'});
      response.end(JSON.stringify(state.keySet));
    } else if (address.pathname === '/framed') {  // the portal opens the tool in a frame of its page
      page(200, `<!DOCTYPE html><meta charset="utf-8"><iframe name="tool" style="width:600px;height:300px" ` +
          `src="/start?hint=${encodeURIComponent(address.searchParams.get('hint'))}"></iframe>`);
    } else if (address.pathname === '/start') {  // the pupil taps Velkora in the portal
      const hint = address.searchParams.get('hint');
      const client = launches.get(hint).client ?? Client;
      page(200, autoPost(`${server.base}/lti/login`, {iss: state.base, login_hint: hint, client_id: client,
        target_link_uri: `${server.base}/lti/launch`, lti_deployment_id: Deployment, lti_message_hint: 'm-' + hint}));
    } else if (address.pathname === '/auth') {  // the authorisation: answers with the id_token, posted back
      seen.push(address.searchParams);
      const launch = launches.get(address.searchParams.get('login_hint'));
      await launch.beforeAnswer?.();
      let token = await idToken(address.searchParams, launch);
      if (launch.replay) token = lastToken;
      else lastToken = token;
      const post = {id_token: token, state: launch.wrongState ? 'f'.repeat(64) : address.searchParams.get('state')};
      page(200, autoPost(address.searchParams.get('redirect_uri'), post));
    } else {
      page(404, 'not found');
    }
  });
  // Another address than the tool's: the launch crosses sites, as from a real portal.
  await new Promise((done) => https.listen(0, '127.0.0.2', done));
  state.base = `https://127.0.0.2:${https.address().port}`;
  state.close = () => new Promise((done) => https.close(done));
  return state;
}

// --- the portal's learning record store -------------------------------------------------

// Records every statement PUT to it by its id; answers 503 to the first `downFor` requests.
async function startStore(tls, downFor) {
  const state = {statements: new Map(), requests: 0, accepted: [], base: ''};
  const https = createServer(tls, (request, response) => {
    let body = '';
    request.on('data', (chunk) => (body += chunk));
    request.on('end', () => {
      state.requests += 1;
      const address = new URL(request.url, state.base);
      const expected = 'Basic ' + Buffer.from('velkora:store-secret').toString('base64');
      if (state.requests <= downFor) return response.writeHead(503).end();
      if (request.headers.authorization !== expected) return response.writeHead(401).end();
      if (request.method !== 'PUT' || address.pathname !== '/xapi/statements' ||
          request.headers['x-experience-api-version'] !== '1.0.3')
        return response.writeHead(400).end();
      const id = address.searchParams.get('statementId');
      if (state.statements.has(id)) return response.writeHead(409).end();
      state.statements.set(id, JSON.parse(body));
      response.writeHead(204).end();
    });
  });
  await new Promise((done) => https.listen(0, '127.0.0.3', done));
  state.base = `https://127.0.0.3:${https.address().port}`;
  state.close = () => new Promise((done) => https.close(done));
  return state;
}

// --- the class server -----------------------------------------------------------------

function startServer(args) {
  const child = spawn(nativeProgram(), ['serve', '--data', data, '--listen', '127.0.0.1:0', '--page', Site, ...args],
      {stdio: ['ignore', 'pipe', 'pipe']});
  let log = '';
  child.stderr.on('data', (chunk) => (log += chunk));
  return new Promise((resolve, reject) => {
    let output = '';
    child.stdout.on('data', (chunk) => {
      output += chunk;
      const found = output.match(/pupils open (https:\/\/127\.0\.0\.1:(\d+))\//);
      if (found) resolve({child, base: found[1], log: () => log});
    });
    child.on('exit', (code) => reject(new Error(`the server ended (${code}): ${output}${log}`)));
  });
}

const serverOptions = () => ['--tls-cert', join(work, 'cert.pem'), '--tls-key', join(work, 'key.pem'),
  '--lti', join(work, 'lti.conf')];

// Every file of the data folder with its bytes.
function folderState() {
  const files = {};
  const walk = (folder, prefix) => {
    for (const entry of readdirSync(folder, {withFileTypes: true})) {
      if (entry.isDirectory()) walk(join(folder, entry.name), `${prefix}${entry.name}/`);
      else files[prefix + entry.name] = readFileSync(join(folder, entry.name)).toString('base64');
    }
  };
  walk(data, '');
  return files;
}

before(async () => {
  work = mkdtempSync(join(tmpdir(), 'velkora-lti-'));
  data = join(work, 'data');
  mkdirSync(join(data, '3a'), {recursive: true});
  writeFileSync(join(data, '3a', '.velkora-roster.tsv'), `velkora-roster 1\nclass\t${ClassSourcedId}\n` +
      [Pupil, Classmate].map((p) => `pupil\t${p.sub}\t${p.learner}\t${p.name}\t\n`).join(''));
  writeFileSync(join(data, '3a', `HDATA${Pupil.learner}`), GivenRecords);
  writeFileSync(join(data, '3a', `HLOG${Pupil.learner}.csv`), earlierTestLog());
  // A test CA, and the certificate of 127.0.0.1 to 127.0.0.3 it signs for the portal, its store and the server.
  const openssl = (...args) => execFileSync('openssl', args, {cwd: work, stdio: 'ignore'});
  openssl('req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-days', '1', '-subj', '/CN=Velkora test CA',
      '-addext', 'basicConstraints=critical,CA:TRUE', '-addext', 'keyUsage=critical,keyCertSign',
      '-keyout', 'ca-key.pem', '-out', 'ca.pem');
  openssl('req', '-newkey', 'rsa:2048', '-nodes', '-subj', '/CN=127.0.0.1', '-keyout', 'key.pem', '-out', 'cert.csr');
  writeFileSync(join(work, 'cert.ext'), 'subjectAltName=IP:127.0.0.1,IP:127.0.0.2,IP:127.0.0.3\n' +
      'basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n');
  openssl('x509', '-req', '-in', 'cert.csr', '-CA', 'ca.pem', '-CAkey', 'ca-key.pem', '-CAcreateserial', '-days', '1',
      '-extfile', 'cert.ext', '-out', 'cert.pem');
  const tls = {key: readFileSync(join(work, 'key.pem')), cert: readFileSync(join(work, 'cert.pem'))};
  portal = await startPortal(tls);
  store = await startStore(tls, 2);
  writeFileSync(join(work, 'xapi.secret'), 'velkora:store-secret\n', {mode: 0o600});
  // The portal's keys over https, trusted by the test CA; and two more clients of the
  // same portal whose keys cannot be fetched: an address where nothing listens, and
  // the portal's own under the system's certificates, which do not hold the test CA.
  const closed = createTcpServer();
  await new Promise((done) => closed.listen(0, '127.0.0.2', done));
  const closedPort = closed.address().port;
  await new Promise((done) => closed.close(done));
  const section = (client, keys, caFile) => `[platform]\nissuer = ${portal.base}\nclient-id = ${client}\n` +
      `deployment-ids = ${Deployment}\nauthorization = ${portal.base}/auth\nkeys = ${keys}\n` +
      (caFile ? `ca-file = ${caFile}\n` : '');
  writeFileSync(join(work, 'lti.conf'), section(Client, `${portal.base}/jwks`, join(work, 'ca.pem')) +
      `record-store = ${store.base}/xapi/\nrecord-store-credentials = ${join(work, 'xapi.secret')}\n\n` +
      section(KeysDown, `https://127.0.0.2:${closedPort}/jwks`, join(work, 'ca.pem')) + '\n' +
      section(KeysUntrusted, `${portal.base}/jwks`, ''));
  server = await startServer(serverOptions());
  const executablePath = execFileSync('sh', ['-c', 'command -v chromium'], {encoding: 'utf8'}).trim();
  browser = await chromium.launch({executablePath, env: chromiumEnvironment(), headless: true,
    args: ['--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update']});
});
after(async () => {
  await browser?.close();
  if (server) {
    const ended = new Promise((done) => server.child.once('exit', done));
    server.child.kill('SIGTERM');
    await ended;
  }
  await portal?.close();
  await store?.close();
  rmSync(work, {recursive: true, force: true});
});

let hints = 0;
// A browser of its own taps Velkora in the portal; resolves with its page once the launch has answered.
async function launchFromPortal(launch, waitFor) {
  const hint = `hint-${++hints}`;
  portal.launches.set(hint, launch);
  const context = await browser.newContext({viewport: {width: 1024, height: 700}, hasTouch: true, timezoneId: 'UTC',
    ignoreHTTPSErrors: true});
  await setPageClock(context, Today);
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(`${portal.base}/start?hint=${hint}`);
  await page.waitForURL(waitFor, {timeout: 30000});
  return {context, page, errors};
}

const asPupil = {sub: Pupil.sub, name: Pupil.name, role: Learner};

test('a pupil launched from the portal takes a re-presentation with the name entered, into that pupil\'s files', async () => {
  const script = `${clockLine(Today)}\nidle\nkey GRPH+3\nidle\nkey 1\nidle\ntype ${Pupil.learner}\nkey RET\nidle\n${HeadlessAnswers}`;
  const expected = runHeadless(script, {[`HDATA${Pupil.learner}`]: GivenRecords});
  const {context, page, errors} = await launchFromPortal({person: asPupil}, /\/3a\/$/);
  try {
    const asked = portal.seen.at(-1);
    for (const [name, value] of [['scope', 'openid'], ['response_type', 'id_token'], ['response_mode', 'form_post'],
      ['prompt', 'none'], ['client_id', Client], ['redirect_uri', `${server.base}/lti/launch`]])
      assert.equal(asked.get(name), value, name);
    assert.ok(!page.url().includes('launch='), 'the ticket is taken out of the address');
    await page.waitForFunction(() => typeof Velkora !== 'undefined' && Velkora.page && Velkora.page.frames > 0, null, {timeout: 60000});
    await page.keyboard.press('Alt+3');
    await page.keyboard.press('1');
    // No typing: the name entry takes the launched pupil's name and goes on.
    await page.waitForFunction((name) => document.getElementById('learner').textContent === name &&
        document.getElementById('problem').textContent !== '―', Pupil.learner, {timeout: 60000});
    await screenshot(page, 'lti-launched-pupil.png');
    for (const key of Answers) {
      await page.keyboard.press(key);
      await page.waitForTimeout(20);
    }
    await page.waitForFunction(() => Velkora.store.waiting() === 0 && document.getElementById('problem').textContent === '―',
        null, {timeout: 120000});
    assert.deepEqual(readFileSync(join(data, '3a', `HDATA${Pupil.learner}`)), expected.get(`HDATA${Pupil.learner}`));
    assert.ok(statSync(join(data, '3a', `HLOG${Pupil.learner}.csv`)).size > 0);

    // The launched page's session names this pupil: a classmate's file is refused, and not made.
    const status = await page.evaluate(async (name) => {
      const session = JSON.parse(sessionStorage.getItem(Object.keys(sessionStorage).find((k) => k.startsWith('velkora-launch')))).session;
      const record = new Uint8Array(14);
      record.set(new TextEncoder().encode('2024-06-03'));
      const head = new TextEncoder().encode(`velkora-sync 1 ${'a'.repeat(32)}\n1 records ${new TextEncoder().encode(name).length} 14\n${name}`);
      const body = new Uint8Array(head.length + 14);
      body.set(head);
      body.set(record, head.length);
      const response = await fetch('api/sync', {method: 'POST', body,
        headers: {'Content-Type': 'application/octet-stream', 'X-Velkora-Launch': session}});
      return response.status;
    }, `HDATA${Classmate.learner}`);
    assert.equal(status, 403);
    assert.ok(!readdirSync(join(data, '3a')).includes(`HDATA${Classmate.learner}`));
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('the finished re-presentation reaches the record store once, after the store was down', async () => {
  const kept = () => readdirSync(join(data, '3a', '.velkora-xapi'));
  for (let tries = 0; store.statements.size === 0 || kept().length > 0; ++tries) {
    assert.ok(tries < 600, `the statement did not arrive: ${store.requests} requests, ${kept().length} kept; ${server.log()}`);
    await new Promise((done) => setTimeout(done, 100));
  }
  assert.ok(store.requests >= 3, 'sent again after the store answered 503');
  assert.equal(store.statements.size, 1);
  const [[id, statement]] = [...store.statements];
  assert.equal(statement.id, id);
  assert.deepEqual(xapiValidation.default(statement), []);
  assert.deepEqual(statement.actor.account, {homePage: portal.base, name: Pupil.sub});
  assert.equal(statement.verb.id, 'http://adlnet.gov/expapi/verbs/completed');
  assert.equal(statement.context.contextActivities.category[0].id, 'https://w3id.org/jp-cos/8250233121100000');
  assert.equal(statement.object.id, `${server.base}/3a/re-presentation`);
  assert.equal(statement.result.extensions['https://velkora.example.org/xapi/extensions/wrong-digits'], 1);
  // The error the teacher's report names for the pupil, as the report names it.
  const named = statement.result.extensions['https://velkora.example.org/xapi/extensions/systematic-errors'];
  assert.deepEqual(named, [{id: ErrorFollowed.id, name: {'ja-JP': ErrorFollowed.label}}]);
  const reportFile = join(work, 'report.json');
  execFileSync(nativeProgram(), ['report', '--data', join(data, '3a'), '--out', reportFile, '--json'],
      {stdio: 'ignore'});
  const reported = JSON.parse(readFileSync(reportFile, 'utf8')).learners.find((l) => l.name === Pupil.learner);
  assert.deepEqual([...reported.current, ...reported.switching, ...reported.tendencies], [ErrorFollowed.id]);
  assert.match(statement.result.duration, /^PT(\d+M)?\d+S$/);
});

test('a pupil launched in the portal\'s frame goes on in a tab of its own, as that pupil', async () => {
  const hint = `hint-${++hints}`;
  portal.launches.set(hint, {person: asPupil});
  const context = await browser.newContext({viewport: {width: 1024, height: 700}, timezoneId: 'UTC',
    ignoreHTTPSErrors: true});
  try {
    const page = await context.newPage();
    await page.goto(`${portal.base}/framed?hint=${hint}`);
    const frame = page.frameLocator('iframe[name=tool]');
    await frame.locator('a#onward', {hasText: '新しいタブで開く'}).waitFor({timeout: 30000});
    const [tab] = await Promise.all([context.waitForEvent('page'), frame.locator('a#onward').click()]);
    await tab.waitForURL(/\/3a\/$/, {timeout: 30000});
    await tab.waitForFunction(() => typeof Velkora !== 'undefined' && Velkora.remoteStore, null, {timeout: 60000});
    assert.equal(await tab.evaluate(() => Velkora.remoteStore.launchedLearner()), Pupil.learner);
  } finally {
    await context.close();
  }
});

test('a teacher launched from the portal lands in the class\'s pages, signed in without the password', async () => {
  const {context, page} = await launchFromPortal({person: {sub: Teacher, name: '鈴木 先生', role: Instructor}},
      /\/3a\/teacher\/$/);
  try {
    await page.waitForLoadState('domcontentloaded');
    assert.equal(await page.locator('input[type=password]').count(), 0, 'no sign-in form');
    assert.ok(await page.locator('form[action$="sign-out"]').count() > 0, 'signed in');
    await screenshot(page, 'lti-launched-teacher.png');
  } finally {
    await context.close();
  }
});

test('each launch that is not right is refused with a page that says why, with nothing written', async () => {
  const cases = [
    ['a wrong key', (t) => (t.key = portal.stranger.privateKey), '署名を確かめられません'],
    ['an unknown issuer', (t) => (t.iss = 'https://other-portal.example.jp'), '発行元が登録されたポータルと違います'],
    ['a wrong audience', (t) => (t.aud = 'someone-else'), 'このツールあての起動ではありません'],
    ['an expired token', (t) => {
      t.iat -= 3600;
      t.exp = t.iat + 60;
    }, '有効期限が切れています'],
    ['no deployment', (t) => delete t.claims[`${Claim}deployment_id`], '配備IDが登録されていません'],
    ['another message type', (t) => (t.claims[`${Claim}message_type`] = 'LtiDeepLinkingRequest'), '起動の種類が違います'],
    ['no resource link', (t) => delete t.claims[`${Claim}resource_link`], 'リソースリンクがありません'],
    ['version 1.1', (t) => (t.claims[`${Claim}version`] = '1.1'), 'LTI の版が違います'],
    ['a pupil not on the roster', (t) => (t.sub = '6f1e2d3c-0000-4000-8000-0000000000ff'), '名簿にない児童です'],
  ];
  const rows = [...cases.map(([what, change, says]) => ({what, launch: {person: asPupil, change}, says})),
    {what: 'a wrong state', launch: {person: asPupil, wrongState: true}, says: 'ログインの手続きが見つかりません',
      title: 'もう一度ポータルから開いてください'},
    {what: 'a replayed nonce', launch: {person: asPupil, replay: true}, says: 'この起動は使用済みか、別のログインのものです'}];
  const before = folderState();
  for (const {what, launch, says, title = '起動できませんでした'} of rows) {
    const {context, page} = await launchFromPortal(launch, /\/lti\/launch$/);
    try {
      const text = await page.locator('body').innerText();
      assert.ok(text.includes(title) && text.includes(says), `${what}: ${text}`);
      if (what === 'a wrong key') await screenshot(page, 'lti-refused.png');
    } finally {
      await context.close();
    }
  }
  assert.deepEqual(folderState(), before);
  // The server's log keeps the detail of each refusal.
  assert.equal((server.log().match(/lti: refused/g) || []).length, rows.length);
});

test('a token naming the portal\'s new key makes the server fetch the keys again', async () => {
  const fetchesBefore = portal.keySetFetches;
  assert.ok(fetchesBefore >= 1, 'the keys were fetched over https for the launches before');
  const next = await generateKeyPair('RS256', {extractable: true});
  portal.keySet = {keys: [...portal.keySet.keys, {...(await exportJWK(next.publicKey)), kid: 'portal-2', alg: 'RS256',
    use: 'sig'}]};
  portal.signing = {kid: 'portal-2', key: next.privateKey};
  const {context, page} = await launchFromPortal({person: asPupil}, /\/3a\/$/);
  await context.close();
  assert.equal(portal.keySetFetches, fetchesBefore + 1);
});

test('keys that cannot be fetched refuse the launch with a page that says so, with nothing written', async () => {
  const before = folderState();
  const refusedBefore = (server.log().match(/lti: refused/g) || []).length;
  for (const client of [KeysDown, KeysUntrusted]) {
    const {context, page} = await launchFromPortal({person: asPupil, client}, /\/lti\/launch$/);
    try {
      const text = await page.locator('body').innerText();
      assert.ok(text.includes('起動できませんでした') && text.includes('ポータルの署名の鍵を受け取れませんでした'),
          `${client}: ${text}`);
    } finally {
      await context.close();
    }
  }
  assert.deepEqual(folderState(), before);
  const refusals = server.log().split('\n').filter((line) => line.includes('lti: refused')).slice(refusedBefore);
  assert.equal(refusals.length, 2);
  assert.match(refusals[0], /the platform's keys: .*127\.0\.0\.2/);
  assert.match(refusals[1], /the platform's keys: .*(certificate|SSL)/i);
});

test('a login begun before the server restarted is answered with a page asking to open Velkora again', async () => {
  // The server stops and starts again on its address while the portal authorises the login.
  const restart = async () => {
    const ended = new Promise((done) => server.child.once('exit', done));
    server.child.kill('SIGTERM');
    await ended;
    server = await startServer([...serverOptions(), '--listen', `127.0.0.1:${new URL(server.base).port}`]);
  };
  // The data folder as it was, the server's lock file aside (it names the server that runs).
  const pupilsFiles = () => Object.fromEntries(Object.entries(folderState()).filter(([name]) => !name.endsWith('.lock')));
  const before = pupilsFiles();
  const {context, page} = await launchFromPortal({person: asPupil, beforeAnswer: restart}, /\/lti\/launch$/);
  try {
    const text = await page.locator('body').innerText();
    assert.ok(text.includes('もう一度ポータルから開いてください') && text.includes('サーバーが再起動した'), text);
    assert.ok(!text.includes('情報担当'), 'nothing is wrong to tell anyone of');
  } finally {
    await context.close();
  }
  assert.deepEqual(pupilsFiles(), before);
  assert.match(server.log(), /state unknown.*the server started less than ten minutes ago/);
});
