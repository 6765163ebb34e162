// Opens the teacher's report in Debian's chromium, headless, and checks what a
// teacher relies on: it renders with no console error and no request to the
// network, holds no script, speaks no English outside the pupils' names, fits
// an A4 page and prints one page per learner after the class table, with no
// heading left alone at a page's foot. Then it prints parts alone, as the
// page's check boxes choose them: the class page, one chosen pupil, and that
// pupil's practice sheet (the sheet and its answer key, one A4 page each).
// Writes screenshots of one learner's page and, when asked, of the class page
// and a practice sheet, and the practice sheet's PDF beside the report.
//
//   node check-report.mjs REPORT.html LEARNER.png [LEARNER-NUMBER [CLASS.png SHEET.png]]
import { execFileSync } from "node:child_process";
import { writeFileSync } from "node:fs";
import { pathToFileURL } from "node:url";
import { chromium } from "playwright-core";

const [reportPath, screenshotPath, learner = "1", classShot, sheetShot] = process.argv.slice(2);
if (!reportPath || !screenshotPath) {
  console.error("usage: node check-report.mjs REPORT.html LEARNER.png [LEARNER-NUMBER [CLASS.png SHEET.png]]");
  process.exit(2);
}

const executablePath = execFileSync("sh", ["-c", "command -v chromium"]).toString().trim();
// The sandbox cannot start as root; anywhere else it stays on.
const args = process.getuid && process.getuid() === 0 ? ["--no-sandbox"] : [];
const browser = await chromium.launch({ executablePath, args });
const problems = [];

// The printed pages' texts, as pdftotext reads them.
function pageTexts(pdf, path) {
  writeFileSync(path, pdf);
  return execFileSync("pdftotext", ["-layout", path, "-"], { maxBuffer: 1 << 28 })
    .toString()
    .split("\f")
    .slice(0, -1);
}

// Sets the print check boxes: which parts, and which learners (none: all).
async function choose(page, parts, picked) {
  await page.evaluate(
    ({ parts, picked }) => {
      for (const [id, on] of Object.entries(parts)) document.getElementById(id).checked = on;
      for (const box of document.querySelectorAll(".pick input")) box.checked = picked.includes(box.id);
    },
    { parts, picked },
  );
}

try {
  const page = await browser.newPage({ viewport: { width: 794, height: 1123 }, deviceScaleFactor: 1.5 });  // A4 at 96 dots an inch
  page.on("console", (message) => {
    if (message.type() === "error") problems.push(`console error: ${message.text()}`);
  });
  page.on("pageerror", (error) => problems.push(`page error: ${error.message}`));
  page.on("request", (request) => {
    const url = request.url();
    if (!url.startsWith("file:") && !url.startsWith("data:")) problems.push(`network request: ${url}`);
  });
  await page.goto(pathToFileURL(reportPath).href, { waitUntil: "load" });

  if ((await page.locator("script").count()) > 0) problems.push("the page holds a script");
  const learners = await page.locator("section.learner").count();
  if (learners === 0) problems.push("no learner's page");
  const english = await page.evaluate(() => {
    const body = document.body.cloneNode(true);
    for (const skipped of body.querySelectorAll(".name, style")) skipped.remove();
    return (body.textContent.match(/[A-Za-z]+/g) || []).slice(0, 5);
  });
  if (english.length > 0) problems.push(`English on the page: ${english.join(" ")}`);
  const headings = new Set(
    await page.evaluate(() => [...document.querySelectorAll("h2, h3, h4")].map((h) => h.textContent.trim())),
  );

  await page.emulateMedia({ media: "print" });
  const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
  if (overflow > 0) problems.push(`wider than an A4 page by ${overflow} dots`);
  const print = () => page.pdf({ format: "A4", preferCSSPageSize: true });
  const pdf = await print();
  const texts = pageTexts(pdf, `${reportPath}.pdf`);
  const pages = texts.length;
  if (pages < learners + 1) problems.push(`printed on ${pages} pages for ${learners} learners and the class`);
  texts.forEach((text, i) => {
    const lines = text.split("\n").map((line) => line.trim()).filter((line) => line.length > 0);
    const last = lines[lines.length - 1];
    if (i + 1 < texts.length && headings.has(last)) problems.push(`page ${i + 1} ends with the heading ${last}`);
  });

  // The parts printed alone.
  const all = { "print-class": true, "print-learners": true, "print-sheets": true };
  await choose(page, { ...all, "print-learners": false, "print-sheets": false }, []);
  const classPages = pageTexts(await print(), `${reportPath}.class.pdf`);
  if (classPages.length >= pages || classPages.some((t) => t.includes("テストごとのようす")))
    problems.push(`the class page alone printed ${classPages.length} pages with learners' pages`);
  const sheetOf = await page.evaluate(() => {
    const sheet = document.querySelector("section.sheet-page");
    return sheet ? [...sheet.classList].find((c) => c.startsWith("of-")).slice(3) : null;
  });
  let sheetPages = [];
  if (sheetOf) {
    await choose(page, all, [`pick-${sheetOf}`]);
    const chosen = pageTexts(await print(), `${reportPath}.chosen.pdf`);
    const sections = chosen.filter((t) => t.includes("テストごとのようす")).length;
    if (sections !== 1 || !chosen[0].includes("クラスの記録"))
      problems.push(`one chosen learner printed ${sections} learners' pages`);
    await choose(page, { ...all, "print-class": false, "print-learners": false }, [`pick-${sheetOf}`]);
    const sheetPdf = await print();
    sheetPages = pageTexts(sheetPdf, `${reportPath}.sheet.pdf`);
    if (sheetPages.length !== 2 || !sheetPages[0].includes("練習プリント") || !sheetPages[1].includes("答え"))
      problems.push(`the practice sheet printed on ${sheetPages.length} pages, not on one with its key on the next`);
  } else {
    problems.push("no practice sheet");
  }
  await choose(page, all, []);

  await page.emulateMedia({ media: "screen" });
  const section = page.locator(`#learner-${learner}`);
  if ((await section.count()) === 0) problems.push(`no page for learner ${learner}`);
  else await section.screenshot({ path: screenshotPath });
  if (classShot) await page.locator("section.class-page").screenshot({ path: classShot });
  if (sheetShot && sheetOf) await page.locator(`section.sheet-page.of-${sheetOf}`).first().screenshot({ path: sheetShot });
  console.log(
    `report: ${learners} learners, ${pages} A4 pages, ${pdf.length} bytes of PDF; ` +
      `the class page alone ${classPages.length} pages, a practice sheet ${sheetPages.length}`,
  );
} finally {
  await browser.close();
}
for (const problem of problems) console.error(problem);
process.exit(problems.length === 0 ? 0 : 1);
