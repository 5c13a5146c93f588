// text.js: texts as the shell keeps them: mnemonic marks ("~O" underlines
// O, "~~" is a tilde) and titles of more than one line.
export function stripMnemonic(text) {
  return text.replace(/~(~?)/g, (_, tilde) => tilde);
}

// The text as DOM nodes with the mnemonic letter underlined.
export function mnemonicNodes(text) {
  const nodes = [];
  let plain = '';
  for (let i = 0; i < text.length; ++i) {
    if (text[i] !== '~') {
      plain += text[i];
      continue;
    }
    if (text[i + 1] === '~') {
      plain += '~';
      ++i;
      continue;
    }
    if (i + 1 < text.length) {
      if (plain) nodes.push(document.createTextNode(plain));
      plain = '';
      const u = document.createElement('u');
      u.textContent = text[i + 1];
      nodes.push(u);
      ++i;
    }
  }
  if (plain) nodes.push(document.createTextNode(plain));
  return nodes;
}

export function firstLine(title) {
  return title.split('\n')[0];
}

export function element(tag, attributes = {}, ...children) {
  const el = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes)) {
    if (value === false || value === null || value === undefined) continue;
    if (name === 'class') el.className = value;
    else if (value === true) el.setAttribute(name, name.startsWith('aria-') ? 'true' : '');
    else el.setAttribute(name, String(value));
  }
  for (const child of children) el.append(child);
  return el;
}

// Makes `old` look like `fresh` (a tree built anew) while keeping the
// nodes that stay, so the focus and the layout are not thrown away on
// every redraw.  Listeners follow the nodes that are taken over; where
// the shape differs, fresh nodes are taken.
export function morph(old, fresh) {
  if (old.nodeType !== fresh.nodeType || old.nodeName !== fresh.nodeName || old.nodeType !== Node.ELEMENT_NODE) {
    if (old.nodeType === Node.TEXT_NODE && fresh.nodeType === Node.TEXT_NODE) {
      if (old.nodeValue !== fresh.nodeValue) old.nodeValue = fresh.nodeValue;
      return old;
    }
    old.replaceWith(fresh);
    return fresh;
  }
  // A node whose listeners depend on what it was drawn as is taken fresh.
  if (old.getAttribute('data-shape') !== fresh.getAttribute('data-shape')) {
    old.replaceWith(fresh);
    return fresh;
  }
  if (old.isEqualNode(fresh)) return old;
  const oldKids = [...old.childNodes];
  const freshKids = [...fresh.childNodes];
  if (oldKids.length !== freshKids.length) {
    old.replaceWith(fresh);
    return fresh;
  }
  takeAttributes(old, fresh);
  oldKids.forEach((kid, i) => morph(kid, freshKids[i]));
  return old;
}

// Gives `old` the attributes of `fresh`, but for those named in `kept`
// (the page's own marks on a node, such as an input method's).
export function takeAttributes(old, fresh, kept = []) {
  for (const { name } of [...old.attributes]) if (!fresh.hasAttribute(name) && !kept.includes(name)) old.removeAttribute(name);
  for (const { name, value } of [...fresh.attributes]) {
    if (old.getAttribute(name) === value) continue;
    // A place and size go through the style object: the policy admits no
    // style attribute written as text.
    if (name === 'style') old.style.cssText = fresh.style.cssText;
    else old.setAttribute(name, value);
  }
}
