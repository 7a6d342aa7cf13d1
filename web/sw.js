// Keeps the page's files, so that a page loaded once works without a network (a classroom
// whose connection drops). Asks the network first, so that a rebuilt page is the one
// shown, and answers from the copies only when the network fails.
const KEPT = "kelvane-page";
const FILES = ["./", "index.html", "style.css", "offline.js", "main.js", "model.js", "field.js",
               "graph.js", "address.js", "record.js", "run.js", "scenarios.js",
               "kelvane-model.js", "kelvane-model.wasm", "kelvane-model-plain.js",
               "kelvane-model-plain.wasm"];

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(KEPT).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(self.clients.claim());
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) {
    return;
  }
  event.respondWith(fetch(request).then((response) => {
    if (response.ok) {
      const copy = response.clone();
      caches.open(KEPT).then((cache) => cache.put(request, copy));
    }
    return response;
  }, async () => {
    // Offline: the kept copy, found without the query (a run's address has one).
    const kept = await caches.match(request, {ignoreSearch: true});
    return kept ?? Response.error();
  }));
});
