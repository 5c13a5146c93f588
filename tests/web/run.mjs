// run.mjs: the desktop in headless Chromium along the user's path, on a
// scratch home.  Skips (77) where chromium or the node modules are
// missing, unless WORKPLACE_BROWSER_TESTS=required (as in CI).
import { execFile, execFileSync } from 'node:child_process';
import {
  assert, bin, browserOrSkip, chooseFromMenu, describedBy, desktopIcon, desktopSpot, gone, iconName, iconTitle, liveConnectionProbe,
  makeHome, nextFrame, refusedLockupPassword, runAll, serve, settled, shot as shotOf, typePassword as typePasswordOn, until, visible,
} from './harness.mjs';

const launch = await browserOrSkip();

const home = makeHome();
const server = serve(home);
const address = await server.address;
const browser = await launch();
const context = await browser.newContext({ viewport: { width: 1024, height: 640 } });
// The page ships no hook: the speed figures reach its live connection here.
await context.addInitScript(liveConnectionProbe);
let page = await context.newPage();
const errors = [];
page.on('pageerror', (e) => errors.push(e.message));

const icon = (name, within = page) => within.getByRole('option', { name: iconName(name) });
const onDesktop = (name) => desktopIcon(page, name);
// Read also while the lock-up hides the desktop from the accessibility tree.
const titleOf = (name) => iconTitle(page, name);
const prompt = () => page.getByRole('dialog', { name: 'Folder access' });
const shot = (name) => shotOf(page, name);
const menu = (name, item) => chooseFromMenu(page, onDesktop(name), name, item);
const typePassword = (text) => typePasswordOn(page, text);
let password = 'tulipbed';

// A new password and its verification, the second field reached by Tab.
async function typeTwice(field, typed, verified) {
  await field.click();
  await page.keyboard.type(typed);
  await page.keyboard.press('Tab');
  await page.keyboard.type(verified);
}

// Apply, then the message box it answers with, dismissed by Enter.
async function applyAnswered(settings, answer, what) {
  await settings.getByRole('button', { name: 'Apply' }).click();
  const box = page.getByRole('alertdialog', { name: answer });
  await until(() => visible(box), what);
  await page.keyboard.press('Enter');
  return box;
}

const tests = [
  ['the desktop shows the sample folder', async () => {
    await page.goto(address);
    await onDesktop('Letters').waitFor();
    assert(!page.url().includes('token'), 'the token gone from the address bar');
    const width = await onDesktop('Letters').locator('img').evaluate(async (img) => {
      await img.decode();
      return img.naturalWidth;
    });
    assert(width === 32, 'the class icon as a 32 x 32 image');
    assert((await titleOf('Letters')) === 'Letters', 'an unlocked title of one line');
  }],

  ['the desktop works by keyboard alone', async () => {
    await until(() => onDesktop('Letters').evaluate((b) => b === document.activeElement), 'the first icon focused');
    await page.keyboard.press('End');
    await until(() => page.evaluate(() => document.activeElement === document.querySelector('#desktop .icon:last-of-type')), 'End on the last icon');
    await page.keyboard.press('Home');
    await until(() => onDesktop('Letters').evaluate((b) => b === document.activeElement), 'Home back on the first icon');
    await page.keyboard.press('ArrowRight');
    await until(() => onDesktop('Drafts').evaluate((b) => b === document.activeElement), 'the next icon focused');
    await page.keyboard.press('Enter');
    const win = page.getByRole('region', { name: 'Drafts', exact: true });
    await until(() => win.evaluate((w) => w.contains(document.activeElement)), 'the Drafts window open with the focus');
    await page.keyboard.press('F6');
    await until(() => page.evaluate(() => document.getElementById('desktop').contains(document.activeElement)), 'F6 back to the desktop');
    await page.keyboard.press('F6');
    await until(() => win.evaluate((w) => w.contains(document.activeElement)), 'F6 on to the window');
    await page.keyboard.press('Shift+F4');
    await until(() => gone(win), 'the window closed by Shift+F4');
    await until(() => onDesktop('Drafts').evaluate((b) => b === document.activeElement), 'the focus back on the desktop');
  }],

  ['the pop-up menu works by keyboard and locks the folder', async () => {
    await page.keyboard.press('Home');
    await until(() => onDesktop('Letters').evaluate((b) => b === document.activeElement), 'Letters focused');
    await page.keyboard.press('Shift+F10');
    const m = page.getByRole('menu', { name: 'Letters' });
    await m.waitFor();
    const items = await m.getByRole('menuitem').evaluateAll((els) => els.map((e) => e.getAttribute('aria-label')));
    for (const wanted of ['Open', 'Settings', 'Lock access', 'Copy...', 'Delete...'])
      assert(items.includes(wanted), `the menu item ${wanted} in ${items}`);
    assert((await m.locator('u').count()) >= items.length, 'the mnemonic letters underlined');
    await page.keyboard.press('Escape');
    await until(() => gone(page.getByRole('menu')), 'the menu closed by Escape');
    await page.keyboard.press('Shift+F10');
    await m.waitFor();
    await page.keyboard.press('l');
    await until(async () => (await titleOf('Letters')) === 'Letters <Private>', 'the <Private> line');
    const description = await onDesktop('Letters').evaluate((b) => document.getElementById(b.getAttribute('aria-describedby'))?.textContent);
    assert(description === 'locked', 'the locked folder described as locked');
    await shot('desktop-locked.png');
  }],

  ['the prompt is system-modal', async () => {
    await onDesktop('Letters').dblclick();
    await until(() => visible(prompt()), 'the password prompt');
    assert(await visible(prompt().getByRole('textbox', { name: 'Password' })), 'the entry field labelled Password');
    assert(await visible(prompt().getByRole('button', { name: 'OK' })), 'an OK button');
    const box = await onDesktop('Drafts').boundingBox();
    await page.mouse.dblclick(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2, { button: 'right' });
    // Keys typed after the clicks are taken after them: once they show,
    // whatever the clicks did has been drawn.
    await page.keyboard.type('abc');
    await until(async () => (await prompt().getByRole('textbox').inputValue()).length === 3, 'three placeholders');
    await nextFrame(page);
    assert(await gone(page.getByRole('menu')), 'no menu behind the prompt');
    assert(await gone(page.locator('section.frame.view')), 'no window behind the prompt');
    assert(await visible(prompt()), 'the prompt still there');
    await shot('prompt.png');
    for (let i = 0; i < 3; ++i) await page.keyboard.press('Backspace');
    await until(async () => (await prompt().getByRole('textbox').inputValue()) === '', 'an empty field');
  }],

  ['tab order and the default button are the window system\'s', async () => {
    const ok = prompt().getByRole('button', { name: 'OK' });
    assert(await ok.evaluate((b) => b.classList.contains('default')), 'OK marked as the default button');
    await page.keyboard.press('Tab');
    await until(() => ok.evaluate((b) => b.hasAttribute('data-focused')), 'OK focused after Tab');
    await page.keyboard.press('Shift+Tab');
    await until(() => prompt().getByRole('textbox').evaluate((b) => b.hasAttribute('data-focused')), 'the field focused again');
  }],

  ['a wrong password gives the message box and keeps the lock', async () => {
    await typePassword('wrong');
    const box = page.getByRole('alertdialog', { name: 'Wrong password !' });
    await until(() => visible(box), 'the message box');
    const text = await describedBy(box);
    assert(text === 'Folder locked For the folder Letters', `the box described by its text and its folder: ${text}`);
    await page.keyboard.press('Enter');
    await until(() => gone(page.getByRole('alertdialog')), 'the box closed');
    await until(() => gone(page.getByRole('dialog', { name: 'Folder access' })), 'the prompt ended');
    assert(await gone(page.locator('section.frame.view')), 'no window opened');
    assert((await titleOf('Letters')) === 'Letters <Private>', 'the folder still locked');
  }],

  ['the right password opens the folder window and gives it the focus', async () => {
    await onDesktop('Letters').dblclick();
    await typePassword(password);
    const win = page.getByRole('region', { name: 'Letters', exact: true });
    await until(() => visible(win), 'the folder window');
    await until(() => win.evaluate((w) => w.contains(document.activeElement)), 'the focus in the folder window');
    assert((await titleOf('Letters')) === 'Letters', 'the folder unlocked by its password');
    await win.getByRole('button', { name: 'Close' }).click();
    await until(() => gone(win), 'the window closed');
  }],

  ['the Access page changes the password typed twice and reports a mismatch', async () => {
    await menu('Letters', 'Settings');
    const settings = page.getByRole('region', { name: 'Letters Settings' });
    await until(() => visible(settings), 'the Settings notebook');
    await settings.getByRole('tab', { name: 'Access' }).click();
    const fresh = settings.getByRole('textbox', { name: 'New password:' });
    await until(() => visible(fresh), 'the Access page');
    assert(await visible(settings.getByRole('textbox', { name: 'Verification:' })), 'the verification field');
    await typeTwice(fresh, 'rosebush', 'rosebusx');
    const mismatch = await applyAnswered(settings, 'Wrong verification !', 'the mismatch reported');
    await until(() => gone(mismatch), 'the box closed');
    // Both fields again, and "Always locked" on.
    await fresh.click();
    for (let i = 0; i < 8; ++i) await page.keyboard.press('Backspace');
    await page.keyboard.type('rosebush');
    const verify = settings.getByRole('textbox', { name: 'Verification:' });
    await verify.click();
    for (let i = 0; i < 8; ++i) await page.keyboard.press('Backspace');
    await page.keyboard.type('rosebush');
    const always = settings.getByRole('checkbox', { name: 'Always locked' });
    await always.click();
    await until(async () => (await always.getAttribute('aria-checked')) === 'true', 'Always locked checked');
    await applyAnswered(settings, 'Change applied !', 'the change applied');
    password = 'rosebush';
    await settings.getByRole('button', { name: 'Close' }).click();
    await until(() => gone(settings), 'the Settings closed');
  }],

  ['"Always locked" locks again when the window closes', async () => {
    // Closing the Settings, its view, locked it already.
    await until(async () => (await titleOf('Letters')) === 'Letters <Private>', 'locked as the Settings closed');
    await onDesktop('Letters').dblclick();
    await typePassword(password);
    const win = page.getByRole('region', { name: 'Letters', exact: true });
    await until(() => visible(win), 'the folder window');
    assert((await titleOf('Letters')) === 'Letters', 'unlocked while its window is open');
    // An open folder takes a drop: Drafts moves in, and back out onto the desktop.
    const drag = async (from, to) => {
      await page.mouse.move(from.x + from.width / 2, from.y + 16);
      await page.mouse.down();
      await page.mouse.move(from.x + from.width / 2 + 20, from.y + 30, { steps: 4 });
      await page.mouse.move(to.x, to.y, { steps: 8 });
      await until(() => page.evaluate(() => document.getElementById('status').textContent.startsWith('Drop allowed')), 'the drop allowed');
      await page.mouse.up();
    };
    const body = await win.locator('.client').boundingBox();
    await drag(await onDesktop('Drafts').boundingBox(), { x: body.x + body.width - 30, y: body.y + body.height - 30 });
    await until(async () => (await win.getByRole('option', { name: 'Drafts' }).count()) === 1, 'Drafts in the Letters window');
    assert(await gone(onDesktop('Drafts')), 'Drafts gone from the desktop');
    // A drop lies where it is let go: somewhere the window does not cover.
    const w = await win.boundingBox();
    const clear = [{ x: 900, y: 560 }, { x: 80, y: 560 }, { x: 900, y: 120 }, { x: 80, y: 120 }]
      .find((p) => p.x < w.x - 80 || p.x > w.x + w.width + 80 || p.y < w.y - 60 || p.y > w.y + w.height + 60);
    await drag(await win.getByRole('option', { name: 'Drafts' }).boundingBox(), clear);
    await until(() => visible(onDesktop('Drafts')), 'Drafts back on the desktop');
    // With Ctrl held a copy goes in and Drafts stays.
    await page.keyboard.down('Control');
    await drag(await onDesktop('Drafts').boundingBox(), { x: body.x + body.width - 30, y: body.y + body.height - 30 });
    await page.keyboard.up('Control');
    await until(async () => (await win.getByRole('option', { name: 'Drafts' }).count()) === 1, 'a copy of Drafts in Letters');
    assert(await visible(onDesktop('Drafts')), 'Drafts still on the desktop');
    await win.getByRole('button', { name: 'Close' }).click();
    await until(async () => (await titleOf('Letters')) === 'Letters <Private>', 'locked again');
  }],

  ['a drag onto the locked folder shows "no drop" and changes nothing', async () => {
    const from = await onDesktop('Drafts').boundingBox();
    const to = await onDesktop('Letters').boundingBox();
    await page.mouse.move(from.x + from.width / 2, from.y + 16);
    await page.mouse.down();
    await page.mouse.move(from.x + from.width / 2 + 20, from.y + 30, { steps: 4 });
    await page.mouse.move(to.x + to.width / 2, to.y + 16, { steps: 8 });
    await until(() => page.evaluate(() => document.body.classList.contains('nodrop')), 'the "no drop" pointer');
    await shot('drag-no-drop.png');
    await page.mouse.up();
    await settled(page);
    assert(await visible(onDesktop('Drafts')), 'Drafts still on the desktop');
    assert((await titleOf('Letters')) === 'Letters <Private>', 'Letters still locked');
  }],
];

tests.push(
  ['a title changed on the General page shows at once', async () => {
    await menu('Drafts', 'Settings');
    const named = page.getByRole('region', { name: 'Drafts Settings' });
    await until(() => visible(named), 'the Settings of Drafts');
    // The window by its frame: its name changes with the title.
    const settings = page.locator(`section[data-hwnd="${await named.getAttribute('data-hwnd')}"]`);
    await settings.getByRole('tab', { name: 'General' }).click();
    const title = settings.getByRole('textbox', { name: 'Title:' });
    await until(() => visible(title), 'the General page');
    const retitle = async (text) => {
      await title.click();
      const length = (await title.inputValue()).length;
      for (let i = 0; i < length; ++i) await page.keyboard.press('Backspace');
      await page.keyboard.type(text);
      await settings.getByRole('button', { name: 'Apply' }).click();
      await until(() => visible(onDesktop(text)), `the icon titled ${text}`);
    };
    await retitle('Notes');
    await until(() => visible(page.getByRole('region', { name: 'Notes Settings' })), 'the window retitled too');
    await retitle('Drafts');
    await settings.getByRole('button', { name: 'Close' }).click();
    await until(() => gone(settings), 'the Settings closed');
  }],

  ['the desktop\'s Lockup page sets the lock-up password', async () => {
    await page.mouse.click(...Object.values(await desktopSpot(page)), { button: 'right' });
    const m = page.getByRole('menu', { name: 'Desktop' });
    await m.waitFor();
    assert(await gone(m.getByRole('menuitem', { name: 'Lockup now' })), 'no "Lockup now" before a password is set');
    await m.getByRole('menuitem', { name: 'Settings', exact: true }).click();
    const settings = page.getByRole('region', { name: 'Desktop Settings' });
    await until(() => visible(settings), 'the desktop\'s Settings');
    // Ctrl+PageDown turns the pages up to the last, Lockup.
    await settings.getByRole('tab', { name: 'View' }).waitFor();
    await settings.focus();
    const tabCount = await settings.getByRole('tab').count();
    for (let i = 1; i < tabCount; ++i) {
      const before = await settings.locator('[role=tab][aria-selected=true]').getAttribute('aria-label');
      await page.keyboard.press('Control+PageDown');
      await until(async () => (await settings.locator('[role=tab][aria-selected=true]').getAttribute('aria-label')) !== before, 'the next page');
    }
    assert((await settings.locator('[role=tab][aria-selected=true]').getAttribute('aria-label')) === 'Lockup', 'Lockup the last page');
    const current = settings.getByRole('textbox', { name: 'Current password:' });
    await until(() => visible(current), 'the Lockup page');
    assert((await current.getAttribute('aria-disabled')) === 'true', 'no current password asked while none is set');
    await typeTwice(settings.getByRole('textbox', { name: 'New password:' }), 'moonlit', 'moonlit');
    await applyAnswered(settings, 'Change applied !', 'the change applied');
    await until(async () => (await current.getAttribute('aria-disabled')) === null, 'the current password asked from now on');
    await settings.getByRole('button', { name: 'Close' }).click();
    await until(() => gone(settings), 'the Settings closed');
  }],

  ['lock-up covers every window, closes "Always locked" ones and relocks', async () => {
    await onDesktop('Letters').dblclick();
    await typePassword(password);
    const letters = page.getByRole('region', { name: 'Letters', exact: true });
    const drafts = page.getByRole('region', { name: 'Drafts', exact: true });
    await until(() => visible(letters), 'the Letters window');
    await onDesktop('Drafts').dblclick();
    await until(() => visible(drafts), 'the Drafts window');
    assert((await titleOf('Letters')) === 'Letters', 'Letters open and unlocked');
    await page.mouse.click(...Object.values(await desktopSpot(page)), { button: 'right' });
    await page.getByRole('menu', { name: 'Desktop' }).getByRole('menuitem', { name: 'Lockup now' }).click();
    const lock = page.getByRole('dialog', { name: 'Desktop locked' });
    await until(() => visible(lock), 'the lock-up dialog');
    assert(await page.evaluate(() => document.body.classList.contains('lockedup')), 'the desktop covered');
    await until(() => gone(page.locator('section.frame.view')), 'no window shown over the cover');
    assert(await gone(page.locator('#desktop .icon')), 'no icon shown while locked up');
    // Locked again at once, not when the lock-up ends (a command reads it).
    const during = execFileSync(bin('workplace'), ['info', 'Letters'], { env: home.env, encoding: 'utf8' });
    assert(during.includes('<Private>'), `Letters locked while the desktop is locked up, not ${during}`);
    await shot('lockup.png');
    await refusedLockupPassword(page);
    assert(await visible(lock), 'still locked');
    await page.keyboard.type('moonlit');
    await page.keyboard.press('Enter');
    await until(() => gone(lock), 'the lock-up ended');
    await until(async () => !(await page.evaluate(() => document.body.classList.contains('lockedup'))), 'the desktop shown again');
    await until(async () => (await titleOf('Letters')) === 'Letters <Private>', '"Always locked" Letters locked again');
    assert(await gone(letters), 'the Letters window closed');
    await until(() => visible(drafts), 'the Drafts window as it was');
    await drafts.getByRole('button', { name: 'Close' }).click();
    await until(() => gone(drafts), 'the Drafts window closed');
  }],

  ['speed of a key in the prompt against a bare echo', async () => {
    await onDesktop('Letters').dblclick();
    await until(() => visible(prompt()), 'the password prompt');
    const measure = async (n) => {
      const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];
      const windows = document.getElementById('windows');
      const root = Number(windows.querySelector('.frame.modal').dataset.hwnd);
      const shown = () => windows.querySelector('.frame.modal input.entry')?.dataset.value.length ?? -1;
      const changed = (before) => new Promise((resolve) => {
        const observer = new MutationObserver(() => {
          if (shown() !== before) {
            observer.disconnect();
            resolve();
          }
        });
        observer.observe(windows, { subtree: true, attributes: true, attributeFilter: ['data-value'], childList: true });
      });
      // Timed in groups of five, one after the other: the browser's clock
      // counts in steps of 0.1 ms, coarse beside one echo.
      const group = 5;
      const keys = [];
      for (let i = 0; i < n; i += group) {
        const t0 = performance.now();
        for (let j = i; j < i + group; ++j) {
          const redrawn = changed(shown());
          document.dispatchEvent(new KeyboardEvent('keydown', { key: j % 2 ? 'Backspace' : 'a', bubbles: true }));
          await redrawn;
        }
        keys.push((performance.now() - t0) / group);
      }
      const size = JSON.stringify({ t: 'input', root, key: 'Char', text: 'a', mods: 0 }).length;
      const bare = JSON.stringify({ t: 'echo', pad: '' });
      const echo = JSON.stringify({ t: 'echo', pad: 'x'.repeat(Math.max(0, size - bare.length)) });
      const echoes = [];
      const live = window.liveProbe.socket;
      const back = () => new Promise((resolve) => {
        const heard = (e) => {
          if (!String(e.data).startsWith('{"t":"echo"')) return;
          live.removeEventListener('message', heard);
          resolve();
        };
        live.addEventListener('message', heard);
      });
      for (let i = 0; i < n; i += group) {
        const t0 = performance.now();
        for (let j = i; j < i + group; ++j) {
          const answered = back();
          live.send(echo);
          await answered;
        }
        echoes.push((performance.now() - t0) / group);
      }
      return { key: median(keys), echo: median(echoes) };
    };
    // Five runs of a hundred keys and echoes; the median run counts.
    const runs = [];
    for (let i = 0; i < 5; ++i) runs.push(await page.evaluate(measure, 100));
    const middle = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];
    const ratios = runs.map((f) => f.key / f.echo);
    console.log(`web_key_ms = ${middle(runs.map((f) => f.key)).toFixed(3)}`);
    console.log(`web_echo_ms = ${middle(runs.map((f) => f.echo)).toFixed(3)}`);
    console.log(`web_key_ratio = ${middle(ratios).toFixed(2)} (runs: ${ratios.map((x) => x.toFixed(2)).join(' ')})`);
    await page.keyboard.press('Escape');
    await until(() => gone(prompt()), 'the prompt cancelled');
  }],

  ['a workplace command from a script shows on the page', async () => {
    const run = (...args) => execFileSync(bin('workplace'), args, { env: home.env, encoding: 'utf8' });
    run('create', 'WPFolder', 'Scripted', '<WP_DESKTOP>', 'OBJECTID=<SCRIPTED>');
    await until(() => visible(onDesktop('Scripted')), 'the folder the script made');
    run('rename', '<SCRIPTED>', 'Jotted');
    await until(() => visible(onDesktop('Jotted')), 'the title the script gave');
    run('menu', 'Jotted', '~Lock access');
    await until(async () => (await titleOf('Jotted')) === 'Jotted <Private>', 'the lock the script made');
  }],

  ['a script\'s command is answered at once while a modal dialog runs', async () => {
    await onDesktop('Letters').dblclick();
    await until(() => visible(prompt()), 'the password prompt');
    const run = (args) => new Promise((resolve) => execFile(bin('workplace'), args, { env: home.env, encoding: 'utf8' },
      (error, stdout, stderr) => resolve({ code: error ? error.code : 0, stdout, stderr })));
    const read = await run(['info', 'Drafts']);
    assert(read.code === 0 && read.stdout.includes('Drafts'), `info of Drafts, not ${JSON.stringify(read)}`);
    const changed = await run(['rename', 'Drafts', 'Notes']);
    assert(changed.code === 2 && changed.stderr.includes('a dialog is open on the desktop'), `rename refused, not ${JSON.stringify(changed)}`);
    assert(await visible(prompt()), 'the prompt still open');
    await page.keyboard.press('Escape');
    await until(() => gone(prompt()), 'the prompt cancelled');
    assert(await visible(onDesktop('Drafts')), 'Drafts kept its title');
  }],

  ['a newer page takes over and the older one says so', async () => {
    const older = page;
    page = await context.newPage();
    page.on('pageerror', (e) => errors.push(e.message));
    // A duplicated tab carries the live page's secret and takes over at once.
    const secret = await older.evaluate(() => sessionStorage.getItem('workplace-page-secret'));
    await page.addInitScript((s) => {
      if (location.protocol === 'http:') sessionStorage.setItem('workplace-page-secret', s);
    }, secret);
    await page.goto(address.replace(/\?.*/, ''));
    await onDesktop('Letters').waitFor();
    await until(async () => (await older.getByRole('alertdialog').innerText()).includes('another page'), 'the older page told');
    await older.close();
  }],
);

const failed = await runAll(tests, () => page);
if (errors.length) console.log(`page errors: ${errors.join('; ')}`);

// SIGTERM with a window of an "Always locked" folder open: the run ends
// cleanly, the view closes and the folder is locked again in the home.
let status = failed || errors.length ? 1 : 0;
try {
  await onDesktop('Letters').dblclick();
  await typePassword(password);
  await until(() => visible(page.getByRole('region', { name: 'Letters', exact: true })), 'the Letters window');
  server.child.kill('SIGTERM');
  const end = await server.exited;
  assert(end.code === 0, `a clean end on SIGTERM, not ${end.code ?? end.signal}: ${end.stderr}`);
  await until(async () => (await page.getByRole('alertdialog').count()) > 0, 'the page told that the shell ended');
  const told = await page.getByRole('alertdialog').textContent();
  assert(told.includes('The desktop has ended.'), `the page says the desktop ended, not "${told}"`);
  const items = execFileSync(bin('workplace'), ['menu', 'Letters'], { env: home.env, encoding: 'utf8' });
  assert(items.includes('~Unlock access'), 'Letters locked again in the home');
  console.log('ok      SIGTERM ends the desktop cleanly and "Always locked" locks again');
} catch (e) {
  console.log(`FAILED  SIGTERM ends the desktop cleanly\n        ${e.stack || e}`);
  server.child.kill('SIGKILL');
  status = 1;
}
await browser.close();
home.remove();
process.exit(status);
