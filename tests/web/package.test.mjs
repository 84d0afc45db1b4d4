// The npm package as installed from its tarball, held to the native program on the same
// inputs: every format's bytes both ways, streams in pieces against one shot, every
// error's status and text, Damaged.data, the bounds and the factorial's digits.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, writeFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import * as z from "zorbaton";

const program = process.env.ZORBATON_PROGRAM;
const folder = mkdtempSync(join(tmpdir(), "zorbaton-npm-"));
process.on("exit", () => rmSync(folder, { recursive: true, force: true }));

let seed = 7;
function random(n) {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  return seed % n;
}

// What the native program makes of data, written to standard output.
function native(subcommand, data) {
  const restoring = subcommand.startsWith("un");
  const file = join(folder, restoring ? `in.gz${subcommand.at(-1)}` : "in");
  writeFileSync(file, data);
  return new Uint8Array(execFileSync(program, [subcommand, "-c", "-f", file], { maxBuffer: 1 << 30 }));
}

function inputs() {
  const ternary = Uint8Array.from({ length: 300001 }, () => random(3));
  const block = new Uint8Array(512);
  for (let i = 0; i < 256; ++i) {
    const w = i === 77 ? random(12) : 11 + random(60000);
    block[2 * i] = w & 255;
    block[2 * i + 1] = w >> 8;
  }
  const permutation = Uint8Array.from({ length: 256 }, (_, i) => i);
  for (let i = 255; i > 0; --i) {
    const j = random(i + 1);
    [permutation[i], permutation[j]] = [permutation[j], permutation[i]];
  }
  return [[z.GZ2, ternary], [z.GZ3, block], [z.GZ4, permutation]];
}

function inPieces(stream, data) {
  const out = [];
  for (let at = 0; at < data.length;) {
    const n = [0, 1, 7, 4096, 65537][random(5)];
    out.push(stream.feed(data.subarray(at, at + n)));
    at += n;
  }
  out.push(stream.finish());
  stream.close();
  return Buffer.concat(out);
}

test("the formats' own examples", () => {
  assert.deepEqual(z.pack(z.GZ2, new Uint8Array([0, 1, 2, 1])), new Uint8Array([0x66]));
  assert.deepEqual(z.restore(z.GZ2, Buffer.from([0x66])), new Uint8Array([0, 1, 2, 1]));
  assert.equal(z.version(), process.env.ZORBATON_VERSION ?? z.version());
});

test("every format's bytes as the native program's, one shot and in pieces", { skip: !program && "no ZORBATON_PROGRAM" },
     () => {
  for (const [format, data] of inputs()) {
    const packed = z.pack(format, data);
    assert.deepEqual(packed, native(`gzip${format}`, data), `gzip${format}`);
    assert.ok(packed.length <= z.packBound(format, data.length));
    assert.deepEqual(z.restore(format, packed), data);
    assert.deepEqual(new Uint8Array(inPieces(new z.Packer(format), data)), packed);
    assert.deepEqual(new Uint8Array(inPieces(new z.Restorer(format), packed)), data);
    const over = native(`ungzip${format}`, packed);
    assert.deepEqual(over, data, `ungzip${format}`);
  }
});

test("counts are what the plot draws", () => {
  const p = new z.Packer(z.GZ2);
  p.feed(new Uint8Array([0, 1, 1, 2, 2, 2]));
  const counts = p.counts();
  assert.deepEqual(counts.slice(0, 4), [1, 2, 3, 0]);
  assert.equal(counts.length, 256);
  p.close();
});

test("every refusal's status and the window's text", () => {
  const cases = [
    [() => z.pack(z.GZ2, new Uint8Array([0, 3])), "NOT_TERNARY", "0-2"],
    [() => z.pack(z.GZ3, new Uint8Array(100)), "NOT_A_BLOCK", "нужен блок из 256 слов"],
    [() => z.pack(z.GZ3, new Uint8Array(512).fill(255)), "BLOCK_MINIMUM", "минимум блока больше 11"],
    [() => z.pack(z.GZ4, new Uint8Array(256)), "NOT_A_PERMUTATION", "нужна перестановка 0..255"],
    [() => z.factorial(8388609), "OUT_OF_RANGE", "n вне диапазона"],
    [() => z.factorial(5000, () => false), "CANCELLED", "прервано"],
  ];
  for (const [call, status, message] of cases) {
    assert.throws(call, (e) => e instanceof z.ZorbatonError && e.status === status && e.message === message, status);
  }
});

test("a damaged .gz2 gives what it restored", { skip: !program && "no ZORBATON_PROGRAM" }, () => {
  const damaged = new Uint8Array([0x0a]);
  assert.throws(() => z.restore(z.GZ2, damaged), (e) => e instanceof z.Damaged && e.status === "DAMAGED" &&
                e.data.length === 1 && e.data[0] === 0);
  const r = new z.Restorer(z.GZ2);
  r.feed(damaged);
  assert.throws(() => r.finish(), (e) => e instanceof z.Damaged);
  r.close();
});

test("wrong arguments are TypeError or RangeError, and a closed stream says so", () => {
  assert.throws(() => z.pack(5, new Uint8Array(1)), RangeError);
  assert.throws(() => z.pack(z.GZ2, "text"), TypeError);
  assert.throws(() => z.factorial(2.5), TypeError);
  for (const n of [2n ** 64n, -(2n ** 64n), 8388609n])
    assert.throws(() => z.factorial(n), (e) => e.status === "OUT_OF_RANGE", String(n));
  assert.throws(() => z.packBound(z.GZ2, -1), RangeError);
  const p = new z.Packer(z.GZ2);
  p.close();
  assert.throws(() => p.feed(new Uint8Array(1)), TypeError);
  assert.equal(z.restoreBound(z.GZ2, 2 ** 40), Infinity);
});

test("the factorial's digits as the native program's", { skip: !program && "no ZORBATON_PROGRAM" }, () => {
  // 10^6 too: its digits go through every level of the conversion, on this build's limbs.
  for (const n of [-5, 0, 1, 30, 1000, 100000, 1000000]) {
    const digits = execFileSync(program, ["factorial", String(n)], { maxBuffer: 1 << 26 }).toString().trim();
    assert.equal(z.factorial(n), digits, String(n));
  }
  assert.equal(z.factorial(30n), "265252859812191058636308480000000");
  let calls = 0;
  z.factorial(200000, () => { ++calls; });
  assert.ok(calls > 0, "progress is called");
});

test("a call inside another's progress callback is a call of its own", () => {
  let outer = 0;
  let inner = 0;
  const packed = z.pack(z.GZ2, new Uint8Array([0, 1, 2]));
  assert.throws(() => z.factorial(300000, () => {
    if (++outer === 2) return false; // still heard after the inner calls
    assert.equal(z.factorial(1000, () => { ++inner; }).length, 2568);
    assert.deepEqual(z.restore(z.GZ2, packed), new Uint8Array([0, 1, 2]));
    return true;
  }), (e) => e.status === "CANCELLED");
  assert.equal(outer, 2);
  assert.ok(inner > 0, "the inner call's progress is its own");
});

test("any view of bytes is its bytes, from its offset", () => {
  const bytes = new Uint8Array([9, 9, 0, 1, 2, 1, 9]);
  const expected = z.pack(z.GZ2, bytes.subarray(2, 6));
  for (const view of [new Uint16Array(bytes.buffer, 2, 2), new DataView(bytes.buffer, 2, 4), new Int8Array(bytes.buffer, 2, 4),
                      bytes.buffer.slice(2, 6)]) {
    assert.deepEqual(z.pack(z.GZ2, view), expected, view.constructor.name);
  }
});

test("the factorial's n is judged by the library, to the edges of 64 bits", () => {
  for (const n of [-2147483648, -2147483648n, 0n]) assert.equal(z.factorial(n), "1", String(n));
  for (const n of [-2147483649, -(2n ** 63n), -(2n ** 63n) - 1n, -(2 ** 63), 2n ** 63n, 2n ** 63n - 1n, 2 ** 63, 2 ** 53])
    assert.throws(() => z.factorial(n), (e) => e instanceof z.ZorbatonError && e.status === "OUT_OF_RANGE", String(n));
});

test("a stream's errors: its kind, and a call after its end or its close", () => {
  const r = new z.Restorer(z.GZ3);
  r.feed(new Uint8Array(3));
  assert.throws(() => r.finish(), (e) => e instanceof z.ZorbatonError && !(e instanceof z.Damaged) && e.status === "DAMAGED");
  assert.throws(() => r.finish(), (e) => e instanceof z.ZorbatonError && e.status === "MISUSE", "finished twice");
  assert.throws(() => r.feed(new Uint8Array(1)), (e) => e instanceof z.ZorbatonError && e.status === "MISUSE", "fed after");
  r.close();
  r.close(); // twice is fine
  for (const call of [() => r.feed(new Uint8Array(1)), () => r.flush(), () => r.finish(), () => r.counts()])
    assert.throws(call, { name: "TypeError", message: "zorbaton: the stream is closed" });
  const g2 = new z.Restorer(z.GZ2);
  assert.throws(() => g2.counts(), (e) => e instanceof z.ZorbatonError && e.status === "MISUSE" && e.code === 9,
                "restoring .gz2 plots nothing");
  g2.close();
});
