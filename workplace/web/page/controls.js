// controls.js: a window's controls drawn from the window system's view of
// them: each at its place and size in dialog units (units.js), the
// lower-left origin turned into the page's top-left.  The focus, the
// default button, check states, an entry field's caret and selection and a
// list's rows are drawn as reported.  Every control carries its window's
// handle (data-hwnd), by which pointer.js names what the person pressed.
import { element, mnemonicNodes, morph, stripMnemonic } from './text.js';
import { px, py } from './units.js';

const DT_CENTER = 0x100;
const DT_RIGHT = 0x200;
const DT_VCENTER = 0x400;
const DT_BOTTOM = 0x800;
const LIST_ROW = 8;

// The place of a control in its parent of height `parentCy`.
export function place(el, view, parentCy) {
  el.style.left = `${px(view.x)}px`;
  el.style.top = `${py(parentCy - view.y - view.cy)}px`;
  el.style.width = `${px(view.cx)}px`;
  el.style.height = `${py(view.cy)}px`;
}

// The static on the left of a control on the same row labels it; where
// there is none, the nearest static just above it.
function labelOf(control, siblings) {
  let best = null;
  for (const s of siblings) {
    if (s.kind !== 'static' || !s.visible) continue;
    const sameRow = s.y < control.y + control.cy && control.y < s.y + s.cy;
    if (!sameRow || s.x + s.cx > control.x + 2) continue;
    if (!best || s.x > best.x) best = s;
  }
  if (best) return best;
  for (const s of siblings) {
    if (s.kind !== 'static' || !s.visible || s.y < control.y + control.cy || s.y > control.y + control.cy + 16) continue;
    const overlaps = s.x < control.x + control.cx && control.x < s.x + s.cx;
    if (overlaps && (!best || s.y < best.y)) best = s;
  }
  return best;
}

// Draws the children of `view` into `box`; ctx.prefix makes the ids,
// ctx.turn(page) is called for a tab chosen, ctx.alt names a picture.
export function drawControls(box, view, ctx) {
  box.replaceChildren();
  box.drawn = [];
  const siblings = view.children;
  for (const c of siblings) {
    if (!c.visible && c.kind !== 'page') continue;
    const el = drawControl(c, siblings, ctx);
    if (!el) continue;
    if (c.kind !== 'notebook') place(el, c, view.cy);
    box.append(el);
    box.drawn.push({ hwnd: c.hwnd, text: JSON.stringify(c), el });
  }
}

// The same into a box drawn before from the same controls: only those
// that changed are drawn again, into the nodes they had (a key in a
// dialog changes one field, not the dialog).
export function updateControls(box, view, ctx) {
  const siblings = view.children;
  const shown = siblings.filter((c) => c.visible || c.kind === 'page');
  const drawn = box.drawn;
  if (!drawn || drawn.length !== shown.length || shown.some((c, i) => drawn[i].hwnd !== c.hwnd)) {
    drawControls(box, view, ctx);
    return;
  }
  shown.forEach((c, i) => {
    const text = JSON.stringify(c);
    if (drawn[i].text === text) return;
    const fresh = drawControl(c, siblings, ctx);
    if (!fresh) return;
    if (c.kind !== 'notebook') place(fresh, c, view.cy);
    drawn[i] = { hwnd: c.hwnd, text, el: morph(drawn[i].el, fresh) };
  });
}

function common(c, ctx) {
  return {
    id: `${ctx.prefix}-${c.hwnd}`, 'data-hwnd': c.hwnd, 'data-focused': c.focused || null,
    'data-shape': `${c.kind}:${c.hwnd}:${c.enabled}:${c.masked || false}`,
  };
}

// An entry field is an input of the page's own, so that paste and text
// from an input method arrive; its text, caret and selection are the
// window system's (syncEntries), never what the browser would make of a
// key.  A masked field holds as many placeholders as it has characters.
export function entryField(c, label, ctx) {
  const el = element('input', {
    ...common(c, ctx), class: c.enabled ? 'entry' : 'entry disabled', type: c.masked ? 'password' : 'text',
    tabindex: -1, autocomplete: 'off', spellcheck: 'false', 'aria-labelledby': label ? `${ctx.prefix}-${label.hwnd}` : null,
    'aria-disabled': !c.enabled || null, readonly: !c.enabled || null,
    'data-value': c.masked ? '\u2022'.repeat(c.length || 0) : c.text,
    'data-caret': c.caret ?? 0, 'data-sel-start': c.selStart ?? 0, 'data-sel-end': c.selEnd ?? 0,
  });
  return el;
}

// The entry fields below `root` shown as their views say.
export function syncEntries(root) {
  for (const input of root.querySelectorAll('input.entry')) {
    if (input.dataset.composing) continue;
    if (input.value !== input.dataset.value) input.value = input.dataset.value;
    const caret = Number(input.dataset.caret);
    const start = Number(input.dataset.selStart);
    const end = Number(input.dataset.selEnd);
    const backward = start !== end && caret === start;
    if (input.selectionStart !== start || input.selectionEnd !== end) {
      input.setSelectionRange(start, end, backward ? 'backward' : 'forward');
    }
  }
}

// A list box: its rows, each indented by its level; the rows above the
// first shown are scrolled away (syncScroll).
function listBox(c, label, ctx) {
  const el = element('div', {
    ...common(c, ctx), class: c.enabled ? 'listbox' : 'listbox disabled', role: 'listbox', tabindex: -1,
    'aria-labelledby': label ? `${ctx.prefix}-${label.hwnd}` : null, 'data-scroll': c.scrollY ?? 0,
  });
  const rows = element('div', { class: 'rows' });
  rows.style.height = `${py((c.itemCount || 0) * LIST_ROW)}px`;
  for (const item of c.items || []) {
    const id = `${ctx.prefix}-${c.hwnd}-row${item.id}`;
    const row = element('div', {
      id, class: item.selected ? 'row selected' : 'row', role: 'option', 'aria-selected': item.selected ? 'true' : 'false',
      'data-item': item.id, title: item.text, 'aria-setsize': c.itemCount ?? null, 'aria-posinset': item.id + 1,
    }, item.text);
    row.style.top = `${py(item.id * LIST_ROW)}px`;
    row.style.height = `${py(LIST_ROW)}px`;
    row.style.paddingLeft = `${px(4 + (item.level || 0) * 8)}px`;
    if (item.selected) el.setAttribute('aria-activedescendant', id);
    rows.append(row);
  }
  el.append(rows);
  return el;
}

// Scrolled views below `root` (lists) shown as far down as reported.
export function syncScroll(root) {
  for (const el of root.querySelectorAll('.listbox[data-scroll]')) {
    const want = py(Number(el.dataset.scroll));
    if (Math.abs(el.scrollTop - want) >= 1) el.scrollTop = want;
  }
}

function drawControl(c, siblings, ctx) {
  let el;
  switch (c.kind) {
    case 'static': {
      const align = c.style & DT_RIGHT ? 'right' : c.style & DT_CENTER ? 'center' : 'left';
      const valign = c.style & DT_BOTTOM ? 'end' : c.style & DT_VCENTER ? 'center' : 'start';
      el = element('div', { ...common(c, ctx), class: `static align-${align} valign-${valign}` }, ...mnemonicNodes(c.text));
      break;
    }
    case 'groupbox':
      el = element('div', { ...common(c, ctx), class: 'groupbox', role: 'group', 'aria-label': stripMnemonic(c.text) },
        element('span', { class: 'legend' }, stripMnemonic(c.text)));
      break;
    case 'entryfield':
      el = entryField(c, labelOf(c, siblings), ctx);
      break;
    case 'listbox':
      el = listBox(c, labelOf(c, siblings), ctx);
      break;
    case 'pushbutton':
      el = element('button', {
        ...common(c, ctx), type: 'button', tabindex: -1, class: c.isDefault ? 'push default' : 'push',
        disabled: !c.enabled, 'aria-label': stripMnemonic(c.text),
      }, ...mnemonicNodes(c.text));
      break;
    case 'checkbox':
    case 'radiobutton':
      el = element('div', {
        ...common(c, ctx), class: `check ${c.kind}`, role: c.kind === 'checkbox' ? 'checkbox' : 'radio', tabindex: -1,
        'aria-checked': c.check === 1 ? 'true' : c.check === 2 ? 'mixed' : 'false',
        'aria-disabled': !c.enabled || null, 'aria-label': stripMnemonic(c.text),
      }, element('span', { class: 'box', 'aria-hidden': 'true' }), element('span', {}, ...mnemonicNodes(c.text)));
      break;
    case 'notebook':
      el = drawNotebook(c, ctx);
      break;
    case 'picture':
      el = picture(c, ctx);
      break;
    default:
      return null;
  }
  if (!c.enabled) el.classList.add('disabled');
  return el;
}

// A picture control: the picture the server reads from the data file,
// fitted to the control with its proportions kept (the control follows
// its window's size); where no address came, its text says what it is.
function picture(c, ctx) {
  if (!c.src) {
    return element('div', { ...common(c, ctx), class: 'static picture-missing align-left valign-start' }, c.text);
  }
  return element('img', {
    ...common(c, ctx), 'data-shape': `picture:${c.hwnd}:${c.src}`, class: 'picture', src: c.src,
    alt: ctx.alt ? `${ctx.alt}, ${c.text}` : c.text, draggable: 'false',
  });
}

// Tabs in a tab list, then the page on top.  The notebook's own focus is
// on its tab row: the selected tab shows it.
function drawNotebook(nb, ctx) {
  const pages = nb.children.filter((p) => p.kind === 'page');
  const top = pages.find((p) => p.top) || pages[0];
  const tabs = element('div', { role: 'tablist', class: 'tabs', 'data-hwnd': nb.hwnd });
  for (const p of pages) {
    const tab = element('button', {
      type: 'button', role: 'tab', tabindex: -1, class: 'tab', 'aria-selected': p === top ? 'true' : 'false',
      'aria-label': stripMnemonic(p.tab), 'data-shape': `tab:${p.hwnd}:${p.tab}`, 'data-hwnd': nb.hwnd,
      'data-focused': (nb.focused && p === top) || null,
    }, ...mnemonicNodes(p.tab));
    tab.addEventListener('click', () => ctx.turn(p));
    tabs.append(tab);
  }
  const area = element('div', { role: 'tabpanel', class: 'page' });
  const wrap = element('div', { class: 'notebook', 'data-hwnd': nb.hwnd }, tabs, area);
  if (top && top.children.length > 0) {
    area.style.width = `${px(top.cx)}px`;
    area.style.height = `${py(top.cy)}px`;
    if (top.tab) area.setAttribute('aria-label', stripMnemonic(top.tab));
    drawControls(area, top, ctx);
  } else {
    area.classList.add('empty');
  }
  return wrap;
}

// A pop-up menu as the window system runs it: the highlighted item has the
// focus; a press and release over an item's row choose it there.
export function drawMenu(view, name, pointer) {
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
      for (const [type, key] of [['mousedown', 'PointerDown'], ['mouseup', 'PointerUp']]) {
        el.addEventListener(type, (e) => {
          if (e.button !== 0) return;
          e.preventDefault();
          e.stopPropagation();
          pointer(view.hwnd, key, e, row);
        });
      }
    }
    frame.append(el);
  });
  return frame;
}
