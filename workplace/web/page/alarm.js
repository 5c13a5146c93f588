// alarm.js: the window system's alarm seen and heard: the window that has
// the keyboard flashes, and a short tone plays unless the person turned
// the tone off (a setting kept in the home's user profile).  A page may
// only play sound after the person has done something on it; until then
// the flash alone shows the alarm.
const TONES = { 0: [880, 0.1], 1: [1760, 0.05], 2: [440, 0.15] };   // WA_WARNING, WA_NOTE, WA_ERROR

let audio = null;

function audioContext() {
  if (!audio && window.AudioContext) audio = new AudioContext();
  return audio;
}

// Sound may start once the person pressed a key or a button.
for (const type of ['keydown', 'mousedown']) {
  document.addEventListener(type, () => {
    const a = audioContext();
    if (a && a.state === 'suspended') a.resume().catch(() => {});
  }, { capture: true, passive: true });
}

function tone(type) {
  const a = audioContext();
  if (!a || a.state !== 'running') return;
  const [hertz, seconds] = TONES[type] || TONES[0];
  const oscillator = a.createOscillator();
  const gain = a.createGain();
  oscillator.frequency.value = hertz;
  gain.gain.value = 0.08;
  oscillator.connect(gain).connect(a.destination);
  oscillator.start();
  oscillator.stop(a.currentTime + seconds);
}

// `where` is the element of the window that has the keyboard.
export function sound(type, where, withTone) {
  if (where) {
    where.classList.remove('alarm');
    // A new flash each time, also for alarms close together.
    void where.offsetWidth;
    where.classList.add('alarm');
    where.addEventListener('animationend', () => where.classList.remove('alarm'), { once: true });
  }
  if (withTone) tone(type);
}
