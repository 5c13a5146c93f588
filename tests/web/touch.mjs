// touch.mjs: the desktop by finger, at a phone's 390 x 844 and a tablet's
// 1024 x 768.  A finger held on an icon and then moved drags it into a
// folder; a finger held still opens the pop-up menu of what is under it,
// and a tap on an item runs it; two taps open what they are on.  The holds are the test's input, sent as
// the browser's touch events; what they turn into is the window system's.
import {
  assert, browserOrSkip, desktopIcon, desktopSpot, endRun, gone, iconName, liveConnectionProbe, makeHome, runAll, serve, session,
  settled, showDesktopOn, until, visible, windowNamed,
} from './harness.mjs';

const launch = await browserOrSkip();
const home = makeHome();
const sizes = [{ width: 390, height: 844, isMobile: true }, { width: 1024, height: 768, isMobile: false }];
session(home, sizes.map((s) => `create WPObject Note${s.width} <WP_DESKTOP>`));
const server = serve(home);
const browser = await launch();
const errors = [];
let page;
let touch;

async function newPage({ width, height, isMobile }) {
  await page?.context().close();
  const context = await browser.newContext({ viewport: { width, height }, hasTouch: true, isMobile });
  await context.addInitScript(liveConnectionProbe);
  page = await context.newPage();
  page.on('pageerror', (e) => errors.push(e.message));
  touch = await context.newCDPSession(page);
  await showDesktopOn(page, home, iconName('Drafts'), 'tap');
}

const finger = (type, x, y) => touch.send('Input.dispatchTouchEvent', {
  type, touchPoints: type === 'touchEnd' ? [] : [{ x, y }],
});
const middle = async (locator) => {
  const box = await locator.boundingBox();
  return { x: box.x + box.width / 2, y: box.y + box.height / 3 };
};

const tests = sizes.flatMap((size) => [
  [`an icon held and moved by finger goes into a folder at ${size.width} x ${size.height}`, async () => {
    await newPage(size);
    const note = desktopIcon(page, `Note${size.width}`);
    const from = await middle(note);
    const to = await middle(desktopIcon(page, 'Drafts'));
    await finger('touchStart', from.x, from.y);
    // The hold is the input; the window system says when it is long enough.
    await until(() => page.evaluate(() => document.body.classList.contains('touchheld')), 'the finger held');
    // The icon under the finger shows it can be dragged, moving only where motion is welcome.
    const lifted = async () => note.evaluate((el) => ({ outline: getComputedStyle(el).outlineStyle, transform: getComputedStyle(el).transform }));
    assert((await lifted()).outline === 'solid', 'the held icon marked');
    await page.emulateMedia({ reducedMotion: 'reduce' });
    assert((await lifted()).transform === 'none', 'no growing with reduced motion');
    await page.emulateMedia({ reducedMotion: 'no-preference' });
    await until(async () => (await lifted()).transform !== 'none', 'the held icon lifted');
    for (let i = 1; i <= 8; ++i) await finger('touchMove', from.x + ((to.x - from.x) * i) / 8, from.y + ((to.y - from.y) * i) / 8);
    await until(() => page.evaluate(() => document.body.matches('.dragging:not(.nodrop)')), 'Drafts taking the drop');
    await finger('touchEnd');
    await until(() => gone(note), 'the icon gone from the desktop');
    await desktopIcon(page, 'Drafts').locator('img').dblclick();
    const drafts = windowNamed(page, 'Drafts');
    await until(() => visible(drafts.getByRole('option', { name: `Note${size.width}`, exact: true })), 'the icon in Drafts');
    await drafts.getByRole('button', { name: 'Close' }).tap();
    await until(() => gone(drafts), 'Drafts closed');
  }],
  [`a double tap opens a folder at ${size.width} x ${size.height}`, async () => {
    const at = await middle(desktopIcon(page, 'Drafts').locator('img'));
    for (const dx of [0, 2]) {
      await finger('touchStart', at.x + dx, at.y);
      await finger('touchEnd');
    }
    const drafts = windowNamed(page, 'Drafts');
    await until(() => visible(drafts), 'Drafts opened by two taps');
    await drafts.getByRole('button', { name: 'Close' }).tap();
    await until(() => gone(drafts), 'Drafts closed');
  }],
  [`a finger held still opens the menu, a tap runs an item at ${size.width} x ${size.height}`, async () => {
    const spot = await desktopSpot(page);
    await finger('touchStart', spot.x, spot.y);
    // No event comes until the finger is lifted: the window system's clock opens the menu.
    const menu = page.getByRole('menu', { name: 'Desktop' });
    await until(() => visible(menu), 'the desktop menu by a long press');
    await finger('touchEnd');
    assert(await visible(menu), 'the menu stays once the finger is lifted');
    await menu.getByRole('menuitem', { name: 'Window list', exact: true }).tap();
    const list = windowNamed(page, 'Window list');
    await until(() => visible(list), 'the window list run from the menu');
    await page.keyboard.press('Escape');
    await until(() => gone(list), 'the window list closed');
    // A swipe is no long press: the finger moves on at once, and no menu comes.
    const again = await desktopSpot(page);
    await finger('touchStart', again.x, again.y);
    await finger('touchMove', again.x, again.y - 40);
    await finger('touchMove', again.x, again.y - 80);
    // Not a wait: the finger stays down past the menu's time, as a person's would.
    await new Promise((done) => setTimeout(done, 700));
    await finger('touchEnd');
    // The shell has dealt with the release, and a menu due before it would be drawn.
    await settled(page);
    assert(await gone(menu), 'no menu after a swipe');
  }],
]);

const failed = await runAll(tests, () => page);
await endRun(failed, errors, browser, server, home);
