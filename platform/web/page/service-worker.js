// The page's own service worker, for static hosts that cannot set headers: it serves every file
// of the page's folder with the two headers that make the page cross-origin isolated, which the
// game's threads (SharedArrayBuffer) need. The page registers it and loads itself once more when
// it was not isolated yet.
self.addEventListener('install', function() {
  self.skipWaiting();
});

self.addEventListener('activate', function(event) {
  event.waitUntil(self.clients.claim());
});

self.addEventListener('fetch', function(event) {
  var request = event.request;
  if (request.cache == 'only-if-cached' && request.mode != 'same-origin') return;
  event.respondWith(fetch(request).then(function(response) {
    if (response.status == 0) return response;
    var headers = new Headers(response.headers);
    headers.set('Cross-Origin-Opener-Policy', 'same-origin');
    headers.set('Cross-Origin-Embedder-Policy', 'require-corp');
    headers.set('Cross-Origin-Resource-Policy', 'same-origin');
    return new Response(response.body,
                        {status: response.status, statusText: response.statusText, headers: headers});
  }));
});
