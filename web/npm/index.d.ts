// zorbaton: the .gz2, .gz3 and .gz4 formats and the factorial of libzorbaton, in WebAssembly.

/** .gz2: bytes that are all 0, 1 or 2, of any length. */
export const GZ2: 2;
/** .gz3: one block of 256 little-endian 16-bit words whose smallest is below 12. */
export const GZ3: 3;
/** .gz4: the 256 byte values, each once. */
export const GZ4: 4;
export type Format = 2 | 3 | 4;
/** The largest n whose factorial is computed. */
export const FACTORIAL_MAX: 8388608;

/** What the calls take: a Uint8Array (a Buffer too), an ArrayBuffer or any typed array. */
export type Bytes = Uint8Array | ArrayBuffer | ArrayBufferView;

/** The name of a status other than ok. */
export type Status =
  | "NOT_TERNARY" | "DAMAGED" | "NOT_A_BLOCK" | "BLOCK_MINIMUM" | "NOT_A_PERMUTATION" | "OUT_OF_RANGE"
  | "WRITE_FAILED" | "NO_MEMORY" | "MISUSE" | "DST_TOO_SMALL" | "CANCELLED" | "INTERNAL";

/** A status other than ok: message is the text the zorbaton window shows ("0-2"). */
export class ZorbatonError extends Error {
  readonly status: Status;
  /** Its number in zorbaton.h. */
  readonly code: number;
}

/** A damaged .gz2: data holds what could be restored. */
export class Damaged extends ZorbatonError {
  readonly status: "DAMAGED";
  readonly data: Uint8Array;
}

/** data packed into format; ZorbatonError when data has not the format's shape. */
export function pack(format: Format, data: Bytes): Uint8Array;
/** data, packed in format, restored; Damaged for a damaged .gz2. */
export function restore(format: Format, data: Bytes): Uint8Array;
/** The most that packing size bytes makes. */
export function packBound(format: Format, size: number): number;
/** The most that restoring size packed bytes makes; Infinity past what memory holds. */
export function restoreBound(format: Format, size: number): number;

declare class Stream {
  /** The next piece of the input; the output made so far. */
  feed(data: Bytes): Uint8Array;
  /** Every whole byte that the input fed so far settles. */
  flush(): Uint8Array;
  /** The input is complete: the rest of the output. */
  finish(): Uint8Array;
  /** How often each value has come so far: 256 counts, or 65536 for .gz3's words. */
  counts(): number[];
  /** Frees the stream; later calls throw. */
  close(): void;
}
/** Packs a stream in pieces. */
export class Packer extends Stream {
  constructor(format: Format);
}
/** Restores a stream in pieces. */
export class Restorer extends Stream {
  constructor(format: Format);
}

/** The decimal digits of n!; "1" below 1. progress returning false stops it (CANCELLED). */
export function factorial(n: number | bigint, progress?: (share: number) => boolean | void): string;
/** The library's version. */
export function version(): string;
