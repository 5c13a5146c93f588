// drag.js: dragging icons with the mouse.  Over a folder's icon or window
// the target is asked (the shell's wpDragOver) and its answer shown: a
// "no drop" pointer where it refuses.  Releasing over a target that said
// yes drops: move by default, Ctrl copy, Ctrl+Shift shadow.
import { send, on } from './socket.js';
import { desktop, folderOf, placeOf, say } from './desktop.js';
import { element } from './text.js';

let drag = null;
let seq = 0;

function operation(e) {
  if (e.ctrlKey && e.shiftKey) return 'link';
  if (e.ctrlKey) return 'copy';
  return 'default';
}

// The folder under the pointer and the place that shows it: an icon, a
// folder window (its own frame) or the desktop (0).
const nowhere = { h: 0, to: 0 };
function targetAt(x, y) {
  const el = document.elementFromPoint(x, y);
  if (!el) return nowhere;
  const icon = el.closest('.icon');
  if (icon && icon.dataset.folder === 'yes') return { h: Number(icon.dataset.h), to: placeOf(icon) };
  const win = el.closest('.window.folder');
  if (win) return { h: Number(win.dataset.h), to: Number(win.dataset.frame) };
  if (el.closest('#desktop')) return { h: desktop(), to: 0 };
  return nowhere;
}

function show(answer) {
  const refused = answer !== 'drop';
  document.body.classList.toggle('nodrop', refused && answer !== 'none');
  if (drag) drag.ghost.dataset.answer = answer;
  say(answer === 'drop' ? 'Drop allowed' : answer === 'none' ? '' : 'No drop');
}

function ask(e) {
  const target = targetAt(e.clientX, e.clientY);
  const op = operation(e);
  const same = target.h === drag.h || target.h === 0 || (target.h === folderOf(drag.from) && op === 'default');
  const key = same ? 'none' : `${target.h}/${target.to}/${op}`;
  if (key === drag.asked) return;
  drag.asked = key;
  drag.target = same ? nowhere : target;
  drag.op = op;
  drag.answer = 'none';
  if (same) {
    show('none');
    return;
  }
  drag.seq = ++seq;
  send({ t: 'dragover', seq: drag.seq, items: [drag.h], from: drag.from, target: target.h, to: target.to, op });
}

function move(e) {
  if (!drag) return;
  if (!drag.started) {
    if (Math.hypot(e.clientX - drag.x, e.clientY - drag.y) < 6) return;
    drag.started = true;
    document.body.classList.add('dragging');
    document.body.append(drag.ghost);
  }
  drag.ghost.style.left = `${e.clientX + 4}px`;
  drag.ghost.style.top = `${e.clientY + 4}px`;
  ask(e);
}

function end(e) {
  if (!drag) return;
  const done = drag;
  drag = null;
  document.removeEventListener('pointermove', move, true);
  document.removeEventListener('pointerup', end, true);
  document.removeEventListener('keydown', again, true);
  document.removeEventListener('keyup', again, true);
  done.ghost.remove();
  document.body.classList.remove('dragging', 'nodrop');
  if (!done.started || e.type !== 'pointerup') return;
  if (done.answer === 'drop' && done.target.h) {
    send({ t: 'drop', items: [done.h], from: done.from, target: done.target.h, to: done.target.to, op: done.op });
  } else say(done.target.h ? 'Nothing was dropped' : '');
}

// Ctrl and Shift change the operation while the pointer rests.
function again(e) {
  if (!drag || !drag.started || !drag.last) return;
  ask({ clientX: drag.last.clientX, clientY: drag.last.clientY, ctrlKey: e.ctrlKey, shiftKey: e.shiftKey });
}

export function startDrag(e, h, button) {
  const img = button.querySelector('img');
  drag = {
    h, from: placeOf(button), x: e.clientX, y: e.clientY, started: false, asked: null, answer: 'none', target: nowhere,
    op: 'default', seq: 0,
    ghost: element('div', { class: 'ghost', 'aria-hidden': 'true' }, img ? img.cloneNode() : ''),
  };
  const track = (m) => {
    if (drag) drag.last = m;
    move(m);
  };
  document.addEventListener('pointermove', track, true);
  document.addEventListener('pointerup', end, true);
  document.addEventListener('keydown', again, true);
  document.addEventListener('keyup', again, true);
  const stopTracking = () => {
    document.removeEventListener('pointermove', track, true);
    document.removeEventListener('pointerup', stopTracking, true);
  };
  document.addEventListener('pointerup', stopTracking, true);
}

on('dragover', (message) => {
  if (!drag || message.seq !== drag.seq) return;
  drag.answer = message.answer;
  show(message.answer);
});

on('dropped', (message) => {
  say(message.dropped ? 'Dropped' : 'Nothing was dropped');
});
