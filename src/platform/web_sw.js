// The page's service worker: keeps the game's files in a cache named by their version (a
// digest of their contents, written in by the build), answers from it first, so that a
// second visit plays with the network cut, and drops the caches of other versions once a
// new build's worker takes over. Anything else is fetched as usual.
var VERSION = '@VERSION@';
var FILES = [@FILES@];
var CACHE = 'swapgrid-' + VERSION;

// Each file is asked of the server again (a 304 where it has not changed): a copy the
// browser's HTTP cache still holds may be the last build's.
self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(CACHE).then(function (cache) {
    return cache.addAll(FILES.map(function (file) {
      return new Request(file, { cache: 'no-cache' });
    }));
  }).then(function () {
    return self.skipWaiting();
  }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (name) {
      return name.indexOf('swapgrid-') === 0 && name !== CACHE;
    }).map(function (name) {
      return caches.delete(name);
    }));
  }).then(function () {
    return self.clients.claim();
  }));
});

self.addEventListener('fetch', function (event) {
  if (event.request.method !== 'GET') return;
  event.respondWith(caches.open(CACHE).then(function (cache) {
    return cache.match(event.request, { ignoreSearch: true }).then(function (kept) {
      return kept || fetch(event.request);
    });
  }));
});
