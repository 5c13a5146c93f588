// editor.mjs: a text edited in the browser, in headless Chromium: the
// sample note opens in its editor; typing, a paste and Save change its
// contents, which `workplace export` then gives back byte for byte (by
// digest); copying puts the selection on the browser's clipboard; closing
// with unsaved changes asks, and Cancel keeps the window while Discard
// leaves the saved contents as they were; locking the folder from its
// menu asks with the text hidden, and Yes saves it before the window
// closes.  Skips (77) like run.mjs.
import { createHash } from 'node:crypto';
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import {
  assert, bin, browserOrSkip, chooseFromMenu, desktopIcon, endRun, makeHome, runAll, serve, until, windowNamed,
} from './harness.mjs';

const launch = await browserOrSkip();

const home = makeHome();
const wp = (...args) => execFileSync(bin('workplace'), args, { env: home.env, input: '' });
const NOTE = 'Welcome note.txt';
// The sample note, as the first start of the desktop puts it in Letters.
const handle = wp('import', '--into', 'Letters', fileURLToPath(new URL(`../../dist/sample/${NOTE}`, import.meta.url)))
  .toString().trim();
const original = wp('cat', handle);

const server = serve(home);
const address = await server.address;
const browser = await launch();
const context = await browser.newContext({ viewport: { width: 1024, height: 640 } });
await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: new URL(address).origin });
const page = await context.newPage();
const errors = [];
page.on('pageerror', (e) => errors.push(e.message));

const digest = (bytes) => createHash('sha256').update(bytes).digest('hex');
const exported = () => {
  const path = join(home.home, 'out');
  wp('export', handle, path, '--force');
  return readFileSync(path);
};

await page.goto(address);
await desktopIcon(page, 'Letters').dblclick();
const letters = windowNamed(page, 'Letters');
await letters.getByRole('option', { name: NOTE, exact: true }).dblclick();
const editor = windowNamed(page, NOTE);
const field = editor.getByRole('textbox', { name: `Text of ${NOTE}` });
await field.waitFor();

// Pastes as the browser does: a paste event with the text on its clipboard data.
async function paste(text) {
  await field.evaluate((el, t) => {
    const data = new DataTransfer();
    data.setData('text/plain', t);
    el.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
  }, text);
}
const where = () => editor.locator('.mle-where').textContent();

const tests = [];
tests.push(['the note opens in its editor with its lines', async () => {
  assert((await field.getAttribute('aria-multiline')) === 'true', 'a multi-line text box');
  const first = original.toString('utf8').split('\n')[0];
  await until(async () => (await field.textContent()).includes(first), 'the first line shown');
}]);

let expected = original.toString('utf8');
tests.push(['typing, a paste and Save give the new bytes to export', async () => {
  await field.click();
  await page.keyboard.press('Control+End');
  await page.keyboard.type('\nTyped: Grüße.');
  await paste('\r\nPasted line 1\r\nPasted line 2 😀');
  await until(async () => /changed/.test(await where()), 'the field changed');
  expected += '\nTyped: Grüße.\nPasted line 1\nPasted line 2 😀';
  await page.keyboard.press('Control+s');
  await until(async () => !/changed/.test(await where()), 'saved');
  assert(digest(exported()) === digest(Buffer.from(expected, 'utf8')), 'export gives the edited text');
  // The Save button does the same.
  await page.keyboard.type('!');
  await editor.getByRole('button', { name: 'Save' }).click();
  expected += '!';
  await until(() => digest(exported()) === digest(Buffer.from(expected, 'utf8')), 'the button saved');
}]);

tests.push(['copying puts the selection on the browser\'s clipboard', async () => {
  await page.keyboard.press('Control+End');
  await page.keyboard.press('Shift+Home');
  await page.keyboard.press('Control+c');
  await until(async () => (await page.evaluate(() => navigator.clipboard.readText())) === 'Pasted line 2 😀!',
    'the line on the clipboard');
}]);

tests.push(['a paste longer than a message of keys goes in whole and the desktop stays', async () => {
  const column = async () => Number(/column (\d+)/.exec(await where())[1]);
  await field.click();
  await page.keyboard.press('Control+End');
  await field.evaluate((el) => {
    const data = new DataTransfer();
    data.setData('text/plain', 'a'.repeat(200 * 1024));
    el.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
  });
  await until(async () => (await column()) > 200 * 1024, 'the long paste in');
  const after = await column();
  await page.keyboard.type('c');
  await until(async () => (await column()) === after + 1, 'a key after it');
}]);

tests.push(['closing with unsaved changes asks; Cancel keeps it, Discard keeps the saved bytes', async () => {
  await field.click();
  await page.keyboard.type(' not kept');
  await until(async () => /changed/.test(await where()), 'changed');
  await editor.getByRole('button', { name: 'Close' }).click();
  const ask = page.getByRole('alertdialog', { name: 'Unsaved changes' });
  await ask.waitFor();
  await ask.getByRole('button', { name: 'Cancel' }).click();
  await until(async () => (await ask.count()) === 0, 'the question ended');
  assert(await editor.isVisible(), 'Cancel keeps the window');
  await editor.getByRole('button', { name: 'Close' }).click();
  await ask.waitFor();
  await ask.getByRole('button', { name: 'No' }).click();
  await until(async () => (await editor.count()) === 0, 'the window closed');
  assert(digest(exported()) === digest(Buffer.from(expected, 'utf8')), 'the saved bytes stay');
}]);

tests.push(['locking its folder from the menu asks, hides the text and saves it on Yes', async () => {
  await letters.getByRole('option', { name: NOTE, exact: true }).dblclick();
  await field.waitFor();
  await field.click();
  await page.keyboard.press('Control+End');
  await page.keyboard.type(' Locked away.');
  await until(async () => /changed/.test(await where()), 'changed');
  await chooseFromMenu(page, desktopIcon(page, 'Letters'), 'Letters', 'Lock access');
  const ask = page.getByRole('alertdialog', { name: 'Unsaved changes' });
  await ask.waitFor();
  assert(!(await page.locator('#windows').textContent()).includes('Locked away'), 'the text is not shown while it asks');
  await ask.getByRole('button', { name: 'Yes' }).click();
  await until(async () => (await editor.count()) === 0 && (await letters.count()) === 0, 'the windows inside closed');
  expected += ' Locked away.';
  assert(!(await page.locator('body').textContent()).includes('Locked away'), 'nothing of the text on the page');
  // Locked, the note is not reached: its saved bytes are read from the home directly.
  const content = readdirSync(join(home.home, 'content')).map((f) => readFileSync(join(home.home, 'content', f)));
  assert(content.some((b) => digest(b) === digest(Buffer.from(expected, 'utf8'))), 'Yes saved the text');
}]);

await endRun(await runAll(tests, () => page), errors, browser, server, home);
