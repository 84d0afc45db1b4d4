// The plot of a file's sorted values, as the window draws it: computed in twips of the
// picture's inner area, drawn as lines one pixel wide, without smoothing, over what the
// picture holds already.
export const yellow = [255, 255, 0];
export const red = [255, 0, 0];
const twipsPerPixel = 15;

// Value v has index i among the sorted values; point i stands at (W/n * i, H/M * (M - v)),
// consecutive points are joined, and the points of one value form one run. A red line at
// the mean; the caption says the largest value. No values draw nothing.
export function grafik(counts, surface) {
  let n = 0, sum = 0, largest = 0;
  for (let v = 0; v < counts.length; ++v) {
    if (counts[v] === 0) continue;
    n += counts[v];
    sum += v * counts[v];
    largest = v;
  }
  if (n === 0) return;
  const m = largest === 0 ? 1 : largest;
  const sx = surface.width / n, sy = surface.height / m;
  let i = 0, px = 0, py = 0;
  for (let v = 0; v < counts.length; ++v) {
    if (counts[v] === 0) continue;
    const x = sx * i, y = sy * (m - v);
    if (i > 0) surface.line(Math.fround(px), Math.fround(py), Math.fround(x), Math.fround(y), yellow);
    const first = i;
    i += counts[v];
    px = sx * (i - 1);
    py = y;
    if (counts[v] > 1) surface.line(Math.fround(sx * first), Math.fround(y), Math.fround(sx * (i - 1)), Math.fround(y), yellow);
  }
  const meanY = sy * (m - sum / n);
  surface.line(0, Math.fround(meanY), Math.fround(sx * n), Math.fround(meanY), red);
  surface.caption("max=" + largest);
}

// A picture of width by height pixels, black at first, into which lines go pixel by pixel.
export class Picture {
  constructor(width, height) {
    this.pixels = new Uint8ClampedArray(width * height * 4);
    for (let k = 3; k < this.pixels.length; k += 4) this.pixels[k] = 255;
    this.columns = width;
    this.rows = height;
    this.width = width * twipsPerPixel;  // the plot's units
    this.height = height * twipsPerPixel;
    this.caption = () => {};
  }

  put(x, y, colour) {
    if (x < 0 || y < 0 || x >= this.columns || y >= this.rows) return;
    const k = 4 * (y * this.columns + x);
    this.pixels[k] = colour[0];
    this.pixels[k + 1] = colour[1];
    this.pixels[k + 2] = colour[2];
  }

  // From twips to the pixels the points fall in, joined by Bresenham's line: the window's
  // rasterizer (app/shared/pixel_line.h), step for step, so that both light the same
  // pixels; the page's test holds them to each other.
  line(x1, y1, x2, y2, colour) {
    let x = Math.floor(x1 / twipsPerPixel), y = Math.floor(y1 / twipsPerPixel);
    const xe = Math.floor(x2 / twipsPerPixel), ye = Math.floor(y2 / twipsPerPixel);
    const dx = Math.abs(xe - x), dy = -Math.abs(ye - y);
    const stepX = x < xe ? 1 : -1, stepY = y < ye ? 1 : -1;
    let error = dx + dy;
    for (;;) {
      this.put(x, y, colour);
      if (x === xe && y === ye) return;
      const e2 = 2 * error;
      if (e2 >= dy) {
        error += dy;
        x += stepX;
      }
      if (e2 <= dx) {
        error += dx;
        y += stepY;
      }
    }
  }
}
