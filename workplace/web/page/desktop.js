// desktop.js: the desktop's icons, the modeless windows (folder windows
// and Settings notebooks) and the modal windows on top, drawn from what
// the shell pushes: a snapshot of the desktop (its icons and the windows
// open) and one of each window.  Everything the person does is sent to
// the shell, naming the place (0 the desktop, else a window's frame) where
// the page shows the object; the page only moves windows itself.
import { send } from './socket.js';
import { drawControls, drawDialog, drawMenu, drawMessageBox } from './dialogs.js';
import { inputOf, modifiers } from './keys.js';
import { element, firstLine, morph } from './text.js';
import { startDrag } from './drag.js';

const desktopEl = document.getElementById('desktop');
const windowsEl = document.getElementById('windows');
const modalEl = document.getElementById('modal');
const statusEl = document.getElementById('status');

let desktopHandle = 0;
const places = new Map();        // place -> Map(h -> icon), as last shown
const frames = new Map();        // frame -> {el, kind, h, x, y}
let modals = [];                 // [{hwnd, kind, view, el}]
let menuPlace = null;            // where the next pop-up menu shows, and for whom
let nextPlace = 0;

// The icon `h` as the place shows it.
export function iconAt(place, h) {
  return places.get(place)?.get(h);
}

// The folder a place shows: the desktop, or a folder window's.
export function folderOf(place) {
  return place === 0 ? desktopHandle : frames.get(place)?.h ?? 0;
}

// The place whose icons `el` is among.
export function placeOf(el) {
  const container = el.closest('[data-place]');
  return container ? Number(container.dataset.place) : 0;
}

export function desktop() {
  return desktopHandle;
}

export function say(text) {
  statusEl.textContent = text;
}

/* ---- Icons ---------------------------------------------------------------- */

function askMenu(h, place, x, y) {
  const obj = iconAt(place, h);
  menuPlace = { x, y, name: obj ? firstLine(obj.title) : 'Desktop' };
  send({ t: 'menu', h, in: place });
}

// Arrows, Home and End among a view's icons are the window system's rule:
// the page says which icon has the focus and how many it lays out in a row.
const iconKeysNamed = { ArrowLeft: 'Left', ArrowRight: 'Right', ArrowUp: 'Up', ArrowDown: 'Down', Home: 'Home', End: 'End' };

function iconKeys(e, button) {
  const h = Number(button.dataset.h);
  const place = placeOf(button);
  if (e.key === 'Enter') send({ t: 'open', h, in: place });
  else if ((e.key === 'F10' && e.shiftKey) || e.key === 'ContextMenu') {
    const r = button.getBoundingClientRect();
    askMenu(h, place, r.left + r.width / 2, r.top + r.height / 2);
  } else if (iconKeysNamed[e.key]) {
    const container = button.parentElement;
    const perRow = Math.max(1, Math.floor(container.clientWidth / button.offsetWidth));
    send({ t: 'iconkey', in: place, h, key: iconKeysNamed[e.key], perRow });
  } else return;
  e.preventDefault();
  e.stopPropagation();
}

// The icon the window system moved the cursor to takes the focus, in the
// view the key came from.
export function cursorArrived(message) {
  const from = document.activeElement?.closest?.('[data-place]');
  const container = from && Number(from.dataset.place) === message.in ? from : null;
  container?.querySelector(`:scope > .icon[data-h="${message.h}"]`)?.focus();
}

function makeIcon(obj) {
  const button = element('button', { type: 'button', class: 'icon', 'data-h': obj.h });
  button.addEventListener('dblclick', () => send({ t: 'open', h: Number(button.dataset.h), in: placeOf(button) }));
  button.addEventListener('keydown', (e) => iconKeys(e, button));
  button.addEventListener('contextmenu', (e) => {
    e.preventDefault();
    e.stopPropagation();
    button.focus();
    askMenu(Number(button.dataset.h), placeOf(button), e.clientX, e.clientY);
  });
  button.addEventListener('pointerdown', (e) => {
    if (e.button === 0) startDrag(e, Number(button.dataset.h), button);
  });
  return button;
}

function updateIcon(button, obj) {
  const key = `${obj.title}|${obj.cls}|${obj.locked}`;
  if (button.dataset.key === key) return;
  button.dataset.key = key;
  button.setAttribute('aria-label', firstLine(obj.title));
  const descId = `desc-${obj.h}-${placeOf(button)}`;
  const lines = obj.title.split('\n').map((line) => element('span', { class: 'line' }, line));
  button.replaceChildren(element('img', { src: `/icon/${encodeURIComponent(obj.cls)}.png`, alt: '', draggable: 'false' }),
    element('span', { class: 'title' }, ...lines));
  button.dataset.folder = obj.folder ? 'yes' : 'no';
  if (obj.locked) {
    button.append(element('span', { id: descId, class: 'hidden' }, 'locked'));
    button.setAttribute('aria-describedby', descId);
    button.dataset.locked = 'yes';
  } else {
    button.removeAttribute('aria-describedby');
    delete button.dataset.locked;
  }
}

// The icons a place shows in `container`, kept by handle so that the
// focus stays where it was.
function drawIcons(container, wanted) {
  const have = new Map([...container.querySelectorAll(':scope > .icon')].map((b) => [Number(b.dataset.h), b]));
  let before = container.firstElementChild;
  for (const obj of wanted) {
    let button = have.get(obj.h);
    have.delete(obj.h);
    if (!button) button = makeIcon(obj);
    if (button !== before) container.insertBefore(button, before);
    else before = before.nextElementSibling;
    updateIcon(button, obj);
  }
  for (const gone of have.values()) gone.remove();
}

/* ---- Modeless windows ------------------------------------------------------ */

function windowHandlers(frame) {
  return {
    pointer: (target, key, e) => send({ t: 'input', root: frame, key, target, mods: modifiers(e) }),
    turn: (page) => send({ t: 'tab', frame, tab: page.tab }),
  };
}

function moveWithTitleBar(bar, record) {
  bar.addEventListener('pointerdown', (e) => {
    if (e.button !== 0 || e.target.closest('button')) return;
    const startX = e.clientX - record.x;
    const startY = e.clientY - record.y;
    bar.setPointerCapture(e.pointerId);
    const move = (m) => {
      record.x = Math.max(0, m.clientX - startX);
      record.y = Math.max(0, m.clientY - startY);
      record.el.style.left = `${record.x}px`;
      record.el.style.top = `${record.y}px`;
    };
    const up = () => {
      bar.removeEventListener('pointermove', move);
      bar.removeEventListener('pointerup', up);
    };
    bar.addEventListener('pointermove', move);
    bar.addEventListener('pointerup', up);
  });
}

function makeWindow(w) {
  const titleId = `w${w.frame}-title`;
  const el = element('section', {
    class: `window ${w.kind}`, role: 'dialog', 'aria-modal': 'false', 'aria-labelledby': titleId,
    'data-frame': w.frame, 'data-h': w.h, tabindex: -1,
  });
  const label = element('span', { id: titleId, class: 'label' });
  const close = element('button', { type: 'button', class: 'close', 'aria-label': 'Close' }, '\u00d7');
  close.addEventListener('click', () => send({ t: 'input', root: w.frame, key: 'Close' }));
  const bar = element('div', { class: 'titlebar' }, label, close);
  const body = element('div', { class: 'body', 'data-place': w.frame });
  el.append(bar, body);
  const record = { el, kind: w.kind, h: w.h, x: 140 + (nextPlace % 6) * 36, y: 110 + (nextPlace % 6) * 30, body, label };
  ++nextPlace;
  el.style.left = `${record.x}px`;
  el.style.top = `${record.y}px`;
  moveWithTitleBar(bar, record);
  el.addEventListener('pointerdown', () => raise(record));
  if (w.kind === 'folder') {
    body.setAttribute('role', 'group');
  } else if (w.kind === 'settings') {
    el.addEventListener('keydown', (e) => {
      if (e.target.closest('.titlebar') || modals.length || e.key === 'F6') return;
      const input = inputOf(e);
      if (!input) return;
      e.preventDefault();
      send({ t: 'input', root: w.frame, ...input });
    });
  }
  windowsEl.append(el);
  return record;
}

function raise(record) {
  if (windowsEl.lastElementChild !== record.el) windowsEl.append(record.el);
}

function drawWindow(record, w) {
  const name = w.kind === 'settings' ? `${firstLine(w.title)} Settings` : firstLine(w.title);
  record.label.textContent = name;
  if (w.kind === 'folder') {
    record.body.setAttribute('aria-label', `Contents of ${firstLine(w.title)}`);
    drawIcons(record.body, w.icons);
  } else if (w.kind === 'settings') {
    const hadFocus = record.el.contains(document.activeElement);
    const fresh = record.body.cloneNode(false);
    drawControls(fresh, w.view, windowHandlers(w.frame), `w${w.frame}`);
    record.body = morph(record.body, fresh);
    const focused = record.body.querySelector('[data-focused]');
    if (hadFocus && document.activeElement !== (focused || record.el)) (focused || record.el).focus();
  } else {
    record.body.textContent = w.title;
  }
}

/* ---- State ---------------------------------------------------------------- */

function removeWindow(frame, record) {
  const hadFocus = record.el.contains(document.activeElement);
  record.el.remove();
  frames.delete(frame);
  places.delete(frame);
  if (hadFocus) desktopEl.querySelector(`.icon[data-h="${record.h}"]`)?.focus();
}

// The desktop: its icons, and the windows open (each drawn from its own
// snapshot).  A locked-up desktop shows nothing but the cover.
export function desktopArrived(message) {
  document.body.classList.toggle('lockedup', message.lockedUp);
  desktopHandle = message.desktop ?? 0;
  desktopEl.dataset.h = desktopHandle;
  places.set(0, new Map(message.icons.map((o) => [o.h, o])));
  drawIcons(desktopEl, message.icons);
  const open = new Set(message.windows);
  for (const [frame, record] of frames) if (!open.has(frame)) removeWindow(frame, record);
}

// One window; a window that opens gets the focus.
export function viewArrived(w) {
  let record = frames.get(w.frame);
  const opened = !record;
  if (opened) {
    record = makeWindow(w);
    frames.set(w.frame, record);
  }
  if (w.kind === 'folder') places.set(w.frame, new Map(w.icons.map((o) => [o.h, o])));
  drawWindow(record, w);
  if (opened && !modals.length) {
    raise(record);
    (record.body.querySelector('.icon, [data-focused]') || record.el).focus();
  }
}

/* ---- Modal windows --------------------------------------------------------- */

function modalHandlers(hwnd) {
  return {
    pointer: (target, key, e, row = 0) => send({ t: 'input', root: hwnd, key, target, mods: modifiers(e), y: row }),
    turn: (page) => page.hwnd && send({ t: 'input', root: hwnd, key: 'Activate', target: page.hwnd }),
    key: (key) => send({ t: 'input', root: hwnd, key }),
    char: (text) => send({ t: 'input', root: hwnd, key: 'Char', text }),
  };
}

function drawModals() {
  const blocked = modals.length > 0;
  desktopEl.inert = blocked;
  windowsEl.inert = blocked;
  modalEl.hidden = !blocked;
  const top = modals[modals.length - 1];
  modalEl.classList.toggle('menuonly', blocked && top.kind === 'menu');
  let focused = null;
  const keep = new Set();
  for (const m of modals) {
    const handlers = modalHandlers(m.hwnd);
    const drawn = m.kind === 'menu' ? drawMenu(m.view, m.place.name, handlers)
      : m.kind === 'dialog' ? drawDialog(m.view, handlers) : drawMessageBox(m.hwnd, m.view, handlers);
    if (m.kind === 'menu') placeMenu(drawn.frame, m.place);
    if (m.el && m.el.parentElement === modalEl && m.el.dataset.hwnd === drawn.frame.dataset.hwnd) {
      // The same window redrawn: its nodes stay, listeners of the fresh
      // drawing are taken where the shape changed.
      m.el = morph(m.el, drawn.frame);
      drawn.focused = m.el.querySelector('[data-focused]') || (m.kind === 'msgbox' ? m.el.querySelector('.push.default') : null);
    } else {
      m.el = drawn.frame;
      modalEl.append(m.el);
    }
    keep.add(m.el);
    focused = drawn.focused || m.el;
  }
  for (const child of [...modalEl.children]) if (!keep.has(child)) child.remove();
  modals.forEach((m, i) => m.el.classList.toggle('behind', i < modals.length - 1));
  if (focused) {
    if (!focused.hasAttribute('tabindex') && focused.tagName !== 'BUTTON') focused.setAttribute('tabindex', '-1');
    if (document.activeElement !== focused) focused.focus();
  } else if (!blocked) {
    restoreFocus();
  }
}

let focusBeforeModal = null;

function restoreFocus() {
  const target = focusBeforeModal;
  focusBeforeModal = null;
  const last = windowsEl.lastElementChild;
  if (target && document.contains(target)) target.focus();
  else if (last) (last.querySelector('[data-focused], .icon') || last).focus();
}

// A menu stays inside the page at the place it was asked for.
function placeMenu(el, place) {
  el.style.left = `${Math.max(0, Math.min(place.x, innerWidth - 200))}px`;
  el.style.top = `${Math.max(0, Math.min(place.y, innerHeight - 30 * 8))}px`;
}

export function modalArrived(message, kind) {
  let m = modals.find((x) => x.hwnd === message.hwnd);
  if (!m) {
    if (!modals.length) focusBeforeModal = document.activeElement;
    const menu = kind === 'dialog' && message.view.kind === 'menu';
    m = { hwnd: message.hwnd, kind: menu ? 'menu' : kind, place: menu ? (menuPlace || { x: 40, y: 40, name: 'Menu' }) : null };
    if (menu) menuPlace = null;
    modals.push(m);
  }
  m.view = message.view;
  drawModals();
}

export function modalClosed(message) {
  const before = modals.length;
  modals = modals.filter((m) => m.hwnd !== message.hwnd);
  if (modals.length !== before) drawModals();
}

export function resetModals() {
  modals = [];
  drawModals();
}

// Keys while a modal window runs go to it, whatever has the focus.
document.addEventListener('keydown', (e) => {
  if (!modals.length) return;
  const input = inputOf(e);
  e.preventDefault();
  e.stopPropagation();
  if (input) send({ t: 'input', root: modals[modals.length - 1].hwnd, ...input });
}, true);

// A press beside a pop-up menu ends it, as closing it does.
modalEl.addEventListener('pointerdown', (e) => {
  const top = modals[modals.length - 1];
  if (!top || top.kind !== 'menu' || top.el.contains(e.target)) return;
  e.preventDefault();
  send({ t: 'input', root: top.hwnd, key: 'Close' });
});

// F6 goes to the window system, which says the window it switched to.
document.addEventListener('keydown', (e) => {
  if (modals.length || e.key !== 'F6') return;
  e.preventDefault();
  e.stopPropagation();
  const win = document.activeElement?.closest?.('#windows > .window');
  send({ t: 'input', root: win ? Number(win.dataset.frame) : 0, key: 'F6', mods: modifiers(e) });
}, true);

export function activeArrived(message) {
  const record = frames.get(message.frame);
  const stop = record ? record.el : desktopEl;
  if (record) raise(record);
  (stop.querySelector('[data-focused], .icon') || stop).focus();
}

// The desktop's own pop-up menu.
desktopEl.addEventListener('contextmenu', (e) => {
  if (e.target !== desktopEl) return;
  e.preventDefault();
  askMenu(desktopHandle, 0, e.clientX, e.clientY);
});
desktopEl.addEventListener('keydown', (e) => {
  if (e.target !== desktopEl) return;
  if ((e.key === 'F10' && e.shiftKey) || e.key === 'ContextMenu') {
    e.preventDefault();
    askMenu(desktopHandle, 0, 40, 40);
  }
});

function notice(text, ...more) {
  desktopEl.inert = true;
  windowsEl.inert = true;
  modalEl.hidden = false;
  const box = element('div', { class: 'frame msgbox', role: 'alertdialog', 'aria-label': 'Desktop' },
    element('p', { class: 'text' }, text), ...more);
  modalEl.replaceChildren(box);
  return box;
}

export function blockedForGood(text) {
  notice(text);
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

