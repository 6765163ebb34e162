// The browser build in Debian's chromium: the page's pictures against the
// headless host's of the same state; a whole short test by keyboard, mouse,
// touch and keypad; the records across a reload, a crashed tab and a refused
// store, downloaded and loaded back; one tab at a time; the single file from
// the disk; the sound's lanes.
// Run: node --test src/host/web/ (after ./web.sh and a native build).
import assert from 'node:assert/strict';
import {spawnSync} from 'node:child_process';
import {mkdtempSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {pathToFileURL} from 'node:url';
import {after, before, test} from 'node:test';

import {
  clockLine, launchChromium, runHeadless, serveFolder, setPageClock, SourceDir, typeWithInputMethod, waitForPicture,
  wrongAnswerRecord,
} from '../../test_support/browser.mjs';

const Site = process.env.VELKORA_WEB_SITE || `${SourceDir}/build/web/site`;
const SingleFile = process.env.VELKORA_WEB_SINGLE_FILE || `${SourceDir}/build/web/velkora.html`;
const Today = new Date(Date.UTC(2024, 5, 3, 10, 20, 30));
const Learner = '山田';
const RecordFile = `HDATA${Learner}`;
const AnswerLog = `HLOG${Learner}.csv`;
// Three problems with the one answer 345, so that the keys of the test do not
// depend on the order the re-presentation draws them in.
const GivenRecords = Buffer.concat([
  wrongAnswerRecord('2024-05-20', 352, 7),
  wrongAnswerRecord('2024-05-21', 545, 200),
  wrongAnswerRecord('2024-05-22', 745, 400),
]);

let server;
before(async () => {
  server = await serveFolder(Site);
});
after(async () => {
  await server.close();
});

async function openPage(url = server.url, initScript = null, onRequest = null) {
  const browser = await launchChromium();
  await setPageClock(browser.context, Today);
  if (initScript) await browser.context.addInitScript(initScript);
  const page = browser.context.pages()[0] || (await browser.context.newPage());
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  if (onRequest) page.on('request', onRequest);
  await page.goto(url);
  return {...browser, page, errors};
}

const menuPicture = () => runHeadless(`${clockLine(Today)}\nidle\nshot menu.png\n`).get('menu.png');

async function loadFiles(page, files) {
  await page.click('#files-button');
  await page.setInputFiles('#load-files', files);
  await page.waitForFunction(() => document.getElementById('files-message').textContent !== '');
  const message = await page.textContent('#files-message');
  await page.click('#files-close');
  return message;
}

async function download(page, start) {
  const [file] = await Promise.all([page.waitForEvent('download'), start()]);
  return {name: file.suggestedFilename(), bytes: readFileSync(await file.path())};
}

async function downloadRecordFile(page, name) {
  await page.click('#files-button');
  const file = await download(page, () => page.locator('#files-list tr', {hasText: name}).getByRole('button').click());
  await page.click('#files-close');
  return file;
}

// The lines of an answer log with the columns of the clock emptied.
function withoutTimes(log) {
  const [header, ...lines] = log.toString('utf8').trimEnd().split('\n');
  const clock = header.split(',').flatMap((column, i) => (column === 'time' || column === 'ms' ? [i] : []));
  return [header, ...lines.map((line) => line.split(',').map((field, i) => (clock.includes(i) ? '' : field)).join(','))];
}

// Waits until the strip beside the picture shows the learner, the problem and
// the marks of wrong digits; the program may show them a moment after the picture.
async function waitForStrip(page, expected, what) {
  const read = () => page.evaluate(() => ['learner', 'problem', 'wrong'].map((id) => document.getElementById(id).textContent));
  try {
    await page.waitForFunction((want) =>
      ['learner', 'problem', 'wrong'].every((id, i) => document.getElementById(id).textContent === want[i]), expected,
    {timeout: 10000});
  } catch {
    assert.deepEqual(await read(), expected, what);
  }
}

// The files of a ZIP archive as Python's zipfile reads them: name -> bytes,
// once Info-ZIP's unzip and Python have both tested it and found every entry
// dated within ten minutes after `when` (the page's clock runs on from there).
function unzip(archive, when = Today) {
  const folder = mkdtempSync(join(tmpdir(), 'velkora-zip-'));
  try {
    writeFileSync(join(folder, 'all.zip'), archive);
    const tested = spawnSync('unzip', ['-tq', join(folder, 'all.zip')], {encoding: 'utf8'});
    assert.equal(tested.status, 0, `unzip -t: ${tested.stdout}${tested.stderr}`);
    const date = [when.getUTCFullYear(), when.getUTCMonth() + 1, when.getUTCDate(), when.getUTCHours(), when.getUTCMinutes(),
      when.getUTCSeconds() & ~1];
    const listing = spawnSync('python3', ['-c', `
import base64, datetime, json, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    assert z.testzip() is None
    start = datetime.datetime(*json.loads(sys.argv[2]))
    for entry in z.infolist():
        late = datetime.datetime(*entry.date_time) - start
        assert datetime.timedelta(0) <= late <= datetime.timedelta(minutes=10), (entry.filename, entry.date_time)
    print(json.dumps({n: base64.b64encode(z.read(n)).decode() for n in z.namelist()}))
`, join(folder, 'all.zip'), JSON.stringify(date)], {encoding: 'utf8', maxBuffer: 1 << 28});
    assert.equal(listing.status, 0, listing.stderr);
    return new Map(Object.entries(JSON.parse(listing.stdout)).map(([name, data]) => [name, Buffer.from(data, 'base64')]));
  } finally {
    rmSync(folder, {recursive: true, force: true});
  }
}

test('the menu is the headless host\'s picture, dot for dot, from the page\'s own files alone', async () => {
  const requests = [];
  const {page, close, errors} = await openPage(server.url, null, (request) => requests.push(request.url()));
  try {
    await waitForPicture(page, menuPicture(), 'the menu');
    // Nothing changes at the menu, so nothing is drawn while the browser shows 90 frames.
    const frames = await page.evaluate(() => Velkora.page.frames);
    await page.evaluate(() => new Promise((done) => {
      let left = 90;
      const next = () => (--left > 0 ? requestAnimationFrame(next) : done());
      requestAnimationFrame(next);
    }));
    assert.equal(await page.evaluate(() => Velkora.page.frames), frames);
    assert.deepEqual(requests.filter((url) => !url.startsWith(server.url) && !url.startsWith('data:')), []);
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

// The steps of the test, each with its keys for the headless host and the same
// keys on the page; after each one the page must show the headless picture.
// A key used hides the keypad and a touch anywhere brings it back, as on a tablet with a keyboard.
const tap = (selector) => async (page) => {
  if (await page.locator('#keypad').isHidden()) await page.locator('#strip').tap({position: {x: 400, y: 10}});
  await page.locator(`#keypad ${selector}`).tap();
};
const press = (...keys) => async (page) => {
  for (const key of keys) await page.keyboard.press(key);
};
// A click or a tap on a text cell of the picture, where the headless host's `click` puts it.
const onCell = (row, column, how) => async (page) => {
  const box = await page.locator('#screen').boundingBox();
  const x = box.x + (((column - 1) * 8 + 4) * box.width) / 640;
  const y = box.y + (((row - 1) * 16 + 8) * box.height) / 400;
  if (how === 'tap') await page.touchscreen.tap(x, y);
  else await page.mouse.click(x, y);
};
const TestSteps = [
  {what: 'the speed form opened with the mouse', headless: 'click 6 43', page: onCell(6, 43, 'click')},
  {what: 'an interval of 0 seconds', headless: 'key GRPH+2 GRPH+2 GRPH+2 GRPH+2 GRPH+2', page: press(...Array(5).fill('Alt+2'))},
  {what: 'the menu again', headless: 'key GRPH+3', page: press('Alt+3')},
  {what: 'the choice of keeping the records', headless: 'key GRPH+3', page: tap('[data-name="3"]')},
  {what: 'the question for the name', headless: 'key 1', page: press('1')},
  {
    what: 'the first problem',
    headless: `type ${Learner}\nkey RET`,
    page: async (page) => {
      await typeWithInputMethod(page, 'やまだ', Learner);
      await page.keyboard.press('Enter');
    },
  },
  {what: 'a wrong ones digit by keyboard', headless: 'key 9', page: press('9'), strip: [Learner, '3', '✗']},
  {what: 'the second problem', headless: 'key 5 4 3', page: press('5', '4', '3'), strip: [Learner, '2', '']},
  {what: 'the tile diagram asked for on the keypad', headless: 'key RET', page: tap('[data-name="⏎"]')},
  {what: 'the ones taken away', headless: 'key 5', page: tap('[data-name="5"]')},
  {what: 'a wrong tens digit on the keypad', headless: 'key 0', page: tap('[data-name="0"]'), strip: [Learner, '2', '✗']},
  {what: 'the tens taken away', headless: 'key 4', page: tap('[data-name="4"]')},
  {what: 'the third problem', headless: 'key 3', page: tap('[data-name="3"]')},
  {what: 'the menu after the fireworks', headless: 'key 5 4 3', page: press('5', '4', '3'), strip: [Learner, '―', '']},
];

test('a short test by keyboard and keypad is kept across a reload, downloaded and loaded back', async () => {
  const script = [clockLine(Today), 'idle'];
  TestSteps.forEach((step, i) => script.push(step.headless, 'idle', `shot step${i}.png`));
  const expected = runHeadless(script.join('\n') + '\n', {[RecordFile]: GivenRecords});
  const expectedRecords = expected.get(RecordFile);
  assert.notDeepEqual(expected.get('step0.png'), menuPicture(), 'the click opens the speed form');
  // The records given stay; the test's wrong digit, tile request and wrong digit follow, dated today.
  assert.equal(expectedRecords.length, 6 * 14);
  assert.deepEqual(expectedRecords.subarray(0, GivenRecords.length), GivenRecords);
  for (let k = 3; k < 6; ++k) assert.equal(expectedRecords.toString('latin1', k * 14, k * 14 + 10), '2024-06-03');

  const {page, close, errors} = await openPage();
  try {
    await waitForPicture(page, menuPicture(), 'the menu');
    assert.match(await loadFiles(page, [{name: RecordFile, mimeType: 'application/octet-stream', buffer: GivenRecords}]),
        /1 個のファイルを読み込みました/);
    for (const [i, step] of TestSteps.entries()) {
      await step.page(page);
      await waitForPicture(page, expected.get(`step${i}.png`), step.what, 60000);
      if (step.strip) await waitForStrip(page, step.strip, `the strip at ${step.what}`);
    }

    await page.reload();
    await waitForPicture(page, menuPicture(), 'the menu after the reload');
    const viewer = runHeadless(`${clockLine(Today)}\nidle\nclick 9 22\nidle\ntype ${Learner}\nkey RET\nidle\nshot viewer.png\n`,
        {[RecordFile]: expectedRecords});
    assert.notDeepEqual(viewer.get('viewer.png'), menuPicture(), 'the tap opens the viewer');
    await onCell(9, 22, 'tap')(page);
    await typeWithInputMethod(page, 'やまだ', Learner);
    await page.keyboard.press('Enter');
    await waitForPicture(page, viewer.get('viewer.png'), 'the wrong answers in the viewer');

    const file = await downloadRecordFile(page, RecordFile);
    assert.equal(file.name, RecordFile);
    assert.deepEqual(file.bytes, expectedRecords);
    await page.click('#files-button');
    const archive = await download(page, () => page.click('#download-all'));
    await page.click('#files-close');
    assert.match(archive.name, /^velkora-2024-06-03\.zip$/);
    const archived = unzip(archive.bytes);
    assert.deepEqual([...archived.keys()].sort(), [RecordFile, AnswerLog]);
    assert.deepEqual(archived.get(RecordFile), expectedRecords);
    // The answer log has every event of the headless run; only the times differ.
    assert.deepEqual(withoutTimes(archived.get(AnswerLog)), withoutTimes(expected.get(AnswerLog)));
    assert.deepEqual(errors, []);

    // Another browser takes the archive and gives back the same file.
    const other = await openPage();
    try {
      await waitForPicture(other.page, menuPicture(), 'the menu in the other browser');
      assert.match(await loadFiles(other.page, [{name: archive.name, mimeType: 'application/zip', buffer: archive.bytes}]),
          /2 個のファイルを読み込みました/);
      assert.deepEqual((await downloadRecordFile(other.page, RecordFile)).bytes, expectedRecords);
      assert.deepEqual((await downloadRecordFile(other.page, AnswerLog)).bytes, archived.get(AnswerLog));
    } finally {
      await other.close();
    }
  } finally {
    await close();
  }
});

// The folder's files in the page as they stand in memory: name -> bytes.
const filesInPage = (page) => page.evaluate(() => Object.fromEntries([...Velkora.folder.files()].map(([name, bytes]) => [name, [...bytes]])));

// What an answer log tells of the keys, apart from the problems (which the
// clock's seconds choose): each event, its column, the key typed, the verdict
// and the wrong digits counted.
function keyEvents(log) {
  const [header, ...lines] = log.toString('utf8').trimEnd().split('\n').map((line) => line.split(','));
  const kept = ['event', 'column', 'typed', 'judged', 'wrong_digits'].map((column) => header.indexOf(column));
  return lines.map((fields) => kept.map((i) => fields[i]).join(','));
}

test('a second tap on a menu key before the test begins is not taken as an answer', async () => {
  const expected = runHeadless(`${clockLine(Today)}\nidle\nkey GRPH+1\nidle\nkey ESC\nidle\nshot menu.png\n`);
  assert.deepEqual(keyEvents(expected.get('HLOG.csv')), ['start,,,,', 'problem,,,,', 'esc,ones,,,0']);
  const {page, close, errors} = await openPage();
  try {
    await waitForPicture(page, menuPicture(), 'the menu');
    await page.locator('#strip').tap({position: {x: 400, y: 10}});
    // Both taps land before the program takes the first, as a quick finger's do.
    await page.evaluate(() => {
      const key = document.querySelector('#keypad [data-name="1"]');
      for (let i = 0; i < 2; ++i) key.dispatchEvent(new PointerEvent('pointerdown', {bubbles: true, pointerType: 'touch'}));
    });
    await waitForStrip(page, ['―', '1', ''], 'the strip at the first problem');
    await page.keyboard.press('Escape');
    await waitForPicture(page, expected.get('menu.png'), 'the menu after the test is left');
    const files = await filesInPage(page);
    assert.deepEqual(Object.keys(files).sort(), [...expected.keys()].filter((name) => !name.endsWith('.png')).sort());
    assert.deepEqual(files.HDATA ?? [], [], 'no wrong answer in the pupil\'s file');
    assert.deepEqual(keyEvents(Buffer.from(files['HLOG.csv'])), keyEvents(expected.get('HLOG.csv')));
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test('the strip tells while the answer log cannot be written, in short where narrow', async () => {
  const expected = runHeadless(`${clockLine(Today)}\nidle\nkey GRPH+1\nidle\nshot message.png\n`,
      {'HLOG.csv': null});
  const {page, close, errors} = await openPage();
  try {
    await waitForPicture(page, menuPicture(), 'the menu');
    assert.equal(await page.locator('#answer-log').isHidden(), true);
    await page.evaluate(() => FS.mkdir(Velkora.folder.pathOf('HLOG.csv')));
    await page.keyboard.press('Alt+1');
    await waitForPicture(page, expected.get('message.png'), 'the message that the answer log cannot be written');
    await page.keyboard.press('Enter');
    await waitForStrip(page, ['―', '1', ''], 'the strip at the first problem');
    const shown = () => page.locator('#answer-log').innerText();
    const cases = [
      {size: {width: 1366, height: 768}, text: '解答ログ 記録できません'},
      {size: {width: 390, height: 844}, text: 'ログ不可'},
    ];
    for (const {size, text} of cases) {
      await page.setViewportSize(size);
      await page.waitForFunction((want) => document.getElementById('answer-log').innerText === want, text, {timeout: 10000})
          .catch(async () => assert.equal(await shown(), text, `the strip at ${size.width} x ${size.height}`));
      const strip = await page.locator('#strip').boundingBox();
      const item = await page.locator('#answer-log').boundingBox();
      assert.ok(item.x + item.width <= strip.x + strip.width, `the item within the strip at ${size.width} x ${size.height}`);
    }
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

// The re-presentation of one given record up to its first wrong digit and the
// right one after it: by then the wrong answer is kept.
const OneRecord = wrongAnswerRecord('2024-05-20', 352, 7);
const UpToTheName = `${clockLine(Today)}\nidle\nkey GRPH+3\nidle\nkey 1\nidle\ntype ${Learner}\nkey RET\nidle\nshot named.png\n`;

async function startRepresentation(page) {
  await page.keyboard.press('Alt+3');
  await page.keyboard.press('1');
  await typeWithInputMethod(page, 'やまだ', Learner);
  await page.keyboard.press('Enter');
}

test('a wrong answer judged is kept when the tab crashes right after', async () => {
  const expected = runHeadless(`${UpToTheName}key 9 5\nidle\nshot judged.png\n`, {[RecordFile]: OneRecord});
  assert.equal(expected.get(RecordFile).length, 2 * 14);
  const {context, page, close} = await openPage();
  try {
    await waitForPicture(page, menuPicture(), 'the menu');
    await loadFiles(page, [{name: RecordFile, mimeType: 'application/octet-stream', buffer: OneRecord}]);
    await startRepresentation(page);
    await waitForPicture(page, expected.get('named.png'), 'the problem');
    await press('9', '5')(page);
    await waitForPicture(page, expected.get('judged.png'), 'the wrong digit and the right one judged');
    const crashed = page.waitForEvent('crash');
    const session = await context.newCDPSession(page);
    session.send('Page.crash').catch(() => {});
    await crashed;

    const again = await context.newPage();
    await again.goto(server.url);
    await waitForPicture(again, menuPicture(), 'the menu in a new tab');
    assert.deepEqual((await downloadRecordFile(again, RecordFile)).bytes, expected.get(RecordFile));
  } finally {
    await close();
  }
});

test('a record the browser refuses to keep is reported, and what was kept stays', async () => {
  // The same message as when the work file cannot be written on the desktop.
  const expected = runHeadless(`${UpToTheName}key RET\nidle\nshot menu.png\n`, {[RecordFile]: OneRecord, [`BAIKAI${Learner}`]: null});
  const {page, close} = await openPage();
  try {
    await waitForPicture(page, menuPicture(), 'the menu');
    await loadFiles(page, [{name: RecordFile, mimeType: 'application/octet-stream', buffer: OneRecord}]);
    await page.evaluate(() => {
      IDBObjectStore.prototype.put = () => {
        throw new DOMException('The disk is full', 'QuotaExceededError');
      };
    });
    await startRepresentation(page);
    await waitForPicture(page, expected.get('named.png'), 'the message that the file could not be written');
    await page.keyboard.press('Enter');
    await waitForPicture(page, expected.get('menu.png'), 'the menu after the message');
    await page.reload();
    await waitForPicture(page, menuPicture(), 'the menu after the reload');
    assert.deepEqual((await downloadRecordFile(page, RecordFile)).bytes, OneRecord);
  } finally {
    await close();
  }
});

test('a second tab waits until the first one is closed', async () => {
  const first = await openPage();
  try {
    await waitForPicture(first.page, menuPicture(), 'the menu');
    const second = await first.context.newPage();
    await second.goto(server.url);
    await second.waitForSelector('#notice:not([hidden])');
    // Its program may draw the menu, unseen; the folder's files are not read.
    assert.equal(await second.isHidden('#screen'), true, 'the second tab shows no picture');
    await first.page.close();
    await waitForPicture(second, menuPicture(), 'the menu in the second tab');
    assert.equal(await second.isHidden('#notice'), true);
    assert.equal(await second.isVisible('#screen'), true);
  } finally {
    await first.close();
  }
});

test('the single file works opened from the disk and keeps its records', async () => {
  const {page, close, errors} = await openPage(pathToFileURL(SingleFile).href);
  try {
    await waitForPicture(page, menuPicture(), 'the menu');
    await loadFiles(page, [{name: RecordFile, mimeType: 'application/octet-stream', buffer: OneRecord}]);
    await page.reload();
    await waitForPicture(page, menuPicture(), 'the menu after the reload');
    assert.deepEqual((await downloadRecordFile(page, RecordFile)).bytes, OneRecord);
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

// The oscillators the page starts: frequency, start and the last stop asked, on the audio clock.
function recordOscillators() {
  const started = [];
  window.velkoraOscillators = started;
  const {start, stop} = OscillatorNode.prototype;
  OscillatorNode.prototype.start = function (when) {
    this.record = {frequency: this.frequency.value, start: when, stop: Infinity, audio: this.context};
    started.push(this.record);
    return start.call(this, when);
  };
  // Whether every oscillator started so far has stopped.
  window.velkoraSilent = () => started.every((piece) => piece.stop <= piece.audio.currentTime);
  OscillatorNode.prototype.stop = function (when) {
    if (this.record) this.record.stop = when;
    return stop.call(this, when);
  };
}

const Lane = {Music: 0, Tone: 1, Bell: 2};
// Segments queued [start ms, frequency, length s, lane], and what is heard [frequency, from ms, to ms].
const MixingCases = [
  {
    what: 'a bell over the music',
    queued: [[0, 440, 0.3, Lane.Music], [100, 2000, 0.05, Lane.Bell]],
    heard: [[440, 0, 100], [2000, 100, 150], [440, 150, 300]],
  },
  {
    what: 'a rest between two tones lets the music through',
    queued: [[0, 523, 0.3, Lane.Music], [0, 1400, 0.05, Lane.Tone], [50, 0, 0.05, Lane.Tone], [100, 1115, 0.1, Lane.Tone]],
    heard: [[1400, 0, 50], [523, 50, 100], [1115, 100, 200], [523, 200, 300]],
  },
  {
    what: 'a tone keeps its time under a bell',
    queued: [[0, 1400, 0.2, Lane.Tone], [50, 2000, 0.05, Lane.Bell]],
    heard: [[1400, 0, 50], [2000, 50, 100], [1400, 100, 200]],
  },
];

test('the lanes mix as in the window host: the highest one sounding a note is heard', async () => {
  const {page, close} = await openPage(server.url, recordOscillators);
  try {
    await waitForPicture(page, menuPicture(), 'the menu');
    await page.keyboard.press('Shift');  // a key starts the sound, as browsers want
    await page.waitForFunction(() => window.velkoraOscillators.length > 0);  // what is left of the welcome tune
    await page.waitForFunction(() => window.velkoraSilent(), null, {timeout: 15000});
    for (const {what, queued, heard} of MixingCases) {
      await page.evaluate((segments) => {
        window.velkoraOscillators.length = 0;
        const base = performance.now() + 200;
        for (const [start, frequency, length, lane] of segments) Velkora.sound.queue(base + start, frequency, length, lane);
      }, queued);
      // A suspended context schedules the notes once it has resumed.
      await page.waitForFunction((count) => window.velkoraOscillators.filter((piece) => piece.stop > piece.start)
          .length >= count, heard.length, {timeout: 5000});
      const pieces = await page.evaluate(() => window.velkoraOscillators.filter((piece) => piece.stop > piece.start)
          .map(({frequency, start, stop}) => ({frequency, start, stop})));
      const origin = Math.min(...pieces.map((piece) => piece.start));
      const ms = (seconds) => Math.round((seconds - origin) * 1000);
      assert.deepEqual(pieces.map((piece) => [piece.frequency, ms(piece.start), ms(piece.stop)]).sort((a, b) => a[1] - b[1]),
          heard, what);
      // The next case starts over a silent beeper.
      await page.waitForFunction(() => window.velkoraSilent(), null, {timeout: 15000});
    }

    await page.click('#mute');
    await page.reload();
    // The button is set up once the page's scripts run, after the load.
    await page.waitForFunction(() => Velkora.page.times.scripts !== undefined);
    assert.equal(await page.getAttribute('#mute', 'aria-pressed'), 'true', 'the page keeps the sound muted');
  } finally {
    await close();
  }
});

// Archives as the teacher's own tools make them, from files in a folder of
// their own: each case runs its command there and names the archive it made.
const Records = Buffer.concat([wrongAnswerRecord('2024-05-20', 352, 7), wrongAnswerRecord('2024-05-21', 545, 200)]);
const Log = Buffer.from('date,time,event\n2024-05-20,10:00:00,start\n2024-05-20,10:00:05,key\n2024-05-20,10:00:09,end\n');
// Python writing to a pipe, where zipfile cannot seek back: every entry is followed by a data descriptor.
const python = (code) => ['sh', '-c', `python3 -c '${code}' | cat > made.zip`];
const pythonZip = (method, entries) => python(`
import sys, zipfile
with zipfile.ZipFile(sys.stdout.buffer, "w", zipfile.${method}) as z:
${entries.map((entry) => `    ${entry}`).join('\n')}
`);
const ArchiveCases = [
  {what: 'Info-ZIP zip, deflated, in a folder', command: ['sh', '-c', 'mkdir -p 4b && cp HDATA山田 HLOG山田.csv 4b && zip -qr made.zip 4b'],
    loads: {HDATA山田: Records, 'HLOG山田.csv': Log}},
  {what: 'Info-ZIP zip, stored', command: ['zip', '-q0', 'made.zip', 'HDATA山田'], loads: {HDATA山田: Records}},
  {what: 'Info-ZIP zip with data descriptors', command: ['zip', '-q', '-fd', 'made.zip', 'HLOG山田.csv'], loads: {'HLOG山田.csv': Log}},
  {what: '7-Zip, deflated', command: ['7z', 'a', '-tzip', '-bd', '-bso0', 'made.zip', 'HDATA山田', 'HLOG山田.csv'],
    loads: {HDATA山田: Records, 'HLOG山田.csv': Log}},
  {what: 'Python, deflated through a pipe',
    command: pythonZip('ZIP_DEFLATED', ['z.write("HDATA山田")', 'z.writestr("class/", "")', 'z.write("HLOG山田.csv", "class/HLOG山田.csv")']),
    loads: {HDATA山田: Records, 'HLOG山田.csv': Log}},
  {what: 'Python, stored', command: pythonZip('ZIP_STORED', ['z.write("HDATA山田")']), loads: {HDATA山田: Records}},
  {what: 'a large answer log, over the limit of old', command: pythonZip('ZIP_DEFLATED', ['z.write("HLOG大川.csv")']),
    loads: {'HLOG大川.csv': null}, progress: true},
  {what: 'one name twice', command: pythonZip('ZIP_STORED', ['z.write("HDATA山田")', 'z.write("HDATA山田")']),
    refused: /同じ名前のファイル \(HDATA山田\) が二つ/},
  {what: 'one name in two folders',
    command: pythonZip('ZIP_STORED', ['z.write("HDATA山田", "1/HDATA山田")', 'z.write("HDATA山田", "2/HDATA山田")']),
    refused: /同じ名前のファイル \(HDATA山田\) が二つ/},
  {what: 'a bomb, by the size it declares',
    command: pythonZip('ZIP_DEFLATED', ['z.writestr("HLOG爆弾.csv", bytes(100 << 20), compresslevel=1)']),
    refused: /HLOG爆弾\.csv: 大きすぎます（64 MB まで）/},
  {what: 'an entry that holds more than it declares', command: python(`
import io, sys, zipfile
out = io.BytesIO()
with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("HDATA山田", bytes(5000))
data = bytearray(out.getvalue())
for at in (22, data.rfind(b"PK\\x01\\x02") + 24):
    data[at:at + 4] = (14).to_bytes(4, "little")
sys.stdout.buffer.write(data)
`), refused: /HDATA山田: ZIP ファイルが壊れています/},
];

// The files the page keeps by these names, as they stand in its class folder (null for none).
async function keptFiles(page, names) {
  const encoded = await page.evaluate((wanted) => Promise.all(wanted.map(async (name) => {
    const bytes = Velkora.store.files().get(name);
    if (!bytes) return null;
    const url = await new Promise((done) => {
      const reader = new FileReader();
      reader.onload = () => done(reader.result);
      reader.readAsDataURL(new Blob([bytes]));
    });
    return url.slice(url.indexOf(',') + 1);
  })), names);
  return encoded.map((base64) => (base64 === null ? null : Buffer.from(base64, 'base64')));
}

// An answer log of a year: 200 tests of 300 keys.
const LargeLog = Buffer.from(['date,time,event'].concat(Array.from({length: 60000},
    (_, i) => `2024-05-20,10:00:00,key,test,,5,${i % 99},352,7,1200,ones,${i % 10},5,wrong,normal,,,,`)).join('\n') + '\n');

test('archives from zip, 7-Zip and Python load as the files they hold; duplicates and bombs are refused', async () => {
  const folder = mkdtempSync(join(tmpdir(), 'velkora-archives-'));
  const {page, close, errors} = await openPage(server.url, () => {
    window.velkoraProgress = [];
    document.addEventListener('DOMContentLoaded', () => {
      const line = document.getElementById('files-progress');
      new MutationObserver(() => line.textContent && window.velkoraProgress.push(line.textContent))
          .observe(line, {subtree: true, childList: true, characterData: true});
    });
  });
  page.on('dialog', (dialog) => dialog.accept());  // a file loaded again replaces the one kept
  try {
    writeFileSync(join(folder, 'HDATA山田'), Records);
    writeFileSync(join(folder, 'HLOG山田.csv'), Log);
    writeFileSync(join(folder, 'HLOG大川.csv'), LargeLog);
    await waitForPicture(page, menuPicture(), 'the menu');
    for (const {what, command, loads, refused, progress} of ArchiveCases) {
      rmSync(join(folder, 'made.zip'), {force: true});
      const made = spawnSync(command[0], command.slice(1), {cwd: folder, encoding: 'utf8'});
      assert.equal(made.status, 0, `${what}: ${made.stderr}`);
      await page.evaluate(() => (window.velkoraProgress.length = 0));
      const message = await loadFiles(page, [{name: 'made.zip', mimeType: 'application/zip', buffer: readFileSync(join(folder, 'made.zip'))}]);
      if (refused) {
        assert.match(message, refused, what);
        assert.doesNotMatch(message, /読み込みました/, what);
        continue;
      }
      assert.match(message, new RegExp(`^${Object.keys(loads).length} 個のファイルを読み込みました。$`), what);
      const kept = await keptFiles(page, Object.keys(loads));
      Object.entries(loads).forEach(([name, bytes], i) => assert.deepEqual(kept[i], bytes || LargeLog, `${what}: ${name}`));
      if (progress) assert.match((await page.evaluate(() => window.velkoraProgress)).join('\n'), /読み込み中… 1 \/ 1 個目/, what);
    }

    // The dialog lists each pupil's files together, with what each one holds.
    await page.click('#files-button');
    const rows = await page.$$eval('#files-list tr', (trs) => trs.map((tr) => [...tr.cells].map((cell) => cell.textContent)));
    await page.click('#files-close');
    assert.deepEqual(rows, [
      ['大川'], ['HLOG大川.csv', 'できごと 60000 件', 'ダウンロード'],
      ['山田'], ['HDATA山田', '記録 2 件', 'ダウンロード'], ['HLOG山田.csv', 'できごと 3 件', 'ダウンロード'],
    ]);

    // What the page downloads it loads back, the year's log too.
    await page.click('#files-button');
    const archive = await download(page, () => page.click('#download-all'));
    await page.click('#files-close');
    const archived = unzip(archive.bytes);
    assert.deepEqual(archived.get('HLOG大川.csv'), LargeLog);
    const other = await openPage();
    try {
      await waitForPicture(other.page, menuPicture(), 'the menu in the other browser');
      assert.match(await loadFiles(other.page, [{name: archive.name, mimeType: 'application/zip', buffer: archive.bytes}]),
          /^3 個のファイルを読み込みました。$/);
      assert.deepEqual((await downloadRecordFile(other.page, 'HLOG大川.csv')).bytes, LargeLog);
    } finally {
      await other.close();
    }
    assert.deepEqual(errors, []);
  } finally {
    await close();
    rmSync(folder, {recursive: true, force: true});
  }
});
