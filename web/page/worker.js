// The window's operations, off the page's thread: the files of the page's folder (the
// browser's origin-private file system) through zorbaton, messages in the window's order,
// each waited on as a modal message box is, the plot's counts, and how far the work has come.
import * as z from "./zorbaton/index.js";
import { factorial, messages, operations } from "./controls.js";
import { readFactorialN } from "./rules.js";

const root = await navigator.storage.getDirectory();
const CHUNK = 4 << 20;  // read and fed at a time
const work = await workFolder();

let answered = null;  // resolves when the page says the message box was closed
self.onmessage = (event) => {
  const m = event.data;
  if (m.type === "answered") {
    answered?.();
  } else if (m.type === "run") {
    run(m.button, m.text).finally(() => post({ type: "done" }));
  } else if (m.type === "list") {
    listFolder();
  }
};

function post(m) {
  self.postMessage(m);
}

// A message box: the work goes on once it is closed. After the last, the program ends.
function say(text, title = "", last = false) {
  return new Promise((resolve) => {
    answered = resolve;
    post({ type: "message", text, title, last });
  });
}

// What is being written waits in a folder of the page's own, where no user's file can be:
// the folder holds files, and a user's files are never folders. Its usual name, or the
// first after it that a user's file does not take.
async function workFolder() {
  for (let n = 0; ; ++n) {
    try {
      return await root.getDirectoryHandle(".zorbaton-work" + (n ? `-${n}` : ""), { create: true });
    } catch (e) {
      if (e.name !== "TypeMismatchError") throw e;
    }
  }
}

async function fileNamed(name) {
  if (!name || name.includes("/") || name === "." || name === "..") return null;
  try {
    return await root.getFileHandle(name);
  } catch {
    return null;
  }
}

// New contents of a file, under a hidden name until commit() gives them the name; a write
// that fails, or contents never committed, leave the old file as it was.
class Output {
  static async open(name) {
    const o = new Output();
    o.name = name;
    o.hidden = Math.random().toString(36).slice(2, 10);
    o.handle = await work.getFileHandle(o.hidden, { create: true });
    o.access = await o.handle.createSyncAccessHandle();
    o.at = 0;
    return o;
  }

  write(bytes) {
    let done = 0;
    while (done < bytes.length) done += this.access.write(bytes.subarray(done), { at: this.at + done });
    this.at += bytes.length;
  }

  async commit() {
    this.access.flush();
    this.access.close();
    this.access = null;
    try {
      await this.handle.move(root, this.name);
    } catch {
      await root.removeEntry(this.name).catch(() => {});  // where a move does not replace
      await this.handle.move(root, this.name);
    }
  }

  async drop() {
    if (this.access) this.access.close();
    this.access = null;
    await work.removeEntry(this.hidden).catch(() => {});
  }
}

// One file operation, in the window's order: read, step, plot, its report, write whole or
// not at all, "ok".
async function fileOperation(op, base) {
  const input = await fileNamed(base + op.inSuffix);
  if (!input) return say(messages.noFile);
  const format = Number(op.command.slice(-1));
  const packing = op.inSuffix === "";
  let file;
  try {
    file = await input.getFile();
  } catch {
    return say(messages.readFailed);
  }
  let out = null, writeFailed = !base;  // an extension alone names no file
  if (!writeFailed) {
    try {
      out = await Output.open(base + op.outSuffix);
    } catch {
      writeFailed = true;
    }
  }
  const stream = packing ? new z.Packer(format) : new z.Restorer(format);
  let refusal = null, damaged = null;
  const take = (call) => {
    try {
      return call();
    } catch (e) {
      if (e instanceof z.Damaged) {
        damaged = e;
        return e.data;
      }
      if (!(e instanceof z.ZorbatonError)) throw e;
      refusal = refusal ?? e;
      return new Uint8Array(0);
    }
  };
  const put = (bytes) => {
    if (refusal || writeFailed || bytes.length === 0) return;
    try {
      out.write(bytes);
    } catch {
      writeFailed = true;
    }
  };
  try {
    // The whole input is read, also past a refusal: the plot shows every value.
    for (let at = 0; at < file.size; at += CHUNK) {
      let chunk;
      try {
        chunk = new Uint8Array(await file.slice(at, at + CHUNK).arrayBuffer());
      } catch {
        await out?.drop();
        return say(messages.readFailed);
      }
      put(take(() => stream.feed(chunk)));
      post({ type: "progress", done: Math.min(1, (at + CHUNK) / file.size) });
    }
    put(take(() => stream.finish()));
    if (op.plots === "before" || (op.plots === "after" && !refusal && !damaged)) post({ type: "plot", counts: stream.counts() });
  } finally {
    stream.close();
  }
  if (refusal) {
    await out?.drop();
    // The window ends at once after "0-2"; the page then starts anew.
    await say(refusal.message, "", refusal.status === "NOT_TERNARY");
    return;
  }
  if (damaged) await say(damaged.message);  // what a damaged .gz2 restores stands
  try {
    if (writeFailed) throw new Error("not written");
    await out.commit();
  } catch {
    await out?.drop();
    return say(messages.writeFailed);
  }
  await say(messages.ok);
}

async function factorialOperation(text) {
  const n = readFactorialN(text);
  if (n === null || n > z.FACTORIAL_MAX) return say(new z.ZorbatonError(6).message);
  if (n >= factorial.warnsFrom) await say(messages.takesLong);
  let shown = -1;
  const digits = z.factorial(n, (done) => {
    if (done - shown >= 0.005) {
      shown = done;
      post({ type: "progress", done });
    }
  });
  if (digits.length <= factorial.mostShown) return say(digits, n + "!=");
  let out = null;
  try {
    out = await Output.open(factorial.file);
    out.write(new TextEncoder().encode(digits));
    await out.commit();
  } catch {
    await out?.drop();
    return say(messages.writeFailed);
  }
  await say(messages.writtenToFile);
}

async function run(button, text) {
  const op = operations.find((o) => o.button === button);
  try {
    if (op.command === "factorial") await factorialOperation(text);
    else await fileOperation(op, text);
  } catch (e) {
    await say(e instanceof z.ZorbatonError ? e.message : new z.ZorbatonError(8).message);
  }
  await listFolder();
}

async function listFolder() {
  const files = [];
  for await (const [name, handle] of root.entries())
    if (handle.kind === "file") files.push({ name, size: (await handle.getFile()).size });
  // Left by a page closed while it wrote; what another tab writes now is locked, and stays.
  for await (const name of work.keys()) await work.removeEntry(name).catch(() => {});
  files.sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
  post({ type: "folder", files });
}

post({ type: "loaded" });
