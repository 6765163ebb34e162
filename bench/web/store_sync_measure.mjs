// Measures a sync of the page's class folder in Debian's chromium when the
// folder holds many large files and the program wrote one record: the time
// from the sync asked for to the change kept in IndexedDB, as the program's
// fsync waits for it. Run after ./web.sh:  node bench/web/store_sync_measure.mjs
import {launchChromium, serveFolder, SourceDir} from '../../src/test_support/browser.mjs';

const Files = 40;
const FileBytes = 1024 * 1024;
const Runs = 20;

const server = await serveFolder(`${SourceDir}/build/web/site`);
const {context, close} = await launchChromium();
const page = context.pages()[0] || (await context.newPage());
await page.goto(server.url);
await page.waitForFunction(() => typeof Velkora !== 'undefined' && Velkora.page && Velkora.page.frames > 0, null, {timeout: 60000});
const times = await page.evaluate(async ({files, fileBytes, runs}) => {
  const sync = () => new Promise((done) => FS.syncfs(false, done));
  for (let i = 0; i < files; ++i) FS.writeFile(`/class/HLOGP${i}.csv`, new Uint8Array(fileBytes).fill(65 + (i % 26)));
  await sync();
  const measured = [];
  for (let run = 0; run < runs; ++run) {
    const stream = FS.open('/class/HDATAP0', 'a');
    FS.write(stream, new Uint8Array(14).fill(48 + (run % 10)), 0, 14);
    FS.close(stream);
    const started = performance.now();
    await sync();
    measured.push(performance.now() - started);
  }
  return measured.sort((a, b) => a - b);
}, {files: Files, fileBytes: FileBytes, runs: Runs});
console.log(`a sync of one record beside ${Files} files of ${FileBytes / 1024} KiB: median ${times[Runs >> 1].toFixed(1)} ms, ` +
    `longest ${times[Runs - 1].toFixed(1)} ms`);
await close();
await server.close();
