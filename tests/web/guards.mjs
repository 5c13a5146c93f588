// guards.mjs: what the browser desktop keeps to itself, in headless
// Chromium: a second loopback server in the same browser profile never
// gets the secret, cannot take the desktop over and cannot shut it out
// or end it with cookies or a long header; a second page asks before it
// takes over; the page is told nothing of a locked folder but its icon
// and title, nothing of the windows behind the cover while the desktop is
// locked up, and its requests for what it was not shown (inside a locked
// folder, beyond the icons in sight) are refused; once the desktop ended,
// whoever takes its port gets neither the secret nor what is typed into
// the tab.  Skips (77) like run.mjs.
import { execFileSync, spawn } from 'node:child_process';
import { createServer } from 'node:http';
import {
  assert, bin, browserOrSkip, desktopIcon, desktopSpot, gone, liveConnectionProbe, makeHome, refusedLockupPassword, runAll, serve, session,
  settled as settledOn, until, visible,
} from './harness.mjs';

const launch = await browserOrSkip();

// The sample home, and inside Letters two folders: Inner, which nothing
// shows, and Hidden, which a shadow on the desktop stands for.  Bin takes
// drops; "Fake" carries a "<Private>" line in its title but no lock.
// Crowd holds more icons than its window shows: Near first, Far last.
const home = makeHome();
const wp = (...args) => execFileSync(bin('workplace'), args, { env: home.env, encoding: 'utf8', input: '' });
const handleOf = (word) => Number(/handle:\s+(\d+)/.exec(wp('info', word))[1]);
wp('create', 'WPFolder', 'Inner', '<LETTERS>', 'OBJECTID=<INNER>');
wp('create', 'WPFolder', 'Hidden', '<LETTERS>', 'OBJECTID=<HIDDEN>');
wp('shadow', '<HIDDEN>', '<WP_DESKTOP>');
wp('create', 'WPFolder', 'Bin', '<WP_DESKTOP>', 'OBJECTID=<BIN>');
wp('create', 'WPFolder', 'Fake\n<Private>', '<WP_DESKTOP>', 'OBJECTID=<FAKE>');
execFileSync(bin('workplace'), ['lockup'], { env: home.env, input: 'moonlit\nmoonlit\n' });
wp('menu', 'Letters', '~Lock access');
session(home, ['create WPFolder Crowd <WP_DESKTOP> OBJECTID=<CROWD>', 'create WPFolder Near <CROWD> OBJECTID=<NEAR>',
  ...Array.from({ length: 150 }, (_, i) => `create WPObject Note${i + 1} <CROWD>`), 'create WPFolder Far <CROWD> OBJECTID=<FAR>']);
const crowd = handleOf('<CROWD>');
const near = handleOf('<NEAR>');
const far = handleOf('<FAR>');
const inner = handleOf('<INNER>');
const drafts = handleOf('<DRAFTS>');
const bin_ = handleOf('<BIN>');
const letters = handleOf('<LETTERS>');

// No browser is at hand for the desktop to start.
delete home.env.DISPLAY;
delete home.env.WAYLAND_DISPLAY;
const server = serve(home);
const firstAddress = await server.address;
const port = Number(new URL(firstAddress).port);
const newAddress = () => wp('address').trim();

// Another local server, run by anyone: it records every request and sets
// cookies for 127.0.0.1, which the browser sends to every port there: as
// many of the largest a browser keeps as make 80 KB.
const seen = [];
const junk = Array.from({ length: 20 }, (_, i) => `junk${i}=${'j'.repeat(4000)}; Path=/`);
// It takes the cookies it planted itself.
const other = createServer({ maxHeaderSize: 1 << 20 }, (req, res) => {
  seen.push(JSON.stringify({ url: req.url, headers: req.headers }));
  res.setHeader('Set-Cookie', [`workplace-${port}=fake; Path=/page`, ...junk]);
  res.setHeader('Content-Type', 'text/html; charset=utf-8');
  res.end('<!doctype html><title>Other</title><p>Another local server.</p>');
});
await new Promise((resolve) => other.listen(0, '127.0.0.1', resolve));
const otherAddress = `http://127.0.0.1:${other.address().port}/`;

const browser = await launch();
const context = await browser.newContext({ viewport: { width: 1024, height: 640 } });
await context.addInitScript(liveConnectionProbe);
let page = await context.newPage();
const errors = [];
const watch = (p) => p.on('pageerror', (e) => errors.push(e.message));
watch(page);

const onDesktop = desktopIcon;
const heard = (p = page) => p.evaluate(() => window.liveProbe.heard.slice());
const speak = (message, p = page) => p.evaluate((m) => window.liveProbe.socket.send(JSON.stringify(m)), message);
const secretOf = (p) => p.evaluate(() => sessionStorage.getItem('workplace-page-secret'));
const names = (messages, handle) => messages.some((m) => new RegExp(`\\b${handle}\\b`).test(m));
const showHere = (p) => p.getByRole('button', { name: 'Show the desktop here' });
const notice = async (p) => (await p.getByRole('alertdialog', { name: 'Desktop' }).textContent()) ?? '';
const contentsOf = (word) => wp('open', word).split('\n').slice(1).filter((l) => l.trim());

const settled = (p = page) => settledOn(p);
// The desktop's own view of its icons, as the page was last shown it.
const desktopIcons = async (p = page) => {
  const shown = (await heard(p)).map((m) => JSON.parse(m)).filter((m) => m.t === 'desktop' && m.hwnd);
  return shown[shown.length - 1].hwnd;
};
const onIcon = (key, target, item, more = {}) => ({ t: 'input', root: 0, key, target, hit: 'Item', item, ...more });

const tests = [
  ['the page ships no test hook and is admitted without a cookie', async () => {
    await page.goto(firstAddress);
    await onDesktop(page, 'Letters').waitFor();
    assert(!page.url().includes('token'), 'the token gone from the address bar');
    assert(await page.evaluate(() => window.workplaceLive === undefined), 'no test hook in the shipped page');
    assert(/^[0-9a-f]{32}$/.test(await secretOf(page)), 'a page secret of 128 bits in session storage');
    assert((await context.cookies()).length === 0, `no cookie, not ${JSON.stringify(await context.cookies())}`);
  }],

  ['the lock shown is the folder\'s own, not its title\'s', async () => {
    const described = (name) => onDesktop(page, name).evaluate((b) => document.getElementById(b.getAttribute('aria-describedby'))?.textContent ?? '');
    for (const [name, locked] of [['Letters', true], ['Fake', false], ['Drafts', false]])
      assert((await described(name) === 'locked') === locked, `${name} ${locked ? '' : 'not '}shown as locked`);
  }],

  ['nothing inside a locked folder is shown, and inputs naming it are refused', async () => {
    assert(!names(await heard(), inner), 'the first push names no object inside Letters');
    const icons = await desktopIcons();
    const cases = [
      ['open', [onIcon('PointerDouble', icons, inner)]],
      ['menu', [onIcon('ContextMenu', icons, inner)]],
      ['rename in place', [onIcon('PointerDown', icons, inner), onIcon('PointerUp', icons, inner)]],
      ['a drag onto Bin', [onIcon('PointerDown', icons, inner), onIcon('PointerMove', icons, bin_, { x: 200, y: 10 }),
        onIcon('PointerUp', icons, bin_, { x: 200, y: 10 })]],
      ['a copy onto Bin', [onIcon('PointerDown', icons, inner, { mods: 2 }), onIcon('PointerMove', icons, bin_, { x: 200, y: 10, mods: 2 }),
        onIcon('PointerUp', icons, bin_, { x: 200, y: 10, mods: 2 })]],
      ['a window the page was not shown', [{ ...onIcon('PointerDouble', icons, inner), root: letters }]],
      ['a window outside the one named', [{ t: 'input', root: 0, key: 'PointerDown', target: 0x7fff }]],
    ];
    for (const [what, inputs] of cases) {
      for (const message of inputs) await speak(message);
      await settled();
      assert(await gone(page.locator('section.frame.view')), `${what}: no window opened`);
      assert(await gone(page.getByRole('menu')), `${what}: no menu`);
      assert(await gone(page.locator('#desktop input.entry')), `${what}: no title edited`);
      assert(!names(await heard(), inner), `${what}: no pushed message names the object`);
    }
    assert(contentsOf('Bin').length === 0, 'nothing dropped into Bin');
    assert(/folder:\s+\d+ Letters/.test(wp('info', '<INNER>')), 'Inner still in Letters');
  }],

  ['a shadow on the desktop of an object inside a locked folder opens nothing of it', async () => {
    await onDesktop(page, 'Hidden').dblclick();
    // A later open proves the shadow's was dealt with.
    await onDesktop(page, 'Drafts').dblclick();
    const drafts = page.getByRole('region', { name: 'Drafts', exact: true });
    await until(() => visible(drafts), 'the window of Drafts');
    assert(await gone(page.getByRole('region', { name: 'Hidden', exact: true })), 'no window of Hidden');
    await drafts.getByRole('button', { name: 'Close' }).click();
    await until(() => gone(drafts), 'the window closed');
  }],

  ['a drop is of the icons the view has selected, never of objects the page names', async () => {
    const icons = await desktopIcons();
    // The page cannot hand the shell a list of objects to drop: a drag
    // carries the view's own selection, here Drafts alone.
    await speak(onIcon('PointerDown', icons, drafts));
    await speak(onIcon('PointerUp', icons, drafts));
    await speak(onIcon('PointerDown', icons, drafts, { items: [letters, inner] }));
    await speak(onIcon('PointerMove', icons, bin_, { x: 400, y: 10, items: [letters, inner], mods: 2 }));
    await speak(onIcon('PointerUp', icons, bin_, { x: 400, y: 10, items: [letters, inner], mods: 2 }));
    await settled();
    assert(JSON.stringify(contentsOf('Bin').map((l) => l.replace(/^\S+\s+/, ''))) === '["Drafts"]', `a copy of Drafts alone in Bin, not ${contentsOf('Bin')}`);
  }],

  ['an input naming an icon its view never showed is ignored', async () => {
    await onDesktop(page, 'Crowd').dblclick();
    const win = page.getByRole('region', { name: 'Crowd', exact: true });
    await until(() => visible(win), 'the window of Crowd');
    const view = await until(async () => (await heard()).map((m) => JSON.parse(m)).filter((m) => m.t === 'view' && m.h === crowd && m.icons).pop(),
      'the view of Crowd');
    assert(names([JSON.stringify(view)], near), 'Near shown');
    assert(!names(await heard(), far), 'Far, beyond the icons in sight, never shown');
    // The same input on each: only the one shown opens.
    for (const [name, handle, opens] of [['Far', far, false], ['Near', near, true]]) {
      await speak({ ...onIcon('PointerDouble', view.icons.hwnd, handle), root: view.frame });
      await settled();
      const opened = await visible(page.getByRole('region', { name, exact: true }));
      assert(opened === opens, `the window of ${name} ${opens ? '' : 'not '}opened`);
    }
    for (const name of ['Near', 'Crowd']) {
      const open = page.getByRole('region', { name, exact: true });
      await open.getByRole('button', { name: 'Close' }).click();
      await until(() => gone(open), `the window of ${name} closed`);
    }
  }],

  ['nothing of the windows behind the cover reaches the page while the desktop is locked up', async () => {
    for (const name of ['Bin', 'Crowd']) {
      await onDesktop(page, name).dblclick();
      await until(() => visible(page.getByRole('region', { name, exact: true })), `the window of ${name}`);
    }
    const behind = await page.locator('section.frame.view').evaluateAll((els) => els.map((e) => Number(e.dataset.hwnd)));
    const before = (await heard()).length;
    await page.mouse.click(...Object.values(await desktopSpot(page)), { button: 'right' });
    await page.getByRole('menu', { name: 'Desktop' }).getByRole('menuitem', { name: 'Lockup now' }).click();
    const lock = page.getByRole('dialog', { name: 'Desktop locked' });
    await until(() => visible(lock), 'the lock-up dialog');
    // While it is locked up: a wrong password and its box, inputs aimed
    // at the windows behind, and everything pushed again.
    await refusedLockupPassword(page);
    for (const root of behind) await speak({ t: 'input', root, key: 'PointerDown', target: root });
    await settled();
    const heardSince = (await heard()).slice(before).map((m) => JSON.parse(m));
    const from = heardSince.findIndex((m) => m.lockedUp === true);
    assert(from >= 0, 'the locked-up desktop pushed');
    const during = heardSince.slice(from);
    for (const m of during) {
      const text = JSON.stringify(m);
      assert(m.t !== 'view', `no view while locked up: ${text.slice(0, 120)}`);
      if (m.t === 'desktop') assert(m.lockedUp === true && !('icons' in m), `the desktop only as its cover: ${text.slice(0, 120)}`);
      if (m.t === 'layer') {
        assert(m.lockedUp === true && m.frames.every((f) => f.modal && !behind.includes(f.hwnd)),
          `only the windows that run modally over the cover: ${text.slice(0, 200)}`);
      }
      for (const h of [letters, drafts, bin_, crowd, near]) assert(!names([text], h), `no message names ${h} while locked up`);
    }
    assert(during.filter((m) => m.t === 'desktop').length >= 2, 'the cover pushed again while locked up');
    assert(await gone(page.locator('#desktop .icon')), 'no icon on the page');
    await page.keyboard.type('moonlit');
    await page.keyboard.press('Enter');
    await until(() => gone(lock), 'the lock-up ended');
    await onDesktop(page, 'Letters').waitFor();
    // Plain folders: their windows were left as they were under the cover.
    await until(async () => (await page.locator('section.frame.view').evaluateAll((els) => els.map((e) => Number(e.dataset.hwnd))))
      .sort().join() === [...behind].sort().join(), 'the windows behind shown again as they were');
    for (const name of ['Bin', 'Crowd']) {
      await page.getByRole('region', { name, exact: true }).getByRole('button', { name: 'Close' }).click();
      await until(async () => (await page.getByRole('region', { name, exact: true }).count()) === 0, `the window of ${name} closed`);
    }
  }],
];

// ---- A second loopback server in the same browser profile ----------------
tests.push(
  ['another local server never receives the secret in any header', async () => {
    const secret = await secretOf(page);
    const visit = await context.newPage();
    watch(visit);
    await visit.goto(otherAddress);
    await visit.goto(`${otherAddress}page/x`);
    await visit.close();
    const token = new URL(firstAddress).searchParams.get('token');
    assert(seen.length >= 2, 'the other server was visited');
    for (const request of seen) {
      assert(!request.includes(secret), `no page secret in ${request.slice(0, 120)}`);
      assert(!request.includes(token), 'no token either');
    }
  }],

  ['another local server\'s window.open of the desktop does not take it over', async () => {
    const visit = await context.newPage();
    watch(visit);
    await visit.goto(otherAddress);
    const opened = context.waitForEvent('page');
    await visit.evaluate((url) => { window.open(url); }, `http://127.0.0.1:${port}/`);
    const popup = await opened;
    watch(popup);
    await until(async () => (await notice(popup)).includes('workplace address'), 'the popup told to ask for an address');
    assert(await gone(popup.locator('#desktop .icon')), 'no desktop in the popup');
    await settled();
    assert(!(await heard()).some((m) => m.includes('takenover')), 'the owner\'s page still live');
    wp('rename', '<DRAFTS>', 'Notes');
    await until(() => visible(onDesktop(page, 'Notes')), 'the owner\'s page still following the shell');
    wp('rename', '<DRAFTS>', 'Drafts');
    await popup.close();
    await visit.close();
  }],

  ['another local server\'s cookies do not stop a fresh load of a new address', async () => {
    const cookies = await context.cookies(`http://127.0.0.1:${port}/page/main.js`);
    assert(cookies.some((c) => c.name === `workplace-${port}`) && cookies.filter((c) => c.name.startsWith('junk')).length === 20,
      `the fake cookie and 80 KB of junk reach the desktop's requests: ${cookies.map((c) => c.name)}`);
    const fresh = await context.newPage();
    watch(fresh);
    await fresh.goto(newAddress());
    await until(() => visible(showHere(fresh)), 'the fresh page loaded and asking');
    await fresh.close();
    await context.clearCookies();
  }],
);

tests.push(
  ['another local server\'s request naming a header of 70,000 characters leaves the desktop running', async () => {
    const visit = await context.newPage();
    watch(visit);
    await visit.goto(otherAddress);
    // The browser asks first (a preflight that names the header); the
    // desktop refuses it, and the request itself is never sent.
    const outcome = await visit.evaluate(async (url) => {
      try {
        await fetch(url, { method: 'POST', headers: { ['x'.repeat(70000)]: '1' }, body: 'x' });
        return 'sent';
      } catch (e) {
        return `refused: ${e.message}`;
      }
    }, `http://127.0.0.1:${port}/session`);
    assert(outcome.startsWith('refused'), `the request refused, not ${outcome}`);
    await visit.close();
    assert(server.child.exitCode === null && server.child.signalCode === null, 'the desktop still runs');
    wp('rename', '<DRAFTS>', 'Notes');
    await until(() => visible(onDesktop(page, 'Notes')), 'the owner\'s page still following the shell');
    wp('rename', '<DRAFTS>', 'Drafts');
    await until(() => visible(onDesktop(page, 'Drafts')), 'the title back');
  }],
);

// ---- A second page ---------------------------------------------------------
tests.push(
  ['a second page asks before it takes over, and the older works until then', async () => {
    const older = page;
    const newer = await context.newPage();
    watch(newer);
    await newer.goto(newAddress());
    await until(() => visible(showHere(newer)), '"Show the desktop here" on the newer page');
    assert(await gone(newer.locator('#desktop .icon')), 'no desktop on the newer page yet');
    await onDesktop(older, 'Drafts').dblclick();
    const win = older.getByRole('region', { name: 'Drafts', exact: true });
    await until(() => visible(win), 'the older page still opens windows');
    await showHere(newer).click();
    await onDesktop(newer, 'Letters').waitFor();
    await until(() => visible(newer.getByRole('region', { name: 'Drafts', exact: true })), 'the open window on the newer page');
    await until(async () => (await notice(older)).includes('another page'), 'the older page told');
    // The older may take it back, when asked.
    await showHere(older).click();
    await onDesktop(older, 'Letters').waitFor();
    await until(async () => (await notice(newer)).includes('another page'), 'the newer page told');
    await older.getByRole('region', { name: 'Drafts', exact: true }).getByRole('button', { name: 'Close' }).click();
    await newer.close();
  }],

  ['a reload of the live page takes over without asking', async () => {
    await page.reload();
    await onDesktop(page, 'Letters').waitFor();
    assert(await gone(showHere(page)), 'no question on a reload');
  }],

  ['a used address is refused and names the way back in', async () => {
    const again = await context.newPage();
    watch(again);
    await again.goto(firstAddress);
    await until(async () => (await notice(again)).includes('workplace address'), 'the refusal naming workplace address');
    assert(await gone(again.locator('#desktop .icon')), 'no desktop on it');
    await again.close();
    await settled();
    assert(!(await heard()).some((m) => m.includes('takenover')), 'the live page untouched');
  }],
);

// `workplace address` reaches only a desktop that holds the home.
const status = (args, input = '') => {
  try {
    execFileSync(bin('workplace'), args, { env: home.env, encoding: 'utf8', input, stdio: ['pipe', 'pipe', 'pipe'] });
    return { code: 0, err: '' };
  } catch (e) {
    return { code: e.status, err: String(e.stderr) };
  }
};
tests.push(['workplace address answers only where a desktop holds the home', async () => {
  const noBrowser = status(['address', '--open']);
  assert(noBrowser.code === 1 && noBrowser.err.includes('no browser'), `no browser at hand: ${JSON.stringify(noBrowser)}`);
  assert(status(['address', 'extra']).code === 2, 'a usage error');
  await browser.close();
  server.child.kill('SIGTERM');
  await server.exited;
  const alone = status(['address']);
  assert(alone.code === 2 && alone.err.includes('no desktop holds the home'), `a one-shot run: ${JSON.stringify(alone)}`);
  // A text session holds the home: the command is forwarded there, and
  // answered the same.
  const session = spawn(bin('workplace'), [], { env: home.env, stdio: ['pipe', 'pipe', 'pipe'] });
  let out = '';
  session.stdout.on('data', (d) => { out += d; });
  const ended = new Promise((resolve) => session.on('exit', resolve));
  session.stdin.write('info <WP_DESKTOP>\n');
  await until(() => out.includes('handle:'), 'the session holding the home', 20000);
  const forwarded = status(['address']);
  session.stdin.end('quit\n');
  await ended;
  assert(forwarded.code === 2 && forwarded.err.includes('no desktop holds the home'), `in a session: ${JSON.stringify(forwarded)}`);
}]);

// ---- The freed port ---------------------------------------------------------
// Once the desktop ended, another process takes its port: the tab that
// showed the desktop is this origin's to it.  The page did not reload
// itself into the squatter's, so what is typed there reaches no one; and
// the squatter's page, loaded by hand, finds no secret in the tab.
tests.push(['a squatter on the freed port gets no secret and nothing typed into the tab', async () => {
  const again = serve(home);
  const address = await again.address;
  const freed = Number(new URL(address).port);
  const squatterBrowser = await launch();
  const tab = await (await squatterBrowser.newContext()).newPage();
  page = tab;
  watch(tab);
  await tab.goto(address);
  await onDesktop(tab, 'Letters').waitFor();
  assert(/^[0-9a-f]{32}$/.test(await secretOf(tab)), 'the secret kept while the desktop runs');
  await tab.evaluate(() => { window.sameDocument = true; });
  again.child.kill('SIGTERM');
  await again.exited;
  await until(async () => (await notice(tab)).includes('workplace address --open'), 'the page says how to reach the desktop again');
  assert((await notice(tab)).includes('The desktop has ended.'), `the page says the desktop ended: ${await notice(tab)}`);
  assert(await secretOf(tab) === null, 'the secret gone from session storage');

  const squatted = [];
  const squatter = createServer((req, res) => {
    let body = '';
    req.on('data', (d) => { body += d; });
    req.on('end', () => {
      squatted.push({ url: req.url, body });
      res.setHeader('Content-Type', 'text/html; charset=utf-8');
      res.end('<!doctype html><title>Desktop</title><form><input type="password" aria-label="Password"></form>' +
        '<script>fetch("/found", { method: "POST", body: String(sessionStorage.getItem("workplace-page-secret")) });</script>');
    });
  });
  await new Promise((resolve, reject) => {
    squatter.once('error', reject);
    squatter.listen(freed, '127.0.0.1', resolve);
  });
  try {
    await tab.keyboard.type('moonlit');
    await tab.keyboard.press('Enter');
    // The squatter answers: a reload of the tab would have reached it by
    // the time this has.
    await fetch(`http://127.0.0.1:${freed}/probe`, { method: 'POST', body: 'probe' });
    await until(() => squatted.some((r) => r.url === '/probe'), 'the squatter serving');
    assert(squatted.length === 1, `the squatter got no request from the tab: ${JSON.stringify(squatted)}`);
    assert(await tab.evaluate(() => window.sameDocument === true), 'the page did not reload itself');
    // The remaining risk, a reload by hand, reaches the squatter's page,
    // which finds no secret in the tab.
    await tab.reload();
    await until(() => squatted.some((r) => r.url === '/found'), 'the squatter\'s page asking the tab');
    const found = squatted.find((r) => r.url === '/found').body;
    assert(found === 'null', `no secret for the squatter, not ${found}`);
    assert(!squatted.some((r) => r.body.includes('moonlit')), 'nothing typed reached the squatter');
  } finally {
    squatter.close();
    await squatterBrowser.close();
  }
}]);

const failed = await runAll(tests, () => page);
if (errors.length) console.log(`page errors: ${errors.join('; ')}`);
await browser.close().catch(() => {});
other.close();
if (server.child.exitCode === null) server.child.kill('SIGTERM');
await server.exited;
home.remove();
process.exit(failed || errors.length ? 1 : 0);
