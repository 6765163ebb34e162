// Opens the teacher's report in Debian's chromium, headless, and checks what a
// teacher relies on: it renders with no console error and no request to the
// network, holds no script, fits an A4 page and prints one page per learner
// after the class table. Writes a screenshot of one learner's page.
//
//   node check-report.mjs REPORT.html SCREENSHOT.png [LEARNER-NUMBER]
import { execFileSync } from "node:child_process";
import { pathToFileURL } from "node:url";
import { chromium } from "playwright-core";

const [reportPath, screenshotPath, learner = "1"] = process.argv.slice(2);
if (!reportPath || !screenshotPath) {
  console.error("usage: node check-report.mjs REPORT.html SCREENSHOT.png [LEARNER-NUMBER]");
  process.exit(2);
}

const executablePath = execFileSync("sh", ["-c", "command -v chromium"]).toString().trim();
// The sandbox cannot start as root; anywhere else it stays on.
const args = process.getuid && process.getuid() === 0 ? ["--no-sandbox"] : [];
const browser = await chromium.launch({ executablePath, args });
const problems = [];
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

  await page.emulateMedia({ media: "print" });
  const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
  if (overflow > 0) problems.push(`wider than an A4 page by ${overflow} dots`);
  const pdf = await page.pdf({ format: "A4", preferCSSPageSize: true });
  const pages = (pdf.toString("latin1").match(/\/Type\s*\/Page[^s]/g) || []).length;
  if (pages < learners + 1) problems.push(`printed on ${pages} pages for ${learners} learners and the class`);

  await page.emulateMedia({ media: "screen" });
  const section = page.locator(`#learner-${learner}`);
  if ((await section.count()) === 0) problems.push(`no page for learner ${learner}`);
  else await section.screenshot({ path: screenshotPath });
  console.log(`report: ${learners} learners, ${pages} A4 pages, ${pdf.length} bytes of PDF`);
} finally {
  await browser.close();
}
for (const problem of problems) console.error(problem);
process.exit(problems.length === 0 ? 0 : 1);
