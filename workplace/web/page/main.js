// main.js: the desktop page.  The one-time token leaves the address bar at
// once and is exchanged, once, for a page secret of this page's own, kept
// in the tab's session storage (a reload keeps working, another port's
// pages never see it); the live connection presents that secret.  Once
// that connection closes, for whatever cause, the secret leaves session
// storage: whoever takes the port after the desktop ended serves this
// origin, and a page of theirs loaded into the tab finds nothing.  The
// page never reloads itself.
import { connect, on, send } from './socket.js';
import {
  alarmArrived, blockedForGood, copiedArrived, desktopArrived, layerArrived, measureAndReport, modalArrived, modalClosed,
  noticeGone, offerDesktop, resetModals, viewArrived,
} from './desktop.js';
import './upload.js';

const SECRET = 'workplace-page-secret';
const token = new URLSearchParams(location.search).get('token');
if (location.search) history.replaceState(null, '', '/');

// The page secret, or why there is none.
async function admission() {
  if (!token) {
    const secret = sessionStorage.getItem(SECRET);
    if (secret) return { secret };
    return { refused: 'Open the address that workplace serve printed, or run workplace address for a new one.' };
  }
  let response;
  try {
    response = await fetch('/session', { method: 'POST', body: token, cache: 'no-store', credentials: 'omit' });
  } catch {
    return { refused: 'The connection to the shell is lost.' };
  }
  if (!response.ok) return { refused: (await response.text()).trim() };
  const { secret } = await response.json();
  sessionStorage.setItem(SECRET, secret);
  return { secret };
}

const AGAIN = 'To reach it again, run workplace address --open.';

let ended = false;
let away = false;   // another page shows the desktop
let secret = null;
let leaving = false;   // a reload or another address: the next page needs the secret

addEventListener('pagehide', () => { leaving = true; });
addEventListener('pageshow', () => { leaving = false; });

function forget() {
  if (!leaving) sessionStorage.removeItem(SECRET);
}

function showHere() {
  ended = false;
  sessionStorage.setItem(SECRET, secret);
  connect(secret, true);
}

on('layer', (m) => {
  const back = away;
  if (away) {
    away = false;
    resetModals();
    noticeGone();
  }
  layerArrived(m);
  // A page that takes the desktop over gives the window system its own
  // size at once: what it reported while another page showed it was not heard.
  if (back) measureAndReport();
});
on('desktop', desktopArrived);
on('view', viewArrived);
on('dialog', modalArrived);
on('msgbox', modalArrived);
on('closed', modalClosed);
on('alarm', alarmArrived);
on('copied', copiedArrived);
on('elsewhere', () => {
  away = true;
  offerDesktop('The desktop is shown in another page.', () => send({ t: 'takeover' }));
});
on('takenover', () => {
  away = true;
  ended = true;
  forget();
  resetModals();
  offerDesktop('This desktop is now shown in another page.', showHere);
});
on('refused', () => {
  ended = true;
  sessionStorage.removeItem(SECRET);
  blockedForGood('This page is not admitted: run workplace address for a new address.');
});
on('ended', () => {
  ended = true;
  forget();
  resetModals();
  blockedForGood(`The desktop has ended. ${AGAIN}`);
});
on('lost', () => {
  forget();
  if (!ended) blockedForGood(`The desktop has ended, or the connection to it is lost. ${AGAIN}`);
});

const admitted = await admission();
if (admitted.refused) {
  blockedForGood(admitted.refused);
} else {
  secret = admitted.secret;
  measureAndReport();
  connect(secret);
}
