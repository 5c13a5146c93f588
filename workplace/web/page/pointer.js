// pointer.js: what the mouse, a pen or a finger does, as the window
// system's pointer inputs.  A finger's and a pen's come as pointer events,
// a mouse's as mouse events (their click count makes the double click);
// both go through the same press, moves and release.  A finger's inputs
// say so and how far it went from its press in pixels: the window system
// alone tells a tap, a long press, a drag and a swipe apart, and while it
// holds the press (touchHeld) the page keeps the browser from scrolling.
// A press names what it landed on: a frame's part (its title bar, a
// button, an edge: in desktop units), an icon or the background of a view
// of icons (in the view's content), a row of a list, a control, or the
// frame itself; its moves and its release go to the same window until the
// release, and during a press on an icon they name the view and icon under
// the pointer (where a drag would drop).  A right-click asks for the menu
// of what is under the pointer, the wheel scrolls the view under it.  The
// browser's own selection, drag images and menu are never shown: the
// desktop's take their place.
import { contentAt, iconUnder } from './iconview.js';
import { mleAt } from './editor.js';
import { modifiers } from './keys.js';
import { atX, atY } from './units.js';

// ctx: send(input) with its root; rootOf(node) -> {root} (0 the desktop)
// or null; deskCy() the desktop's height in units; blocked(root) when a
// modal window keeps that root from input; menuAt(x, y) the place of the
// next pop-up menu; moved(e) for the drag's ghost; touchHeld() while the
// window system takes a finger's moves as a drag.
export function installPointer(ctx) {
  let press = null;
  let pendingMove = null;
  let wheelRest = 0;

  const deskBox = () => document.getElementById('desktop').getBoundingClientRect();
  const onDesktop = (e) => {
    const box = deskBox();
    return { x: atX(e.clientX - box.left), y: ctx.deskCy() - atY(e.clientY - box.top) };
  };
  const outside = (node) => !node?.closest || node.closest('#statusbar, #notice, #menus');

  // What a press, a move or a release over `node` names, for the press
  // under way (or a new one).
  function aimed(e, key, p) {
    // A finger's events keep the element it pressed; what is under it now
    // is what it names.
    const node = p.device ? document.elementFromPoint(e.clientX, e.clientY) : e.target;
    const base = { root: p.root, key, mods: modifiers(e), ...deviceOf(e, p) };
    if (p.kind === 'frame') {
      const part = node?.closest?.('[data-hit]');
      const over = part && part.closest('.frame') === p.frameEl ? part.dataset.hit : undefined;
      const button = p.hit === 'CloseButton' || p.hit === 'MaxButton' || p.hit === 'HideButton';
      const hit = key === 'PointerUp' && button ? over : p.hit;
      return { ...base, target: p.root, hit, edges: p.edges, ...onDesktop(e) };
    }
    if (p.kind === 'icons') {
      const viewEl = node?.closest?.('.iconview');
      const { hit, item } = viewEl ? iconUnder(node) : {};
      // Over another view only a press on an icon goes on: as a drag.
      const target = p.onIcon ? (viewEl ? Number(viewEl.dataset.hwnd) : 0) : p.view.view.hwnd;
      const named = p.onIcon || viewEl === p.view.el ? { hit, item } : {};
      // The place is in the content of the view it names: where a drop on
      // another view's background lies.
      const within = p.onIcon && viewEl?.iconView ? viewEl.iconView : p.view;
      return { ...base, target, ...named, ...contentAt(within, e.clientX, e.clientY) };
    }
    if (p.kind === 'mle') return { ...base, target: Number(p.el.dataset.hwnd), ...mleAt(p.el, e.clientX, e.clientY) };
    const control = node?.closest?.('[data-hwnd]');
    const within = control && p.frameEl?.contains(control) ? Number(control.dataset.hwnd) : p.root;
    return { ...base, target: within };
  }

  function deviceOf(e, p) {
    if (!p.device) return {};
    return { pointer: p.device, travel: Math.round(Math.hypot(e.clientX - p.start.x, e.clientY - p.start.y)) };
  }

  function flush() {
    if (!pendingMove || !press) return;
    const e = pendingMove;
    pendingMove = null;
    if (press.kind === 'frame' && press.hit !== 'TitleBar' && press.hit !== 'SizeBorder') return;
    if (press.kind === 'control') return;
    ctx.send(aimed(e, 'PointerMove', press));
  }

  function move(e) {
    ctx.moved(e);
    if (!press) return;
    const first = !pendingMove;
    pendingMove = e;
    if (first) requestAnimationFrame(flush);
  }

  function up(e) {
    if (!press || e.button !== press.button || (press.device && e.pointerId !== press.id)) return;
    if (pendingMove) flush();
    const done = press;
    press = null;
    done.fingered?.removeAttribute('data-finger');
    document.removeEventListener('mouseup', up, true);
    ctx.send(aimed(e, e.type === 'pointercancel' ? 'PointerCancel' : 'PointerUp', done));
  }

  // Ctrl and Shift change a drag's operation while the pointer rests.
  function modifiersChanged(e) {
    if (!press || press.kind !== 'icons' || !press.last || (e.key !== 'Control' && e.key !== 'Shift')) return;
    const again = new MouseEvent('mousemove', {
      clientX: press.last.clientX, clientY: press.last.clientY, ctrlKey: e.ctrlKey, shiftKey: e.shiftKey, altKey: e.altKey,
    });
    Object.defineProperty(again, 'target', { value: press.last.target });
    ctx.send(aimed(again, 'PointerMove', press));
  }

  function pressed(e, device) {
    if (outside(e.target)) return;
    e.preventDefault();
    if (e.button !== 0 || (device && press)) return;
    const place = ctx.rootOf(e.target);
    if (!place || ctx.blocked(place.root)) return;
    const key = e.detail >= 2 ? 'PointerDouble' : 'PointerDown';
    const frameEl = e.target.closest('.frame');
    const part = e.target.closest('[data-hit]');
    const viewEl = e.target.closest('.iconview');
    const row = e.target.closest('.listbox .row');
    const mle = e.target.closest('.mle');
    let p;
    let input;
    if (part && frameEl) {
      p = { kind: 'frame', root: place.root, frameEl, hit: part.dataset.hit, edges: Number(part.dataset.edges) || undefined };
      input = aimed(e, key, p);
    } else if (viewEl && !e.target.closest('input.entry')) {
      p = { kind: 'icons', root: place.root, view: viewEl.iconView, onIcon: !!iconUnder(e.target).hit };
      input = { root: place.root, key, mods: modifiers(e), target: Number(viewEl.dataset.hwnd), ...iconUnder(e.target),
        ...contentAt(viewEl.iconView, e.clientX, e.clientY) };
    } else if (mle) {
      // A press in a text's field places the caret there; a drag selects.
      p = { kind: 'mle', root: place.root, frameEl, el: mle };
      input = aimed(e, key, p);
    } else if (row) {
      p = { kind: 'control', root: place.root, frameEl };
      input = { root: place.root, key, mods: modifiers(e), target: Number(row.closest('.listbox').dataset.hwnd), hit: 'Item',
        item: Number(row.dataset.item) };
    } else {
      p = { kind: 'control', root: place.root, frameEl };
      // A tab turns its page when clicked; the press activates the frame.
      input = e.target.closest('[role=tab]') ? { root: place.root, key, mods: modifiers(e), target: place.root }
        : aimed(e, key, p);
    }
    p.button = e.button;
    p.last = e;
    press = p;
    if (device) {
      Object.assign(p, { device, id: e.pointerId, start: { x: e.clientX, y: e.clientY } });
      // What the finger is on, for the look of a hold (body.touchheld).
      p.fingered = viewEl ? e.target.closest('.icon') : part && frameEl;
      p.fingered?.setAttribute('data-finger', '');
      Object.assign(input, deviceOf(e, p));
      // A long press's menu opens by the finger.
      ctx.menuAt(e.clientX, e.clientY);
    } else {
      document.addEventListener('mouseup', up, true);
    }
    ctx.send(input);
  }

  document.addEventListener('mousedown', (e) => pressed(e, null), true);
  document.addEventListener('pointerdown', (e) => {
    if (e.pointerType !== 'mouse') pressed(e, e.pointerType === 'pen' ? 'pen' : 'touch');
  }, true);
  document.addEventListener('pointerup', (e) => { if (press?.device) up(e); }, true);
  document.addEventListener('pointercancel', (e) => { if (press?.device) up(e); }, true);

  document.addEventListener('mousemove', (e) => {
    if (press && !press.device) press.last = e;
    if (!press?.device) move(e);
  }, true);
  document.addEventListener('pointermove', (e) => {
    if (!press?.device || e.pointerId !== press.id) return;
    press.last = e;
    move(e);
  }, true);
  // Once the window system drags with the finger, the browser does not scroll.
  document.addEventListener('touchmove', (e) => {
    if (press?.device && ctx.touchHeld()) e.preventDefault();
  }, { capture: true, passive: false });
  document.addEventListener('keydown', modifiersChanged, true);
  document.addEventListener('keyup', modifiersChanged, true);

  document.addEventListener('contextmenu', (e) => {
    if (e.target.closest?.('#notice')) return;
    e.preventDefault();
    // A finger's long press is the window system's to time.
    if (press?.device || e.pointerType === 'touch' || e.pointerType === 'pen') return;
    if (outside(e.target)) return;
    const place = ctx.rootOf(e.target);
    if (!place || ctx.blocked(place.root)) return;
    ctx.menuAt(e.clientX, e.clientY);
    const base = { root: place.root, key: 'ContextMenu', mods: modifiers(e) };
    const viewEl = e.target.closest('.iconview');
    if (viewEl) {
      ctx.send({ ...base, target: Number(viewEl.dataset.hwnd), ...iconUnder(e.target), ...contentAt(viewEl.iconView, e.clientX, e.clientY) });
    } else if (e.target.closest('.titlebar')) {
      ctx.send({ ...base, target: place.root, hit: 'TitleBar' });
    } else {
      ctx.send({ ...base, target: place.root });
    }
  }, true);

  document.addEventListener('wheel', (e) => {
    if (e.target.closest?.('#notice')) return;
    e.preventDefault();
    const viewEl = e.target.closest?.('.iconview, .listbox, .mle');
    const place = viewEl && ctx.rootOf(viewEl);
    if (!place) return;
    const pixels = e.deltaMode === 1 ? e.deltaY * 40 : e.deltaMode === 2 ? e.deltaY * 800 : e.deltaY;
    wheelRest += pixels;
    const notches = Math.trunc(wheelRest / 100);
    if (!notches) return;
    wheelRest -= notches * 100;
    ctx.send({ root: place.root, key: 'Wheel', target: Number(viewEl.dataset.hwnd), y: notches });
  }, { capture: true, passive: false });

  // The browser's own drags and selections are not the desktop's.
  document.addEventListener('dragstart', (e) => e.preventDefault(), true);
  document.addEventListener('selectstart', (e) => {
    if (!e.target.closest?.('#notice')) e.preventDefault();
  }, true);
}
