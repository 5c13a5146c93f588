// frames.js: the top-level frames on the desktop as the window layer
// reports them: each at its place (x, y at the lower left of its client,
// in dialog units on the desktop), its title bar above the client, its
// place in the stacking order, active or not, maximized or not, with a
// sizing border where it has one and the buttons its title bar has.  The
// parts carry what they are (data-hit, data-edges) for pointer.js.  A
// dialog run for an object is described by whom it is for, as the window
// system reports it (its subject).
import { element, stripMnemonic } from './text.js';
import { px, py } from './units.js';

const TITLE_BAR = 12;   // dialog units, as the window system keeps it
const EDGES = { n: 8, s: 4, w: 1, e: 2, nw: 9, ne: 10, sw: 5, se: 6 };

// A frame's element: a title bar, a client area, and the edges to size it.
export function makeFrame(hwnd, role) {
  const titleId = `f${hwnd}-title`;
  const el = element('section', {
    class: 'frame', role, 'aria-labelledby': titleId, 'data-hwnd': hwnd, tabindex: -1,
  });
  const label = element('span', { id: titleId, class: 'label' });
  const hide = element('button', { type: 'button', class: 'hide', tabindex: -1, 'data-hit': 'HideButton', 'aria-label': 'Hide' }, '\u2013');
  const max = element('button', { type: 'button', class: 'max', tabindex: -1, 'data-hit': 'MaxButton', 'aria-label': 'Maximize' });
  const close = element('button', { type: 'button', class: 'close', tabindex: -1, 'data-hit': 'CloseButton', 'aria-label': 'Close' }, '\u00d7');
  const bar = element('div', { class: 'titlebar', 'data-hit': 'TitleBar' }, label, hide, max, close);
  const client = element('div', { class: 'client' });
  const subject = element('span', { id: `f${hwnd}-subject`, class: 'hidden' });
  el.append(bar, client, subject);
  for (const [name, edges] of Object.entries(EDGES))
    el.append(element('div', { class: `edge edge-${name}`, 'data-hit': 'SizeBorder', 'data-edges': edges, 'aria-hidden': 'true' }));
  return { hwnd, el, bar, label, hide, max, close, client, subject, textId: null };
}

// The frame's description: a message box's text (`textId`), then whom the
// window runs for.
export function describeFrame(frame, textId = frame.textId) {
  frame.textId = textId;
  const ids = [textId, frame.subject.textContent ? frame.subject.id : null].filter(Boolean);
  if (ids.length) frame.el.setAttribute('aria-describedby', ids.join(' '));
  else frame.el.removeAttribute('aria-describedby');
}

// Places the frame as the layer reports it on a desktop `deskCy` units
// high, `z` from the bottom; `suffix` follows its title (a Settings
// notebook is named as one).
export function placeFrame(frame, geom, deskCy, z, suffix = '') {
  const bar = geom.titleBar ? TITLE_BAR : 0;
  const { el } = frame;
  el.style.left = `${px(geom.x)}px`;
  el.style.top = `${py(deskCy - geom.y - geom.cy - bar)}px`;
  el.style.width = `${px(geom.cx)}px`;
  el.style.height = `${py(geom.cy + bar)}px`;
  el.style.zIndex = String(z + 1);
  frame.bar.hidden = !geom.titleBar;
  frame.bar.style.height = `${py(bar)}px`;
  frame.client.style.top = `${py(bar)}px`;
  frame.client.style.height = `${py(geom.cy)}px`;
  frame.label.textContent = stripMnemonic((geom.text || '').split('\n')[0]) + suffix;
  frame.close.hidden = !geom.closeButton;
  frame.hide.hidden = !geom.hideButton;
  frame.max.hidden = !geom.maxButton;
  frame.max.setAttribute('aria-label', geom.maximized ? 'Restore' : 'Maximize');
  frame.max.textContent = geom.maximized ? '\u2750' : '\u25a1';
  el.classList.toggle('active', !!geom.active);
  el.classList.toggle('sizeable', !!geom.sizeable && !geom.maximized);
  el.classList.toggle('maximized', !!geom.maximized);
  el.classList.toggle('modal', !!geom.modal);
  if (geom.modal) el.setAttribute('aria-modal', 'true');
  else el.removeAttribute('aria-modal');
  if (frame.subject.textContent !== (geom.subject || '')) {
    frame.subject.textContent = geom.subject || '';
    describeFrame(frame);
  }
}
