// dialogs.js: windows drawn from the window system's view of them: the
// frame (a title bar only where the frame has one), every control at its
// template place and size turned into pixels by one fixed dialog-unit
// scale, the lower-left origin turned into the page's top-left.  Focus,
// the default button and check states are drawn as reported.
import { element, mnemonicNodes, stripMnemonic } from './text.js';

export const UNIT_X = 2;
export const UNIT_Y = 2;

const DT_CENTER = 0x100;
const DT_RIGHT = 0x200;
const DT_VCENTER = 0x400;
const DT_BOTTOM = 0x800;

function place(el, view, parentCy) {
  el.style.left = `${view.x * UNIT_X}px`;
  el.style.top = `${(parentCy - view.y - view.cy) * UNIT_Y}px`;
  el.style.width = `${view.cx * UNIT_X}px`;
  el.style.height = `${view.cy * UNIT_Y}px`;
}

// The static on the left of an entry field on the same row labels it;
// where there is none, the nearest static just above it.
function labelOf(field, siblings) {
  let best = null;
  for (const s of siblings) {
    if (s.kind !== 'static' || !s.visible) continue;
    const sameRow = s.y < field.y + field.cy && field.y < s.y + s.cy;
    if (!sameRow || s.x + s.cx > field.x + 2) continue;
    if (!best || s.x > best.x) best = s;
  }
  if (best) return best;
  for (const s of siblings) {
    if (s.kind !== 'static' || !s.visible || s.y < field.y + field.cy || s.y > field.y + field.cy + 16) continue;
    const overlaps = s.x < field.x + field.cx && field.x < s.x + s.cx;
    if (overlaps && (!best || s.y < best.y)) best = s;
  }
  return best;
}

// Draws the children of `view` into `box`; `pointer(target, down)` reports
// a press or release on a control, `turn(page)` a tab chosen.
export function drawControls(box, view, handlers, idPrefix) {
  box.replaceChildren();
  const siblings = view.children;
  let focused = null;
  for (const c of siblings) {
    if (!c.visible && c.kind !== 'page') continue;
    const el = drawControl(c, siblings, handlers, idPrefix);
    if (!el) continue;
    if (c.kind !== 'notebook') place(el, c, view.cy);
    box.append(el);
    if (c.focused) focused = el;
    const inner = el.querySelector('[data-focused]');
    if (inner) focused = inner;
  }
  return focused;
}

function pointerEvents(el, c, handlers) {
  if (!c.enabled) return;
  el.addEventListener('pointerdown', (e) => {
    if (e.button !== 0) return;
    e.preventDefault();
    handlers.pointer(c.hwnd, 'PointerDown', e);
  });
  el.addEventListener('pointerup', (e) => {
    if (e.button !== 0) return;
    e.preventDefault();
    handlers.pointer(c.hwnd, 'PointerUp', e);
  });
}

function drawControl(c, siblings, handlers, idPrefix) {
  const id = `${idPrefix}-${c.hwnd}`;
  const common = {
    id, 'data-hwnd': c.hwnd, 'data-focused': c.focused || null, 'data-shape': `${c.kind}:${c.hwnd}:${c.enabled}`,
  };
  let el;
  switch (c.kind) {
    case 'static': {
      const align = c.style & DT_RIGHT ? 'right' : c.style & DT_CENTER ? 'center' : 'left';
      const valign = c.style & DT_BOTTOM ? 'end' : c.style & DT_VCENTER ? 'center' : 'start';
      el = element('div', { ...common, class: `static align-${align} valign-${valign}` }, ...mnemonicNodes(c.text));
      break;
    }
    case 'groupbox':
      el = element('div', { ...common, class: 'groupbox', role: 'group', 'aria-label': stripMnemonic(c.text) },
        element('span', { class: 'legend' }, stripMnemonic(c.text)));
      break;
    case 'entryfield': {
      const label = labelOf(c, siblings);
      const shown = c.masked ? '\u2022'.repeat(c.length) : c.text;
      el = element('div', {
        ...common, class: 'entry', role: 'textbox', tabindex: -1,
        'aria-labelledby': label ? `${idPrefix}-${label.hwnd}` : null,
        'aria-disabled': !c.enabled || null,
      }, element('span', { class: 'entry-text' }, shown));
      if (c.focused) el.append(element('span', { class: 'caret', 'aria-hidden': 'true' }));
      pointerEvents(el, c, handlers);
      break;
    }
    case 'pushbutton':
      el = element('button', {
        ...common, type: 'button', tabindex: -1, class: c.isDefault ? 'push default' : 'push',
        disabled: !c.enabled, 'aria-label': stripMnemonic(c.text),
      }, ...mnemonicNodes(c.text));
      pointerEvents(el, c, handlers);
      break;
    case 'checkbox':
    case 'radiobutton':
      el = element('div', {
        ...common, class: `check ${c.kind}`, role: c.kind === 'checkbox' ? 'checkbox' : 'radio', tabindex: -1,
        'aria-checked': c.check === 1 ? 'true' : c.check === 2 ? 'mixed' : 'false',
        'aria-disabled': !c.enabled || null, 'aria-label': stripMnemonic(c.text),
      }, element('span', { class: 'box', 'aria-hidden': 'true' }), element('span', {}, ...mnemonicNodes(c.text)));
      pointerEvents(el, c, handlers);
      break;
    case 'notebook':
      el = drawNotebook(c, handlers, idPrefix);
      break;
    default:
      return null;
  }
  if (!c.enabled) el.classList.add('disabled');
  return el;
}

// Tabs in a tab list, then the page on top.
function drawNotebook(nb, handlers, idPrefix) {
  const pages = nb.children.filter((p) => p.kind === 'page');
  const top = pages.find((p) => p.top) || pages[0];
  const tabs = element('div', { role: 'tablist', class: 'tabs' });
  for (const p of pages) {
    const tab = element('button', {
      type: 'button', role: 'tab', 'data-shape': `tab:${p.hwnd}:${p.tab}`, tabindex: -1, class: 'tab', 'aria-selected': p === top ? 'true' : 'false',
      'aria-label': stripMnemonic(p.tab),
    }, ...mnemonicNodes(p.tab));
    tab.addEventListener('click', () => handlers.turn(p));
    tabs.append(tab);
  }
  const area = element('div', { role: 'tabpanel', class: 'page' });
  const wrap = element('div', { class: 'notebook' }, tabs, area);
  if (top && top.children.length > 0) {
    area.style.width = `${top.cx * UNIT_X}px`;
    area.style.height = `${top.cy * UNIT_Y}px`;
    if (top.tab) area.setAttribute('aria-label', stripMnemonic(top.tab));
    drawControls(area, top, handlers, idPrefix);
  } else {
    area.classList.add('empty');
  }
  return wrap;
}

// A modal dialog: a frame with the controls of its template.
export function drawDialog(view, handlers) {
  const prefix = `d${view.hwnd}`;
  const titleId = `${prefix}-title`;
  const frame = element('div', {
    class: 'frame dialog', role: 'dialog', 'aria-modal': 'true', 'aria-labelledby': titleId, 'data-hwnd': view.hwnd,
  });
  const title = element('div', { id: titleId, class: view.titleBar ? 'titlebar' : 'titlebar hidden' },
    stripMnemonic(view.text));
  const client = element('div', { class: 'client' });
  client.style.width = `${view.cx * UNIT_X}px`;
  client.style.height = `${view.cy * UNIT_Y}px`;
  frame.append(title, client);
  const focused = drawControls(client, view, handlers, prefix);
  return { frame, focused };
}

const MB_OKCANCEL = 0x1;
const MB_YESNO = 0x4;

// A Yes/No box: No is the default; Yes is its letter, No what Escape answers.
function yesNoButtons(buttons, handlers) {
  const yes = element('button', { type: 'button', class: 'push' }, 'Yes');
  yes.addEventListener('click', () => handlers.char('y'));
  const no = element('button', { type: 'button', class: 'push default' }, 'No');
  no.addEventListener('click', () => handlers.key('Escape'));
  buttons.append(yes, no);
  return no;
}

// A message box: its title, its text and its buttons.
export function drawMessageBox(hwnd, box, handlers) {
  const prefix = `m${hwnd}`;
  const frame = element('div', {
    class: 'frame msgbox', role: 'alertdialog', 'aria-modal': 'true',
    'aria-labelledby': `${prefix}-title`, 'aria-describedby': `${prefix}-text`, 'data-hwnd': hwnd,
  });
  const buttons = element('div', { class: 'buttons' });
  let focused;
  if ((box.style & 0xF) === MB_YESNO) {
    focused = yesNoButtons(buttons, handlers);
  } else {
    focused = element('button', { type: 'button', class: 'push default' }, 'OK');
    focused.addEventListener('click', () => handlers.key('Enter'));
    buttons.append(focused);
    if ((box.style & 0xF) === MB_OKCANCEL) {
      const cancel = element('button', { type: 'button', class: 'push' }, 'Cancel');
      cancel.addEventListener('click', () => handlers.key('Escape'));
      buttons.append(cancel);
    }
  }
  frame.append(
    element('div', { id: `${prefix}-title`, class: 'titlebar' }, box.title),
    element('p', { id: `${prefix}-text`, class: 'text' }, box.text),
    buttons);
  return { frame, focused };
}

// A pop-up menu as the window system runs it: the highlighted item has the
// focus; a press and release over an item's row choose it there.
export function drawMenu(view, name, handlers) {
  const frame = element('div', { class: 'menu', role: 'menu', 'aria-label': name, 'data-hwnd': view.hwnd });
  view.children.forEach((item, row) => {
    if (!item.visible) {
      frame.append(element('div', { class: 'separator', role: 'separator' }));
      return;
    }
    const choosable = item.enabled && item.children.length === 0;
    const el = element('div', {
      role: 'menuitem', tabindex: -1, class: 'menuitem', 'aria-label': stripMnemonic(item.text),
      'aria-disabled': !choosable || null, 'data-focused': item.focused || null,
      'data-shape': `item:${item.id}:${choosable}`,
    }, ...mnemonicNodes(item.text));
    if (choosable) {
      for (const [type, key] of [['pointerdown', 'PointerDown'], ['pointerup', 'PointerUp']]) {
        el.addEventListener(type, (e) => {
          if (e.button !== 0) return;
          e.preventDefault();
          handlers.pointer(view.hwnd, key, e, row);
        });
      }
    }
    frame.append(el);
  });
  const focused = frame.querySelector('[data-focused]');
  return { frame, focused };
}
