// Measures the browser page in Debian's chromium: what a server sends of it
// (compressed), the time from navigation to the menu drawn, the CPU that the
// page's processes take at the menu, and the longest gap between two animation
// frames during a whole 99-problem test at an interval of 0 seconds.
// Run after ./web.sh and a native build:  node bench/web/page_measure.mjs [--quick]
import {readdirSync, readFileSync} from 'node:fs';
import {join} from 'node:path';
import {brotliCompressSync, constants, gzipSync} from 'node:zlib';

import {
  clockLine, launchChromium, runHeadless, serveFolder, SourceDir, waitForPicture,
} from '../../src/test_support/browser.mjs';

const Site = `${SourceDir}/build/web/site`;
const SingleFile = `${SourceDir}/build/web/velkora.html`;
const quick = process.argv.includes('--quick');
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
    console.log(`  ${file.slice(SourceDir.length + 1)}: ${kib(bytes.length)}, gzip ${kib(gzip)}, brotli ${kib(brotli)}`);
  }
  console.log(`  the page (HTML, script, WebAssembly): gzip ${kib(gzipTotal)}, brotli ${kib(brotliTotal)}`);
}

async function menuTimes(url, menu, runs) {
  const times = [];
  for (let i = 0; i < runs; ++i) {
    const browser = await launchChromium();
    const page = browser.context.pages()[0] || (await browser.context.newPage());
    await page.goto(url);
    await waitForPicture(page, menu, 'the menu');
    const steps = await page.evaluate(() => ({...VelkoraPage.times, menu: VelkoraPage.lastFrameMs}));
    times.push(steps.menu);
    console.error(`  ${Object.entries(steps).map(([step, ms]) => `${step} ${ms.toFixed(0)}`).join(', ')} ms`);
    await browser.close();
  }
  times.sort((a, b) => a - b);
  console.log(`Navigation to the menu drawn, ${runs} fresh profiles: median ${times[runs >> 1].toFixed(0)} ms, ` +
      `slowest ${times[runs - 1].toFixed(0)} ms`);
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
    page.waitForFunction(() => VelkoraPage.waitingForInput, null, {polling: 5, timeout: 120000});
  const typeWhenWaited = async (key) => {
    await waitForTheProgram();
    await page.keyboard.press(key);
  };
  // The last record of the learner's file (no name entered: HDATA), as [minuend, subtrahend].
  const lastRecord = () =>
    page.evaluate(() => {
      const file = VelkoraStore.files().get('HDATA');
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
  await menuTimes(server.url, menu, quick ? 3 : 9);
  await idleCpu(server.url, menu, quick ? 10 : 30);
  if (!quick) await wholeTest(server.url, menu);
} finally {
  await server.close();
}
