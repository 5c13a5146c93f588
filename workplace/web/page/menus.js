// menus.js: an object's pop-up menu exactly as the shell built it:
// mnemonic letters underlined, disabled items greyed; arrow keys, Home,
// End, Enter, Escape and the mnemonic letter work it.  Choosing an item
// hands its id back to the shell.
import { element, mnemonicNodes, mnemonicOf, stripMnemonic } from './text.js';

let open = null;

export function menuOpen() {
  return open !== null;
}

export function closeMenu() {
  if (!open) return;
  const { el, returnFocus } = open;
  open = null;
  el.remove();
  if (returnFocus && document.contains(returnFocus)) returnFocus.focus();
}

function flatten(items, depth, out) {
  for (const item of items) {
    out.push({ ...item, depth });
    if (item.submenu.length) flatten(item.submenu, depth + 1, out);
  }
  return out;
}

// Shows the menu at (x, y); `choose(id)` runs for the chosen item.
export function showMenu(items, name, x, y, choose, returnFocus) {
  closeMenu();
  const el = element('div', { role: 'menu', class: 'menu', 'aria-label': name, tabindex: -1 });
  const entries = [];
  for (const item of flatten(items, 0, [])) {
    const leaf = item.submenu.length === 0;
    const mi = element('div', {
      role: 'menuitem', tabindex: -1, class: 'menuitem', 'aria-label': stripMnemonic(item.text),
      'aria-disabled': !item.enabled || !leaf || null, 'aria-haspopup': !leaf || null,
    }, ...mnemonicNodes(item.text));
    mi.style.paddingLeft = `${0.8 + item.depth}em`;
    if (item.enabled && leaf) {
      mi.addEventListener('click', () => {
        closeMenu();
        choose(item.id);
      });
      entries.push({ el: mi, item });
    }
    el.append(mi);
  }
  el.style.left = `${x}px`;
  el.style.top = `${y}px`;
  document.body.append(el);
  const rect = el.getBoundingClientRect();
  if (rect.right > innerWidth) el.style.left = `${Math.max(0, innerWidth - rect.width)}px`;
  if (rect.bottom > innerHeight) el.style.top = `${Math.max(0, innerHeight - rect.height)}px`;
  open = { el, returnFocus };
  let at = 0;
  const focus = (i) => {
    if (!entries.length) return;
    at = (i + entries.length) % entries.length;
    entries[at].el.focus();
  };
  el.addEventListener('keydown', (e) => {
    e.preventDefault();
    e.stopPropagation();
    if (e.key === 'ArrowDown') focus(at + 1);
    else if (e.key === 'ArrowUp') focus(at - 1);
    else if (e.key === 'Home') focus(0);
    else if (e.key === 'End') focus(entries.length - 1);
    else if (e.key === 'Escape' || e.key === 'F10' || e.key === 'Tab') closeMenu();
    else if (e.key === 'Enter' || e.key === ' ') {
      if (entries[at]) entries[at].el.click();
    } else if (e.key.length === 1) {
      const hit = entries.find((entry) => mnemonicOf(entry.item.text) === e.key.toLowerCase());
      if (hit) hit.el.click();
    }
  });
  if (entries.length) focus(0);
  else el.focus();
}

document.addEventListener('pointerdown', (e) => {
  if (open && !open.el.contains(e.target)) closeMenu();
}, true);
