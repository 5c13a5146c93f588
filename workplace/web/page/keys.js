// keys.js: keyboard events as the window system's inputs.  The page only
// names the key; what it does is the window system's business.
const named = {
  Tab: 'Tab', Enter: 'Enter', Escape: 'Escape', Backspace: 'Backspace', Delete: 'Delete', ' ': 'Space',
  ArrowLeft: 'Left', ArrowRight: 'Right', ArrowUp: 'Up', ArrowDown: 'Down',
  Home: 'Home', End: 'End', F2: 'F2', F4: 'F4', F10: 'F10', ContextMenu: 'MenuKey',
  PageUp: 'PageUp', PageDown: 'PageDown', F6: 'F6', F1: 'F1',
};

// The control keys the window system reads as a letter with Ctrl: select
// all, copy, cut, none (a view's selection) and save (a text's editor).
// Ctrl+V is the browser's paste, which arrives as a paste event with its
// text.
const controlLetters = new Set(['a', 'c', 'x', '\\', 's']);

export function modifiers(event) {
  return (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0);
}

// {key, text?, mods} or null for a key the window system does not take.
export function inputOf(event) {
  const mods = modifiers(event);
  if (event.metaKey) return null;
  if (event.key === 'Tab' && event.shiftKey) return { key: 'BackTab', mods };
  if (named[event.key]) return { key: named[event.key], mods };
  if ([...event.key].length !== 1) return null;
  if (event.ctrlKey && !event.altKey) {
    const letter = event.key.toLowerCase();
    return controlLetters.has(letter) ? { key: 'Char', text: letter, mods } : null;
  }
  if (event.altKey) return null;
  return { key: 'Char', text: event.key, mods };
}
