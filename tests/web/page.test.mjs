// The browser page as a player and a test driver meet it, in Chromium:
//   node tests/web/page.test.mjs SITE_URL
// The picture's size in whole steps, a run on the demo game driven by a
// script with its end shown, the backups put back from the list, the
// program's texts, the upload and the zip of the changes, the warning when
// leaving during a save, and the site offline and installable.
// playwright-core comes from npm (found as an import, or in NODE_PATH);
// the browser is the system's Chromium (CHROMIUM to name another).
import { createRequire } from 'node:module';
import { mkdtempSync, mkdirSync, writeFileSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

async function loadPlaywright() {
  try {
    return await import('playwright-core');
  } catch (e) {
    for (const dir of (process.env.NODE_PATH || '').split(':').filter(Boolean)) {
      try {
        return createRequire(join(dir, 'x.js'))('playwright-core');
      } catch (e2) { /* the next one */ }
    }
    throw new Error('playwright-core not found (npm install playwright-core, or set NODE_PATH)');
  }
}

const site = process.argv[2];
if (!site) {
  console.error('usage: node tests/web/page.test.mjs SITE_URL');
  process.exit(2);
}
const base = site.endsWith('/') ? site : site + '/';
const { chromium } = await loadPlaywright();
const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox'],
});

const RUN_MS = 60000;
const failures = [];
function check(ok, what) {
  if (!ok) failures.push(what);
  return ok;
}
function checkEqual(got, want, what) {
  return check(JSON.stringify(got) === JSON.stringify(want),
               `${what}: got ${JSON.stringify(got)}, want ${JSON.stringify(want)}`);
}

// A context of its own for each test: its own OPFS and storage. The service
// worker is kept out (it would answer the requests the routes give) except
// where it is under test.
async function withPage(name, opts, body) {
  const { viewport = {width: 1280, height: 1024}, dpr = 1, worker = false, init = [], touch = false } = opts;
  const context = await browser.newContext({
    viewport, deviceScaleFactor: dpr, hasTouch: touch, isMobile: touch,
    serviceWorkers: worker ? 'allow' : 'block', acceptDownloads: true,
  });
  for (const script of init) await context.addInitScript(script);
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', e => errors.push(e.message));
  if (process.env.PAGE_DEBUG) page.on('console', m => console.log('  page:', m.text()));
  const before = failures.length;
  try {
    await body(page, context);
  } catch (e) {
    failures.push(`${name}: ${e.message.split('\n')[0]}`);
  }
  // The runtime's own exit, thrown out of a wait, is how a run ends.
  const real = errors.filter(m => m !== 'ExitStatus');
  check(real.length === 0, `${name}: errors on the page: ${real.join(' | ')}`);
  for (let i = before; i < failures.length; i++)
    if (!failures[i].startsWith(name)) failures[i] = `${name}: ${failures[i]}`;
  console.log(`${failures.length === before ? 'ok  ' : 'FAIL'} ${name}`);
  await context.close();
}

// Scripts and other files the tests give the site, answered by routes.
async function serve(page, files) {
  for (const [name, body] of Object.entries(files))
    await page.route(`**/${name}`, route => route.fulfill({body: typeof body === 'function' ? body() : body}));
}

const runsEnded = (page, count) =>
  page.waitForFunction(n => window.korvaden.runs.length >= n &&
                            window.korvaden.runs.slice(0, n).every(r => r.exit !== null) &&
                            window.korvaden.lastExit !== null, count, {timeout: RUN_MS});

// The arguments and environment each run was started with, and its module.
const watchModules = () => {
  window.__modules = [];
  let made;
  Object.defineProperty(window, 'createKorvaden', {
    configurable: true,
    get: () => made,
    set: f => { made = m => { window.__modules.push(m); return f(m); }; },
  });
};

// How much a picture varies: 0 for one colour all over.
async function spread(page, selector) {
  const png = await page.locator(selector).screenshot();
  return page.evaluate(async b64 => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + b64;
    await img.decode();
    const c = new OffscreenCanvas(img.width, img.height);
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const d = g.getImageData(0, 0, img.width, img.height).data;
    const seen = new Set();
    for (let i = 0; i < d.length && seen.size < 8; i += 4 * 97) seen.add(d[i] << 16 | d[i + 1] << 8 | d[i + 2]);
    return seen.size - 1;
  }, png.toString('base64'));
}

// A fresh demo folder has no settings yet: the settings screen comes first,
// and English is chosen there.
const FUNDS_SAVE = 'click 319 240\nwait 3\nclick 319 180\nwait 3\n' + 'key Backspace\n'.repeat(11) +
                   'type 77\nkey Enter\nwait 3\nclose\n';

// ---------------------------------------------------------------------------

await withPage('the picture in whole steps of device pixels', {}, async page => {
  const cases = [
    // viewport, device pixel ratio, what must come out
    [{width: 1280, height: 1024}, 1, 'steps'],
    [{width: 1280, height: 1024}, 2, 'steps'],
    [{width: 2560, height: 1440}, 1, 'steps'],
    [{width: 1366, height: 768}, 1.25, 'steps'],
    [{width: 560, height: 420}, 1, 'largest'],
    [{width: 390, height: 844}, 3, 'largest'],
  ];
  for (const [viewport, dpr, want] of cases) {
    const context = await browser.newContext({viewport, deviceScaleFactor: dpr, serviceWorkers: 'block'});
    const p = await context.newPage();
    await p.goto(base);
    const m = await p.evaluate(() => {
      const c = document.getElementById('screen').getBoundingClientRect();
      const s = document.getElementById('stage').getBoundingClientRect();
      const style = getComputedStyle(document.getElementById('screen'));
      return {c: [c.left, c.top, c.width, c.height], s: [s.left, s.top, s.width, s.height],
              dpr: devicePixelRatio, rendering: style.imageRendering, cursor: style.cursor,
              touch: style.touchAction};
    });
    const what = `${viewport.width}x${viewport.height}@${dpr}`;
    const [x, y, w, h] = m.c;
    const [sx, sy, sw, sh] = m.s;
    // Layout keeps 1/64 of a CSS pixel: near is within a tenth of a device pixel.
    const near = (a, b) => Math.abs(a - b) * dpr < 0.1;
    check(near(w * 3, h * 4), `${what}: not 4:3 (${w}x${h})`);
    check(x >= sx - 0.01 && y >= sy - 0.01 && x + w <= sx + sw + 0.02 && y + h <= sy + sh + 0.02,
          `${what}: the picture ${m.c} leaves its room ${m.s}`);
    check(near(x, Math.round(x * dpr) / dpr) && near(y, Math.round(y * dpr) / dpr),
          `${what}: the corner ${x},${y} is not on a device pixel`);
    const steps = w * dpr / 640;
    if (want === 'steps') {
      check(near(steps * 640 / dpr, Math.round(steps) * 640 / dpr) && Math.round(steps) >= 1, `${what}: ${steps} steps is no whole step`);
      const next = Math.round(steps) + 1;
      check(640 * next / dpr > sw + 0.02 || 480 * next / dpr > sh + 0.02, `${what}: ${next} steps would fit too`);
    } else {
      check(near(w, Math.min(sw, sh * 4 / 3)) || near(w, Math.floor(Math.min(sw, sh * 4 / 3) * dpr) / dpr) ||
            w > 0.74 * Math.min(sw, sh * 4 / 3), `${what}: ${w} wide is not the largest that fits in ${sw}x${sh}`);
    }
    checkEqual(m.rendering, 'pixelated', `${what}: image-rendering`);
    checkEqual(m.cursor, 'none', `${what}: the host pointer over the canvas`);
    checkEqual(m.touch, 'none', `${what}: touch-action`);
    await context.close();
  }
});

await withPage('a demo run driven by a script, its end shown', {init: [watchModules]}, async page => {
  const bodies = ['wait 2\nshot first.png\nclose\n', 'wait 1\n', 'no such action\n'];
  let served = 0;
  await serve(page, {'steps.txt': () => bodies[Math.min(served++, bodies.length - 1)]});
  const clock = '1998-06-15 12:00:41';
  await page.goto(base + '?demo=fresh&script=steps.txt&clock=' + encodeURIComponent(clock) +
                  '&args=' + encodeURIComponent('/LANGUAGE ENGLISH /UNINSTALL /LOAD 1 /mirtalon'));
  await runsEnded(page, 1);
  const k = await page.evaluate(() => ({
    runs: window.korvaden.runs, last: window.korvaden.lastExit, shots: Object.keys(window.korvaden.shots),
    shot: window.korvaden.shots['first.png'] || '',
    env: window.__modules[0].korEnv, args: window.__modules[0].arguments,
    script: String(window.__modules[0].FS.readFile('/run/script.txt', {encoding: 'utf8'})),
    text: window.korvaden.consoleText(),
  }));
  checkEqual(k.runs.map(r => r.args), [['/LANGUAGE', 'ENGLISH', '/LOAD', '1']], 'the runs, left-out options dropped');
  checkEqual(k.args, ['/LANGUAGE', 'ENGLISH', '/LOAD', '1'], 'the command line');
  checkEqual(k.env.KORVADEN_CLOCK, clock, 'KORVADEN_CLOCK');
  checkEqual(k.env.KORVADEN_SCRIPT, '/run/script.txt', 'KORVADEN_SCRIPT');
  checkEqual(k.script, bodies[0], 'the script in the program\'s file system');
  checkEqual(k.last, 1, 'exit code after close');
  checkEqual(k.shots, ['first.png'], 'shots');
  check(k.shot.startsWith('data:image/png;base64,') && k.shot.length > 1000, 'the shot is a picture');
  check(/\/UNINSTALL.*left out/i.test(k.text) && /\/mirtalon.*left out/i.test(k.text), 'the left-out options are said');
  // The end: the last picture stays, with what happened over it.
  check(await page.isVisible('#ended'), 'the end is shown');
  check(/Exit code 1\b.*close/i.test(await page.textContent('#ended-why')), 'the end names close');
  check(await spread(page, '#screen') > 2, 'the canvas is blank after the end');
  const shot = await page.evaluate(async url => {
    const img = new Image();
    img.src = url;
    await img.decode();
    return [img.width, img.height];
  }, k.shot);
  checkEqual(shot, [640, 480], 'the shot\'s size');

  // Start again: a script used up, then one that cannot be read.
  for (const [n, code, meaning] of [[2, 99, /used up/], [3, 98, /script could not be read/]]) {
    await page.click('#again');
    await runsEnded(page, n);
    checkEqual(await page.evaluate(() => window.korvaden.lastExit), code, `run ${n}'s exit code`);
    check(meaning.test(await page.textContent('#ended-why')), `run ${n}: the end says ${meaning}`);
  }
  checkEqual(await page.evaluate(() => window.korvaden.runs.length), 3, 'one run a start');
});

await withPage('a backup put back from the list', {init: [watchModules]}, async page => {
  await serve(page, {'save.txt': FUNDS_SAVE});
  await page.goto(base + '?demo=fresh&script=save.txt&args=' + encodeURIComponent('/LANGUAGE ENGLISH /LOAD 1'));
  await runsEnded(page, 1);
  // The demo folder stays for the next visit: the backup is there. The run
  // that starts at once ends with Esc.
  await page.goto(base + '?demo');
  await page.waitForFunction(() => window.korvaden.runs.length === 1, null, {timeout: RUN_MS});
  await page.waitForTimeout(500);
  await page.focus('#screen');
  await page.keyboard.press('Escape');
  await runsEnded(page, 1);
  checkEqual(await page.evaluate(() => window.korvaden.lastExit), 1, 'Esc ends the run');
  for (const [n, answer] of [[2, 'button'], [3, 'typed']]) {
    await page.click('#restore');
    await page.selectOption('#restore-game', '1');
    await page.click('#restore-go');
    await page.waitForSelector('#backup-list button[data-number="1"]:enabled', {timeout: RUN_MS});
    const listed = await page.$$eval('#backup-list button', bs => bs.map(b => b.textContent));
    check(listed.some(t => /^ ?1  \d{4}-\d\d-\d\d \d\d:\d\d:\d\d  \S/.test(t)), `the list: ${listed}`);
    check(listed.some(t => /none/i.test(t)), 'the list offers none');
    if (answer === 'button') {
      await page.click('#backup-list button[data-number="1"]');
    } else {
      // What the console's input line sends: keys, Backspace included.
      await page.focus('#console-input');
      await page.keyboard.type('9');
      await page.keyboard.press('Backspace');
      await page.keyboard.type('1');
      await page.keyboard.press('Enter');
    }
    await runsEnded(page, n);
    const k = await page.evaluate(() => ({runs: window.korvaden.runs, last: window.korvaden.lastExit}));
    checkEqual(k.runs[n - 1].args.slice(-2), ['/RESTORE', '1'], `restore ${answer}: its command line`);
    checkEqual(k.last, 0, `restore ${answer}: its exit code`);
    const own = await page.evaluate(() => window.korvaden.consoleText().split('\n-- korvaden').pop());
    check(/Saved game 1 is back as it was/.test(own), `restore ${answer}: put back`);
    check(await page.$$eval('#backup-list button', bs => bs.every(b => b.disabled)), 'the list is done with');
  }
});

await withPage('touches taken as taps by the program', {touch: true, dpr: 2, viewport: {width: 900, height: 800}},
               async page => {
  // No script: the window's own input, as a player on a tablet gives it.
  // English on the settings screen, then Quit on the game selection.
  await page.goto(base + '?demo=fresh');
  await page.waitForFunction(() => window.korvaden.runs.length === 1, null, {timeout: RUN_MS});
  await page.waitForTimeout(1500);
  const box = await page.locator('#screen').boundingBox();
  const tap = (x, y) => page.touchscreen.tap(box.x + x * box.width / 640, box.y + y * box.height / 480);
  await tap(319, 240);
  await page.waitForTimeout(1000);
  await tap(320, 360);
  await runsEnded(page, 1);
  checkEqual(await page.evaluate(() => window.korvaden.lastExit), 0, 'Quit tapped ends the run');
});

await withPage('the program\'s texts with no folder', {}, async page => {
  await page.goto(base);
  check(await page.isVisible('#welcome'), 'the first view explains');
  check(await page.isDisabled('#start'), 'nothing to start without a folder');
  await page.click('#help');
  await runsEnded(page, 1);
  const k = await page.evaluate(() => ({runs: window.korvaden.runs, text: window.korvaden.consoleText()}));
  checkEqual(k.runs[0].args, ['/HELP'], 'the command line');
  check(/Usage/.test(k.text) && /\/LOAD/.test(k.text), 'the usage is on the console');
  check(await page.isVisible('#console'), 'the console shows');
});

const noPicker = () => { delete window.showDirectoryPicker; };

await withPage('a folder uploaded, its changes as a zip', {init: [noPicker]}, async page => {
  // The demo game as a folder of the disk.
  const root = mkdtempSync(join(tmpdir(), 'korvaden-page-'));
  const folder = join(root, 'MYGAME');
  try {
    const list = await (await fetch(base + 'files.json')).json();
    for (const path of list.demo) {
      const parts = path.split('/');
      mkdirSync(join(folder, ...parts.slice(0, -1)), {recursive: true});
      writeFileSync(join(folder, ...parts), Buffer.from(await (await fetch(base + 'demo/' + path)).arrayBuffer()));
    }
    await serve(page, {'save.txt': FUNDS_SAVE});
    await page.goto(base + '?script=save.txt&args=' + encodeURIComponent('/LANGUAGE ENGLISH /LOAD 1'));
    check(await page.isHidden('#pick'), 'no picker button without the picker');
    check(await page.isVisible('#upload-note') && /cannot write/.test(await page.textContent('#upload-note')),
          'the page says plainly what uploading means');
    check(await page.isDisabled('#download'), 'nothing to download before a change');
    await page.setInputFiles('#upload', folder);
    await runsEnded(page, 1);
    check(await page.isEnabled('#download'), 'the changes can be downloaded');
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
    const zipped = join(root, 'changes.zip');
    await download.saveAs(zipped);
    const bytes = readFileSync(zipped);
    checkEqual(download.suggestedFilename(), 'MYGAME-changes.zip', 'the zip\'s name');
    checkEqual(bytes.subarray(0, 4).toString('hex'), '504b0304', 'a zip');
    check(bytes.includes(Buffer.from('GAME_1/LIGLOB.DAT')), 'the zip holds the saved funds');
    check(!bytes.includes(Buffer.from('MYGAME/')), 'paths inside the game folder');
    // Leaving now would lose the changes not downloaded: the page says so.
    let asked = false;
    page.on('dialog', d => { asked = d.type() === 'beforeunload'; d.accept(); });
    await page.close({runBeforeUnload: true});
    await new Promise(r => setTimeout(r, 500));
    check(asked, 'leaving with changes not downloaded is warned about');
  } finally {
    rmSync(root, {recursive: true, force: true});
  }
});

// The page closed in a save: the file layer stops at its first changing call.
const stopInSave = () => {
  let layer;
  Object.defineProperty(globalThis, 'KorFS', {
    configurable: true,
    get: () => layer,
    set: v => { layer = v; v.stopAfter = 1; },
  });
};

await withPage('leaving during a save is warned about', {init: [stopInSave]}, async page => {
  await serve(page, {'save.txt': FUNDS_SAVE});
  await page.goto(base + '?demo=fresh&script=save.txt&args=' + encodeURIComponent('/LANGUAGE ENGLISH /LOAD 1'));
  await page.waitForFunction(() => KorFS.stopped === true, null, {timeout: RUN_MS});
  await page.waitForFunction(() => /Saving/.test(document.getElementById('busy-line').textContent), null,
                             {timeout: 5000});
  let asked = false;
  page.on('dialog', d => { asked = d.type() === 'beforeunload'; d.dismiss(); });
  await page.close({runBeforeUnload: true});
  await new Promise(r => setTimeout(r, 500));
  check(asked, 'no warning when leaving in a save');
});

await withPage('offline and installable', {worker: true}, async (page, context) => {
  await page.goto(base);
  const manifest = await page.evaluate(async () => {
    const link = document.querySelector('link[rel=manifest]');
    const m = await (await fetch(link.href)).json();
    const sizes = [];
    for (const icon of m.icons) {
      const img = new Image();
      img.src = new URL(icon.src, link.href);
      await img.decode();
      sizes.push([icon.sizes, `${img.naturalWidth}x${img.naturalHeight}`]);
    }
    return {display: m.display, start: m.start_url, name: m.name, sizes, theme: m.theme_color};
  });
  checkEqual(manifest.display, 'standalone', 'display');
  checkEqual(manifest.start, '.', 'start_url');
  checkEqual(manifest.name, 'KORVADEN', 'name');
  checkEqual(manifest.sizes, [['192x192', '192x192'], ['512x512', '512x512']], 'the icons as the manifest says');

  // Every file of the site in the worker's cache, the page then offline.
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, {timeout: RUN_MS});
  const missing = await page.evaluate(async () => {
    const list = await (await fetch('files.json')).json();
    const names = [...list.files, ...(list.demo || []).map(p => 'demo/' + p)];
    const keys = await caches.keys();
    const cache = await caches.open(keys.find(k => k.endsWith(list.version)));
    const out = [];
    for (const name of names) if (!await cache.match(new URL(name, location.href))) out.push(name);
    return {out, keys};
  });
  checkEqual(missing.out, [], 'files not cached');
  checkEqual(missing.keys.length, 1, 'one cache');
  await context.setOffline(true);
  await page.goto(base + '?clock=' + encodeURIComponent('1998-06-15 12:00:00'));
  check(await page.isVisible('#screen'), 'the page offline');
  const ok = await page.evaluate(async () => (await fetch('korvaden.wasm').catch(() => ({ok: false}))).ok ||
                                             (await fetch('korvaden.js')).ok);
  check(ok, 'the program offline');
  await page.click('#help');
  await runsEnded(page, 1);
  check(/Usage/.test(await page.evaluate(() => window.korvaden.consoleText())), 'the program runs offline');
});

await browser.close();
if (failures.length) {
  console.log(`\n${failures.length} check(s) failed:\n  ` + failures.join('\n  '));
  process.exit(1);
}
console.log('\nall page checks passed');
