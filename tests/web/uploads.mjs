// uploads.mjs: files from the computer come in as data files, in headless
// Chromium: a text, a picture and other bytes, each dropped onto a folder
// window (a DataTransfer built in the page) and chosen with the file
// picker, appear there and `workplace export` gives back the same bytes; a
// drop onto a locked folder is refused with nothing sent; an upload broken
// off at a random piece leaves nothing in the home.  Prints upload_mb_s
// (a 64 MB file dropped onto a folder window).  Skips (77) like run.mjs.
import { createHash, randomBytes, randomInt } from 'node:crypto';
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { assert, bin, browserOrSkip, desktopIcon, makeHome, runAll, serve, until, windowNamed } from './harness.mjs';

const launch = await browserOrSkip();

const home = makeHome();
const wp = (...args) => execFileSync(bin('workplace'), args, { env: home.env, encoding: 'utf8', input: '' });
wp('create', 'WPFolder', 'Inbox', '<WP_DESKTOP>', 'OBJECTID=<INBOX>');
execFileSync(bin('workplace'), ['lockup'], { env: home.env, input: 'moonlit\nmoonlit\n' });
wp('menu', 'Letters', '~Lock access');

const server = serve(home);
const address = await server.address;
const browser = await launch();
const context = await browser.newContext({ viewport: { width: 1024, height: 640 } });
const page = await context.newPage();
const errors = [];
page.on('pageerror', (e) => errors.push(e.message));
const pieces = [];
page.on('request', (r) => { if (r.url().endsWith('/upload')) pieces.push(r); });

await page.goto(address);
await desktopIcon(page, 'Inbox').waitFor();
await desktopIcon(page, 'Inbox').dblclick();
const inbox = windowNamed(page, 'Inbox');
await inbox.waitFor();

const digest = (bytes) => createHash('sha256').update(bytes).digest('hex');
const kinds = {
  text: () => Buffer.from('A note to keep.\nSecond line, ünïcode.\n'),
  picture: () => Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), randomBytes(5000)]),
  other: () => Buffer.concat([Buffer.from([0, 1, 2, 255]), randomBytes(3 * 1024 * 1024 + 17)]),
};

// Drops files onto an element as the browser does, the files built in the page.
async function dropFiles(target, files) {
  const transfer = await page.evaluateHandle((list) => {
    const t = new DataTransfer();
    for (const f of list) t.items.add(new File([Uint8Array.from(atob(f.data), (c) => c.charCodeAt(0))], f.name));
    return t;
  }, files.map((f) => ({ name: f.name, data: f.bytes.toString('base64') })));
  await target.dispatchEvent('dragover', { dataTransfer: transfer });
  await target.dispatchEvent('drop', { dataTransfer: transfer });
}

// The bytes of the data file an icon shows (named by its handle).
async function exported(icon) {
  const path = join(home.home, 'out');
  wp('export', await icon.getAttribute('data-id'), path, '--force');
  return readFileSync(path);
}

const iconIn = (within, name) => within.getByRole('option', { name, exact: true });
const partFiles = () => readdirSync(join(home.home, 'content')).filter((f) => f.endsWith('.part'));

const tests = [];
for (const [kind, make] of Object.entries(kinds)) {
  tests.push([`${kind}: a file dropped onto a folder window comes in whole`, async () => {
    const bytes = make();
    const name = `dropped-${kind}.bin`;
    await dropFiles(inbox.locator('[role=listbox]').first(), [{ name, bytes }]);
    await until(() => iconIn(inbox, name).isVisible(), `${name} in Inbox`);
    assert(digest(await exported(iconIn(inbox, name))) === digest(bytes), `${name}: the same bytes`);
  }]);
  tests.push([`${kind}: a file chosen with the file picker comes in whole`, async () => {
    const bytes = make();
    const name = `picked-${kind}.bin`;
    await page.setInputFiles('#add-files', { name, mimeType: 'application/octet-stream', buffer: bytes });
    await until(() => desktopIcon(page, name).isVisible(), `${name} on the desktop`);
    assert(digest(await exported(desktopIcon(page, name))) === digest(bytes), `${name}: the same bytes`);
  }]);
}

tests.push(['a drop onto a locked folder is refused and nothing is sent', async () => {
  const before = pieces.length;
  await dropFiles(desktopIcon(page, 'Letters'), [{ name: 'secret.txt', bytes: kinds.text() }, { name: 'b.bin', bytes: kinds.other() }]);
  await until(async () => /locked/.test(await page.locator('#status').textContent()), 'the refusal in the status line');
  assert(pieces.length === before, 'no piece was sent');
}]);

tests.push(['an upload broken off at a random piece leaves nothing', async () => {
  const cut = randomInt(0, 4);
  let seen = 0;
  await page.route('**/upload', (route) => (seen++ === cut ? route.abort('connectionreset') : route.continue()));
  const name = 'broken.bin';
  await dropFiles(inbox.locator('[role=listbox]').first(), [{ name, bytes: randomBytes(5 * 1024 * 1024) }]);
  await until(async () => /broke off|not brought in/.test(await page.locator('#status').textContent()), 'the upload ended');
  await page.unroute('**/upload');
  await until(() => partFiles().length === 0, 'no part file left');
  assert((await iconIn(inbox, name).count()) === 0, 'no object made');
}]);

tests.push(['upload_mb_s', async () => {
  // Made in the page: 64 MB does not cross to it quickly.
  const transfer = await page.evaluateHandle(() => {
    const bytes = new Uint8Array(64 * 1024 * 1024);
    for (let at = 0; at < bytes.length; at += 65536) crypto.getRandomValues(bytes.subarray(at, at + 65536));
    const t = new DataTransfer();
    t.items.add(new File([bytes], 'big.bin'));
    return t;
  });
  const view = inbox.locator('[role=listbox]').first();
  const started = Date.now();
  await view.dispatchEvent('dragover', { dataTransfer: transfer });
  await view.dispatchEvent('drop', { dataTransfer: transfer });
  await until(() => iconIn(inbox, 'big.bin').isVisible(), 'big.bin in Inbox', 120000);
  console.log(`upload_mb_s = ${(64 / ((Date.now() - started) / 1000)).toFixed(1)}`);
}]);

const failed = await runAll(tests, () => page);
for (const e of errors) console.log(`page error: ${e}`);
await browser.close();
if (server.child.exitCode === null) server.child.kill('SIGTERM');
await server.exited;
home.remove();
process.exit(failed || errors.length ? 1 : 0);
