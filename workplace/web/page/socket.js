// socket.js: the page's one live connection to the shell.  Its first
// message presents the page secret; then messages are JSON objects with a
// type in "t", and handlers are looked up by that type.
const handlers = new Map();
let socket = null;
let pending = [];
let secretShown = null;

// The secret the live connection presented: uploads carry it in a header.
export function pageSecret() {
  return secretShown;
}

export function on(type, handler) {
  handlers.set(type, handler);
}

export function send(message) {
  const text = JSON.stringify(message);
  if (socket && socket.readyState === WebSocket.OPEN) socket.send(text);
  else pending.push(text);
}

function handle(message) {
  const handler = handlers.get(message.t);
  if (handler) handler(message);
}

// `takeover`: the person asked for the desktop on this page.  A newer
// connection replaces the older, whose events are no longer heard.
export function connect(secret, takeover = false) {
  const ws = new WebSocket(`ws://${location.host}/live`);
  socket = ws;
  secretShown = secret;
  ws.addEventListener('open', () => {
    if (socket !== ws) return;
    ws.send(JSON.stringify({ t: 'hello', secret, takeover }));
    for (const text of pending) ws.send(text);
    pending = [];
  });
  ws.addEventListener('message', (event) => {
    if (socket !== ws) return;
    let message;
    try {
      message = JSON.parse(event.data);
    } catch {
      return;
    }
    handle(message);
  });
  ws.addEventListener('close', () => {
    if (socket === ws) handle({ t: 'lost' });
  });
}
