// The number in a text box as the window reads it: blanks dropped, the longest leading
// number taken ("12abc" is 12, "abc" is 0), then rounded half to even into 32 bits.

// The value of text, as a double: what does not start a number is 0; a number too large
// for a double is infinite, one too small 0, as the window reads it.
export function readNumber(text) {
  const s = text.replace(/[ \t\n]/g, "");
  const m = /^[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?/.exec(s);
  return m ? Number(m[0]) : 0;
}

// x rounded to the nearest whole number, halves to the even one; null outside 32 bits.
export function roundToInt32(x) {
  if (!Number.isFinite(x)) return null;
  let r = Math.round(x);
  if (Math.abs(x % 1) === 0.5 && r % 2 !== 0) r -= 1;  // Math.round takes halves up
  return r >= -2147483648 && r <= 2147483647 ? r : null;
}
