// What the browser tests share: the system's Chromium through
// playwright-core (found from the working directory, NODE_PATH or beside
// this file; nothing is downloaded), a small static server on 127.0.0.1
// (the private file system wants a secure context, which that is), and
// named checks with a summary and an exit code.
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { join, extname, normalize } from 'node:path';
import { createRequire } from 'node:module';

export function loadPlaywright() {
  try {
    return createRequire(join(process.cwd(), 'x.js'))('playwright-core');
  } catch (e) {
    return createRequire(import.meta.url)('playwright-core');
  }
}

export async function launchChromium() {
  const { chromium } = loadPlaywright();
  return chromium.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true, args: ['--no-sandbox'],
  });
}

const TYPES = { '.js': 'text/javascript', '.mjs': 'text/javascript', '.html': 'text/html',
  '.wasm': 'application/wasm', '.json': 'application/json' };

// Serves the files of dir, and pages of its own: extra maps a path
// ('/run.html') to the HTML text served there. Returns {server, base}.
export async function serve(dir, extra = {}) {
  const server = createServer(async (req, res) => {
    const path = new URL(req.url, 'http://x').pathname;
    if (Object.prototype.hasOwnProperty.call(extra, path)) {
      res.writeHead(200, { 'content-type': 'text/html' });
      res.end(extra[path]);
      return;
    }
    try {
      const file = normalize(decodeURIComponent(path)).replace(/^(\.\.[/\\])+/, '');
      const bytes = await readFile(join(dir, file));
      res.writeHead(200, { 'content-type': TYPES[extname(file)] || 'application/octet-stream' });
      res.end(bytes);
    } catch (e) {
      res.writeHead(404);
      res.end();
    }
  });
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  return { server, base: `http://127.0.0.1:${server.address().port}/` };
}

const results = [];

export async function check(name, fn) {
  try {
    await fn();
    results.push([name, null]);
    console.log('ok   ' + name);
  } catch (e) {
    results.push([name, e]);
    console.log('FAIL ' + name + '\n     ' + (e && e.message ? e.message : e));
  }
}

export function same(got, want, what) {
  const g = JSON.stringify(got);
  const w = JSON.stringify(want);
  if (g !== w) throw new Error(`${what || 'value'}: got ${g}, want ${w}`);
}

// Prints the summary; the exit code for it.
export function summary() {
  const failed = results.filter((r) => r[1]);
  console.log(`${results.length - failed.length} of ${results.length} passed`);
  return failed.length ? 1 : 0;
}
