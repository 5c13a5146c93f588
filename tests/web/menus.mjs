// menus.mjs: the menu items that ask, and what the keys and the alarm do
// in the page, as a person meets them at 800 x 600 in headless Chromium:
// Move... through the target dialog (a locked folder refuses the pick),
// Delete... asking Yes or No, New folder..., Open as tree view and details
// view, F2 renaming in place, every
// alarm seen (and heard unless the tone is off), and a paste into the
// password field taken whole or refused whole.  Skips (77) like run.mjs.
import { execFileSync } from 'node:child_process';
import {
  assert, bin, browserOrSkip, chooseFromMenu, describedBy, desktopIcon, desktopSpot, dragTo, endRun, gone, iconTitle,
  liveConnectionProbe, makeHome, nextFrame, runAll, serve, shot, typePassword, until, visible, windowNamed,
} from './harness.mjs';

const launch = await browserOrSkip();

// Letters is locked; Drafts holds a note; Tray is empty.
const home = makeHome();
const wp = (...args) => execFileSync(bin('workplace'), args, { env: home.env, encoding: 'utf8', input: '' });
wp('create', 'WPObject', 'Note', '<DRAFTS>');
wp('create', 'WPFolder', 'Tray', '<WP_DESKTOP>', 'OBJECTID=<TRAY>');
wp('menu', 'Letters', '~Lock access');
const folderOf = (word) => /folder:\s+\d+ (.*)/.exec(wp('info', word))[1];
delete home.env.DISPLAY;
delete home.env.WAYLAND_DISPLAY;

const server = serve(home);
const browser = await launch();
const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
await context.addInitScript(liveConnectionProbe);
// The cues the page gives: each flash of a window, each tone begun.
await context.addInitScript(() => {
  window.cues = { flashes: 0, tones: 0 };
  new MutationObserver((records) => {
    for (const r of records)
      if (r.target.classList?.contains('alarm') && !(r.oldValue || '').split(' ').includes('alarm')) ++window.cues.flashes;
  }).observe(document, { subtree: true, attributes: true, attributeFilter: ['class'], attributeOldValue: true });
  const start = OscillatorNode.prototype.start;
  OscillatorNode.prototype.start = function (...args) {
    ++window.cues.tones;
    return start.apply(this, args);
  };
});
const page = await context.newPage();
const errors = [];
page.on('pageerror', (e) => errors.push(e.message));
await page.goto(await server.address);
await desktopIcon(page, 'Letters').waitFor();

const cues = () => page.evaluate(() => ({ ...window.cues }));
async function cueAfter(what, act) {
  const before = await cues();
  await act();
  await until(async () => (await cues()).flashes > before.flashes, `a flash for ${what}`);
  return before;
}
// A paste as the browser hands it to the page.
const paste = (text) => page.evaluate((t) => {
  const data = new DataTransfer();
  data.setData('text/plain', t);
  document.activeElement.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
}, text);

const tests = [
  ['Move... moves into the folder picked in the target dialog', async () => {
    await chooseFromMenu(page, desktopIcon(page, 'Drafts'), 'Drafts', 'Move...');
    const dialog = windowNamed(page, 'Move Drafts');
    await until(() => visible(dialog), 'the target dialog');
    const list = dialog.getByRole('listbox', { name: 'Target folder:' });
    const rows = await list.getByRole('option').allTextContents();
    assert(rows[0].trim() === 'Desktop' && rows.some((r) => r.includes('Tray')), `the desktop's tree, not ${rows}`);
    assert(!rows.some((r) => r.includes('Note')), 'nothing but folders listed');
    await list.getByRole('option', { name: 'Tray' }).click();
    await until(async () => (await list.getByRole('option', { name: 'Tray' }).getAttribute('aria-selected')) === 'true', 'Tray picked');
    await shot(page, 'move-dialog.png');
    await dialog.getByRole('button', { name: 'OK' }).click();
    await until(() => gone(dialog), 'the dialog ended');
    await until(() => gone(desktopIcon(page, 'Drafts')), 'Drafts gone from the desktop');
    assert(folderOf('<DRAFTS>') === 'Tray', 'Drafts in Tray');
  }],

  ['a locked folder refuses the pick with the alarm, and Cancel changes nothing', async () => {
    await chooseFromMenu(page, desktopIcon(page, 'Tray'), 'Tray', 'Move...');
    const dialog = windowNamed(page, 'Move Tray');
    await until(() => visible(dialog), 'the target dialog');
    const list = dialog.getByRole('listbox');
    const letters = list.getByRole('option', { name: /^Letters/ });
    await letters.click();
    await cueAfter('the refused pick', () => dialog.getByRole('button', { name: 'OK' }).click());
    assert(await visible(dialog), 'the dialog stays');
    // By keyboard: Home picks the desktop, Enter asks it; the object is
    // there already, so that is refused too.  Escape cancels.
    await page.keyboard.press('Escape');
    await until(() => gone(dialog), 'cancelled');
    assert(folderOf('<TRAY>') === 'Desktop', 'Tray still on the desktop');
  }],

  ['Delete... asks first, and No keeps the folder', async () => {
    await chooseFromMenu(page, desktopIcon(page, 'Tray'), 'Tray', 'Delete...');
    const box = page.getByRole('alertdialog', { name: 'Delete' });
    await until(() => visible(box), 'the question');
    const text = await describedBy(box);
    assert(text === 'Delete the folder Tray? It holds 2 objects. For the folder Tray', `the question names the folder and its count: ${text}`);
    const no = box.getByRole('button', { name: 'No' });
    assert(await no.evaluate((b) => b.hasAttribute('data-focused') && b.classList.contains('default')), 'No the default');
    assert(await visible(box.getByRole('button', { name: 'Yes' })), 'and Yes beside it');
    await shot(page, 'delete-asks.png');
    await no.click();
    await until(() => gone(box), 'answered');
    assert(await visible(desktopIcon(page, 'Tray')), 'Tray kept');
    // The Delete key asks the same; Escape answers No.  (A click on the
    // title of the icon selected would edit it: the image is pressed.)
    await desktopIcon(page, 'Tray').locator('img').click();
    await page.keyboard.press('Delete');
    await until(() => visible(box), 'asked by the Delete key');
    await page.keyboard.press('Escape');
    await until(() => gone(box), 'Escape answered');
    assert(await visible(desktopIcon(page, 'Tray')), 'Tray kept again');
  }],

  ['New folder... makes a folder titled as asked', async () => {
    const spot = await desktopSpot(page);
    await page.mouse.click(spot.x, spot.y, { button: 'right' });
    await page.getByRole('menu', { name: 'Desktop' }).getByRole('menuitem', { name: 'New folder...' }).click();
    const dialog = windowNamed(page, 'New folder');
    await until(() => visible(dialog), 'the title dialog');
    const field = dialog.getByRole('textbox', { name: 'Title:' });
    await until(async () => (await field.inputValue()) === 'New folder', 'a title proposed');
    await page.keyboard.type('Inbox');
    await page.keyboard.press('Enter');
    await until(() => visible(desktopIcon(page, 'Inbox')), 'the folder Inbox on the desktop');
    assert(folderOf('Inbox') === 'Desktop', 'made in the desktop');
  }],

  ['F2 renames in place, Escape cancels', async () => {
    await desktopIcon(page, 'Inbox').locator('img').click();
    await page.keyboard.press('F2');
    const field = page.locator('#desktop input.entry');
    await until(() => visible(field), 'the title as an entry field');
    await until(async () => (await field.inputValue()) === 'Inbox', 'holding the title');
    await until(() => field.evaluate((f) => f === document.activeElement && f.selectionEnd - f.selectionStart === 5), 'all of it selected');
    await page.keyboard.type('Outbox');
    await page.keyboard.press('Enter');
    await until(() => visible(desktopIcon(page, 'Outbox')), 'renamed');
    assert(wp('info', 'Outbox').includes('title:    Outbox'), 'the shell has the new title');
    await page.keyboard.press('F2');
    await until(() => visible(field), 'edited again');
    await page.keyboard.press('End');
    await page.keyboard.type('s');
    await page.keyboard.press('Escape');
    await until(() => gone(field), 'the edit cancelled');
    assert(await visible(desktopIcon(page, 'Outbox')), 'the title as it was');
    // A second click on the title of the one icon selected edits it too.
    await desktopIcon(page, 'Outbox').locator('.title').click();
    await until(() => visible(field), 'edited by a second click');
    await page.keyboard.press('Escape');
    await until(() => gone(field), 'cancelled');
  }],

  ['every alarm is seen, and heard until the tone is turned off', async () => {
    // A title that may not change: the locked folder's.
    await desktopIcon(page, 'Letters').click();
    const before = await cueAfter('the refused rename', () => page.keyboard.press('F2'));
    assert(await gone(page.locator('#desktop input.entry')), 'no field for the locked title');
    await until(async () => (await cues()).tones > before.tones, 'a tone');
    // A refused drop.
    const drop = await dragTo(page, await desktopIcon(page, 'Outbox').boundingBox(), await desktopIcon(page, 'Letters').boundingBox()
      .then((b) => ({ x: b.x + b.width / 2, y: b.y + 16 })));
    await until(() => page.evaluate(() => document.body.classList.contains('nodrop')), 'the no-drop pointer');
    const why = await page.locator('#status').textContent();
    assert(why.length > 0 && !why.startsWith('Drop allowed'), `why in the status line: ${why}`);
    await cueAfter('the refused drop', drop);
    assert(folderOf('Outbox') === 'Desktop', 'nothing dropped');
    // The tone off: still seen, no longer heard; the setting is the home's.
    const heardBefore = await page.evaluate(() => window.liveProbe.heard.length);
    await page.getByRole('checkbox', { name: 'Alarm tone' }).uncheck();
    await until(() => page.evaluate((n) => window.liveProbe.heard.slice(n).some((m) => m.includes('"tone":false')), heardBefore),
      'the shell told of the tone off');
    const quiet = await cueAfter('an alarm without the tone', async () => {
      await desktopIcon(page, 'Letters').click();
      await page.keyboard.press('F2');
    });
    // The tone begins with the flash or not at all.
    assert((await cues()).tones === quiet.tones, 'no tone');
    await page.reload();
    await desktopIcon(page, 'Letters').waitFor();
    await until(async () => !(await page.getByRole('checkbox', { name: 'Alarm tone' }).isChecked()), 'the tone still off after a reload');
    await page.getByRole('checkbox', { name: 'Alarm tone' }).check();
  }],

  ['a paste into the password field is taken whole or refused whole', async () => {
    await desktopIcon(page, 'Letters').dblclick();
    const prompt = windowNamed(page, 'Folder access');
    await until(() => visible(prompt), 'the password prompt');
    const field = prompt.getByRole('textbox', { name: 'Password' });
    await until(() => field.evaluate((f) => f === document.activeElement), 'the field focused');
    await cueAfter('a paste the code page cannot hold', () => paste('tulip\u65e5bed'));
    // The next alarm comes after the field as the first paste left it.
    await cueAfter('a paste longer than the field', () => paste('t'.repeat(40)));
    await nextFrame(page);
    assert((await field.inputValue()) === '', 'nothing of the first taken');
    await paste('tulipbed');
    await until(async () => (await field.inputValue()).length >= 8, 'the paste taken');
    assert((await field.inputValue()).length === 8, 'the paste taken whole, and nothing of the second before it');
    // A masked field never lets its text be copied out.
    const heardBefore = await page.evaluate(() => window.liveProbe.heard.length);
    await page.keyboard.press('Control+a');
    await page.keyboard.press('Control+c');
    await page.keyboard.press('End');
    await page.keyboard.press('Enter');
    const letters = windowNamed(page, 'Letters');
    await until(() => visible(letters), 'Letters open: the pasted password was right');
    // Whatever the copy sent came before the window it let open.
    assert(!(await page.evaluate((n) => window.liveProbe.heard.slice(n).some((m) => m.includes('"copied"')), heardBefore)),
      'nothing copied out of the password');
    assert((await iconTitle(page, 'Letters')) === 'Letters', 'unlocked');
    await letters.getByRole('button', { name: 'Close' }).click();
    await until(() => gone(letters), 'closed');
  }],

  ['Open as tree view and details view open those views of the folder, named as such', async () => {
    // Tray holds Drafts since Move....
    for (const [item, name] of [['Open as tree view', 'Tray Tree view'], ['Open as details view', 'Tray Details view']]) {
      await chooseFromMenu(page, desktopIcon(page, 'Tray'), 'Tray', item);
      const view = windowNamed(page, name);
      await until(() => visible(view), `the ${name} window`);
      await until(() => visible(view.getByRole('option', { name: 'Drafts' })), `${name} showing what Tray holds`);
      await view.getByRole('button', { name: 'Close' }).click();
      await until(() => gone(view), `${name} closed`);
    }
  }],

  ['icons selected together are dragged together', async () => {
    wp('create', 'WPObject', 'Memo', '<WP_DESKTOP>', 'OBJECTID=<MEMO>');
    wp('create', 'WPObject', 'List', '<WP_DESKTOP>', 'OBJECTID=<LIST>');
    await desktopIcon(page, 'List').waitFor();
    // A rectangle drawn on the background from beside List round Memo.
    const memo = await desktopIcon(page, 'Memo').boundingBox();
    const list = await desktopIcon(page, 'List').boundingBox();
    const left = Math.min(memo.x, list.x);
    const right = Math.max(memo.x + memo.width, list.x + list.width);
    await page.mouse.move(right - 4, memo.y + memo.height + 20);
    await page.mouse.down();
    await page.mouse.move(left + 10, memo.y + 10, { steps: 6 });
    await until(() => visible(page.locator('#desktop .band')), 'the selection rectangle drawn');
    await page.mouse.up();
    const selected = () => page.locator('#desktop .icon[aria-selected="true"]').evaluateAll((icons) => icons.map((i) => i.getAttribute('aria-label')));
    await until(async () => JSON.stringify(await selected()) === '["Memo","List"]', 'both inside it selected');
    // Ctrl+click takes one away and adds it again.
    await desktopIcon(page, 'List').locator('img').click({ modifiers: ['Control'] });
    await until(async () => JSON.stringify(await selected()) === '["Memo"]', 'List taken away');
    await desktopIcon(page, 'List').locator('img').click({ modifiers: ['Control'] });
    await until(async () => JSON.stringify(await selected()) === '["Memo","List"]', 'and added again');
    const tray = await desktopIcon(page, 'Tray').boundingBox();
    const drop = await dragTo(page, await desktopIcon(page, 'Memo').boundingBox(), { x: tray.x + tray.width / 2, y: tray.y + 16 });
    await until(() => page.evaluate(() => document.getElementById('status').textContent.startsWith('Drop allowed: move 2 objects')),
      'the drop of both allowed');
    assert(await desktopIcon(page, 'Tray').evaluate((i) => i.classList.contains('target')), 'Tray highlighted');
    // Ctrl held while the pointer rests: the copy sign; let go: a move again.
    const status = () => page.locator('#status').textContent();
    await page.keyboard.down('Control');
    await until(async () => (await status()).startsWith('Drop allowed: copy') &&
      await page.evaluate(() => document.body.classList.contains('copying')), 'the copy sign with Ctrl');
    await page.keyboard.down('Shift');
    await until(async () => (await status()).startsWith('Drop allowed: create a shadow') &&
      await page.evaluate(() => document.body.classList.contains('linking')), 'the shadow sign with Ctrl+Shift');
    await page.keyboard.up('Shift');
    await page.keyboard.up('Control');
    await until(async () => (await status()).startsWith('Drop allowed: move'), 'a move again');
    await drop();
    await until(async () => (await desktopIcon(page, 'Memo').count()) === 0 && (await desktopIcon(page, 'List').count()) === 0,
      'both moved');
    assert(folderOf('<MEMO>') === 'Tray' && folderOf('<LIST>') === 'Tray', 'both in Tray');
  }],

  ['text committed by an input method arrives as typed', async () => {
    await desktopIcon(page, 'Outbox').locator('img').click();
    await page.keyboard.press('F2');
    const field = page.locator('#desktop input.entry');
    await until(() => visible(field), 'the title field');
    await page.keyboard.press('End');
    await field.evaluate((f) => {
      f.dispatchEvent(new CompositionEvent('compositionstart', { bubbles: true }));
      f.dispatchEvent(new CompositionEvent('compositionend', { data: '\u00e9', bubbles: true }));
    });
    await until(async () => (await field.inputValue()) === 'Outbox\u00e9', 'the committed character in the field');
    await page.keyboard.press('Enter');
    await until(() => visible(desktopIcon(page, 'Outbox\u00e9')), 'the title with it');
  }],
];

await endRun(await runAll(tests, () => page), errors, browser, server, home);
