// The page's own service worker, whose scope is the page's folder. It keeps the page's files in a
// cache of this version's own, filled whole when the worker installs, and serves them from it,
// so that the page plays with the network gone; a new version's worker fills a cache of its own
// and takes over only when no page of the old one is open (or at the first visit), so that a page
// never mixes the files of two versions. It serves the page's own files with the two headers
// that make the page cross-origin isolated, which the game's threads (SharedArrayBuffer) need,
// for static hosts that cannot set headers. The build fills in the version and the files.
var VERSION = '@ES_PAGE_VERSION@';
var FILES = [@ES_PAGE_FILES@];
var SCOPE = self.registration.scope;
var CACHE_PREFIX = 'empty-streets ' + SCOPE + ' ';
var CACHE = CACHE_PREFIX + VERSION;

self.addEventListener('install', function(event) {
  event.waitUntil(caches.open(CACHE).then(function(cache) {
    return cache.addAll(FILES.map(function(file) {
      return new Request(new URL(file, SCOPE).href, {cache: 'reload'});
    }));
  }).then(function() {
    if (!self.registration.active) return self.skipWaiting();
  }));
});

self.addEventListener('activate', function(event) {
  event.waitUntil(caches.keys().then(function(names) {
    return Promise.all(names.filter(function(name) {
      return name.indexOf(CACHE_PREFIX) == 0 && name != CACHE;
    }).map(function(name) { return caches.delete(name); }));
  }).then(function() { return self.clients.claim(); }));
});

function isolated(response) {
  if (response.status == 0 || response.type == 'opaque') return response;
  var headers = new Headers(response.headers);
  headers.set('Cross-Origin-Opener-Policy', 'same-origin');
  headers.set('Cross-Origin-Embedder-Policy', 'require-corp');
  headers.set('Cross-Origin-Resource-Policy', 'same-origin');
  return new Response(response.body,
                      {status: response.status, statusText: response.statusText, headers: headers});
}

// The page's folder itself is its index.html; an address's query is the page's, not the file's.
function cached(request) {
  var url = new URL(request.url);
  url.search = '';
  if (url.href == SCOPE) url.href = SCOPE + 'index.html';
  return caches.open(CACHE).then(function(cache) { return cache.match(url.href); });
}

// Requests beyond the page's folder go their own way, untouched.
self.addEventListener('fetch', function(event) {
  var request = event.request;
  if (request.method != 'GET' || request.url.indexOf(SCOPE) != 0) return;
  event.respondWith(cached(request).then(function(response) {
    return response || fetch(request);
  }).then(isolated));
});
