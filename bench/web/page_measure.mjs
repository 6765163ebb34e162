// Measures the browser page in Debian's chromium: what a server sends of it
// (compressed), the time from navigation to the menu drawn beside the time a
// page of one canvas takes to draw its first picture in the same browser, the
// CPU that the page's processes take at the menu, and the longest gap between
// two animation frames during a whole 99-problem test at an interval of 0 seconds.
// Run after ./web.sh and a native build:  node bench/web/page_measure.mjs [--quick | --start]
// (--start: the sizes and the start alone, 15 runs). The steps of the start are
// told in the order they are done: the script evaluated, the page set up, the
// WebAssembly compiled, the program started, the menu drawn; the class folder
// held and its files in follow the menu (input waits for them).
import {mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {basename, join} from 'node:path';
import {brotliCompressSync, constants, gzipSync} from 'node:zlib';

import {
  clockLine, launchChromium, runHeadless, serveFolder, SourceDir, waitForPicture,
} from '../../src/test_support/browser.mjs';

const Site = process.env.VELKORA_WEB_SITE || `${SourceDir}/build/web/site`;
const SingleFile = process.env.VELKORA_WEB_SINGLE_FILE || `${SourceDir}/build/web/velkora.html`;
const quick = process.argv.includes('--quick');
const startOnly = process.argv.includes('--start');
const kib = (bytes) => `${(bytes / 1024).toFixed(1)} KiB`;

function transferredSizes() {
  const files = readdirSync(Site).map((name) => join(Site, name)).concat(SingleFile);
  console.log('Transferred size (what a server sends):');
  let gzipTotal = 0;
  let brotliTotal = 0;
  for (const file of files) {
    const bytes = readFileSync(file);
    const gzip = gzipSync(bytes, {level: 9}).length;
    const brotli = brotliCompressSync(bytes, {params: {[constants.BROTLI_PARAM_QUALITY]: 11}}).length;
    if (file !== SingleFile) {
      gzipTotal += gzip;
      brotliTotal += brotli;
    }
    console.log(`  ${basename(file)}: ${kib(bytes.length)}, gzip ${kib(gzip)}, brotli ${kib(brotli)}`);
  }
  console.log(`  the page (HTML, script, WebAssembly): gzip ${kib(gzipTotal)}, brotli ${kib(brotliTotal)}`);
}

// The least a page can do to show a picture: one canvas, one 640 x 400 picture put into it by a script.
const OneCanvasPage = `<!doctype html><html><head><meta charset="utf-8"><title>one canvas</title></head><body>
<canvas id="c" width="640" height="400"></canvas><script>
const context = document.getElementById('c').getContext('2d');
const picture = context.createImageData(640, 400);
for (let i = 0; i < picture.data.length; i += 4) picture.data.set([0, (i >> 10) & 255, 0, 255], i);
context.putImageData(picture, 0, 0);
requestAnimationFrame(() => (window.drawnMs = performance.now()));
</script></body></html>`;

// Milliseconds from navigation to the picture drawn, in a fresh profile: the menu on the page, or the one canvas's picture.
async function timeToPicture(url, menu) {
  const browser = await launchChromium();
  try {
    const page = browser.context.pages()[0] || (await browser.context.newPage());
    await page.goto(url);
    if (!menu) {
      await page.waitForFunction(() => window.drawnMs !== undefined);
      return {drawn: await page.evaluate(() => window.drawnMs)};
    }
    await waitForPicture(page, menu, 'the menu');
    return await page.evaluate(() => ({...Velkora.page.times, drawn: Velkora.page.lastFrameMs}));
  } finally {
    await browser.close();
  }
}

// The two pages in turn, so that both see the same load on the machine.
async function menuTimes(url, menu, runs) {
  const folder = mkdtempSync(join(tmpdir(), 'velkora-one-canvas-'));
  writeFileSync(join(folder, 'index.html'), OneCanvasPage);
  const canvasServer = await serveFolder(folder);
  const times = {page: [], canvas: []};
  try {
    for (let i = 0; i < runs; ++i) {
      const steps = await timeToPicture(url, menu);
      times.page.push(steps.drawn);
      times.canvas.push((await timeToPicture(canvasServer.url, null)).drawn);
      console.error(`  ${Object.entries(steps).map(([step, ms]) => `${step} ${ms.toFixed(0)}`).join(', ')} ms; ` +
          `one canvas ${times.canvas[i].toFixed(0)} ms`);
    }
  } finally {
    await canvasServer.close();
    rmSync(folder, {recursive: true, force: true});
  }
  const median = (list) => [...list].sort((a, b) => a - b)[list.length >> 1];
  const slowest = (list) => Math.max(...list);
  console.log(`Navigation to the picture drawn, ${runs} fresh profiles each: the menu median ` +
      `${median(times.page).toFixed(0)} ms (slowest ${slowest(times.page).toFixed(0)}), one canvas median ` +
      `${median(times.canvas).toFixed(0)} ms (slowest ${slowest(times.canvas).toFixed(0)}): ` +
      `${(median(times.page) / median(times.canvas)).toFixed(2)} x`);
}

// CPU seconds so far of the chromium processes of one profile, by process
// type (browser, renderer, gpu-process, utility, zygote), from /proc.
function processCpu(profile) {
  const ticksPerSecond = 100;
  const byType = {};
  for (const pid of readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    let commandLine;
    let stat;
    try {
      commandLine = readFileSync(`/proc/${pid}/cmdline`, 'utf8');
      stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    } catch {
      continue;  // gone meanwhile
    }
    if (!commandLine.includes(profile)) continue;
    const type = (/--type=([a-z-]+)/.exec(commandLine) || [null, 'browser'])[1];
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    byType[type] = (byType[type] || 0) + (Number(fields[11]) + Number(fields[12])) / ticksPerSecond;
  }
  return byType;
}

async function idleCpu(url, menu, seconds) {
  const browser = await launchChromium();
  const page = browser.context.pages()[0] || (await browser.context.newPage());
  await page.goto(url);
  await waitForPicture(page, menu, 'the menu');
  await page.waitForTimeout(3000);  // the welcome tune's notes and the start settle
  const before = processCpu(browser.profile);
  await page.waitForTimeout(seconds * 1000);
  const afterwards = processCpu(browser.profile);
  let total = 0;
  const shares = Object.keys(afterwards).map((type) => {
    const share = (100 * (afterwards[type] - (before[type] || 0))) / seconds;
    total += share;
    return `${type} ${share.toFixed(2)} %`;
  });
  console.log(`CPU at the menu over ${seconds} s, % of one core: ${shares.join(', ')}; all ${total.toFixed(2)} %`);
  await browser.close();
}

// A whole test at interval 0 as a pupil who slips once a problem: the first
// key of each problem is a digit that may be wrong; the record it writes tells
// the problem, whose right digits follow. A tile diagram is asked for at
// problems 1, 34 and 67. Each key is typed once the program waits for one.
async function wholeTest(url, menu) {
  const speedSet = runHeadless(`${clockLine(new Date())}\nidle\nkey GRPH+S GRPH+2 GRPH+2 GRPH+2 GRPH+2 GRPH+2 GRPH+3\n` +
      'idle\nshot set.png\n').get('set.png');
  const browser = await launchChromium();
  const page = browser.context.pages()[0] || (await browser.context.newPage());
  await page.addInitScript(() => {
    const frames = {count: 0, longest: 0, over20: 0, over33: 0, measuring: false, slow: [], longTasks: []};
    window.velkoraFrames = frames;
    new PerformanceObserver((list) => {
      for (const task of list.getEntries()) if (frames.measuring) frames.longTasks.push(Math.round(task.duration));
    }).observe({type: 'longtask'});
    let last = 0;
    const tick = (time) => {
      if (last && frames.measuring) {
        const gap = time - last;
        frames.count += 1;
        frames.longest = Math.max(frames.longest, gap);
        if (gap > 20) {
          frames.over20 += 1;
          frames.slow.push(`${gap.toFixed(1)} ms at problem ${document.getElementById('problem').textContent}`);
        }
        if (gap > 33.4) frames.over33 += 1;
      }
      last = time;
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });
  await page.goto(url);
  await waitForPicture(page, menu, 'the menu');
  await page.keyboard.press('Alt+s');
  for (let i = 0; i < 5; ++i) await page.keyboard.press('Alt+2');
  await page.keyboard.press('Alt+3');
  await waitForPicture(page, speedSet, 'the menu with the interval set to 0');
  await page.evaluate(() => (window.velkoraFrames.measuring = true));
  const started = Date.now();
  const waitForTheProgram = () =>
    page.waitForFunction(() => Velkora.page.waitingForInput, null, {polling: 5, timeout: 120000});
  const typeWhenWaited = async (key) => {
    await waitForTheProgram();
    await page.keyboard.press(key);
  };
  // The last record of the learner's file (no name entered: HDATA), as [minuend, subtrahend].
  const lastRecord = () =>
    page.evaluate(() => {
      const file = Velkora.store.files().get('HDATA');
      if (!file || file.length < 14) return null;
      const view = new DataView(file.buffer, file.byteOffset + file.length - 14 - (file.length % 14));
      return [file.length, view.getInt16(10, true), view.getInt16(12, true)];
    });
  await page.keyboard.press('Alt+1');
  let problems = 0;
  for (;;) {
    await waitForTheProgram();
    const problem = Number(await page.textContent('#problem')) || 0;
    if (problem === 0 && problems > 0) break;
    if (problem === 0 || problem === problems) continue;
    problems = problem;
    if (problem % 10 === 0) console.error(`  problem ${problem} after ${((Date.now() - started) / 1000).toFixed(0)} s`);
    if (problem % 33 === 1) await typeWhenWaited('Enter');
    const before = await lastRecord();
    let record = before;
    const typed = [];
    const slipped = () => record !== null && (before === null || record[0] !== before[0]);
    let answered = false;  // every digit typed was right: no slip this time
    for (let digit = 0; !slipped() && !answered; ++digit) {
      await typeWhenWaited(String(digit % 10));
      typed.push(digit % 10);
      await waitForTheProgram();
      record = await lastRecord();
      answered = Number(await page.textContent('#problem')) !== problem;
    }
    if (!slipped()) continue;
    const difference = String(record[1] - record[2]).padStart(3, '0');
    // The ones were wrong, or typed right before the slip: the rest, ones first, as the board asks.
    const rightDigits = [difference[2], difference[1], difference[0]];
    const done = typed.length - 1;  // right digits typed before the wrong one
    for (const digit of rightDigits.slice(done)) await typeWhenWaited(digit);
  }
  await page.waitForTimeout(1000);
  const frames = await page.evaluate(() => window.velkoraFrames);
  console.log(`A whole test of ${problems} problems at interval 0 (${((Date.now() - started) / 1000).toFixed(0)} s, ` +
      `${frames.count} frames): longest gap between frames ${frames.longest.toFixed(1)} ms, ` +
      `${frames.over20} gaps over 20 ms, ${frames.over33} over 33 ms` +
      (frames.slow.length ? ` (${frames.slow.join(', ')})` : '') +
      `; tasks over 50 ms: ${frames.longTasks.length ? frames.longTasks.join(', ') + ' ms' : 'none'}`);
  await browser.close();
}

const menu = runHeadless(`${clockLine(new Date())}\nidle\nshot menu.png\n`).get('menu.png');
const server = await serveFolder(Site);
try {
  transferredSizes();
  await menuTimes(server.url, menu, quick ? 3 : startOnly ? 15 : 9);
  if (!startOnly) await idleCpu(server.url, menu, quick ? 10 : 30);
  if (!quick && !startOnly) await wholeTest(server.url, menu);
} finally {
  await server.close();
}
