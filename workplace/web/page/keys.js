// keys.js: keyboard events as the window system's inputs.  The page only
// names the key; what it does is the window system's business.
const named = {
  Tab: 'Tab', Enter: 'Enter', Escape: 'Escape', Backspace: 'Backspace', ' ': 'Space',
  ArrowLeft: 'Left', ArrowRight: 'Right', ArrowUp: 'Up', ArrowDown: 'Down',
  Home: 'Home', End: 'End', F10: 'F10', ContextMenu: 'MenuKey',
  PageUp: 'PageUp', PageDown: 'PageDown', F6: 'F6',
};

export function modifiers(event) {
  return (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0);
}

// {key, text?, mods} or null for a key the window system does not take.
export function inputOf(event) {
  const mods = modifiers(event);
  if (event.key === 'Tab' && event.shiftKey) return { key: 'BackTab', mods };
  if (named[event.key]) return { key: named[event.key], mods };
  if (event.key.length >= 1 && [...event.key].length === 1 && !event.ctrlKey && !event.altKey && !event.metaKey)
    return { key: 'Char', text: event.key, mods };
  return null;
}
