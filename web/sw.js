// The site offline: every file that files.json lists is kept in a cache
// named by the site's version and served from there first. The page
// registers this worker as sw.js?v=VERSION, so a new version of the site
// installs a new worker, which drops the caches of the old ones.
'use strict';

const PREFIX = 'korvaden-';
const version = new URL(self.location.href).searchParams.get('v') || 'unversioned';
const CACHE = PREFIX + version;

async function fill() {
  const response = await fetch('files.json', {cache: 'no-store'});
  if (!response.ok) throw new Error('files.json: ' + response.status);
  const list = await response.json();
  const names = new Set(['./', 'files.json']);
  for (const name of list.files || []) names.add(name);
  for (const name of list.demo || []) names.add('demo/' + name);
  const cache = await caches.open(CACHE);
  // Fresh from the network, not from the browser's HTTP cache, so that one
  // version's files never mix with another's.
  await Promise.all([...names].map(async name => {
    const request = new Request(name, {cache: 'reload'});
    const answer = await fetch(request);
    if (!answer.ok) throw new Error(name + ': ' + answer.status);
    await cache.put(request, answer);
  }));
}

self.addEventListener('install', event => {
  event.waitUntil(fill().then(() => self.skipWaiting()));
});

self.addEventListener('activate', event => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name.startsWith(PREFIX) && name !== CACHE) await caches.delete(name);
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', event => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    // The list of files names the version: from the network when there is
    // one, so that the page learns of a new version and registers its worker.
    if (new URL(request.url).pathname.endsWith('/files.json')) {
      try {
        return await fetch(request);
      } catch (e) {
        return await cache.match('files.json') || Response.error();
      }
    }
    // The page under any of its parameters (?demo, ?clock=...) is the one page.
    const hit = request.mode === 'navigate'
      ? await cache.match(request, {ignoreSearch: true}) || await cache.match('./')
      : await cache.match(request);
    if (hit) return hit;
    return fetch(request);
  })());
});
