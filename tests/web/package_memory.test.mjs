// The npm package's memory, in a process of its own, whose module's memory no earlier call
// has grown: what a call leaves shows as memory that grows, and the largest sizes find
// the module's 4 GiB free.
import { test } from "node:test";
import assert from "node:assert/strict";
import { freemem } from "node:os";
import * as z from "zorbaton";

test("a progress callback that throws stops the call and leaves none of its memory", () => {
  const stopped = () => assert.throws(() => z.factorial(500000, (share) => {
    if (share > 0.5) throw new Error("enough");
  }), { message: "enough" });
  for (let i = 0; i < 5; ++i) stopped();
  const before = process.memoryUsage().rss;
  for (let i = 0; i < 50; ++i) stopped();
  // Each call holds about 7 MiB when it is stopped: what it left would add up past this.
  assert.ok(process.memoryUsage().rss - before < 64 * 2 ** 20, `${(process.memoryUsage().rss - before) >> 20} MiB more`);
  assert.equal(z.factorial(20), "2432902008176640000");
});

// The module gives its sizes as 32-bit numbers, which past 2 GiB must not wrap to
// negative ones.
const bigRoom = 12 * 2 ** 30;
test("sizes past 2 GiB cross into the module and back whole",
     { skip: freemem() < bigRoom && `node has ${Math.floor(freemem() / 2 ** 30)} GiB free; this needs 12` }, () => {
  const restored = z.restore(z.GZ2, new Uint8Array(2 ** 28 + 1).fill(0xff)); // every bit a 1, the last the end
  assert.equal(restored.length, 2 ** 31 + 7);
  assert.ok(restored.indexOf(0) < 0 && restored.indexOf(2) < 0, "only ones");
  const n = 2.2e9;
  const packed = z.pack(z.GZ2, new Uint8Array(n).fill(1));
  // A 1 is one bit: whole bytes of ones, then a tail as a short run's of the same length modulo 8.
  const tail = z.pack(z.GZ2, new Uint8Array(8 + (n % 8)).fill(1)).at(-1);
  assert.equal(packed.length, Math.ceil((n + 1) / 8));
  assert.ok(Buffer.from(packed.buffer, packed.byteOffset, packed.length - 1).equals(Buffer.alloc(packed.length - 1, 0xff)));
  assert.equal(packed.at(-1), tail);
});
