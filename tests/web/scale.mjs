// scale.mjs: what many objects cost, at 1920 x 1080 in headless Chromium.
// A folder of 200 objects opens in a window that stays within the page and
// scrolls (the wheel, End), the page itself never scrolling; and the
// figures of a desktop of 20,000 objects against one of 10, each on its
// own home and desktop in the same run: the first load to the icons drawn
// (web_load_ms) and a double click on a locked folder to its prompt drawn
// (web_open_ratio), and the same at 100,000 objects (web_load_100k_ms,
// web_open_100k_ratio, over the same desktop of 10).  Skips (77) like
// run.mjs.
import {
  assert, browserOrSkip, desktopIcon, gone, makeHome, runAll, serve, session, shot, until, visible, windowNamed,
} from './harness.mjs';

const launch = await browserOrSkip();
const browser = await launch();
const viewport = { width: 1920, height: 1080 };

// The moment the page first drew an icon, and the moment a press began
// and a modal window was drawn after it, by the page's own clock.
function timings() {
  window.timings = { firstIcon: null, pressed: null, modal: null };
  new MutationObserver(() => {
    const t = window.timings;
    if (t.firstIcon === null && document.querySelector('#desktop .icon')) t.firstIcon = performance.now();
    if (t.pressed !== null && t.modal === null && document.querySelector('#windows > .frame.modal:not([hidden])')) t.modal = performance.now();
  }).observe(document, { subtree: true, childList: true, attributes: true });
  document.addEventListener('mousedown', () => {
    window.timings.pressed = performance.now();
    window.timings.modal = null;
  }, true);
}

// A desktop on a home of its own with `count` objects on it (Letters,
// locked, Drafts, and the folders `folders` makes among them), shown at
// 1920 x 1080.
async function desktopOf(count, folders = 0, more = []) {
  const home = makeHome();
  const notes = Array.from({ length: count - 2 - folders }, (_, i) => `create WPObject Note${i + 1} <WP_DESKTOP>`);
  session(home, [...more, ...notes, 'menu Letters "~Lock access"']);
  const server = serve(home);
  const context = await browser.newContext({ viewport });
  await context.addInitScript(timings);
  const page = await context.newPage();
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(await server.address);
  await desktopIcon(page, 'Letters').waitFor({ timeout: 30000 });
  const close = async () => {
    await context.close();
    server.child.kill('SIGTERM');
    await server.exited;
    home.remove();
  };
  return { page, close };
}

const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// The time from a double click on Letters to its prompt drawn, five times.
async function openTimes(page) {
  const times = [];
  for (let i = 0; i < 5; ++i) {
    await desktopIcon(page, 'Letters').dblclick();
    await until(() => page.evaluate(() => window.timings.modal !== null), 'the prompt drawn', 30000);
    times.push(await page.evaluate(() => window.timings.modal - window.timings.pressed));
    await page.keyboard.press('Escape');
    await until(() => gone(windowNamed(page, 'Folder access')), 'the prompt cancelled', 30000);
  }
  return median(times);
}

// The figures of a desktop shown, the load and the open over the small
// desktop's, printed by the names given.
async function figures(desktop, names) {
  const loaded = await desktop.page.evaluate(() => window.timings.firstIcon);
  const drawn = await desktop.page.locator('#desktop .icon').count();
  assert(drawn < 2000, `the desktop drew the icons in sight and a margin, not ${drawn}`);
  const openLarge = await openTimes(desktop.page);
  const openSmall = await openTimes(small.page);
  console.log(`${names.load} = ${loaded.toFixed(1)}`);
  console.log(`${names.open} = ${openLarge.toFixed(2)}`);
  if (names.small) console.log(`${names.small} = ${openSmall.toFixed(2)}`);
  console.log(`${names.ratio} = ${(openLarge / openSmall).toFixed(2)}`);
}

const errors = [];
let page = null;
let small = null;
let large = null;
let huge = null;

const tests = [
  ['a folder of 200 objects scrolls in its window, and the page never scrolls', async () => {
    const many = Array.from({ length: 200 }, (_, i) => `create WPObject Item${i + 1} <MANY>`);
    small = await desktopOf(10, 1, ['create WPFolder Many <WP_DESKTOP> OBJECTID=<MANY>', ...many]);
    page = small.page;
    await desktopIcon(page, 'Many').dblclick();
    const win = windowNamed(page, 'Many');
    await until(() => visible(win), 'the Many window');
    const view = win.getByRole('listbox');
    const within = await win.boundingBox();
    assert(within.x >= 0 && within.y >= 0 && within.x + within.width <= viewport.width && within.y + within.height <= viewport.height,
      `the window within the page: ${JSON.stringify(within)}`);
    assert(await view.evaluate((v) => v.scrollHeight > v.clientHeight), 'more icons than it shows');
    const shownIcons = await view.locator('.icon').count();
    assert(shownIcons < 200, `only the icons in sight and a margin drawn, not ${shownIcons}`);
    await shot(page, 'many-objects.png');
    await view.hover();
    await page.mouse.wheel(0, 300);
    await until(() => view.evaluate((v) => v.scrollTop > 0), 'the wheel scrolled the view');
    await page.keyboard.press('End');
    const last = win.getByRole('option', { name: 'Item200' });
    await until(() => visible(last), 'End shows the last icon');
    await until(() => last.evaluate((i) => {
      const v = i.closest('.iconview').getBoundingClientRect();
      const r = i.getBoundingClientRect();
      return r.top >= v.top - 1 && r.bottom <= v.bottom + 1;
    }), 'the last icon within the window');
    await until(() => last.evaluate((i) => i === document.activeElement), 'and focused');
    const scrolled = await page.evaluate(() => [document.scrollingElement.scrollTop, document.scrollingElement.scrollLeft,
      document.getElementById('desktop').scrollTop, document.body.scrollTop]);
    assert(scrolled.every((s) => s === 0), `the page unscrolled: ${scrolled}`);
    await page.keyboard.press('Home');
    await until(() => view.evaluate((v) => v.scrollTop === 0), 'Home back at the top');
    await page.keyboard.press('Shift+F4');
    await until(() => gone(win), 'closed');
  }],

  ['the figures with 20,000 objects on the desktop', async () => {
    large = await desktopOf(20000);
    page = large.page;
    await figures(large, { load: 'web_load_ms', open: 'web_open_ms', small: 'web_open_small_ms', ratio: 'web_open_ratio' });
    // The desktop's own view scrolls too, and the page never does.
    const desk = page.locator('#desktop .iconview');
    await page.mouse.move(960, 900);
    await page.mouse.wheel(0, 2000);
    await until(() => desk.evaluate((v) => v.scrollTop > 0), 'the desktop view scrolled by the wheel');
    const furthest = () => page.evaluate(() => Math.max(...[...document.querySelectorAll('#desktop .icon')]
      .map((i) => Number(/^Note(\d+)$/.exec(i.getAttribute('aria-label'))?.[1] ?? 0))));
    await until(async () => (await furthest()) > 300, 'the icons further down drawn');
    assert(await page.evaluate(() => document.scrollingElement.scrollTop === 0), 'the page itself unscrolled');
  }],

  ['the figures with 100,000 objects on the desktop', async () => {
    await large.close();
    large = null;
    const made = performance.now();
    huge = await desktopOf(100000);
    page = huge.page;
    console.log(`        the home of 100,000 made and shown in ${((performance.now() - made) / 1000).toFixed(1)} s`);
    await figures(huge, { load: 'web_load_100k_ms', open: 'web_open_100k_ms', ratio: 'web_open_100k_ratio' });
  }],
];

const failed = await runAll(tests, () => page);
if (errors.length) console.log(`page errors: ${errors.join('; ')}`);
for (const d of [small, large, huge]) if (d) await d.close();
await browser.close();
process.exit(failed || errors.length ? 1 : 0);
