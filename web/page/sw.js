// Once visited, the page loads and works with no network: its files are kept, and each is
// served from here first. A new version of the page keeps a new set.
const CACHE = "zorbaton-@VERSION@";
const FILES = ["./", "index.html", "page.css", "page.js", "worker.js", "rules.js", "page_rules.mjs", "page_rules_binary.mjs", "controls.js",
               "manifest.webmanifest", "zorbaton.svg", "zorbaton.png", "mal46", "ex302", "kombi210",
               "zorbaton/index.js", "zorbaton/zorbaton-wasm.mjs", "zorbaton/zorbaton-binary.mjs"];

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

// The sets of earlier versions go; any other cache of the origin is another's, and stays.
const OWN = /^zorbaton-[0-9]+\.[0-9]+\.[0-9]+$/;
self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => OWN.test(k) && k !== CACHE).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

self.addEventListener("fetch", (event) => {
  if (event.request.method !== "GET") return;
  event.respondWith(caches.match(event.request, { ignoreSearch: true })
    .then((kept) => kept || fetch(event.request)));
});
