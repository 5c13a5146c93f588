// iconview.js: a view of icons (the window system's container) as it
// reports it: the icons it can show now, each in its cell, with the
// emphasis of each (selected, the keyboard's cursor, in use, a shadow's
// title drawn as a link's, the drop target, being dragged), the area as
// tall as all of its icons, scrolled as far as it says, the selection
// rectangle being drawn and the entry field of a title being edited.  The
// page reports what it shows of the view (Sized) and how far the person
// scrolled it (Scrolled); every rule of selection and scrolling is the
// window system's.
import { element, firstLine } from './text.js';
import { entryField } from './controls.js';
import { atX, atY, px, py, unitsX, unitsY } from './units.js';

// The view element for a container; `report(input)` sends what the page
// shows of it.
export function makeIconView(label, report) {
  const el = element('div', { class: 'iconview', role: 'listbox', 'aria-label': label, 'aria-multiselectable': 'true', tabindex: -1 });
  const canvas = element('div', { class: 'canvas' });
  el.append(canvas);
  const state = { el, canvas, view: null, report, scrolledTo: null, scrolledAt: 0, sized: null, icons: new Map() };
  el.iconView = state;
  el.addEventListener('scroll', () => scrolled(state));
  return state;
}

function scrolled(state) {
  const { el, view } = state;
  if (!view) return;
  const y = atY(el.scrollTop);
  if (state.applied !== undefined && Math.abs(el.scrollTop - state.applied) < 1) return;
  state.applied = undefined;
  if (y === state.scrolledTo) return;
  state.scrolledTo = y;
  state.scrolledAt = performance.now();
  state.report({ key: 'Scrolled', target: view.hwnd, y });
}

// Reports the size shown when it is not the one the view has.
export function checkSize(state) {
  const { el, view } = state;
  if (!view || !el.isConnected || el.clientWidth === 0) return;
  const cx = unitsX(el.clientWidth);
  const cy = unitsY(el.clientHeight);
  if (view.viewCx === cx && view.viewCy === cy) {
    state.sized = null;
    return;
  }
  const key = `${view.hwnd}:${cx}x${cy}`;
  if (state.sized === key) return;
  state.sized = key;
  state.report({ key: 'Sized', target: view.hwnd, x: cx, y: cy });
}

function iconOf(state, item, view, prefix) {
  let icon = state.icons.get(item.id);
  if (!icon) {
    icon = element('div', { class: 'icon', role: 'option', id: `${prefix}-${item.id}`, 'data-id': item.id, tabindex: -1 });
    state.icons.set(item.id, icon);
  }
  const key = `${item.text}|${item.cls}|${item.locked}`;
  if (icon.dataset.key !== key) {
    icon.dataset.key = key;
    // Named by every line it shows (a locked folder's "<Private>" too), and
    // the whole title on hover, where the cell cuts it off.
    const shown = item.text.split('\n').join(' ');
    icon.setAttribute('aria-label', shown);
    icon.dataset.name = firstLine(item.text);
    icon.title = shown;
    const lines = item.text.split('\n').map((line) => element('span', { class: 'line' }, line));
    icon.replaceChildren(element('img', { src: `/icon/${encodeURIComponent(item.cls || 'WPObject')}.png`, alt: '', draggable: 'false' }),
      element('span', { class: 'title' }, ...lines));
    if (item.locked) {
      const descId = `${prefix}-${item.id}-locked`;
      icon.append(element('span', { id: descId, class: 'hidden' }, 'locked'));
      icon.setAttribute('aria-describedby', descId);
      icon.dataset.locked = 'yes';
    } else {
      icon.removeAttribute('aria-describedby');
      delete icon.dataset.locked;
    }
  }
  icon.setAttribute('aria-selected', item.selected ? 'true' : 'false');
  for (const flag of ['cursored', 'inUse', 'link', 'target', 'source']) icon.classList.toggle(flag, !!item[flag]);
  icon.style.left = `${px(item.x || 0)}px`;
  icon.style.top = `${py(item.y || 0)}px`;
  icon.style.width = `${px(view.cellCx)}px`;
  icon.style.height = `${py(view.cellCy)}px`;
  return icon;
}

// Draws the view as reported; `drag` is the drag of icons going on (its
// target shown when this view's background takes the drop).
export function drawIconView(state, view, prefix, drag) {
  const { el, canvas } = state;
  state.view = view;
  el.dataset.hwnd = view.hwnd;
  el.classList.toggle('focused', !!view.focused);
  el.toggleAttribute('data-focused', !!view.focused && !view.items.some((i) => i.cursored));
  canvas.style.height = `${py(view.contentCy)}px`;
  canvas.style.width = `${px(view.perRow * view.cellCx)}px`;
  const keep = new Set();
  let before = canvas.firstElementChild;
  // Only a slice is drawn: each icon says where it stands among them all.
  const first = view.firstItem || 0;
  for (const [n, item] of view.items.entries()) {
    const icon = iconOf(state, item, view, prefix);
    icon.setAttribute('aria-setsize', String(view.itemCount ?? view.items.length));
    icon.setAttribute('aria-posinset', String((item.at ?? first + n) + 1));
    icon.toggleAttribute('data-focused', !!view.focused && !!item.cursored);
    icon.tabIndex = item.cursored ? 0 : -1;
    keep.add(icon);
    if (icon !== before) canvas.insertBefore(icon, before);
    else before = before.nextElementSibling;
  }
  for (const [id, icon] of state.icons) {
    if (keep.has(icon)) continue;
    icon.remove();
    state.icons.delete(id);
  }
  // The rectangle being drawn, and an edit of a title in place.
  canvas.querySelector(':scope > .band')?.remove();
  if (view.band) {
    const band = element('div', { class: 'band', 'aria-hidden': 'true' });
    band.style.left = `${px(view.band.x)}px`;
    band.style.top = `${py(view.band.y)}px`;
    band.style.width = `${px(view.band.cx)}px`;
    band.style.height = `${py(view.band.cy)}px`;
    canvas.append(band);
  }
  const editing = view.children.find((c) => c.kind === 'entryfield');
  let field = canvas.querySelector(':scope > input.entry');
  if (!editing) field?.remove();
  else {
    const title = view.items.find((i) => i.cursored);
    const fresh = entryField(editing, null, { prefix });
    fresh.setAttribute('aria-label', `Title of ${title ? firstLine(title.text) : 'the icon'}`);
    if (!field || field.dataset.hwnd !== String(editing.hwnd)) {
      field?.remove();
      field = fresh;
      canvas.append(field);
    } else {
      for (const name of ['data-value', 'data-caret', 'data-sel-start', 'data-sel-end', 'data-focused', 'aria-label'])
        if (fresh.hasAttribute(name)) field.setAttribute(name, fresh.getAttribute(name));
        else field.removeAttribute(name);
    }
    // Over the title as the page drew it, in the edited icon's cell.
    const icon = title && state.icons.get(title.id);
    const line = icon?.querySelector('.title');
    const top = line ? icon.offsetTop + line.offsetTop - 2 : py(editing.y);
    field.style.left = `${px(editing.x)}px`;
    field.style.top = `${top}px`;
    field.style.width = `${px(editing.cx)}px`;
    field.style.height = `${py(editing.cy) + 4}px`;
  }
  el.classList.toggle('droptarget', !!drag && drag.target === view.hwnd && !drag.item && drag.answer === 'drop');
  // As far down as the window system says, unless the person is scrolling
  // and it has not caught up.
  const want = py(view.scrollY);
  const catching = state.scrolledTo !== null && state.scrolledTo !== view.scrollY && performance.now() - state.scrolledAt < 400;
  if (view.scrollY === state.scrolledTo) state.scrolledTo = null;
  if (!catching && Math.abs(el.scrollTop - want) >= 1) {
    el.scrollTop = want;
    state.applied = el.scrollTop;
  }
  checkSize(state);
}

// A place of the pointer in the view's content, in units, y downwards.
export function contentAt(state, clientX, clientY) {
  const box = state.el.getBoundingClientRect();
  return { x: atX(clientX - box.left + state.el.scrollLeft), y: atY(clientY - box.top + state.el.scrollTop) };
}

// The icon an element is part of, and whether it is its title.
export function iconUnder(node) {
  const icon = node?.closest?.('.iconview .icon');
  if (!icon) return { hit: undefined, item: undefined };
  return { hit: node.closest('.title') ? 'ItemText' : 'Item', item: Number(icon.dataset.id) };
}
