// desktop.js: the desktop drawn from what the shell pushes: the window
// layer (the frames, bottom first, with their places, which one is active,
// a drag of icons going on, the tone setting), the desktop's view of its
// icons, each open view (a folder window's icons, a Settings notebook) and
// the windows that run modally (dialogs, message boxes, pop-up menus).
// What the person does goes to the window system as its inputs, addressed
// to a root: 0 the desktop, else a frame; keys go to the window with the
// keyboard, the one running modally first.  The page decides nothing: the
// focus, the selection, the scrolling and every window's place are the
// window system's.
import { send } from './socket.js';
import { drawControls, drawMenu, syncEntries, syncScroll, updateControls } from './controls.js';
import { checkSize, drawIconView, makeIconView } from './iconview.js';
import { checkEditorSize, drawEditor } from './editor.js';
import { describeFrame, makeFrame, placeFrame } from './frames.js';
import { installPointer } from './pointer.js';
import { inputOf } from './keys.js';
import { sound } from './alarm.js';
import { element, firstLine, morph } from './text.js';
import { measure, px, py, unitsX, unitsY } from './units.js';

const desktopEl = document.getElementById('desktop');
const windowsEl = document.getElementById('windows');
const menusEl = document.getElementById('menus');
const statusEl = document.getElementById('status');
const alertEl = document.getElementById('alert');
const toneEl = document.getElementById('tone');
const noticeEl = document.getElementById('notice');

let layer = { lockedUp: false, size: { cx: 0, cy: 0 }, frames: [], active: 0, drag: null, tone: true };
const frames = new Map();   // hwnd -> {hwnd, kind, frame, geom, content, iconView}
let modals = [];            // [{hwnd, kind: 'dialog'|'msgbox'|'menu', message, el, place}] in the order they opened
let desktopMessage = null;
const desktopView = makeIconView('Desktop icons', (report) => send({ t: 'input', root: 0, ...report }));
desktopEl.append(desktopView.el);
let menuPlace = null;       // {x, y, at}: where the pointer asked for a menu
let sizedTo = null;
let lastWanted = null;
let dragStatus = '';

let kept = '';              // why the last drop was refused, shown until the next action

function say(text) {
  statusEl.textContent = text;
}

// The alarm heard as well as seen: its reason, where the page was told one,
// said at once by a screen reader.
function announce(text) {
  alertEl.textContent = '';
  // A new node each time, so the same reason twice is said twice.
  alertEl.append(element('span', {}, text));
}

// The next thing the person does ends what a refused drop left on the
// status line.
for (const type of ['keydown', 'pointerdown']) {
  document.addEventListener(type, () => {
    if (!kept || layer.drag) return;
    if (statusEl.textContent === kept) say('');
    kept = '';
  }, { capture: true, passive: true });
}

const topModal = () => modals[modals.length - 1] || null;
// The window that has the keyboard: the one running modally on top, else
// the active frame (0: the desktop).
const keyRoot = () => topModal()?.hwnd ?? layer.active ?? 0;

function input(message) {
  send({ t: 'input', ...message });
}

/* ---- Frames ---------------------------------------------------------------- */

// What a screen reader is told a frame is: a window that runs modally is a
// dialog (a message box an alert), any other a region named by its title.
const frameRole = (kind) => (kind === 'msgbox' ? 'alertdialog' : kind === 'view' ? 'region' : 'dialog');

function frameRecord(hwnd, kind) {
  let record = frames.get(hwnd);
  if (record) {
    if (kind !== 'view' && record.kind !== kind) {
      record.kind = kind;
      record.frame.el.setAttribute('role', frameRole(kind));
    }
    return record;
  }
  const frame = makeFrame(hwnd, frameRole(kind));
  if (kind === 'view') frame.el.classList.add('view');
  record = { hwnd, kind, frame, geom: null, content: null, iconView: null };
  frames.set(hwnd, record);
  frame.el.hidden = true;
  windowsEl.append(frame.el);
  return record;
}

function removeFrame(hwnd) {
  const record = frames.get(hwnd);
  if (!record) return;
  record.frame.el.remove();
  frames.delete(hwnd);
}

// A folder window's icons, a Settings notebook, a data file's contents
// (its controls: a picture, a list of lines, its size and type with
// "Save to computer"), another object's title.
function drawView(record) {
  const m = record.content;
  if (!m) return;
  const { client } = record.frame;
  record.frame.el.classList.add(m.kind);
  if (m.kind === 'folder') {
    if (!record.iconView) {
      record.iconView = makeIconView(`Contents of ${firstLine(m.title)}`, (i) => input({ root: record.hwnd, ...i }));
      client.replaceChildren(record.iconView.el);
    }
    record.iconView.el.setAttribute('aria-label', `Contents of ${firstLine(m.title)}`);
    drawIconView(record.iconView, m.icons, `v${record.hwnd}`, layer.drag);
  } else if (m.kind === 'settings') {
    const fresh = element('div', { class: 'settings-body' });
    const notebook = m.children.find((c) => c.kind === 'notebook');
    drawControls(fresh, { children: m.children, cy: notebook ? notebook.cy : 0 }, {
      prefix: `w${record.hwnd}`,
      turn: (page) => send({ t: 'tab', frame: record.hwnd, tab: page.tab }),
    });
    const old = client.firstElementChild;
    if (old && old.classList.contains('settings-body')) morph(old, fresh);
    else client.replaceChildren(fresh);
  } else if (m.kind === 'editor') {
    drawEditor(client, m, { prefix: `w${record.hwnd}`, report: editorReport(record) });
  } else if (m.kind === 'data') {
    const fresh = element('div', { class: 'data-body controls' });
    drawControls(fresh, { children: m.children, cy: m.cy }, { prefix: `w${record.hwnd}`, alt: firstLine(m.title), turn: () => {} });
    const old = client.firstElementChild;
    if (old && old.classList.contains('data-body')) morph(old, fresh);
    else client.replaceChildren(fresh);
  } else {
    client.replaceChildren(element('p', { class: 'object' }, m.title));
  }
}

const editorReport = (record) => (i) => input({ root: record.hwnd, ...i });

// A dialog or a message box: its controls at their template places;
// `again` draws every one anew (the units changed).
function drawModalContent(record, again = false) {
  const m = record.content;
  const view = m.view;
  const ctx = { prefix: `d${record.hwnd}`, turn: (page) => page.hwnd && input({ root: record.hwnd, key: 'Activate', target: page.hwnd }) };
  let box = record.frame.client.querySelector(':scope > .controls');
  if (!box) {
    box = element('div', { class: 'controls' });
    record.frame.client.replaceChildren(box);
    again = true;
  }
  box.style.width = `${px(view.cx)}px`;
  box.style.height = `${py(view.cy)}px`;
  if (again) drawControls(box, view, ctx);
  else updateControls(box, view, ctx);
  if (m.t === 'msgbox') {
    const textId = `d${record.hwnd}-text`;
    let text = record.frame.client.querySelector(':scope > .box-text');
    if (!text) {
      text = element('span', { id: textId, class: 'hidden box-text' });
      record.frame.client.append(text);
    }
    text.textContent = m.text;
    describeFrame(record.frame, textId);
  }
}

/* ---- Drawing ---------------------------------------------------------------- */

let drawPending = false;
let drawWhole = false;

// Everything is drawn at the next frame; `contentOnly` when only what a
// window holds changed (a key in a dialog), not where windows are.
function redraw(contentOnly = false) {
  if (!contentOnly) drawWhole = true;
  if (drawPending) return;
  drawPending = true;
  requestAnimationFrame(() => {
    drawPending = false;
    const whole = drawWhole;
    drawWhole = false;
    if (whole) drawNow();
    else drawContent();
  });
}

function drawContent() {
  syncEntries(document.body);
  syncScroll(document.body);
  applyFocus();
}

function drawNow() {
  document.body.classList.toggle('lockedup', layer.lockedUp);
  const order = new Map(layer.frames.map((f, i) => [f.hwnd, i]));
  for (const record of frames.values()) {
    // A window that runs modally shows once its loop has drawn it.
    if (!record.geom || (record.kind !== 'view' && !record.content)) continue;
    const z = order.has(record.hwnd) ? order.get(record.hwnd) : layer.frames.length + modals.findIndex((m) => m.hwnd === record.hwnd);
    // A notebook, and a folder's tree and details views, are named as such.
    const as = record.content?.kind === 'settings' ? 'Settings' : record.content?.as;
    placeFrame(record.frame, record.geom, layer.size.cy, z, as ? ` ${as}` : '');
    record.frame.el.hidden = false;
  }
  // Nothing below the window that runs modally on top takes input.
  const top = topModal();
  desktopEl.inert = !!top;
  for (const record of frames.values()) {
    const below = !!top && record.hwnd !== top.hwnd;
    record.frame.el.inert = below;
    record.frame.el.classList.toggle('behind', below && record.kind !== 'view');
  }
  // What the views show now that their frames are placed.
  for (const record of frames.values()) {
    if (record.iconView) checkSize(record.iconView);
    if (record.content?.kind === 'editor') checkEditorSize(record.frame.client, record.content, editorReport(record));
  }
  if (!desktopView.el.hidden) checkSize(desktopView);
  drawMenus();
  drawDrag();
  drawContent();
}

// The focus is where the window system has it, in the window that has the
// keyboard; the page's own controls (the status line's setting) keep it
// while the person uses them.
function applyFocus() {
  const top = topModal();
  let scope = null;
  if (top && top.kind === 'menu') scope = top.el;
  else if (top) scope = frames.get(top.hwnd)?.frame.el;
  else if (layer.active) scope = frames.get(layer.active)?.frame.el;
  else if (!layer.lockedUp) scope = desktopEl;
  if (!scope) return;
  const want = scope.querySelector('[data-focused]') || (scope === desktopEl ? desktopView.el : scope);
  const current = document.activeElement;
  const own = current && current !== document.body && current.closest?.('#statusbar, #notice');
  if (own && want === lastWanted) return;
  lastWanted = want;
  if (want && current !== want) want.focus({ preventScroll: true });
}

// The pop-up menus as they run, at the place they were asked for.
function drawMenus() {
  const menus = modals.filter((m) => m.kind === 'menu');
  menusEl.hidden = menus.length === 0;
  const keep = new Set();
  for (const m of menus) {
    const fresh = drawMenu(m.message.view, m.message.view.text || 'Menu',
      (hwnd, key, e, row) => input({ root: hwnd, key, target: hwnd, mods: 0, y: row }));
    if (m.el && m.el.isConnected) m.el = morph(m.el, fresh);
    else {
      m.el = fresh;
      menusEl.append(m.el);
    }
    m.el.style.left = `${Math.max(0, Math.min(m.place.x, innerWidth - m.el.offsetWidth - 2))}px`;
    m.el.style.top = `${Math.max(0, Math.min(m.place.y, innerHeight - m.el.offsetHeight - 2))}px`;
    keep.add(m.el);
  }
  for (const child of [...menusEl.children]) if (!keep.has(child)) child.remove();
}

const OPERATIONS = { move: 'move', copy: 'copy', link: 'create a shadow' };

// A drag of icons as the window system has it: the copy and shadow signs,
// the no-drop pointer over a target that refuses, and why in the status
// line.
function drawDrag() {
  const d = layer.drag;
  if (!d && ghost) {
    ghost.remove();
    ghost = null;
  }
  document.body.classList.toggle('dragging', !!d);
  document.body.classList.toggle('nodrop', !!d && d.answer !== 'drop');
  document.body.classList.toggle('copying', !!d && d.operation === 'copy');
  document.body.classList.toggle('linking', !!d && d.operation === 'link');
  let text = '';
  if (d) {
    const what = d.count === 1 ? '1 object' : `${d.count} objects`;
    if (d.answer === 'drop') text = `Drop allowed: ${OPERATIONS[d.operation]} ${what}`;
    else text = d.why || 'No drop here';
  }
  if (text !== dragStatus) {
    // A drop let go where it was refused leaves its reason in sight.
    const refused = !d && dragStatus && !dragStatus.startsWith('Drop allowed');
    if (refused) kept = dragStatus;
    dragStatus = text;
    if (text || (d === null && !refused)) say(text);
  }
}

/* ---- What the shell pushes --------------------------------------------------- */

export function layerArrived(m) {
  layer = m;
  // A finger held long enough to drag: shown, and its moves kept from scrolling.
  document.body.classList.toggle('touchheld', !!m.touchHeld);
  toneEl.checked = m.tone;
  const listed = new Set();
  for (const f of m.frames) {
    listed.add(f.hwnd);
    const record = frameRecord(f.hwnd, f.view ? 'view' : (frames.get(f.hwnd)?.kind ?? 'dialog'));
    record.geom = f;
  }
  // Views that closed go; a modal window goes with its loop (or when the
  // layer no longer has it and no loop of it is known).
  for (const [hwnd, record] of frames) {
    if (listed.has(hwnd)) continue;
    if (record.kind === 'view' || !modals.some((x) => x.hwnd === hwnd)) removeFrame(hwnd);
  }
  // The desktop as the page shows it, in units of its own font.
  checkDesktopSize();
  // A folder window's background target shows with the drag.
  for (const record of frames.values()) if (record.iconView && record.content) drawView(record);
  if (desktopMessage?.icons) drawIconView(desktopView, desktopMessage.icons, 'desk', layer.drag);
  redraw();
}

export function desktopArrived(m) {
  desktopMessage = m;
  desktopEl.dataset.h = m.desktop ?? 0;
  if (m.lockedUp || !m.icons) {
    // Nothing of the desktop stays on the page under the cover.
    desktopView.el.hidden = true;
    desktopView.canvas.replaceChildren();
    desktopView.icons.clear();
  } else {
    desktopView.el.hidden = false;
    drawIconView(desktopView, m.icons, 'desk', layer.drag);
  }
  redraw();
}

export function viewArrived(m) {
  const record = frameRecord(m.frame, 'view');
  record.content = m;
  drawView(record);
  redraw();
}

export function modalArrived(m) {
  let entry = modals.find((x) => x.hwnd === m.hwnd);
  const menu = m.view.kind === 'menu';
  if (!entry) {
    entry = { hwnd: m.hwnd, kind: menu ? 'menu' : m.t, message: m, el: null, place: null };
    if (menu) entry.place = menuOpening();
    modals.push(entry);
  }
  entry.message = m;
  let showing = false;
  if (!menu) {
    const record = frameRecord(m.hwnd, m.t);
    showing = !record.frame.el.hidden;
    record.content = m;
    // Where the layer has not placed it yet, the window's own place.
    if (!record.geom || !layer.frames.some((f) => f.hwnd === m.hwnd)) record.geom = m.view;
    drawModalContent(record);
  }
  // A window already showing changes what it holds; one not shown yet
  // (the layer may have placed it before its loop drew it) and a menu are
  // drawn whole.
  redraw(showing);
}

export function modalClosed(m) {
  const before = modals.length;
  modals = modals.filter((x) => x.hwnd !== m.hwnd);
  const record = frames.get(m.hwnd);
  if (record && record.kind !== 'view') removeFrame(m.hwnd);
  if (modals.length !== before || record) redraw();
}

export function resetModals() {
  for (const m of modals) if (m.kind !== 'menu') removeFrame(m.hwnd);
  modals = [];
  redraw();
}

export function alarmArrived(m) {
  const top = topModal();
  let where = null;
  if (top) where = top.kind === 'menu' ? top.el : frames.get(top.hwnd)?.frame.el;
  else if (layer.active) where = frames.get(layer.active)?.frame.el;
  sound(m.type, where || desktopEl, layer.tone);
  const refused = layer.drag && layer.drag.answer !== 'drop' ? dragStatus : kept;
  announce(refused ? `Alarm: ${refused}` : 'Alarm');
}

export function copiedArrived(m) {
  navigator.clipboard?.writeText(m.text).catch(() => {});
}

/* ---- Sizes ------------------------------------------------------------------ */

// The desktop's size in units, reported when it is not what the window
// system has; every view's size with it.
function checkDesktopSize() {
  const cx = unitsX(desktopEl.clientWidth);
  const cy = unitsY(desktopEl.clientHeight);
  if (cx <= 0 || cy <= 0) return;
  if (layer.size.cx === cx && layer.size.cy === cy) {
    sizedTo = null;
    return;
  }
  const key = `${cx}x${cy}`;
  if (sizedTo === key) return;
  sizedTo = key;
  input({ root: 0, key: 'Sized', target: 0, x: cx, y: cy });
}

export function measureAndReport() {
  measure();
  sizedTo = null;
  checkDesktopSize();
  // Every place and size in pixels again, in the new units.
  if (desktopMessage?.icons) drawIconView(desktopView, desktopMessage.icons, 'desk', layer.drag);
  for (const record of frames.values()) {
    if (record.kind === 'view') drawView(record);
    else if (record.content) drawModalContent(record, true);
  }
  redraw();
}

addEventListener('resize', measureAndReport);

/* ---- What the person does -------------------------------------------------- */

// The root of an element: the frame it lies in, or the desktop.
function rootOf(node) {
  const frame = node?.closest?.('#windows > .frame');
  if (frame) return { root: Number(frame.dataset.hwnd) };
  if (node?.closest?.('#desktop')) return { root: 0 };
  return null;
}

// A menu opens where the pointer asked for it, or by the focus.
function menuOpening() {
  if (menuPlace && performance.now() - menuPlace.at < 3000) {
    const at = menuPlace;
    menuPlace = null;
    return at;
  }
  const focus = document.activeElement;
  if (focus && focus !== document.body) {
    const box = focus.getBoundingClientRect();
    return { x: box.left + Math.min(box.width / 2, 40), y: box.top + Math.min(box.height / 2, 30) };
  }
  return { x: 40, y: 40 };
}

let ghost = null;
function moved(e) {
  if (!layer.drag) {
    ghost?.remove();
    ghost = null;
    return;
  }
  if (!ghost) {
    ghost = element('div', { class: 'ghost', 'aria-hidden': 'true' });
    document.body.append(ghost);
  }
  ghost.textContent = layer.drag.count > 1 ? String(layer.drag.count) : '';
  ghost.style.left = `${e.clientX + 6}px`;
  ghost.style.top = `${e.clientY + 6}px`;
}

installPointer({
  send: input,
  rootOf,
  deskCy: () => layer.size.cy,
  touchHeld: () => !!layer.touchHeld,
  blocked: (root) => {
    const top = topModal();
    return !!top && top.hwnd !== root;
  },
  menuAt: (x, y) => { menuPlace = { x, y, at: performance.now() }; },
  moved,
});

// Keys go to the window that has the keyboard, whatever the page's own
// focus; the page's notices and its setting keep theirs.
document.addEventListener('keydown', (e) => {
  if (!noticeEl.hidden || e.isComposing) return;
  if (e.target.closest?.('#statusbar') && (e.key === ' ' || e.key === 'Enter')) return;
  const key = inputOf(e);
  if (!key) return;
  e.preventDefault();
  e.stopPropagation();
  input({ root: keyRoot(), ...key });
}, true);

// A paste, and text an input method committed, arrive whole as one input.
// One longer than any field takes is sent cut just past that length, so
// the window system refuses it whole and the connection carries it.
const kLongestPaste = 4 * 1024 * 1024 + 1;
document.addEventListener('paste', (e) => {
  if (!noticeEl.hidden) return;
  e.preventDefault();
  const text = e.clipboardData?.getData('text/plain') ?? '';
  if (text) input({ root: keyRoot(), key: 'Paste', text: text.slice(0, kLongestPaste) });
}, true);
// An on-screen keyboard may insert text with no key the page could read:
// that text is one input too, judged as a paste is.
document.addEventListener('beforeinput', (e) => {
  if (!e.target.closest?.('input.entry, .mle')) return;
  if (e.cancelable) e.preventDefault();
  if (e.inputType === 'insertText' && e.data && !e.isComposing && !e.target.dataset.composing && noticeEl.hidden)
    input({ root: keyRoot(), key: 'Paste', text: e.data });
}, true);
document.addEventListener('compositionstart', (e) => {
  if (e.target.matches?.('input.entry, .mle')) e.target.dataset.composing = 'yes';
}, true);
document.addEventListener('compositionend', (e) => {
  if (!e.target.matches?.('input.entry, .mle')) return;
  delete e.target.dataset.composing;
  if (e.data) input({ root: keyRoot(), key: 'Paste', text: e.data });
  syncEntries(e.target.parentElement || document.body);
}, true);
document.addEventListener('drop', (e) => e.preventDefault(), true);
document.addEventListener('dragover', (e) => e.preventDefault(), true);

// A press beside a pop-up menu ends it, as closing it does.
menusEl.addEventListener('mousedown', (e) => {
  const top = topModal();
  if (!top || top.kind !== 'menu' || top.el.contains(e.target)) return;
  e.preventDefault();
  input({ root: top.hwnd, key: 'Close' });
});

toneEl.addEventListener('change', () => send({ t: 'tone', on: toneEl.checked }));
// The status line's buttons are the window system's keys, sent to the
// desktop: Ctrl+Esc the window list, F1 the help.
document.getElementById('windowlist').addEventListener('click', () => input({ root: 0, key: 'Escape', mods: 2 }));
document.getElementById('help').addEventListener('click', () => input({ root: 0, key: 'F1', mods: 0 }));

/* ---- Notices of the page itself ---------------------------------------------- */

function notice(text, ...more) {
  desktopEl.inert = true;
  windowsEl.inert = true;
  noticeEl.hidden = false;
  const box = element('div', { class: 'notice', role: 'alertdialog', 'aria-label': 'Desktop' },
    element('p', { class: 'text' }, text), ...more);
  noticeEl.replaceChildren(box);
  return box;
}

export function blockedForGood(text) {
  notice(text);
}

export function noticeGone() {
  noticeEl.hidden = true;
  noticeEl.replaceChildren();
  windowsEl.inert = false;
  redraw();
}

// Another page shows the desktop: this one shows it only when asked to.
export function offerDesktop(text, showHere) {
  const button = element('button', { type: 'button', class: 'push default' }, 'Show the desktop here');
  button.addEventListener('click', () => {
    button.disabled = true;
    showHere();
  });
  notice(text, button);
  button.focus();
}

