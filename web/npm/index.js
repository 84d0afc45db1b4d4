// zorbaton for JavaScript: the .gz2, .gz3 and .gz4 formats and the factorial of
// libzorbaton, compiled to WebAssembly. Every call is synchronous once the module has
// loaded, which this module's top-level await does.
import createZorbaton from "./zorbaton-wasm.mjs";
import wasmBinary from "./zorbaton-binary.mjs";

const lib = await createZorbaton({ wasmBinary });

export const GZ2 = 2;
export const GZ3 = 3;
export const GZ4 = 4;
export const FACTORIAL_MAX = 8388608;

const OK = 0;
const DAMAGED = 2;
const OUT_OF_RANGE = 6;
const NO_MEMORY = 8;
const SIZE_MAX = 0xffffffff; // size_t in wasm32

function statusName(code) {
  return lib.UTF8ToString(lib._zorbaton_status_name(code)).slice("ZORBATON_".length);
}

/** A status other than ok: .status is its name ("NOT_TERNARY"), .message the text the
 * zorbaton window shows ("0-2"), .code its number in zorbaton.h. */
export class ZorbatonError extends Error {
  constructor(code) {
    super(lib.UTF8ToString(lib._zorbaton_message(code)));
    this.name = "ZorbatonError";
    this.code = code;
    this.status = statusName(code);
  }
}

/** A damaged .gz2: .data holds what could be restored, as the window writes it. */
export class Damaged extends ZorbatonError {
  constructor(data) {
    super(DAMAGED);
    this.name = "Damaged";
    this.data = data;
  }
}

function formatOf(format) {
  if (format !== GZ2 && format !== GZ3 && format !== GZ4)
    throw new RangeError(`zorbaton: the format is 2, 3 or 4 (GZ2, GZ3, GZ4), not ${String(format)}`);
  return format;
}

function bytesOf(data) {
  if (data instanceof Uint8Array) return data; // a Buffer too
  if (data instanceof ArrayBuffer) return new Uint8Array(data);
  if (ArrayBuffer.isView(data)) return new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
  throw new TypeError("zorbaton: data is a Uint8Array (or a Buffer, an ArrayBuffer, a typed array), not " +
                      (data === null ? "null" : typeof data));
}

// Every size and pointer that crosses from the module is unsigned: its 32-bit results
// come back as signed numbers, and past 2 GiB they would turn negative.
function unsigned(n) {
  return n >>> 0;
}

// The module's memory for a call, freed however the call ends.
function withMemory(sizes, work) {
  const pointers = [];
  try {
    for (const size of sizes) {
      if (size >= SIZE_MAX) throw new ZorbatonError(NO_MEMORY);
      const p = unsigned(lib._malloc(Math.max(size, 1)));
      if (p === 0) throw new ZorbatonError(NO_MEMORY);
      pointers.push(p);
    }
    return work(...pointers);
  } finally {
    for (const p of pointers) lib._free(p);
  }
}

function heap() {
  return lib.HEAPU8; // anew after every call: memory that grew is a new buffer
}

function sizeOf(n) {
  if (n > SIZE_MAX) throw new ZorbatonError(NO_MEMORY);
  return n;
}

function oneShot(pack, format, data) {
  const f = formatOf(format);
  const input = bytesOf(data);
  sizeOf(input.length);
  return withMemory([input.length, 4], (src, written) => {
    heap().set(input, src);
    // A restore's output is counted first, so that memory holds it where 8 times its
    // input, the bound, would not fit.
    // SIZE_MAX: more than the module's memory can hold.
    const room = unsigned(pack ? lib._zorbaton_pack_bound(f, input.length)
                               : lib._zorbaton_restored_size(f, src, input.length, 1));
    return withMemory([room], (dst) => {
      const status = (pack ? lib._zorbaton_pack : lib._zorbaton_restore)(f, src, input.length, dst, room, written, 1);
      const made = new Uint32Array(heap().buffer, written, 1)[0];
      const out = heap().slice(dst, dst + made);
      if (status === OK) return out;
      if (status === DAMAGED && !pack && f === GZ2) throw new Damaged(out);
      throw new ZorbatonError(status);
    });
  });
}

/** data packed into format (GZ2, GZ3 or GZ4). ZorbatonError when data has not the
 * format's shape. */
export function pack(format, data) {
  return oneShot(true, format, data);
}

/** data, packed in format, restored. Damaged for a damaged .gz2, ZorbatonError for others. */
export function restore(format, data) {
  return oneShot(false, format, data);
}

function boundArgs(format, size) {
  const f = formatOf(format);
  if (!Number.isInteger(size) || size < 0) throw new RangeError(`zorbaton: a size is a whole number from 0, not ${size}`);
  return f;
}

/** The most that packing size bytes can make. */
export function packBound(format, size) {
  const f = boundArgs(format, size);
  return size > SIZE_MAX ? Infinity : unsigned(lib._zorbaton_pack_bound(f, size));
}

/** The most that restoring size packed bytes can make; Infinity past what memory holds. */
export function restoreBound(format, size) {
  const f = boundArgs(format, size);
  if (size > SIZE_MAX) return Infinity;
  const bound = unsigned(lib._zorbaton_restore_bound(f, size));
  return bound === SIZE_MAX ? Infinity : bound;
}

// What a stream or a factorial has on the JavaScript side, by its number, which the
// module hands back to the callbacks: one write callback and one progress callback serve
// them all, so that a call made inside another's callback is a call of its own.
// pieces: the output as it comes; progress: the factorial's; thrown: what a callback
// threw, kept to be thrown once the module's call has returned and freed its memory (an
// exception through the module's frames would leave what they hold).
const calls = new Map();
let nextCall = 1;

function newCall(progress = null) {
  const id = nextCall++;
  calls.set(id, { pieces: [], progress, thrown: null });
  return id;
}

// What a callback threw during the module's call, thrown now that the call is over.
function rethrow(call) {
  const thrown = call.thrown;
  call.thrown = null;
  if (thrown !== null) throw thrown.error;
}

const writeToOutput = lib.addFunction((user, data, size) => {
  const call = calls.get(user);
  try {
    call.pieces.push(heap().slice(unsigned(data), unsigned(data) + unsigned(size)));
    return 0;
  } catch (error) {
    call.thrown = { error };
    return 1;
  }
}, "iiii");

// The factorial's progress: its answer says whether to go on; a throw stops it.
const onProgress = lib.addFunction((user, done) => {
  const call = calls.get(user);
  try {
    return call.progress(done) === false ? 1 : 0;
  } catch (error) {
    call.thrown = { error };
    return 1;
  }
}, "iid");

function joined(pieces) {
  let n = 0;
  for (const p of pieces) n += p.length;
  const out = new Uint8Array(n);
  let at = 0;
  for (const p of pieces) {
    out.set(p, at);
    at += p.length;
  }
  pieces.length = 0;
  return out;
}

const finalize = typeof FinalizationRegistry === "function"
  ? new FinalizationRegistry((held) => {
      lib._zorbaton_free(held.stream);
      calls.delete(held.id);
    })
  : null;

class Stream {
  #stream;
  #id;
  #pack;
  #format;
  #token = {};

  constructor(pack, format) {
    this.#pack = pack;
    this.#format = formatOf(format);
    this.#id = newCall();
    this.#stream = unsigned((pack ? lib._zorbaton_pack_new : lib._zorbaton_restore_new)(this.#format, writeToOutput,
                                                                                          this.#id));
    if (this.#stream === 0) {
      calls.delete(this.#id);
      throw new ZorbatonError(NO_MEMORY);
    }
    finalize?.register(this, { stream: this.#stream, id: this.#id }, this.#token);
  }

  #live() {
    if (this.#stream === 0) throw new TypeError("zorbaton: the stream is closed");
    return this.#stream;
  }

  // The output made by a call, or its error; a damaged .gz2's output goes with Damaged.
  #result(status) {
    const call = calls.get(this.#id);
    const out = joined(call.pieces);
    rethrow(call);
    if (status === OK) return out;
    if (status === DAMAGED && !this.#pack && this.#format === GZ2) throw new Damaged(out);
    throw new ZorbatonError(status);
  }

  /** Takes the next piece of the input; returns the output made so far. */
  feed(data) {
    const s = this.#live();
    const input = bytesOf(data);
    sizeOf(input.length);
    const status = withMemory([input.length], (p) => {
      heap().set(input, p);
      return lib._zorbaton_feed(s, p, input.length);
    });
    return this.#result(status);
  }

  /** Every whole byte that the input fed so far settles. */
  flush() {
    return this.#result(lib._zorbaton_flush(this.#live()));
  }

  /** The input is complete: the rest of the output. The stream may only be closed then. */
  finish() {
    return this.#result(lib._zorbaton_finish(this.#live()));
  }

  /** How often each value has come so far: 256 counts of bytes, or 65536 of words (.gz3). */
  counts() {
    const s = this.#live();
    for (const n of [256, 65536]) {
      const got = withMemory([8 * n], (p) => {
        if (lib._zorbaton_counts(s, p, n) !== OK) return null;
        return Array.from(new BigUint64Array(heap().buffer, p, n), Number);
      });
      if (got !== null) return got;
    }
    throw new ZorbatonError(9);
  }

  /** Frees the stream at once; later calls throw. */
  close() {
    if (this.#stream === 0) return;
    lib._zorbaton_free(this.#stream);
    finalize?.unregister(this.#token);
    calls.delete(this.#id);
    this.#stream = 0;
  }

  [Symbol.dispose]() {
    this.close();
  }
}

/** Packs a stream into format in pieces, as zlib's deflate streams do. */
export class Packer extends Stream {
  constructor(format) {
    super(true, format);
  }
}

/** Restores a stream of format in pieces. */
export class Restorer extends Stream {
  constructor(format) {
    super(false, format);
  }
}

/** The decimal digits of n!, n from -2147483648 to FACTORIAL_MAX; "1" for n below 1. progress,
 * when given, is called with the share done (0 to 1) now and then; returning false stops
 * the work, which then throws ZorbatonError with the status "CANCELLED". */
export function factorial(n, progress) {
  if (typeof n !== "bigint" && (typeof n !== "number" || !Number.isInteger(n)))
    throw new TypeError(`zorbaton: n is a whole number, not ${String(n)}`);
  // The library's n is a long long: every n of 64 bits goes there, and it judges them.
  const whole = BigInt(n);
  if (whole < -(2n ** 63n) || whole >= 2n ** 63n) throw new ZorbatonError(OUT_OF_RANGE);
  if (progress !== undefined && typeof progress !== "function")
    throw new TypeError("zorbaton: progress is a function of the share done");
  const id = newCall(progress ?? null);
  try {
    // A long long: two 32-bit halves, low first, under the wasm32 calling convention.
    const status = lib._zorbaton_factorial(Number(BigInt.asIntN(32, whole)), Number(BigInt.asIntN(32, whole >> 32n)), 1,
                                           writeToOutput, id, progress ? onProgress : 0, id);
    const call = calls.get(id);
    const digits = joined(call.pieces);
    rethrow(call);
    if (status !== OK) throw new ZorbatonError(status);
    return new TextDecoder().decode(digits);
  } finally {
    calls.delete(id);
  }
}

/** The library's version, as zorbaton --version prints it. */
export function version() {
  return lib.UTF8ToString(lib._zorbaton_version());
}
