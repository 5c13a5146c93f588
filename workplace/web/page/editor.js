// editor.js: a text's editor as the window system reports it: its Save
// button and its multi-line entry field, the lines in sight (from the
// first line and column shown), the caret and the selection.  The page
// only draws them and says how many lines and columns it has room for;
// every key, press, drag, wheel turn and paste goes to the window system
// as an input (pointer.js, keys.js, desktop.js), which decides what it
// does.  Lines and columns are those of the field: a character is four
// units wide and a line eight high, drawn in a font of fixed width.
import { element, mnemonicNodes, morph, stripMnemonic, takeAttributes } from './text.js';

const COLUMN = 4;
const ROW = 8;

// The size of one character of the field's font in pixels, measured once
// per drawing of a field that is on the page.
function cellOf(el) {
  const probe = element('span', { class: 'mle-probe', 'aria-hidden': 'true' }, 'M'.repeat(32));
  el.append(probe);
  const box = probe.getBoundingClientRect();
  probe.remove();
  return { w: box.width / 32 || 8, h: box.height || 16 };
}

// The field's line and column under a pointer at (clientX, clientY), in
// the field's units (lower-left origin), as the window system reads a
// pointer's place.
export function mleAt(el, clientX, clientY) {
  const lines = el.querySelector('.mle-lines') || el;
  const box = lines.getBoundingClientRect();
  const cell = cellOf(el);
  const rows = Number(el.dataset.rows) || 1;
  const row = Math.max(0, Math.min(rows - 1, Math.floor((clientY - box.top) / cell.h)));
  const col = Math.max(0, Math.round((clientX - box.left) / cell.w));
  return { x: col * COLUMN, y: (rows - 1 - row) * ROW + ROW / 2 };
}

// One line as text with the selected part marked and the caret placed.
function lineNodes(text, index, view) {
  const chars = [...text];
  const first = view.firstColumn || 0;
  const sel = view.sel;
  const selected = (col) => {
    const at = [index, col];
    const after = (a, l, c) => a[0] > l || (a[0] === l && a[1] >= c);
    return after(at, sel.fromLine, sel.fromColumn) && !after(at, sel.toLine, sel.toColumn);
  };
  const nodes = [];
  let run = '';
  let runSelected = false;
  const flush = () => {
    if (!run) return;
    nodes.push(runSelected ? element('mark', { class: 'mle-sel' }, run) : document.createTextNode(run));
    run = '';
  };
  const caretCol = view.caret.line === index ? view.caret.column - first : -1;
  for (let i = 0; i <= chars.length; ++i) {
    if (i === caretCol) {
      flush();
      nodes.push(element('span', { class: 'mle-caret', 'aria-hidden': 'true' }));
    }
    if (i === chars.length) break;
    const isSel = selected(first + i);
    if (isSel !== runSelected) flush();
    runSelected = isSel;
    run += chars[i] === '\t' ? ' ' : chars[i];
  }
  flush();
  // A selected line end shows as a selected space.
  const endSelected = chars.length === 0 || selected(first + chars.length);
  if (endSelected && index < sel.toLine && index >= sel.fromLine) nodes.push(element('mark', { class: 'mle-sel' }, ' '));
  return nodes;
}

function drawField(c, title, prefix) {
  const el = element('div', {
    id: `${prefix}-${c.hwnd}`, class: 'mle', role: 'textbox', 'aria-multiline': 'true',
    'aria-label': `Text of ${title}`, tabindex: -1, contenteditable: 'true', spellcheck: 'false',
    'data-hwnd': c.hwnd, 'data-focused': c.focused || null, 'data-rows': c.rows, 'data-cols': c.cols,
    'aria-readonly': !c.enabled || null,
  });
  const lines = element('div', { class: 'mle-lines' });
  (c.lines || []).forEach((text, i) => {
    lines.append(element('div', { class: 'mle-line' }, ...lineNodes(text, c.firstLine + i, c)));
  });
  const where = element('div', { class: 'mle-where', 'aria-live': 'off' },
    `Line ${c.caret.line + 1} of ${c.lineCount}, column ${c.caret.column + 1}${c.changed ? ', changed' : ''}`);
  el.append(lines);
  return { el, where };
}

// Draws the editor of a view into `client`; `report(input)` sends what
// the page has room for.
export function drawEditor(client, m, ctx) {
  const title = (m.title || '').split('\n')[0];
  const field = m.children.find((c) => c.kind === 'mle');
  const button = m.children.find((c) => c.kind === 'pushbutton');
  if (!field) return;
  let body = client.querySelector(':scope > .editor-body');
  if (!body) {
    body = element('div', { class: 'editor-body' }, element('div', { class: 'editor-bar', role: 'toolbar' }),
      element('div', { class: 'mle' }));
    client.replaceChildren(body);
  }
  const [bar, old] = body.children;
  const parts = [];
  if (button) {
    parts.push(element('button', {
      type: 'button', tabindex: -1, class: 'push', id: `${ctx.prefix}-${button.hwnd}`, 'data-hwnd': button.hwnd,
      'data-focused': button.focused || null, disabled: !button.enabled, 'aria-label': stripMnemonic(button.text),
    }, ...mnemonicNodes(button.text)));
  }
  const { el, where } = drawField(field, title, ctx.prefix);
  parts.push(where);
  morph(bar, element('div', { class: 'editor-bar', role: 'toolbar', 'aria-label': `${title} commands` }, ...parts));
  // The field's node stays where it is, so that it keeps the page's focus
  // (a node moved in the page loses it): its lines and marks are redrawn.
  old.replaceChildren(...el.childNodes);
  takeAttributes(old, el, ['data-composing']);
  checkEditorSize(client, m, ctx.report);
}

// The lines and columns the field has room for, told when they are not
// what the window system has.
export function checkEditorSize(client, m, report) {
  const body = client.querySelector(':scope > .editor-body');
  const el = body?.querySelector('.mle');
  const field = m.children?.find((c) => c.kind === 'mle');
  if (!el || !field || !el.isConnected || el.clientWidth === 0) return;
  const cell = cellOf(el);
  const cols = Math.max(1, Math.floor(el.clientWidth / cell.w) - 1);
  const rows = Math.max(1, Math.floor(el.clientHeight / cell.h));
  if (field.cols === cols && field.rows === rows) {
    body.sized = null;
    return;
  }
  const key = `${cols}x${rows}`;
  if (body.sized === key) return;
  body.sized = key;
  report({ key: 'Sized', target: field.hwnd, x: cols * COLUMN, y: rows * ROW });
}
