// socket.js: the page's one live connection to the shell.  Messages are
// JSON objects with a type in "t"; handlers are looked up by that type.
const handlers = new Map();
let socket = null;
let pending = [];

export function on(type, handler) {
  handlers.set(type, handler);
}

export function send(message) {
  sendText(JSON.stringify(message));
}

export function sendText(text) {
  if (socket && socket.readyState === WebSocket.OPEN) socket.send(text);
  else pending.push(text);
}

export function connect() {
  socket = new WebSocket(`ws://${location.host}/live`);
  socket.addEventListener('open', () => {
    for (const text of pending) socket.send(text);
    pending = [];
  });
  socket.addEventListener('message', (event) => {
    let message;
    try {
      message = JSON.parse(event.data);
    } catch {
      return;
    }
    const handler = handlers.get(message.t);
    if (handler) handler(message);
  });
  socket.addEventListener('close', () => {
    const handler = handlers.get('lost');
    if (handler) handler({ t: 'lost' });
  });
}
