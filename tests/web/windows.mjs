// windows.mjs: the window layer as a person meets it at 1280 x 800, in
// headless Chromium: one click on a lower window's close button closes it
// (an "Always locked" folder locks again), a click activates a window and
// its keys go to it, frames move, size and maximize and stay on the page,
// Hide puts a window aside and the window list (Ctrl+Esc, the status line,
// the desktop's menu) switches to one or brings one back, a message box
// over the lock-up dialog is on top and whole, and a folder
// window opens again where it was left after a restart; an icon dragged
// from one folder window onto another's background moves there, its
// middle where it was let go, and one dragged onto a locked folder's icon stays,
// the reason said.  Skips (77) like run.mjs.
import { execFileSync } from 'node:child_process';
import {
  assert, bin, browserOrSkip, desktopIcon, desktopSpot, dragTo, endRun, freshAddress, gone, iconTitle, liveConnectionProbe, makeHome,
  runAll, serve, settled, shot, until, visible, windowNamed,
} from './harness.mjs';

const launch = await browserOrSkip();

// Letters is "Always locked"; Drafts and Tray are plain folders, Drafts
// holding a folder, a shadow of Tray and two notes.  A lock-up password is set.
const home = makeHome();
const wp = (args, input = '') => execFileSync(bin('workplace'), args, { env: home.env, encoding: 'utf8', input });
wp(['setup', 'Letters', 'CLOSELOCK=YES']);
wp(['create', 'WPFolder', 'Tray', '<WP_DESKTOP>', 'OBJECTID=<TRAY>']);
wp(['create', 'WPFolder', 'Plans', '<DRAFTS>']);
wp(['shadow', '<TRAY>', '<DRAFTS>']);
wp(['create', 'WPObject', 'First note', '<DRAFTS>']);
wp(['create', 'WPObject', 'Second note', '<DRAFTS>']);
wp(['lockup'], 'moonlit\nmoonlit\n');
delete home.env.DISPLAY;
delete home.env.WAYLAND_DISPLAY;

let server = serve(home);
const browser = await launch();
const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
// The page's own connection, to know when the shell has taken every input sent.
await context.addInitScript(liveConnectionProbe);
let page = await context.newPage();
const errors = [];
page.on('pageerror', (e) => errors.push(e.message));
await page.goto(await server.address);
await desktopIcon(page, 'Letters').waitFor();

const box = (locator) => locator.boundingBox();
const isActive = (win) => win.evaluate((w) => w.classList.contains('active'));
const inside = (a, b) => a.x >= b.x - 1 && a.y >= b.y - 1 && a.x + a.width <= b.x + b.width + 1 && a.y + a.height <= b.y + b.height + 1;
const viewport = { x: 0, y: 0, width: 1280, height: 800 };

// A double click on the icon's image: on the title of an icon already
// selected, the first click begins an edit of the title.
async function open(name) {
  await desktopIcon(page, name).locator('img').dblclick();
  const win = windowNamed(page, name);
  await until(() => visible(win), `the ${name} window`);
  return win;
}

// Drags a frame's part by (dx, dy) pixels, grabbed where it shows on the
// page.
async function pull(part, dx, dy) {
  // Grabbed where the part rests once the shell has followed every move
  // before: a slow shell may still be moving it.
  await settled(page);
  const b = await box(part);
  const from = Math.max(b.x, 0);
  const to = Math.min(b.x + b.width, page.viewportSize().width);
  const x = from + Math.min((to - from) / 2, 60);
  const y = b.y + b.height / 2;
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.move(x + dx, y + dy, { steps: 6 });
  await page.mouse.up();
}

// Ends the desktop and starts it again, on a new page.
async function restart() {
  server.child.kill('SIGTERM');
  await server.exited;
  await page.close();
  server = serve(home);
  page = await context.newPage();
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(await server.address);
}

const tests = [
  ['one click on the close button of a lower window closes it, and "Always locked" locks again', async () => {
    const letters = await open('Letters');
    const drafts = await open('Drafts');
    assert(await isActive(drafts) && !(await isActive(letters)), 'Drafts on top and active, Letters below');
    await letters.getByRole('button', { name: 'Close' }).click();
    await until(() => gone(letters), 'the Letters window closed by one click');
    await until(async () => (await iconTitle(page, 'Letters')) === 'Letters <Private>', 'Letters locked again');
    assert(await visible(drafts), 'Drafts still open');
    await drafts.getByRole('button', { name: 'Close' }).click();
    await until(() => gone(drafts), 'Drafts closed');
  }],

  ['a click activates a window and its keys go to it', async () => {
    const drafts = await open('Drafts');
    const tray = await open('Tray');
    assert(await isActive(tray), 'Tray, opened last, active');
    // The strip of it that Tray does not cover.
    const client = await box(drafts.locator('.client'));
    await page.mouse.click(client.x + 8, client.y + client.height - 40);
    await until(() => isActive(drafts), 'Drafts active after a click on its background');
    assert(!(await isActive(tray)), 'Tray no longer active');
    const zOf = (win) => win.evaluate((w) => Number(w.style.zIndex));
    assert((await zOf(drafts)) > (await zOf(tray)), 'Drafts raised above Tray');
    await shot(page, 'folder-window.png');
    await page.keyboard.press('End');
    const second = drafts.getByRole('option', { name: 'Second note' });
    await until(() => second.evaluate((i) => i.classList.contains('cursored') && i.getAttribute('aria-selected') === 'true'),
      'End moved the cursor in Drafts');
    await until(() => second.evaluate((i) => i === document.activeElement), 'the focus on it');
    await page.keyboard.press('Shift+F4');
    await until(() => gone(drafts), 'Shift+F4 closed the active window');
    await until(() => isActive(tray), 'Tray active again');
    await page.keyboard.press('Shift+F4');
    await until(() => gone(tray), 'and Tray');
  }],

  ['frames move, size and maximize, and stay on the page', async () => {
    const drafts = await open('Drafts');
    const before = await box(drafts);
    await pull(drafts.locator('.titlebar'), 150, 90);
    await until(async () => Math.abs((await box(drafts)).x - before.x - 150) <= 4, 'the window moved with its title bar');
    // Far off the page: the title bar stays on it.
    await pull(drafts.locator('.titlebar'), 3000, 2000);
    await until(async () => (await box(drafts)).x > before.x + 300, 'moved far right');
    const bar = await box(drafts.locator('.titlebar'));
    assert(bar.y >= 0 && bar.y + bar.height <= 800 - 24 + 1 && bar.x <= 1280 - 40, `a title bar to grab on the page, not ${JSON.stringify(bar)}`);
    await pull(drafts.locator('.titlebar'), -2000, -2000);
    // The corner is grabbed where the window rests once the window system
    // has caught up: its title bar at the top, a grip of 40 units of it
    // left on the page.
    const grip = 40 * await page.evaluate(() => {
      // A horizontal unit: a quarter of the dialog font's average character.
      const probe = Object.assign(document.createElement('span'), {
        className: 'unit-probe', textContent: 'abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ',
      });
      document.body.append(probe);
      const width = probe.getBoundingClientRect().width;
      probe.remove();
      return width / 52 / 4;
    });
    await until(async () => {
      const b = await box(drafts);
      return b.y <= 1 && Math.abs(b.x + b.width - grip) <= 2;
    }, 'the window as far up and left as it may go');
    const small = await box(drafts);
    await pull(drafts.locator('.edge-se'), 120, 80);
    await until(async () => (await box(drafts)).width > small.width + 100, 'wider from the corner');
    assert((await box(drafts)).height > small.height + 60, 'and taller');
    await pull(drafts.locator('.edge-se'), -2000, -2000);
    await until(async () => (await box(drafts)).width < small.width, 'smaller again');
    const least = await box(drafts);
    assert(least.width > 100 && least.height > 80, `never below its least size, not ${JSON.stringify(least)}`);
    await drafts.locator('.titlebar .label').dblclick();
    await until(async () => (await box(drafts)).width >= 1270, 'maximized by a double click on the title bar');
    assert(inside(await box(drafts), viewport), 'the maximized window within the page');
    await drafts.getByRole('button', { name: 'Restore' }).click();
    await until(async () => (await box(drafts)).width < 1000, 'restored by its button');
    // A smaller page: the window is fitted to it, and its title bar on it.
    await pull(drafts.locator('.edge-se'), 900, 600);
    await page.setViewportSize({ width: 800, height: 600 });
    await until(async () => inside(await box(drafts), { x: 0, y: 0, width: 800, height: 600 - 24 }), 'fitted to a smaller page');
    await page.setViewportSize({ width: 1280, height: 800 });
    await drafts.getByRole('button', { name: 'Close' }).click();
    await until(() => gone(drafts), 'closed');
  }],

  ['the window list switches to a window behind another and brings back a hidden one', async () => {
    // Tray first: Drafts, as the last test left it, covers the Tray icon.
    const tray = await open('Tray');
    await tray.getByRole('button', { name: 'Hide' }).click();
    await until(() => gone(tray), 'Tray put aside');
    const drafts = await open('Drafts');
    const list = windowNamed(page, 'Window list');
    const lines = list.getByRole('listbox', { name: 'Windows:' });
    // Ctrl+Esc: the hidden one listed as such, brought back on top.
    await page.keyboard.press('Control+Escape');
    await until(() => visible(list), 'the window list on Ctrl+Esc');
    const rows = await lines.getByRole('option').allTextContents();
    assert(rows.includes('Drafts') && rows.includes('Tray (hidden)'), `the windows listed: ${rows}`);
    await lines.getByRole('option', { name: 'Tray (hidden)' }).click();
    await list.getByRole('button', { name: 'Switch to' }).click();
    await until(() => gone(list), 'the list ended');
    const back = windowNamed(page, 'Tray');
    await until(() => visible(back), 'Tray shown again');
    await until(() => isActive(back), 'and active');
    // The status line's button: Drafts, behind Tray, raised above it.
    await page.getByRole('button', { name: 'Window list' }).click();
    await until(() => visible(list), 'the window list from the status line');
    await lines.getByRole('option', { name: 'Drafts' }).click();
    await page.keyboard.press('Enter');
    await until(() => isActive(drafts), 'Drafts active');
    const zOf = (win) => win.evaluate((w) => Number(w.style.zIndex));
    assert((await zOf(drafts)) > (await zOf(back)), 'Drafts raised above Tray');
    // The desktop's menu: close one from the list.
    const spot = await desktopSpot(page);
    await page.mouse.click(spot.x, spot.y, { button: 'right' });
    await page.getByRole('menu', { name: 'Desktop' }).getByRole('menuitem', { name: 'Window list' }).click();
    await until(() => visible(list), 'the window list from the desktop\'s menu');
    await lines.getByRole('option', { name: 'Tray' }).click();
    await list.getByRole('button', { name: 'Close' }).click();
    await until(() => gone(back), 'Tray closed from the list');
    await drafts.getByRole('button', { name: 'Close' }).click();
    await until(() => gone(drafts), 'Drafts closed');
  }],

  ['F1 and the desktop\'s "Help" show the keys and what the lock does', async () => {
    const help = page.getByRole('alertdialog', { name: 'Help' });
    const drafts = await open('Drafts');
    // From a folder window as from the desktop.
    await page.keyboard.press('F1');
    await until(() => visible(help), 'the help on F1');
    const text = await help.textContent();
    for (const words of ['Ctrl+Esc: the window list', 'Shift+F10', 'Always locked', 'Lockup now'])
      assert(text.includes(words), `the help names ${words}: ${text}`);
    await page.keyboard.press('Enter');
    await until(() => gone(help), 'closed by Enter');
    await until(() => isActive(drafts), 'Drafts active again');
    await drafts.getByRole('button', { name: 'Close' }).click();
    await until(() => gone(drafts), 'Drafts closed');
    const spot = await desktopSpot(page);
    await page.mouse.click(spot.x, spot.y, { button: 'right' });
    await page.getByRole('menu', { name: 'Desktop' }).getByRole('menuitem', { name: 'Help' }).click();
    await until(() => visible(help), 'the help from the desktop\'s menu');
    await page.keyboard.press('Escape');
    await until(() => gone(help), 'closed by Escape');
  }],

  ['a message box over the lock-up dialog is on top, its OK inside its frame', async () => {
    const spot = await desktopSpot(page);
    await page.mouse.click(spot.x, spot.y, { button: 'right' });
    await page.getByRole('menu', { name: 'Desktop' }).getByRole('menuitem', { name: 'Lockup now' }).click();
    const lock = windowNamed(page, 'Desktop locked');
    await until(() => visible(lock), 'the lock-up dialog');
    await page.keyboard.type('wrong');
    await page.keyboard.press('Enter');
    const wrong = page.getByRole('alertdialog', { name: 'Wrong password !' });
    await until(() => visible(wrong), 'the box');
    const frame = await box(wrong);
    const topmost = await page.evaluate(({ x, y }) => document.elementFromPoint(x, y)?.closest('[role=alertdialog]')?.getAttribute('aria-labelledby'),
      { x: frame.x + frame.width / 2, y: frame.y + frame.height / 2 });
    assert(topmost === (await wrong.getAttribute('aria-labelledby')), 'the box the topmost element at its centre');
    const ok = await box(wrong.getByRole('button', { name: 'OK' }));
    assert(inside(ok, frame), `OK ${JSON.stringify(ok)} inside the box ${JSON.stringify(frame)}`);
    const zOf = (l) => l.evaluate((w) => Number(w.style.zIndex));
    assert((await zOf(wrong)) > (await zOf(lock)), 'the box above the lock-up dialog');
    await shot(page, 'lockup-wrong-password.png');
    await page.keyboard.press('Enter');
    await until(() => gone(wrong), 'the box closed');
    await page.keyboard.type('moonlit');
    await page.keyboard.press('Enter');
    await until(() => gone(lock), 'the lock-up ended');
    await desktopIcon(page, 'Drafts').waitFor();
  }],

  ['a page of another size that takes the desktop over has its windows maximized to it', async () => {
    const wide = await browser.newContext({ viewport: { width: 1920, height: 1080 } });
    const newer = await wide.newPage();
    newer.on('pageerror', (e) => errors.push(e.message));
    await newer.goto(freshAddress(home));
    const showHere = (p) => p.getByRole('button', { name: 'Show the desktop here' });
    await until(() => visible(showHere(newer)), 'the newer page asking');
    await showHere(newer).click();
    await desktopIcon(newer, 'Drafts').locator('img').dblclick();
    const drafts = windowNamed(newer, 'Drafts');
    await until(() => visible(drafts), 'Drafts on the newer page');
    await drafts.locator('.titlebar .label').dblclick();
    await until(async () => (await box(drafts)).width >= 1910, 'maximized to the newer page\'s width');
    assert(inside(await box(drafts), { x: 0, y: 0, width: 1920, height: 1080 }), 'within the newer page');
    await drafts.getByRole('button', { name: 'Restore' }).click();
    await drafts.getByRole('button', { name: 'Close' }).click();
    await until(() => gone(drafts), 'closed');
    await wide.close();
    // Back to the first page, at its own size.
    await until(() => visible(showHere(page)), 'the first page offering to show it');
    await showHere(page).click();
    await desktopIcon(page, 'Drafts').waitFor();
    const again = await open('Drafts');
    await again.locator('.titlebar .label').dblclick();
    await until(async () => Math.abs((await box(again)).width - 1280) <= 10, 'maximized to the first page again');
    await again.getByRole('button', { name: 'Restore' }).click();
    await again.getByRole('button', { name: 'Close' }).click();
    await until(() => gone(again), 'closed');
  }],

  ['a folder window opens again where it was left, after a restart too', async () => {
    const drafts = await open('Drafts');
    // Each pull begins once the window system has drawn the one before;
    // the corner first, while it shows on the page.
    const near = (a, b) => Math.abs(a - b) <= 4;
    const opened = await box(drafts);
    await pull(drafts.locator('.edge-se'), -60, -40);
    await until(async () => {
      const b = await box(drafts);
      return near(b.width, opened.width - 60) && near(b.height, opened.height - 40);
    }, 'the window made smaller');
    const smaller = await box(drafts);
    await pull(drafts.locator('.titlebar'), 240, 160);
    await until(async () => {
      const b = await box(drafts);
      return near(b.x, smaller.x + 240) && near(b.y, smaller.y + 160);
    }, 'the window moved');
    const left = await box(drafts);
    await drafts.getByRole('button', { name: 'Close' }).click();
    await until(() => gone(drafts), 'closed');
    const again = await open('Drafts');
    await until(async () => JSON.stringify(await box(again)) === JSON.stringify(left), `reopened in the same place: ${JSON.stringify(left)}`);
    // The desktop ends with the window open, and starts again.
    await restart();
    await desktopIcon(page, 'Drafts').waitFor();
    const restarted = await open('Drafts');
    await until(async () => JSON.stringify(await box(restarted)) === JSON.stringify(left), `where it was left: ${JSON.stringify(left)}`);
  }],

  ['a drop lies where it was let go, after a restart too, and Arrange and Sort flow the icons again', async () => {
    const left = windowNamed(page, 'Drafts');
    if (await visible(left)) {
      await left.getByRole('button', { name: 'Close' }).click();
      await until(() => gone(left), 'Drafts closed');
    }
    const tray = () => desktopIcon(page, 'Tray');
    const flowed = await box(tray());
    // An empty place low on the desktop.
    const to = { x: 900, y: 560 };
    const grabbed = { x: flowed.x + flowed.width / 2, y: flowed.y + 16 };
    const release = await dragTo(page, flowed, to);
    await release();
    const near = (a, b) => Math.abs(a.x - b.x) <= 4 && Math.abs(a.y - b.y) <= 4;
    const want = { x: flowed.x + to.x - grabbed.x, y: flowed.y + to.y - grabbed.y };
    await until(async () => near(await box(tray()), want), `Tray where it was let go: ${JSON.stringify(want)}`);
    const placed = await box(tray());
    await restart();
    await tray().waitFor();
    await until(async () => near(await box(tray()), placed), 'Tray where it was left after a restart');
    const spot = await desktopSpot(page);
    // The desktop's menu once the one before it has ended; asked again when
    // a loaded machine let the press go to the menu still ending.
    const desktopMenu = async (item) => {
      const menu = page.getByRole('menu', { name: 'Desktop' });
      await until(() => gone(page.getByRole('menu')), 'no menu open');
      for (let tries = 0; ; ++tries) {
        await page.mouse.click(spot.x, spot.y, { button: 'right' });
        try {
          await until(() => visible(menu), 'the desktop\'s menu', 5000);
          break;
        } catch (e) {
          if (tries === 2) throw e;
        }
      }
      await menu.getByRole('menuitem', { name: item, exact: true }).click();
    };
    await desktopMenu('Arrange');
    await until(async () => near(await box(tray()), flowed), 'Tray flowed into its cell again');
    await desktopMenu('Sort by name');
    const order = () => page.locator('#desktop .icon').evaluateAll((icons) => icons
      .sort((a, b) => Number(a.getAttribute('aria-posinset')) - Number(b.getAttribute('aria-posinset')))
      .map((i) => i.dataset.name));
    await until(async () => {
      const names = await order();
      return JSON.stringify(names) === JSON.stringify([...names].sort((a, b) => a.toUpperCase() < b.toUpperCase() ? -1 : 1));
    }, 'the icons in the order of their names');
  }],

  ['an icon dropped on another folder window lies where it was let go, and a locked folder refuses it', async () => {
    const near = (a, b) => Math.abs(a.x - b.x) <= 4 && Math.abs(a.y - b.y) <= 4;
    const drafts = await open('Drafts');
    const tray = await open('Tray');
    // Side by side, Drafts' narrowed: a press on its icon raises it, and
    // it must not cover Tray's then.
    const d = await box(drafts);
    if (d.width > 560) await pull(drafts.locator('.edge-e'), 560 - d.width, 0);
    await until(async () => (await box(drafts)).width <= 564, 'Drafts narrowed');
    const right = (await box(drafts)).x + 580;
    const t = await box(tray);
    await pull(tray.locator('.titlebar'), right - t.x, 0);
    await until(async () => Math.abs((await box(tray)).x - right) <= 4, 'Tray\'s window beside it');
    const note = drafts.getByRole('option', { name: 'First note', exact: true });
    const from = await box(note);
    // A spot of Tray's background on the page.
    const within = await box(tray.getByRole('listbox'));
    const to = { x: (within.x + Math.min(within.x + within.width, 1280)) / 2, y: (within.y + Math.min(within.y + within.height, 760)) / 2 };
    const release = await dragTo(page, from, to);
    await until(() => page.evaluate(() => document.body.matches('.dragging:not(.nodrop)')), 'Tray taking the drop');
    await release();
    const moved = tray.getByRole('option', { name: 'First note', exact: true });
    await until(() => visible(moved), 'the note in Tray');
    await until(() => gone(note), 'and no longer in Drafts');
    const middle = (b) => ({ x: b.x + b.width / 2, y: b.y + b.height / 2 });
    await until(async () => near(middle(await box(moved)), to), `the note's middle where it was let go: ${JSON.stringify(to)}`);

    // Letters is "Always locked", locked again since its window closed.
    await until(() => page.locator('#desktop .icon[data-locked]').count(), 'Letters locked');
    const other = drafts.getByRole('option', { name: 'Second note', exact: true });
    const letters = await box(desktopIcon(page, 'Letters'));
    const refused = await dragTo(page, await box(other), { x: letters.x + letters.width / 2, y: letters.y + 16 });
    await until(() => page.evaluate(() => document.body.matches('.dragging.nodrop')), 'Letters refusing the drop');
    await refused();
    await until(async () => (await page.getByRole('alert').textContent()).includes('Letters takes nothing dropped on it'),
      'the refusal said with its reason');
    await until(() => page.evaluate(() => !document.body.classList.contains('dragging')), 'the drag ended');
    assert(await visible(other), 'the refused note still in Drafts');
    for (const win of [tray, drafts]) await win.getByRole('button', { name: 'Close' }).click();
    await until(async () => (await gone(tray)) && (await gone(drafts)), 'the windows closed');
  }],
];

await endRun(await runAll(tests, () => page), errors, browser, server, home);
