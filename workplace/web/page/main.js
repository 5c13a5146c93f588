// main.js: the desktop page.  The one-time token leaves the address bar at
// once and is exchanged, once, for a page secret of this page's own, kept
// in the tab's session storage (a reload keeps working, another port's
// pages never see it); the live connection presents that secret.
import { connect, on, send } from './socket.js';
import {
  alarmArrived, blockedForGood, copiedArrived, desktopArrived, layerArrived, measureAndReport, modalArrived, modalClosed,
  noticeGone, offerDesktop, resetModals, viewArrived,
} from './desktop.js';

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

let ended = false;
let away = false;   // another page shows the desktop
let secret = null;

function showHere() {
  ended = false;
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
  resetModals();
  blockedForGood('The desktop has ended.');
});
on('lost', () => {
  if (!ended) blockedForGood('The connection to the shell is lost.');
});

const admitted = await admission();
if (admitted.refused) {
  blockedForGood(admitted.refused);
} else {
  secret = admitted.secret;
  measureAndReport();
  connect(secret);
}
