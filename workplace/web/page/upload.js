// upload.js: files dragged from the computer onto the desktop or a folder
// window come in as data files.  For each file the page asks the shell for
// an upload, naming the window, the file's name and size; the shell says
// whether that window takes it (a locked folder, a file over the limit: no
// byte is sent) and gives an id.  The bytes then go in pieces of 1 MiB to
// POST /upload, each with the page secret in a header, while the status
// line shows a progress bar with a Cancel.  The shell makes the data file
// once the last piece is in; a cancel or a failed piece ends the upload and
// the shell keeps nothing of it.
//
// The other way round the shell says what the person asked for: a pick of
// files for a folder ("~Add files...": the page's file picker opens at once,
// while the click that chose the item still lets it, and the asks then
// name the pick), and a download of a data file ("Save to computer": a
// one-time address the browser saves from).
import { on, pageSecret, send } from './socket.js';
import { element } from './text.js';

const PIECE = 1024 * 1024;
const statusbar = document.getElementById('statusbar');
const bar = element('div', { id: 'upload', role: 'group', 'aria-label': 'Upload', hidden: '' });
const label = element('span', { id: 'upload-label' });
const progress = element('progress', { max: 1, value: 0, 'aria-labelledby': 'upload-label' });
const cancel = element('button', { type: 'button' }, 'Cancel');
bar.append(label, progress, cancel);
statusbar.prepend(bar);

let asked = 0;
const answers = new Map();   // ask -> resolve
const finished = new Map();  // id -> resolve
let current = null;          // {id, controller, cancelled}

on('upload', (m) => {
  answers.get(m.ask)?.(m);
  answers.delete(m.ask);
});
on('uploaded', (m) => {
  finished.get(m.id)?.(m);
  finished.delete(m.id);
});

function tell(text) {
  document.getElementById('status').textContent = text;
}

cancel.addEventListener('click', () => {
  if (!current) return;
  current.cancelled = true;
  current.controller.abort();
  send({ t: 'upload-cancel', id: current.id });
});

function ask(where, file) {
  const n = ++asked;
  return new Promise((resolve) => {
    answers.set(n, resolve);
    send({ t: 'upload', ask: n, ...where, name: file.name, size: file.size });
  });
}

// One file's pieces; the shell's word on the data file, or why not.
async function sendFile(file, id, done, total) {
  const controller = new AbortController();
  current = { id, controller, cancelled: false };
  const made = new Promise((resolve) => finished.set(id, resolve));
  let offset = 0;
  do {
    const piece = file.slice(offset, offset + PIECE);
    let response;
    try {
      response = await fetch('/upload', {
        method: 'POST',
        headers: { 'X-Workplace-Secret': pageSecret(), 'X-Upload-Id': id, 'X-Upload-Offset': String(offset) },
        body: piece,
        cache: 'no-store',
        credentials: 'omit',
        signal: controller.signal,
      });
    } catch {
      response = null;
    }
    if (current.cancelled) return { refused: `${file.name}: cancelled.` };
    if (!response || !response.ok) {
      send({ t: 'upload-cancel', id });
      return { refused: `${file.name} was not brought in: ${response ? (await response.text()).trim() : 'the connection broke off.'}` };
    }
    offset += piece.size;
    progress.value = (done + offset) / Math.max(1, total);
  } while (offset < file.size);
  return made;
}

async function bringIn(where, files) {
  if (files.length === 0) return;
  // One upload at a time, from its first ask on: its bar shows until it ends.
  if (!bar.hidden) {
    tell('Another file is being brought in: wait for it, or cancel it first.');
    return;
  }
  const total = files.reduce((sum, f) => sum + f.size, 0);
  let done = 0;
  bar.hidden = false;
  progress.value = 0;
  try {
    for (const file of files) {
      label.textContent = `Bringing in ${file.name}`;
      const answer = await ask(where, file);
      if (answer.refused) {
        tell(answer.refused);
        return;
      }
      const end = await sendFile(file, answer.id, done, total);
      if (end.refused) {
        tell(end.refused);
        return;
      }
      done += file.size;
    }
    tell(files.length === 1 ? `${files[0].name} brought in.` : `${files.length} files brought in.`);
  } finally {
    current = null;
    bar.hidden = true;
  }
}

// Where a drop of files lands: a folder's icon (its icon view and
// handle), else a window (a frame's handle, 0 for the desktop).
function windowAt(target) {
  const icon = target.closest?.('.icon');
  const iconView = icon?.closest('[data-hwnd]:not(.frame)');
  const frame = target.closest?.('.frame');
  const view = frame ? Number(frame.dataset.hwnd) : target.closest?.('#desktop') ? 0 : null;
  if (view === null) return null;
  if (icon && iconView) return { view, target: Number(iconView.dataset.hwnd), onto: Number(icon.dataset.id) };
  return { view };
}

const carriesFiles = (e) => [...(e.dataTransfer?.types || [])].includes('Files');

document.addEventListener('dragover', (e) => {
  if (!carriesFiles(e)) return;
  e.preventDefault();
  e.dataTransfer.dropEffect = windowAt(e.target) === null ? 'none' : 'copy';
});
document.addEventListener('drop', (e) => {
  if (!carriesFiles(e)) return;
  e.preventDefault();
  const where = windowAt(e.target);
  if (where !== null) bringIn(where, [...e.dataTransfer.files]);
});

// The browser's file picker: what is chosen comes in where the shell's
// pick named, else on the desktop.
const picker = element('input', { type: 'file', multiple: '', id: 'add-files', 'aria-label': 'Add files', hidden: '' });
document.body.append(picker);
let pickedFor = { view: 0 };
picker.addEventListener('change', () => {
  const files = [...picker.files];
  const where = pickedFor;
  pickedFor = { view: 0 };
  picker.value = '';
  bringIn(where, files);
});
picker.addEventListener('cancel', () => { pickedFor = { view: 0 }; });
on('pick', (m) => {
  if (m.refused) {
    tell(m.refused);
    return;
  }
  pickedFor = { pick: m.id };
  tell(`Choose the files to bring into ${m.folder}.`);
  picker.click();
});

on('download', (m) => {
  if (m.refused) {
    tell(m.refused);
    return;
  }
  const link = element('a', { href: m.url, download: '', hidden: '' });
  document.body.append(link);
  link.click();
  link.remove();
  tell(`Saving ${m.name} to the computer.`);
});
