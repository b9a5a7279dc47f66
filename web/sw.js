'use strict';
// The page's service worker: it keeps a copy of every file of the game, so a second visit
// plays offline. Each request goes to the network first, so a rebuilt game is what a connected
// phone gets; the copy answers only when the network does not. The build writes the list of
// files and a version made from their contents below: a changed file changes this script, the
// browser installs it anew, and the old copy is dropped once the new one is whole.
const VERSION = '@VERSION@';
const FILES = @FILES@;
const CACHE = 'snapfit-' + VERSION;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith('snapfit-') && k !== CACHE)
                                    .map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(fetch(request).then((response) => {
    if (response.ok) {
      const copy = response.clone();
      caches.open(CACHE).then((cache) => cache.put(request, copy));
    }
    return response;
  }).catch(() => caches.open(CACHE).then((cache) => cache.match(request, {ignoreSearch: true}))
                                   .then((hit) => hit || Response.error())));
});
