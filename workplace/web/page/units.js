// units.js: dialog units in pixels, as the platform computes them from the
// dialog font: a horizontal unit is a quarter of the font's average
// character width, a vertical unit an eighth of its height.  Measured again
// whenever the page's size or zoom changes, so that every template keeps
// its proportions.
let ux = 1.75;
let uy = 2;

const SAMPLE = 'abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ';

export function measure() {
  const probe = document.createElement('span');
  probe.className = 'unit-probe';
  probe.setAttribute('aria-hidden', 'true');
  probe.textContent = SAMPLE;
  document.body.append(probe);
  const box = probe.getBoundingClientRect();
  probe.remove();
  if (box.width > 0 && box.height > 0) {
    ux = box.width / SAMPLE.length / 4;
    uy = box.height / 8;
  }
}

export const px = (units) => units * ux;
export const py = (units) => units * uy;
// Pixels to whole units, as a size is reported.
export const unitsX = (pixels) => Math.floor(pixels / ux + 1e-6);
export const unitsY = (pixels) => Math.floor(pixels / uy + 1e-6);
// Pixels to units, for a place.
export const atX = (pixels) => Math.round(pixels / ux);
export const atY = (pixels) => Math.round(pixels / uy);
