// main.js: the desktop page.  The token leaves the address bar at once
// (the cookie carries it from now on); then the live connection opens.
import { connect, on, sendText } from './socket.js';
import { activeArrived, blockedForGood, cursorArrived, modalArrived, modalClosed, resetModals, stateArrived } from './desktop.js';

if (location.search) history.replaceState(null, '', '/');

let ended = false;
on('state', stateArrived);
on('dialog', (m) => modalArrived(m, 'dialog'));
on('msgbox', (m) => modalArrived(m, 'msgbox'));
on('closed', modalClosed);
on('active', activeArrived);
on('cursor', cursorArrived);
on('takenover', () => {
  ended = true;
  resetModals();
  blockedForGood('This desktop is now shown in another page.');
});
on('ended', () => {
  ended = true;
  resetModals();
  blockedForGood('The desktop has ended.');
});
on('lost', () => {
  if (!ended) blockedForGood('The connection to the shell is lost.');
});
// The connection as the speed figures measure it (a bare echo answered by
// the server alone, beside a key that the shell redraws).
window.workplaceLive = { sendText, on };
connect();
