// harness.mjs: what the browser tests stand on: the system's chromium,
// a scratch home made the way a user makes one, `workplace serve` on it,
// waits for what a test tests (polled with a bound, the shell's answer,
// what another process is blocked on), and a screenshot per test kept as
// an artifact.
import { execFileSync, spawn } from 'node:child_process';
import {
  closeSync, existsSync, mkdirSync, mkdtempSync, openSync, readdirSync, readFileSync, readlinkSync, readSync, rmSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { join, delimiter } from 'node:path';
import { createInterface } from 'node:readline';

export const SKIP = 77;

export function findOnPath(names) {
  for (const dir of (process.env.PATH || '').split(delimiter)) {
    for (const name of names) {
      const path = join(dir, name);
      if (existsSync(path)) return path;
    }
  }
  return null;
}

export const build = process.env.WP_BUILD_DIR;
export const bin = (name) => join(build, 'bin', name);

// The system's chromium through Playwright: a function that launches it,
// or the process ends with 77 where it or the node modules are missing
// (with 1 where WORKPLACE_BROWSER_TESTS=required, as in CI).
export async function browserOrSkip() {
  const skip = (why) => {
    console.log(`browser tests skipped: ${why}`);
    process.exit(process.env.WORKPLACE_BROWSER_TESTS === 'required' ? 1 : SKIP);
  };
  if (!build) skip('WP_BUILD_DIR is not set');
  const chromiumPath = findOnPath(['chromium', 'chromium-browser']);
  if (!chromiumPath) skip('chromium is not on PATH');
  let chromium;
  try {
    ({ chromium } = await import('playwright-core'));
  } catch {
    skip('playwright-core is not installed (npm ci in tests/web)');
  }
  // Scroll bars shown, as a person sees them (headless hides them).
  return () => chromium.launch({
    executablePath: chromiumPath,
    args: process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [],
    ignoreDefaultArgs: ['--hide-scrollbars'],
  });
}

// A home with Kivro registered in WPFolder's place, the sample folder
// Letters and a second folder Drafts on the desktop.
export function makeHome() {
  const home = mkdtempSync(join(tmpdir(), 'wpweb-'));
  const env = { ...process.env, WORKPLACE_HOME: home };
  const run = (program, args) => {
    try {
      return execFileSync(program, args, { env, encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
    } catch (e) {
      if (program.endsWith('dravlen') && e.status === 1) return e.stdout;  // 1: the shell accepted it
      throw e;
    }
  };
  run(bin('workplace'), ['register', 'Kivro', 'kivro']);
  run(bin('dravlen'), ['WPFolder', 'Kivro', 'O']);
  run(bin('workplace'), ['create', 'WPFolder', 'Letters', '<WP_DESKTOP>', 'OBJECTID=<LETTERS>']);
  run(bin('workplace'), ['create', 'WPFolder', 'Drafts', '<WP_DESKTOP>', 'OBJECTID=<DRAFTS>']);
  return { home, env, remove: () => rmSync(home, { recursive: true, force: true }) };
}

// Commands run by one session of the shell on the home (many objects
// made in one process), then `quit`.
export function session(home, commands) {
  execFileSync(bin('workplace'), [], { env: home.env, input: `${commands.join('\n')}\nquit\n`, stdio: ['pipe', 'ignore', 'pipe'] });
}

// `workplace serve` on the home; resolves with the address it prints.
export function serve(home) {
  const child = spawn(bin('workplace'), ['serve'], { env: home.env, stdio: ['ignore', 'pipe', 'pipe'] });
  let stderr = '';
  child.stderr.on('data', (d) => { stderr += d; });
  let running = true;
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => {
    running = false;
    resolve({ code, signal, stderr });
  }));
  // However the tests end, the desktop does not outlive them.
  process.on('exit', () => {
    if (running) child.kill('SIGKILL');
  });
  const address = new Promise((resolve, reject) => {
    const lines = createInterface({ input: child.stdout });
    lines.on('line', (line) => {
      const m = /(http:\/\/127\.0\.0\.1:\d+\/\?token=[0-9a-f]+)/.exec(line);
      if (m) resolve(m[1]);
    });
    exited.then((e) => reject(new Error(`workplace serve ended: ${e.code} ${e.stderr}`)));
  });
  return { child, address, exited };
}

// A new address of the running desktop, good for one page.
export const freshAddress = (home) =>
  /(http:\/\/\S+)/.exec(execFileSync(bin('workplace'), ['address'], { env: home.env, encoding: 'utf8' }))[1];

// The running desktop shown on `page`, taken over from the page before it
// when that one has not let go yet; `press` is how the person presses.
export async function showDesktopOn(page, home, iconName, press = 'click') {
  await page.goto(freshAddress(home));
  const takeOver = page.getByRole('button', { name: 'Show the desktop here' });
  const icon = page.locator('#desktop').getByRole('option', { name: iconName });
  await until(async () => (await takeOver.isVisible()) || (await icon.isVisible()), 'the desktop or the offer');
  if (await takeOver.isVisible()) await takeOver[press]();
  await icon.waitFor();
}

// An init script that keeps the page's WebSocket and every message it
// hears (window.liveProbe), for tests that speak on the page's own
// connection or look at what it was sent.
export function liveConnectionProbe() {
  const Native = window.WebSocket;
  const probe = { socket: null, heard: [] };
  window.liveProbe = probe;
  window.WebSocket = class extends Native {
    constructor(...args) {
      super(...args);
      probe.socket = this;
      this.addEventListener('message', (e) => probe.heard.push(String(e.data)));
    }
  };
}

export async function until(check, what, timeout = 15000) {
  const end = Date.now() + timeout;
  let last;
  for (;;) {
    try {
      last = await check();
      if (last) return last;
    } catch (e) {
      last = e;
    }
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}${last instanceof Error ? `: ${last.message}` : ''}`);
    await new Promise((r) => setTimeout(r, 25));   // the poll step of a bounded wait
  }
}

// Once the page has drawn what it holds: it draws at its next frame.
export const nextFrame = (page) => page.evaluate(() => new Promise((drawn) => requestAnimationFrame(() => drawn())));

// The shell takes the page's messages in order: once it has answered a
// hello sent after them (everything shown again, the layer first and the
// desktop after it), it has dealt with everything sent before, and what
// that showed is drawn at the next frame.  The page needs
// liveConnectionProbe.
export async function settled(page) {
  const before = await page.evaluate(() => window.liveProbe.heard.length);
  await page.evaluate(() => window.liveProbe.socket.send(JSON.stringify({ t: 'hello' })));
  await until(async () => {
    const kinds = (await page.evaluate((n) => window.liveProbe.heard.slice(n), before)).map((m) => JSON.parse(m).t);
    const layer = kinds.indexOf('layer');
    return layer >= 0 && kinds.indexOf('desktop', layer) > layer;
  }, 'the shell to answer');
  await nextFrame(page);
}

// The system calls that wait on a descriptor, by architecture: those that
// poll an array of them, and those that read or write one.
const WAITS = {
  x64: { poll: [7, 271], io: [0, 1, 19, 20, 44, 45, 46, 47] },
  arm64: { poll: [73], io: [63, 64, 65, 66, 206, 207, 211, 212] },
};

// Where the descriptors lead that a thread of the process is blocked on
// ("socket:[12]", "pipe:[34]", a path), read from /proc: those it polls
// (from the poll's own array in its memory) and the one it reads or
// writes.  None while every thread runs or waits for something else.
export function waitedOnBy(pid) {
  const calls = WAITS[process.arch] ?? { poll: [], io: [] };
  const at = (fd) => {
    try {
      return readlinkSync(`/proc/${pid}/fd/${fd}`);
    } catch {
      return '';
    }
  };
  const waited = [];
  let tasks = [];
  try {
    tasks = readdirSync(`/proc/${pid}/task`);
  } catch {
    return waited;
  }
  for (const task of tasks) {
    let call;
    try {
      call = readFileSync(`/proc/${pid}/task/${task}/syscall`, 'utf8').trim().split(' ');
    } catch {
      continue;
    }
    const number = Number(call[0]);
    if (calls.io.includes(number)) waited.push(at(Number(call[1])));
    if (!calls.poll.includes(number)) continue;
    const polled = Buffer.alloc(Math.min(Number(call[2]), 64) * 8);   // struct pollfd: fd, events, revents
    try {
      const mem = openSync(`/proc/${pid}/mem`, 'r');
      try {
        readSync(mem, polled, 0, polled.length, BigInt(call[1]));
      } finally {
        closeSync(mem);
      }
    } catch {
      continue;
    }
    for (let i = 0; i < polled.length; i += 8) if (polled.readInt32LE(i) >= 0) waited.push(at(polled.readInt32LE(i)));
  }
  return waited;
}

// A place on the desktop's background that no window covers, for a
// right-click that asks for the desktop's own menu; waited for while what
// was just closed may still be drawn over it.
export function desktopSpot(page) {
  return until(() => page.evaluate(() => {
    const desk = document.getElementById('desktop').getBoundingClientRect();
    for (let y = desk.bottom - 10; y > desk.top; y -= 20)
      for (let x = desk.right - 30; x > desk.left; x -= 20) {
        const el = document.elementFromPoint(x, y);
        if (el && el.closest('#desktop') && !el.closest('.icon')) return { x, y };
      }
    return null;
  }), 'a free place on the desktop');
}

export function assert(condition, what) {
  if (!condition) throw new Error(`expected ${what}`);
}

export const artifacts = build ? join(build, 'web-artifacts') : join(tmpdir(), 'web-artifacts');

// A screenshot of the moment, kept beside those of the tests.
export async function shot(page, name) {
  mkdirSync(artifacts, { recursive: true });
  await page.screenshot({ path: join(artifacts, name) });
}

// The end of a run of one desktop: the browser closed, the desktop ended,
// the home removed, and the status the run ends with.
export async function endRun(failed, errors, browser, server, home) {
  if (errors.length) console.log(`page errors: ${errors.join('; ')}`);
  await browser.close();
  server.child.kill('SIGTERM');
  await server.exited;
  home.remove();
  process.exit(failed || errors.length ? 1 : 0);
}

// What a failed test left running modally (a message box, a dialog, a
// pop-up menu) holds the shell in its loop: Escape ends each, so that the
// next test starts on the desktop rather than failing behind it.
async function endLeftOvers(page) {
  const left = () => page.locator('#windows > .frame:not(.view), #menus > *').count();
  for (let tries = 0; tries < 5; ++tries) {
    const before = await left().catch(() => 0);
    if (before === 0) return;
    await page.keyboard.press('Escape').catch(() => {});
    await until(async () => (await left()) < before, 'a left-over window ended', 3000).catch(() => {});
  }
}

// Runs the tests in order; a screenshot of each is kept, failed or not.
export async function runAll(tests, page) {
  mkdirSync(artifacts, { recursive: true });
  let failed = 0;
  for (const [name, body] of tests) {
    const file = join(artifacts, `${name.replace(/[^a-z0-9]+/gi, '-').toLowerCase()}.png`);
    let passed = true;
    try {
      await body();
      console.log(`ok      ${name}`);
    } catch (e) {
      passed = false;
      ++failed;
      console.log(`FAILED  ${name}\n        ${e.stack || e}`);
    }
    await page().screenshot({ path: file }).catch(() => {});
    if (!passed) await endLeftOvers(page());
  }
  return failed;
}

// ---- What the tests find on the page, by role and name ----

export const visible = (locator) => locator.isVisible();
export const gone = async (locator) => (await locator.count()) === 0;
// An icon by its title's first line: a locked folder is named by its
// "<Private>" line as well.
export const iconName = (name) => new RegExp(`^${name.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}( <Private>)?$`);
export const desktopIcon = (page, name) => page.locator('#desktop').getByRole('option', { name: iconName(name) });
// A window by its title: a folder's or a notebook's is a region, one that
// runs modally a dialog.
export const windowNamed = (page, name) => page.getByRole('region', { name, exact: true })
  .or(page.getByRole('dialog', { name, exact: true }));
// The accessible description of an element: the texts it is described by
// (aria-describedby), joined by spaces.
export const describedBy = (locator) => locator.evaluate((el) => (el.getAttribute('aria-describedby') || '').split(' ')
  .filter(Boolean).map((id) => document.getElementById(id)?.textContent ?? '').join(' '));
// An icon's title as drawn, its lines joined by spaces.
export const iconTitle = (page, name) => page.locator(`#desktop .icon[data-name="${name}"]`)
  .evaluate((b) => [...b.querySelectorAll('.line')].map((l) => l.textContent).join(' '));

// The item of the pop-up menu of `target` (an icon or a place), chosen with
// the pointer.
export async function chooseFromMenu(page, target, name, item) {
  await target.click({ button: 'right' });
  const menu = page.getByRole('menu', { name });
  await menu.waitFor();
  await menu.getByRole('menuitem', { name: item, exact: true }).click();
}

// A wrong password typed into the lock-up dialog, and the box that refuses
// it ended with Enter.
export async function refusedLockupPassword(page) {
  await page.keyboard.type('wrong');
  await page.keyboard.press('Enter');
  const box = page.getByRole('alertdialog', { name: 'Wrong password !' });
  await until(() => visible(box), 'the wrong lock-up password refused');
  await page.keyboard.press('Enter');
  await until(() => gone(box), 'the box closed');
}

// The password typed into the prompt, each character shown as a
// placeholder, then Enter.
export async function typePassword(page, text) {
  const prompt = page.getByRole('dialog', { name: 'Folder access' });
  await until(() => visible(prompt), 'the password prompt');
  await page.keyboard.type(text);
  await until(async () => (await prompt.getByRole('textbox', { name: 'Password' }).inputValue()).length === text.length,
    'one placeholder per character');
  await page.keyboard.press('Enter');
}

// A drag with the mouse from the middle of one box to a point, slowly
// enough for the window system to follow it.
export async function dragTo(page, from, to, held = []) {
  for (const key of held) await page.keyboard.down(key);
  await page.mouse.move(from.x + from.width / 2, from.y + 16);
  await page.mouse.down();
  await page.mouse.move(from.x + from.width / 2 + 20, from.y + 30, { steps: 4 });
  await page.mouse.move(to.x, to.y, { steps: 8 });
  return async () => {
    await page.mouse.up();
    for (const key of held) await page.keyboard.up(key);
  };
}
