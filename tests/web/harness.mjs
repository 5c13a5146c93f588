// harness.mjs: what the browser tests stand on: the system's chromium,
// a scratch home made the way a user makes one, `workplace serve` on it,
// polling waits, and a screenshot per test kept as an artifact.
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, rmSync, existsSync } from 'node:fs';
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
  return () => chromium.launch({
    executablePath: chromiumPath,
    args: process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [],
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

export async function until(check, what, timeout = 5000) {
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
    await new Promise((r) => setTimeout(r, 25));
  }
}

export function assert(condition, what) {
  if (!condition) throw new Error(`expected ${what}`);
}

export const artifacts = build ? join(build, 'web-artifacts') : join(tmpdir(), 'web-artifacts');

// Runs the tests in order; a screenshot of each is kept, failed or not.
export async function runAll(tests, page) {
  mkdirSync(artifacts, { recursive: true });
  let failed = 0;
  for (const [name, body] of tests) {
    const file = join(artifacts, `${name.replace(/[^a-z0-9]+/gi, '-').toLowerCase()}.png`);
    try {
      await body();
      console.log(`ok      ${name}`);
    } catch (e) {
      ++failed;
      console.log(`FAILED  ${name}\n        ${e.stack || e}`);
    }
    await page().screenshot({ path: file }).catch(() => {});
  }
  return failed;
}
