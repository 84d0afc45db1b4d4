// The window's own plot and number box, by the window's own code: page_rules.cpp, built
// into WebAssembly by scripts/web from the sources the window is built from.
import createPageRules from "./page_rules.mjs";
import wasmBinary from "./page_rules_binary.mjs";

const rules = await createPageRules({ wasmBinary });

// The factorial's n as the window reads its box; null where it is out of 32 bits.
export function readFactorialN(text) {
  const size = rules.lengthBytesUTF8(text) + 1;
  const n = rules._malloc(4), p = rules._malloc(size);
  try {
    if (n === 0 || p === 0) throw new RangeError("zorbaton: no memory for the number");
    rules.stringToUTF8(text, p, size);
    return rules._zorbaton_page_number(p, n) ? new Int32Array(rules.HEAPU8.buffer, n, 1)[0] : null;
  } finally {
    rules._free(p);
    rules._free(n);
  }
}

// Picture1: width by height pixels, black at first, into which plots go over each other.
export class Picture {
  constructor(width, height) {
    this.width = width;
    this.height = height;
    this.own = rules._zorbaton_page_picture(width, height);
    if (this.own === 0) throw new RangeError("zorbaton: no memory for the picture");
  }

  // The plot of a file's values by their counts; what the caption box then says, and the
  // plot in words for a screen reader.
  plot(counts) {
    const p = rules._malloc(8 * counts.length);
    try {
      new Float64Array(rules.HEAPU8.buffer, p, counts.length).set(counts);
      rules._zorbaton_page_plot(this.own, p, counts.length);
    } finally {
      rules._free(p);
    }
    return {
      caption: rules.UTF8ToString(rules._zorbaton_page_caption(this.own)),
      description: rules.UTF8ToString(rules._zorbaton_page_description(this.own)),
    };
  }

  // Its pixels as a canvas takes them.
  imageData() {
    const bytes = new Uint8ClampedArray(rules.HEAPU8.buffer, rules._zorbaton_page_pixels(this.own), 4 * this.width * this.height);
    return new ImageData(new Uint8ClampedArray(bytes), this.width, this.height);
  }
}
