// readme-picture.mjs: the picture of README's "Data files": the sample
// folder Letters open with its note and its picture, each in its own view.
// Run it again after the page's look changes:
//   WP_BUILD_DIR=build/default node tests/web/readme-picture.mjs docs/images/data-files.png
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { bin, browserOrSkip, desktopIcon, makeHome, serve, until, visible, windowNamed } from './harness.mjs';

const out = process.argv[2];
if (!out) {
  console.log('usage: node readme-picture.mjs OUT.png');
  process.exit(2);
}
const launch = await browserOrSkip();
const home = makeHome();
const sample = (name) => fileURLToPath(new URL(`../../dist/sample/${name}`, import.meta.url));
execFileSync(bin('workplace'), ['import', '--into', '<LETTERS>', sample('Welcome note.txt'), sample('Tulips.png')], { env: home.env });
const server = serve(home);
const browser = await launch();
const page = await (await browser.newContext({ viewport: { width: 960, height: 620 } })).newPage();
await page.goto(await server.address);

// Moves a view by its title bar to (x, y).
async function moveTo(view, x, y) {
  const bar = await view.locator('.titlebar').boundingBox();
  await page.mouse.move(bar.x + 40, bar.y + bar.height / 2);
  await page.mouse.down();
  await page.mouse.move(x + 40, y + bar.height / 2, { steps: 8 });
  await page.mouse.up();
  await until(async () => Math.abs((await view.boundingBox()).y - y) < 4, 'the view moved');
}

// Opens the view and sizes it from its lower right corner to cx by cy
// pixels (high on the page, where the corner is in sight), then puts it
// at (x, y).
async function openAt(within, name, x, y, cx, cy) {
  await within.getByRole('option', { name, exact: true }).dblclick();
  const view = windowNamed(page, name);
  await until(() => visible(view), `the view of ${name}`);
  await moveTo(view, x, 40);
  const corner = await view.locator('.edge-se').boundingBox();
  await page.mouse.move(corner.x + corner.width / 2, corner.y + corner.height / 2);
  await page.mouse.down();
  await page.mouse.move(x + cx, 40 + cy, { steps: 8 });
  await page.mouse.up();
  await until(async () => Math.abs((await view.boundingBox()).width - cx) < 12, `${name} sized`);
  if (y !== 40) await moveTo(view, x, y);
  return view;
}

await desktopIcon(page, 'Letters').waitFor();
const letters = await openAt(page.locator('#desktop'), 'Letters', 12, 90, 330, 200);
await openAt(letters, 'Welcome note.txt', 360, 90, 580, 260);
const picture = await openAt(letters, 'Tulips.png', 12, 312, 330, 240);
await until(() => picture.getByRole('img').evaluate((img) => img.complete && img.naturalWidth > 0), 'the picture drawn');
await page.screenshot({ path: out });
await browser.close();
server.child.kill('SIGTERM');
await server.exited;
home.remove();
