// The page: the window's controls at the window's places, its buttons run in a worker,
// its message boxes as a modal dialog, its plot in Picture1, and the folder of files.
import { clientWidth, clientHeight, controls, operations } from "./controls.js";
import { Picture } from "./rules.js";

const twipsPerPixel = 15;
const form = document.getElementById("Form1");
const progress = document.getElementById("progress");
const box = document.getElementById("MsgBox");
const samples = ["mal46", "ex302", "kombi210"];
const title = document.title;  // what a message box with no title of its own is titled

form.style.width = clientWidth / twipsPerPixel + "px";
form.style.height = clientHeight / twipsPerPixel + "px";
const elements = {};
for (const c of controls) {
  let e;
  if (c.kind === "button") {
    e = document.createElement("button");
    e.type = "button";
    e.textContent = c.text;
  } else if (c.kind === "text") {
    e = document.createElement("input");
    e.type = "text";
    e.value = c.text;
    e.spellcheck = false;
  } else {
    e = document.createElement("canvas");
    e.setAttribute("role", "img");
  }
  if (c.name) e.setAttribute("aria-label", c.name);  // the window's accessible name
  e.id = c.id;
  e.style.left = c.left / twipsPerPixel + "px";
  e.style.top = c.top / twipsPerPixel + "px";
  e.style.width = c.width / twipsPerPixel + "px";
  e.style.height = c.height / twipsPerPixel + "px";
  form.append(e);  // in the window's tab order
  elements[c.id] = e;
}

// The picture's inner area, inside its sunken border of two pixels, as the window's.
const canvas = elements.Picture1;
const border = 2;
canvas.width = Math.round(parseFloat(canvas.style.width)) - 2 * border;
canvas.height = Math.round(parseFloat(canvas.style.height)) - 2 * border;
const picture = new Picture(canvas.width, canvas.height);
function paint() {
  canvas.getContext("2d").putImageData(picture.imageData(), 0, 0);
}
paint();


const worker = new Worker(new URL("worker.js", import.meta.url), { type: "module" });
let busy = false;
let ended = false;
worker.onmessage = (event) => {
  const m = event.data;
  if (m.type === "loaded") {
    seedFolder();
  } else if (m.type === "message") {
    progress.hidden = true;  // a report takes the place of the progress window
    document.getElementById("MsgBoxTitle").textContent = m.title || title;
    document.getElementById("MsgBoxText").textContent = m.text;
    ended = m.last;
    box.showModal();
  } else if (m.type === "plot") {
    const { caption, description } = picture.plot(m.counts);
    if (caption) elements.Text3.value = caption;  // no values draw nothing, and say nothing
    if (description) canvas.setAttribute("aria-description", description);  // as the window's
    paint();
  } else if (m.type === "progress") {
    progress.hidden = false;
    if (m.done === null) progress.removeAttribute("value");  // how far is not known: it runs
    else progress.value = m.done;
  } else if (m.type === "done") {
    busy = false;
    form.removeAttribute("data-busy");
    progress.hidden = true;
  } else if (m.type === "folder") {
    showFolder(m.files);
    if (!form.hasAttribute("data-ready")) form.setAttribute("data-ready", "");
  }
};

document.getElementById("MsgBoxOK").addEventListener("click", () => box.close());
box.addEventListener("close", () => {
  // After "0-2" the window ends; the page starts anew, as the program would be started again.
  if (ended) location.reload();
  else worker.postMessage({ type: "answered" });
});

// Each button takes its name (or n) from the box its operation names.
for (const { button, box: text, onFile } of operations) {
  elements[button].addEventListener("click", () => {
    if (busy || !form.hasAttribute("data-ready")) return;
    busy = true;
    form.setAttribute("data-busy", "");
    progress.value = 0;
    worker.postMessage({ type: "run", button, text: elements[text].value });
  });
  // Enter in the number box asks for its factorial, as in the window.
  if (!onFile) {
    elements[text].addEventListener("keydown", (event) => {
      if (event.key === "Enter") elements[button].click();
    });
  }
}

// ---- the folder ----

let root = null;

async function folder() {
  root ??= await navigator.storage.getDirectory();
  return root;
}

// The samples on a first visit, so that every button works on its first press.
async function seedFolder() {
  const dir = await folder();
  if (!localStorage.getItem("zorbaton-seeded")) {
    for (const name of samples) {
      const bytes = await (await fetch(name)).arrayBuffer();
      await put(dir, name, bytes);
    }
    localStorage.setItem("zorbaton-seeded", "1");
  }
  worker.postMessage({ type: "list" });
}

// A file whole into the folder: a writable stream takes its name only when closed.
async function put(dir, name, data) {
  const handle = await dir.getFileHandle(name, { create: true });
  const w = await handle.createWritable();
  await w.write(data);
  await w.close();
}

function showFolder(files) {
  const list = document.getElementById("folder");
  list.replaceChildren();
  for (const f of files) {
    const li = document.createElement("li");
    li.dataset.name = f.name;
    const link = document.createElement("a");
    link.href = "#";
    link.textContent = f.name;
    link.addEventListener("click", async (e) => {
      e.preventDefault();
      const file = await (await (await folder()).getFileHandle(f.name)).getFile();
      const a = document.createElement("a");
      a.href = URL.createObjectURL(file);
      a.download = f.name;
      a.click();
      setTimeout(() => URL.revokeObjectURL(a.href), 60000);
    });
    const size = document.createElement("span");
    size.className = "size";
    size.textContent = ` ${f.size} байт`;
    const remove = document.createElement("button");
    remove.type = "button";
    remove.textContent = "Удалить";
    remove.addEventListener("click", async () => {
      if (busy) return;
      await (await folder()).removeEntry(f.name);
      worker.postMessage({ type: "list" });
    });
    li.append(link, size, remove);
    list.append(li);
  }
}

async function addFiles(files) {
  if (busy) return;
  const dir = await folder();
  for (const f of files) await put(dir, f.name, await f.arrayBuffer());
  worker.postMessage({ type: "list" });
}

document.getElementById("addFiles").addEventListener("change", (e) => addFiles(e.target.files));
document.addEventListener("dragover", (e) => {
  e.preventDefault();
  document.getElementById("files").classList.add("dropping");
});
document.addEventListener("dragleave", () => document.getElementById("files").classList.remove("dropping"));
document.addEventListener("drop", (e) => {
  e.preventDefault();
  document.getElementById("files").classList.remove("dropping");
  addFiles(e.dataTransfer.files);
});

if ("serviceWorker" in navigator) navigator.serviceWorker.register("sw.js").catch(() => {});
