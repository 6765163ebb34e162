// The page on every screen from a small phone to a large monitor, upright and
// sideways, in Debian's chromium: the whole picture and every key the screen
// takes are seen at once with no scrolling, each key at least 44 x 44 CSS px,
// the keypad offers the current screen's keys and no others, and the strip
// above the picture stays one line.
// Run: node --test src/host/web/ (after ./web.sh and a native build).
import assert from 'node:assert/strict';
import {after, before, test} from 'node:test';

import {launchChromium, serveFolder, SourceDir} from '../../test_support/browser.mjs';

const Site = process.env.VELKORA_WEB_SITE || `${SourceDir}/build/web/site`;
const Sizes = [[360, 640], [640, 360], [390, 844], [844, 390], [768, 1024], [1024, 768], [1366, 768], [1920, 1080]];
const Digits = ['1', '2', '3', '4', '5', '6', '7', '8', '9', '0'];
// Each screen with the way there from the one before, the keys it takes and
// their size in CSS px at each of the sizes above: the largest that keeps the
// picture nearly as large as any placement could (72 px where there is room).
const Screens = [
  {what: 'the menu', keys: ['1', '2', '3', 'E', 'S', 'N'], keySizes: [72, 44, 72, 64, 72, 72, 72, 72], reach: async () => {}},
  {
    what: 'the name entry',
    keys: ['あ', '⏎', 'BS'],
    keySizes: [72, 72, 72, 72, 72, 72, 72, 72],
    reach: (page) => page.keyboard.press('Alt+n'),
  },
  {
    what: 'a problem',
    keys: ['0', ...Digits.slice(0, 9), '⏎', 'ESC', 'f·1', 'f·6'],
    keySizes: [64, 44, 72, 56, 72, 48, 72, 72],
    reach: async (page) => {
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => document.querySelector('#keypad [data-name="E"]'));
      await page.keyboard.press('Alt+1');
    },
  },
];

let server;
before(async () => {
  server = await serveFolder(Site);
});
after(async () => {
  await server.close();
});

// What is wrong with the page as laid out now, for a screen taking `keys`: an empty list when nothing is.
function layoutFaults(keys, keySize) {
  const faults = [];
  const inside = (box) => box.left >= -0.5 && box.top >= -0.5 && box.right <= innerWidth + 0.5 && box.bottom <= innerHeight + 0.5;
  const overlap = (a, b) => a.left < b.right - 0.5 && b.left < a.right - 0.5 && a.top < b.bottom - 0.5 && b.top < a.bottom - 0.5;
  const picture = document.getElementById('screen').getBoundingClientRect();
  if (!inside(picture)) faults.push(`the picture ${JSON.stringify(picture)} is not wholly seen`);
  if (Math.abs(picture.width / picture.height - 1.6) > 0.01) faults.push(`the picture is ${picture.width} x ${picture.height}`);
  const buttons = [...document.querySelectorAll('#keypad button')];
  const names = buttons.map((button) => button.dataset.name || button.textContent.trim().charAt(0));
  if (JSON.stringify([...names].sort()) !== JSON.stringify([...keys].sort())) faults.push(`the keypad offers ${names.join(' ')}`);
  for (const [i, button] of buttons.entries()) {
    const box = button.getBoundingClientRect();
    if (!inside(box)) faults.push(`the key ${names[i]} is not wholly seen`);
    if (box.width < 44 || box.height < 44) faults.push(`the key ${names[i]} is ${box.width} x ${box.height}`);
    if (Math.round(box.height) !== keySize) faults.push(`the key ${names[i]} is ${box.height} px high, not ${keySize}`);
    if (overlap(box, picture)) faults.push(`the key ${names[i]} covers the picture`);
  }
  const strip = document.getElementById('strip');
  const stripBox = strip.getBoundingClientRect();
  for (const part of strip.querySelectorAll('span, button')) {
    const box = part.getBoundingClientRect();
    if (box.width === 0) continue;
    if (box.bottom > stripBox.bottom + 0.5 || box.right > stripBox.right + 0.5) faults.push(`the strip's ${part.id || part.textContent} is cut off`);
    if (part.getClientRects().length > 1) faults.push(`the strip's ${part.id || part.textContent} breaks over lines`);
  }
  const page = document.scrollingElement;
  if (page.scrollWidth > innerWidth || page.scrollHeight > innerHeight) faults.push('the page scrolls');
  return faults;
}

test('every size from a phone to a large screen shows the whole picture and the screen\'s keys at once', async () => {
  const {context, close} = await launchChromium();
  const page = context.pages()[0] || (await context.newPage());
  try {
    await context.addInitScript({content: `globalThis.layoutFaults = ${layoutFaults};`});
    await page.goto(server.url);
    await page.waitForFunction(() => Velkora.page.frames > 0);
    for (const screen of Screens) {
      await screen.reach(page);
      for (const [n, [width, height]] of Sizes.entries()) {
        await page.setViewportSize({width, height});
        // A touch brings the keypad back after the keyboard hid it.
        await page.locator('#strip').tap({position: {x: 2, y: 2}});
        const what = `${screen.what} at ${width} x ${height}`;
        try {
          // The first size waits for the screen itself (a test starts after its tune).
          await page.waitForFunction(([keys, size]) => layoutFaults(keys, size).length === 0, [screen.keys, screen.keySizes[n]],
              {timeout: 30000});
        } catch {
          assert.deepEqual(await page.evaluate(([keys, size]) => layoutFaults(keys, size), [screen.keys, screen.keySizes[n]]),
              [], what);
        }
      }
    }
  } finally {
    await close();
  }
});
