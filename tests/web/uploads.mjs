// uploads.mjs: files come in as data files and go out again, in headless
// Chromium: a text, a picture and other bytes, each imported by command,
// dropped onto a folder window (a DataTransfer built in the page) and
// chosen with the file picker of the folder's "Add files...", appear
// there, open in the view of their type (the picture drawn from its own
// bytes, fitted to its window; the other view with its size, type and
// "Save to computer"), and `workplace export` gives back the same bytes.
// "Save to computer" downloads the same bytes once: its address a second
// time, or after the folder is locked, is refused.  A drop onto a locked
// folder is refused with nothing sent, so is one while a dialog is open
// and one while another waits for its answer, and one under way as a
// dialog opens comes in once it has ended; an upload broken off at a
// random piece leaves nothing in the home.  A shadow outside a locked
// folder opens nothing of what it holds.
// Prints upload_mb_s (a 64 MB file dropped onto a folder window) and
// upload_1g_server_mb (what the server's memory grows by while 1 GiB
// comes in through the file picker).  Skips
// (77) like run.mjs.
import { createHash, randomBytes, randomInt } from 'node:crypto';
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync, rmSync, statfsSync, truncateSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import {
  assert, bin, browserOrSkip, chooseFromMenu, desktopIcon, gone, liveConnectionProbe, makeHome, runAll, serve, settled, until,
  visible, windowNamed,
} from './harness.mjs';

const launch = await browserOrSkip();

const home = makeHome();
const wp = (...args) => execFileSync(bin('workplace'), args, { env: home.env, encoding: 'utf8', input: '' });
wp('create', 'WPFolder', 'Inbox', '<WP_DESKTOP>', 'OBJECTID=<INBOX>');
execFileSync(bin('workplace'), ['lockup'], { env: home.env, input: 'moonlit\nmoonlit\n' });
// A note inside Letters, with a shadow of it on the desktop.
writeFileSync(join(home.home, 'Kept note.txt'), 'Words kept inside Letters.\n');
const kept = wp('import', '--into', 'Letters', join(home.home, 'Kept note.txt')).trim();
wp('shadow', kept, '<WP_DESKTOP>');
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

await page.addInitScript(liveConnectionProbe);
await page.goto(address);
await desktopIcon(page, 'Inbox').waitFor();
await desktopIcon(page, 'Inbox').dblclick();
const inbox = windowNamed(page, 'Inbox');
await inbox.waitFor();
// The desktop's resident size, read from the system.
const serverMemory = () =>
  Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${server.child.pid}/status`, 'utf8'))[1]) * 1024;
const idleMemory = serverMemory();

const digest = (bytes) => createHash('sha256').update(bytes).digest('hex');
const tulips = readFileSync(new URL('../../dist/sample/Tulips.png', import.meta.url));
const kinds = {
  text: () => Buffer.from('A note to keep.\nSecond line, ünïcode.\n'),
  picture: () => tulips,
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

// The ways a file comes into Inbox.
const ways = {
  import: async (name, bytes) => {
    const path = join(home.home, name);
    writeFileSync(path, bytes);
    wp('import', '--into', '<INBOX>', path);
  },
  drop: (name, bytes) => dropFiles(inbox.locator('[role=listbox]').first(), [{ name, bytes }]),
  // "Add files..." of the folder's menu: the page's file picker opens
  // within the click that chose it.
  picker: async (name, bytes) => {
    const chooser = page.waitForEvent('filechooser');
    await chooseFromMenu(page, desktopIcon(page, 'Inbox'), 'Inbox', 'Add files...');
    await (await chooser).setFiles({ name, mimeType: 'application/octet-stream', buffer: bytes });
  },
};

// What the view of each kind shows, as the person sees it.
const textOf = (el) => el.evaluate((e) => e.innerText + [...e.querySelectorAll('textarea, input')].map((i) => i.value).join('\n'));
const shows = {
  text: async (view) => until(async () => (await textOf(view)).includes('A note to keep.'), 'the note\'s first line'),
  picture: async (view) => {
    const picture = view.getByRole('img');
    await until(() => picture.evaluate((img) => img.complete && img.naturalWidth === 24 && img.naturalHeight === 24),
      'the picture drawn at its natural 24 x 24');
    await fitted(view);
  },
  other: async (view, bytes) => {
    await until(async () => (await textOf(view)).includes(`${bytes.length} bytes, application/octet-stream`), 'its size and type');
    await view.getByRole('button', { name: 'Save to computer' }).waitFor();
  },
};

// The picture fills its window's client with its proportions kept.
async function fitted(view) {
  await until(() => view.evaluate((frame) => {
    const img = frame.querySelector('img.picture');
    const client = frame.querySelector('.client').getBoundingClientRect();
    const box = img.getBoundingClientRect();
    const near = (a, b) => Math.abs(a - b) <= 2;
    return near(box.width, client.width) && near(box.height, client.height) && getComputedStyle(img).objectFit === 'contain';
  }), 'the picture fitted to the window');
}

// The view of an icon in Inbox, opened by a double click, then closed.
async function openedView(name, check) {
  await iconIn(inbox, name).dblclick();
  const view = windowNamed(page, name);
  await until(() => visible(view), `the view of ${name}`);
  await check(view);
  await view.getByRole('button', { name: 'Close' }).click();
  await until(() => gone(view), 'the view closed');
}

// A download the page starts, saved and read back.
async function downloaded(start) {
  const download = page.waitForEvent('download');
  await start();
  const path = join(home.home, `saved-${randomInt(1e9)}`);
  await (await download).saveAs(path);
  return readFileSync(path);
}

const tests = [];
const brought = new Map();   // name -> the bytes brought in
for (const [kind, make] of Object.entries(kinds)) {
  for (const [way, bringIn] of Object.entries(ways)) {
    tests.push([`${kind} by ${way}: comes in whole and opens in its view`, async () => {
      const bytes = make();
      const name = `${way}-${kind}.bin`;
      await bringIn(name, bytes);
      brought.set(name, bytes);
      await until(() => iconIn(inbox, name).isVisible(), `${name} in Inbox`);
      assert(digest(await exported(iconIn(inbox, name))) === digest(bytes), `${name}: the same bytes`);
      await openedView(name, (view) => shows[kind](view, bytes));
    }]);
  }
  tests.push([`${kind}: Save to computer gives the same bytes`, async () => {
    const name = `drop-${kind}.bin`;
    const bytes = brought.get(name);
    const saved = kind === 'other'
      ? await (async () => {
        await iconIn(inbox, name).dblclick();
        const view = windowNamed(page, name);
        const got = await downloaded(() => view.getByRole('button', { name: 'Save to computer' }).click());
        await view.getByRole('button', { name: 'Close' }).click();
        return got;
      })()
      : await downloaded(() => chooseFromMenu(page, iconIn(inbox, name), name, 'Save to computer'));
    assert(digest(saved) === digest(bytes), `${name}: the same bytes saved`);
  }]);
}

tests.push(['a picture is fitted again when its window is maximized', async () => {
  await iconIn(inbox, 'drop-picture.bin').dblclick();
  const view = windowNamed(page, 'drop-picture.bin');
  await until(() => visible(view), 'the picture\'s view');
  const before = await view.boundingBox();
  await view.getByRole('button', { name: 'Maximize' }).click();
  await until(async () => (await view.boundingBox()).width > before.width + 100, 'the window maximized');
  await fitted(view);
  await view.getByRole('button', { name: 'Close' }).click();
  await until(() => gone(view), 'the view closed');
}]);

tests.push(['a drop onto a locked folder is refused and nothing is sent', async () => {
  const before = pieces.length;
  await dropFiles(desktopIcon(page, 'Letters'), [{ name: 'secret.txt', bytes: kinds.text() }, { name: 'b.bin', bytes: kinds.other() }]);
  await until(async () => /locked/.test(await page.locator('#status').textContent()), 'the refusal in the status line');
  assert(pieces.length === before, 'no piece was sent');
}]);

tests.push(['a shadow outside a locked folder opens nothing of what it holds', async () => {
  await desktopIcon(page, 'Kept note.txt').dblclick();
  // A later open proves the shadow's was dealt with.
  await desktopIcon(page, 'Drafts').dblclick();
  const drafts = windowNamed(page, 'Drafts');
  await drafts.waitFor();
  assert((await page.locator('.frame', { hasText: 'Kept note.txt' }).count()) === 0, 'no window of the note');
  const heard = await page.evaluate(() => window.liveProbe.heard.join('\n'));
  assert(!heard.includes('Words kept inside'), 'nothing of its text reached the page');
  await drafts.getByRole('button', { name: 'Close' }).click();
  await until(() => gone(drafts), 'Drafts closed');
}]);

tests.push(['a drop while a dialog is open is refused with nothing sent or kept', async () => {
  const before = pieces.length;
  await chooseFromMenu(page, desktopIcon(page, 'Drafts'), 'Drafts', 'Copy...');
  const dialog = windowNamed(page, 'Copy Drafts');
  await until(() => visible(dialog), 'the target dialog');
  await dropFiles(inbox.locator('[role=listbox]').first(), [{ name: 'while.txt', bytes: kinds.text() }]);
  await until(async () => /a dialog is open/.test(await page.locator('#status').textContent()), 'the refusal in the status line');
  await page.keyboard.press('Escape');
  await until(() => gone(dialog), 'the dialog cancelled');
  assert(pieces.length === before, 'no piece was sent');
  assert(partFiles().length === 0, 'no part file');
  assert((await iconIn(inbox, 'while.txt').count()) === 0, 'no object made');
}]);

tests.push(['an upload under way when a dialog opens becomes its data file once the dialog has ended', async () => {
  // The second of its three pieces waits until the dialog is open.
  let release;
  const held = new Promise((r) => { release = r; });
  let seen = 0;
  await page.route('**/upload', async (route) => {
    if (seen++ === 1) await held;
    await route.continue();
  });
  const bytes = randomBytes(2 * 1024 * 1024 + 5);
  await dropFiles(inbox.locator('[role=listbox]').first(), [{ name: 'during.bin', bytes }]);
  await until(() => seen === 2, 'the second piece on its way');
  await chooseFromMenu(page, desktopIcon(page, 'Drafts'), 'Drafts', 'Copy...');
  const dialog = windowNamed(page, 'Copy Drafts');
  await until(() => visible(dialog), 'the target dialog');
  const whole = page.waitForResponse((r) => r.url().endsWith('/upload') && r.request().headers()['x-upload-offset'] === String(2 * 1024 * 1024));
  release();
  await whole;
  // The shell has heard of the whole file by now, the dialog still open.
  await settled(page);
  assert((await iconIn(inbox, 'during.bin').count()) === 0, 'no object while the dialog runs');
  await page.unroute('**/upload');
  await page.keyboard.press('Escape');
  await until(() => gone(dialog), 'the dialog cancelled');
  await until(() => iconIn(inbox, 'during.bin').isVisible(), 'during.bin in Inbox after the dialog');
  assert(digest(await exported(iconIn(inbox, 'during.bin'))) === digest(bytes), 'the same bytes');
}]);

tests.push(['a second drop before the first has its answer is refused, and only the first comes in', async () => {
  // The first's piece waits, so that the refusal is read while it is under way.
  let release;
  const held = new Promise((r) => { release = r; });
  await page.route('**/upload', async (route) => {
    await held;
    await route.continue();
  });
  const target = inbox.locator('[role=listbox]').first();
  // Both drops in one turn of the page: the second comes before the shell can answer the first.
  const told = await target.evaluate((el, list) => {
    for (const name of list) {
      const t = new DataTransfer();
      t.items.add(new File([`${name}\n`], name));
      for (const type of ['dragover', 'drop']) el.dispatchEvent(new DragEvent(type, { dataTransfer: t, bubbles: true, cancelable: true }));
    }
    return document.getElementById('status').textContent;
  }, ['first.txt', 'second.txt']);
  release();
  await until(async () => (await page.locator('#status').textContent()) === 'first.txt brought in.', 'the first brought in');
  await page.unroute('**/upload');
  assert(/^Another file is being brought in/.test(told), `the second drop refused at once, not "${told}"`);
  await until(() => iconIn(inbox, 'first.txt').isVisible(), 'first.txt in Inbox');
  await settled(page);
  assert((await iconIn(inbox, 'second.txt').count()) === 0, 'nothing of the second drop');
}]);

tests.push(['an upload broken off at a random piece leaves nothing', async () => {
  const cut = randomInt(0, 4);
  let seen = 0;
  await page.route('**/upload', (route) => (seen++ === cut ? route.abort('connectionreset') : route.continue()));
  const name = 'broken.bin';
  await dropFiles(inbox.locator('[role=listbox]').first(), [{ name, bytes: randomBytes(5 * 1024 * 1024) }]);
  await until(async () => /^broken\.bin was not brought in/.test(await page.locator('#status').textContent()), 'the upload ended');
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

tests.push(['upload_1g_server_mb', async () => {
  // The server's memory while 1 GiB comes in, over its idle size before
  // any upload: a sparse file the picker reads from disk, so the bytes
  // never cross from this process.  Left out where the home's disk has
  // too little room.
  const gib = 1024 * 1024 * 1024;
  const room = statfsSync(home.home);
  if (room.bavail * room.bsize < 3 * gib) {
    console.log('upload_1g_server_mb = left out: under 3 GiB free where the home is');
    return;
  }
  const source = join(home.home, 'big-1g.bin');
  writeFileSync(source, '');
  truncateSync(source, gib);
  let peak = serverMemory();
  const sampler = setInterval(() => { peak = Math.max(peak, serverMemory()); }, 20);
  try {
    await page.setInputFiles('#add-files', source);
    await until(() => desktopIcon(page, 'big-1g.bin').isVisible(), 'big-1g.bin on the desktop', 300000);
  } finally {
    clearInterval(sampler);
    rmSync(source, { force: true });
  }
  console.log(`upload_1g_server_mb = ${((peak - idleMemory) / (1024 * 1024)).toFixed(1)}`);
  wp('delete', 'big-1g.bin');
}]);

tests.push(['a download address serves once, and never after its folder is locked', async () => {
  const name = 'drop-text.bin';
  // The address the page was last given.
  const given = () => page.evaluate(() => window.liveProbe.heard.map((m) => JSON.parse(m)).filter((m) => m.t === 'download').pop()?.url);
  await downloaded(() => chooseFromMenu(page, iconIn(inbox, name), name, 'Save to computer'));
  const used = await given();
  const status = (address) => page.evaluate((u) => fetch(u).then((r) => r.status), address);
  assert((await status(used)) === 404, 'the used address refused');
  // A fresh address held back from the server: the page's link is not
  // followed (a download goes around the page's routes).
  const heldBack = async (before) => {
    await page.evaluate(() => {
      window.followLink = HTMLAnchorElement.prototype.click;
      HTMLAnchorElement.prototype.click = function () {};
    });
    await chooseFromMenu(page, iconIn(inbox, name), name, 'Save to computer');
    const u = await until(async () => { const g = await given(); return g !== before && g; }, 'a new address given');
    await page.evaluate(() => { HTMLAnchorElement.prototype.click = window.followLink; });
    return u;
  };
  assert((await status(await heldBack(used))) === 200, 'an address held back is served');
  // Another held back, then the folder locked.
  const url = await heldBack(await given());
  await chooseFromMenu(page, desktopIcon(page, 'Inbox'), 'Inbox', 'Lock access');
  await until(() => page.locator('#desktop .icon[data-locked]').count().then((n) => n === 2), 'Inbox locked');
  assert((await status(url)) === 404, 'the address refused once its folder is locked');
}]);

const failed = await runAll(tests, () => page);
for (const e of errors) console.log(`page error: ${e}`);
await browser.close();
if (server.child.exitCode === null) server.child.kill('SIGTERM');
await server.exited;
home.remove();
process.exit(failed || errors.length ? 1 : 0);
