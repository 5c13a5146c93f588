// access.mjs: the desktop as a screen reader and a finger have it.  The
// accessibility checker (axe-core, pinned in package.json) runs on every
// state a person reaches, at 800 x 600 with a mouse and at 390 x 844 with
// touch, and any violation fails; what it could not decide is listed.
// A text's editor and the question before its unsaved text closes are
// among the states, and so are a picture's view, another file's with
// "Save to computer", "Add files..." and an upload's progress bar.  Then
// what the ear hears of what the eye sees: the alarm and its reason, the
// icons' places in a folder of 200, a password typed by an on-screen
// keyboard, which inserts text without keys, and the prompt described by
// the folder it is for, however it opens.
import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';
import {
  assert, bin, browserOrSkip, chooseFromMenu, describedBy, desktopIcon, desktopSpot, dragTo, endRun, gone, iconName, makeHome, runAll,
  serve, session, showDesktopOn, typePassword, until, visible, windowNamed,
} from './harness.mjs';

const launch = await browserOrSkip();
const require = createRequire(import.meta.url);
const axeSource = readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');

const home = makeHome();
// A folder of 200 inside Drafts, and a lock-up password for the cover.
session(home, ['create WPFolder Many <DRAFTS> OBJECTID=<MANY>', ...Array.from({ length: 200 }, (_, i) => `create WPObject Item${i + 1} <MANY>`)]);
execFileSync(bin('workplace'), ['lockup'], { env: home.env, input: 'moonlit\nmoonlit\n' });
// A note on the desktop, for its editor.
execFileSync(bin('workplace'), ['import', fileURLToPath(new URL('../../dist/sample/Welcome note.txt', import.meta.url))],
  { env: home.env });
// A picture and a file of other bytes in Drafts.
writeFileSync(join(home.home, 'ledger.bin'), Buffer.from([0, 1, 2, 3, 255]));
execFileSync(bin('workplace'), ['import', '--into', '<DRAFTS>', new URL('../../dist/sample/Tulips.png', import.meta.url).pathname,
  join(home.home, 'ledger.bin')], { env: home.env });
const server = serve(home);
const browser = await launch();
const errors = [];
let page;

// Whatever the checker finds wrong on the page as it stands fails the
// test; what it could not decide (colours over pictures) is listed.
async function check(state) {
  if (!(await page.evaluate(() => !!window.axe))) await page.evaluate(axeSource);
  const result = await page.evaluate(() => window.axe.run(document, {
    rules: { 'label-content-name-mismatch': { enabled: true } },
  }));
  for (const v of result.incomplete) console.log(`        to check by eye (${state}): ${v.id}, ${v.nodes.length} element(s)`);
  const found = result.violations.map((v) => `${v.id} (${v.impact}) at ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
  assert(found.length === 0, `no violation on ${state}, found: ${found.join('; ')}`);
}

async function newPage(options) {
  const context = await browser.newContext(options);
  page = await context.newPage();
  page.on('pageerror', (e) => errors.push(e.message));
  await showDesktopOn(page, home, iconName('Letters'));
}

const prompt = () => page.getByRole('dialog', { name: 'Folder access' });

// Every state a person reaches, each checked as it shows.
async function everyState(size) {
  await check(`the desktop at ${size}`);
  await desktopIcon(page, 'Drafts').dblclick();
  const drafts = windowNamed(page, 'Drafts');
  await until(() => visible(drafts), 'the Drafts window');
  await check(`a folder window at ${size}`);
  for (const [name, state] of [['Tulips.png', 'a picture\'s view'], ['ledger.bin', 'the view of other bytes']]) {
    await drafts.getByRole('option', { name, exact: true }).dblclick();
    const view = windowNamed(page, name);
    await until(() => visible(view), `the view of ${name}`);
    await until(() => view.locator('img.picture, .push').first().isVisible(), 'its picture or its button');
    await check(`${state} at ${size}`);
    await view.getByRole('button', { name: 'Close' }).click();
    await until(() => gone(view), 'the view closed');
  }
  await drafts.getByRole('button', { name: 'Close' }).click();
  await until(() => gone(drafts), 'the window closed');

  await desktopIcon(page, 'Welcome note.txt').dblclick();
  const note = windowNamed(page, 'Welcome note.txt');
  await until(() => visible(note.getByRole('textbox')), 'the note\'s editor');
  await note.getByRole('textbox').click();
  await page.keyboard.type('x');
  await until(async () => /changed/.test(await note.locator('.mle-where').textContent()), 'the text changed');
  await check(`a text's editor at ${size}`);
  await note.getByRole('button', { name: 'Close' }).click();
  const unsaved = page.getByRole('alertdialog', { name: 'Unsaved changes' });
  await until(() => visible(unsaved), 'the question');
  await check(`the question before unsaved text closes at ${size}`);
  await unsaved.getByRole('button', { name: 'No' }).click();
  await until(() => gone(note), 'the editor closed');
  // Add files: the picker, then the upload's progress bar in the status
  // line, held until checked.
  let release;
  const held = new Promise((r) => { release = r; });
  await page.route('**/upload', async (route) => {
    await held;
    await route.continue();
  });
  const chooser = page.waitForEvent('filechooser');
  await chooseFromMenu(page, desktopIcon(page, 'Drafts'), 'Drafts', 'Add files...');
  await check(`the file picker asked for at ${size}`);
  const name = `added at ${size}.txt`;
  await (await chooser).setFiles({ name, mimeType: 'text/plain', buffer: Buffer.from('added\n') });
  await until(() => page.getByRole('group', { name: 'Upload' }).isVisible(), 'the progress bar');
  await check(`an upload's progress bar at ${size}`);
  release();
  await until(async () => (await page.locator('#status').textContent()).includes(`${name} brought in`), 'the file brought in');
  await page.unroute('**/upload');

  await desktopIcon(page, 'Letters').click({ button: 'right' });
  await page.getByRole('menu', { name: 'Letters' }).waitFor();
  await check(`a pop-up menu at ${size}`);
  await page.getByRole('menuitem', { name: 'Lock access', exact: true }).click();
  await until(() => page.locator('#desktop .icon[data-locked]').count(), 'Letters locked');
  await check(`a locked folder at ${size}`);

  await desktopIcon(page, 'Letters').dblclick();
  await until(() => visible(prompt()), 'the prompt');
  await check(`the prompt at ${size}`);
  await page.keyboard.type('wrong');
  await page.keyboard.press('Enter');
  const box = page.getByRole('alertdialog', { name: 'Wrong password !' });
  await until(() => visible(box), 'the message box');
  await check(`a message box at ${size}`);
  await page.keyboard.press('Enter');
  await until(() => gone(box), 'the box closed');

  await chooseFromMenu(page, desktopIcon(page, 'Drafts'), 'Drafts', 'Settings');
  const settings = windowNamed(page, 'Drafts Settings');
  await until(() => visible(settings), 'the Settings');
  const tabs = await settings.getByRole('tab').count();
  for (let i = 0; i < tabs; ++i) {
    const tab = settings.getByRole('tab').nth(i);
    await tab.click();
    await until(async () => (await tab.getAttribute('aria-selected')) === 'true', 'the page turned');
    await check(`the Settings page ${await tab.getAttribute('aria-label')} at ${size}`);
  }
  await settings.getByRole('button', { name: 'Close' }).click();
  await until(() => gone(settings), 'the Settings closed');

  await page.getByRole('button', { name: 'Window list' }).click();
  const list = windowNamed(page, 'Window list');
  await until(() => visible(list), 'the window list');
  await check(`the window list at ${size}`);
  await page.keyboard.press('Escape');
  await until(() => gone(list), 'the window list cancelled');
  await page.getByRole('button', { name: 'Help' }).click();
  const help = page.getByRole('alertdialog', { name: 'Help' });
  await until(() => visible(help), 'the help');
  await check(`the help at ${size}`);
  await page.keyboard.press('Enter');
  await until(() => gone(help), 'the help closed');

  await chooseFromMenu(page, desktopIcon(page, 'Drafts'), 'Drafts', 'Copy...');
  const target = windowNamed(page, 'Copy Drafts');
  await until(() => visible(target), 'the target dialog');
  await check(`the target dialog at ${size}`);
  await page.keyboard.press('Escape');
  await until(() => gone(target), 'the target dialog cancelled');

  await lockedUp(() => check(`the lock-up cover at ${size}`));
}

// The desktop locked up from its menu, `seen` while the cover shows (with
// the lock-up dialog), then its password typed.
async function lockedUp(seen) {
  const spot = await desktopSpot(page);
  await page.mouse.click(spot.x, spot.y, { button: 'right' });
  await page.getByRole('menu', { name: 'Desktop' }).getByRole('menuitem', { name: 'Lockup now' }).click();
  const lock = page.getByRole('dialog', { name: 'Desktop locked' });
  await until(() => visible(lock), 'the lock-up dialog');
  await seen(lock);
  await page.keyboard.type('moonlit');
  await page.keyboard.press('Enter');
  await until(() => gone(lock), 'the lock-up ended');
}

const tests = [
  ['no violation on any state with a mouse at 800 x 600', async () => {
    await newPage({ viewport: { width: 800, height: 600 } });
    await everyState('800 x 600');
  }],

  ['no violation on any state by touch at 390 x 844', async () => {
    await page.context().close();
    await newPage({ viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true, deviceScaleFactor: 2 });
    assert(await page.evaluate(() => document.documentElement.clientWidth) === 390, 'laid out at the device\'s width');
    await desktopIcon(page, 'Letters').dblclick();
    await until(() => visible(prompt()), 'the prompt');
    // Text inserted with no key, as an on-screen keyboard may.
    await page.keyboard.insertText('tulipbed');
    await until(async () => (await prompt().getByRole('textbox', { name: 'Password' }).inputValue()).length === 8,
      'the inserted text taken');
    await page.keyboard.press('Enter');
    await until(() => visible(windowNamed(page, 'Letters')), 'Letters opened by the inserted password');
    // A finger's target: the close button answers 44 pixels across and down.
    const reach = await windowNamed(page, 'Letters').locator('button.close').evaluate((b) => {
      const r = b.getBoundingClientRect();
      const x = r.left + r.width / 2, y = r.top + r.height / 2;
      const hits = [[x, y - 21], [x, y + 21]].map(([px, py]) => document.elementFromPoint(px, py) === b);
      return { width: r.width, hits };
    });
    assert(reach.width >= 44 && reach.hits.every(Boolean), `a close button of 44 x 44 (${JSON.stringify(reach)})`);
    await windowNamed(page, 'Letters').getByRole('button', { name: 'Close' }).click();
    await until(() => gone(windowNamed(page, 'Letters')), 'the window closed');
    await everyState('390 x 844');
  }],

  ['what the eye sees, the ear hears', async () => {
    await page.context().close();
    await newPage({ viewport: { width: 1024, height: 768 } });
    // A drop the locked folder refuses: the alarm and its reason said at
    // once, the reason kept in the status line after the release.
    await until(() => page.locator('#desktop .icon[data-locked]').count(), 'Letters locked');
    const release = await dragTo(page, await desktopIcon(page, 'Drafts').boundingBox(),
      await desktopIcon(page, 'Letters').boundingBox().then((b) => ({ x: b.x + b.width / 2, y: b.y + 16 })));
    await until(async () => (await page.locator('#status').textContent()).includes('Letters'), 'the reason in the status line');
    await release();
    await until(async () => (await page.getByRole('alert').textContent()).includes('Letters'), 'the alarm said with its reason');
    // The drag over as the page has it, then the next action.
    await until(() => page.evaluate(() => !document.body.classList.contains('dragging')), 'the drag ended');
    assert((await page.locator('#status').textContent()).includes('Letters'), 'the reason kept after the release');
    await page.keyboard.press('Shift');
    await until(async () => (await page.locator('#status').textContent()) === '', 'the reason gone at the next action');

    // A folder of 200 sounds like 200, though a slice is drawn.  Drafts,
    // selected by the drag, opens by its image: on its title the first
    // click would begin an edit.
    await desktopIcon(page, 'Drafts').locator('img').dblclick();
    await windowNamed(page, 'Drafts').getByRole('option', { name: 'Many' }).dblclick();
    const many = windowNamed(page, 'Many');
    await until(() => visible(many), 'the folder of 200');
    const first = many.getByRole('option').first();
    assert((await first.getAttribute('aria-setsize')) === '200', 'a set of 200');
    assert((await first.getAttribute('aria-posinset')) === '1', 'the first of them first');
    const drawn = await many.getByRole('option').count();
    assert(drawn < 200, `a slice drawn, not all (${drawn})`);
    const icon = many.getByRole('option', { name: 'Item5', exact: true });
    assert((await icon.getAttribute('title')) === 'Item5', 'the full title on hover');
    // Only one page shows the desktop: leave it on the next one's terms.
    await many.getByRole('button', { name: 'Close' }).click();
    await windowNamed(page, 'Drafts').getByRole('button', { name: 'Close' }).click();
  }],

  ['the prompt names its folder however it opens, and nothing after it', async () => {
    await until(() => gone(windowNamed(page, 'Drafts')), 'the windows closed');
    const letters = () => desktopIcon(page, 'Letters');
    const ways = [
      ['a double click', () => letters().dblclick()],
      ['Open from the menu', () => chooseFromMenu(page, letters(), 'Letters', 'Open')],
      ['Unlock access', () => chooseFromMenu(page, letters(), 'Letters', 'Unlock access')],
      ['Settings', () => chooseFromMenu(page, letters(), 'Letters', 'Settings')],
    ];
    for (const [way, open] of ways) {
      await open();
      await until(() => visible(prompt()), `the prompt by ${way}`);
      const said = await describedBy(prompt());
      assert(said === 'For the folder Letters', `the prompt by ${way} described by its folder (${said})`);
      await page.keyboard.press('Escape');
      await until(() => gone(prompt()), `the prompt by ${way} cancelled`);
    }
    // What opens next is for nobody in particular, or for what it is for.
    await page.getByRole('button', { name: 'Help' }).click();
    const help = page.getByRole('alertdialog', { name: 'Help' });
    await until(() => visible(help), 'the help');
    assert(!(await describedBy(help)).includes('Letters'), 'the help owes nothing to the prompt before');
    await page.keyboard.press('Enter');
    await until(() => gone(help), 'the help closed');
    await lockedUp(async (lock) => assert((await describedBy(lock)) === 'For the desktop', 'the lock-up described by the desktop'));
  }],
];

const failed = await runAll(tests, () => page);
await endRun(failed, errors, browser, server, home);
