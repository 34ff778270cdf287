// A save in the soldier editor in the browser, through the page's file
// layer on the origin's private file system, against the native program
// run the same way: the game directory and the program's own place after
// it, byte for byte, also with the saved games' names in lower case, and
// the backup put back on the console. Then the same save stopped at each of its changing
// calls (a page closed in a save): the next start's recovery leaves the
// directory as a save that never started or one that ended.
//   node tests/web/save.test.mjs SITE_DIR|SITE_URL NATIVE_BUILD_DIR
// SITE_DIR: build-web/site; NATIVE_BUILD_DIR: the native build (its
// korvaden and demo/). Exit code 0 when every check holds. KORFS_DEBUG=1
// shows the browser run's text and its changing file calls;
// KORFS_SKIP_STOPS=1 leaves out the stopped runs.
import { readFile, readdir, mkdtemp, rm, cp, writeFile, stat, rename } from 'node:fs/promises';
import { execFileSync } from 'node:child_process';
import { tmpdir } from 'node:os';
import { join, resolve, relative } from 'node:path';
import { launchChromium, serve, check, same, summary } from './harness.mjs';

const [siteArg, nativeArg] = process.argv.slice(2);
if (!siteArg || !nativeArg) {
  console.error('usage: node tests/web/save.test.mjs SITE_DIR NATIVE_BUILD_DIR');
  process.exit(2);
}
// Run by tools/test_web.sh, the first argument is the served site's
// address; this test serves the site's folder (KOR_SITE_DIR) itself.
const site = /^https?:/.test(siteArg) && process.env.KOR_SITE_DIR ? resolve(process.env.KOR_SITE_DIR) : resolve(siteArg);
const native = resolve(nativeArg);

const CLOCK = '1998-06-15 12:00:00';
const click = (x, y) => `click ${x} ${y}\nwait 2\n`;
// Slot 1, the soldier editor, + on the first attribute, Save, then Esc.
const SCRIPT = 'wait 2\n' + click(174, 300) + click(261, 172) + click(440, 365) + 'wait 2\nkey Esc\n';
// The game directory's settings, as a player's is after the first start.
const CONFIG = 'FICHERO_MENSAJES = "ENGLISH.MSG"\r\nMAX_SOLDIER_VALUE = 200\r\nMAX_SOLDIER_CHANGING_VALUE = 170\r\n' +
  'RANDOM_RANGE = 20\r\n';
const ARGS = ['/LOAD', '1'];
// Then the backup put back on the console, as /RESTORE 1 with the answer 1.
const RESTORE_CLOCK = '1998-06-15 12:30:00';
const RESTORE_KEYS = '1\n';
const SITE_DATA = ['KORVADEN.PAK', 'ENGLISH.MSG', 'ESPAÑOL.MSG', 'DEUTSCHE.MSG'];

async function tree(dir, skip = []) {
  const out = {};
  async function walk(d) {
    for (const e of await readdir(d, { withFileTypes: true })) {
      const p = join(d, e.name);
      const rel = relative(dir, p);
      if (skip.includes(rel)) continue;
      if (e.isDirectory()) {
        out[rel + '/'] = '';
        await walk(p);
      } else {
        out[rel] = (await readFile(p)).toString('base64');
      }
    }
  }
  await walk(dir);
  return out;
}

// The native program in a copy of the demo game directory.
// The demo's saved games with their names in lower case (as a copy from
// another system may leave them): the program finds them without regard
// to case.
const lowered = (path) => path.split('/').map((p) => p.toLowerCase()).join('/');

async function runNative(lower = false, restore = false) {
  const work = await mkdtemp(join(tmpdir(), 'korvaden-native-'));
  try {
    const game = join(work, 'game');
    const state = join(work, 'state');
    await cp(join(native, 'demo'), game, { recursive: true });
    if (lower) {
      const demo = JSON.parse(await readFile(join(site, 'files.json'), 'utf8')).demo;
      for (const p of demo) await rename(join(game, p), join(game, p.split('/')[0], p.split('/')[1].toLowerCase()));
      for (const slot of new Set(demo.map((p) => p.split('/')[0]))) await rename(join(game, slot), join(game, slot.toLowerCase()));
    }
    await writeFile(join(work, 'script.txt'), SCRIPT);
    await writeFile(join(game, 'KORVADEN.CFG'), CONFIG);
    let code = 0;
    try {
      execFileSync(join(native, 'korvaden'), ARGS, {
        cwd: game, stdio: ['ignore', 'pipe', 'pipe'], timeout: 60000,
        env: { ...process.env, KORVADEN_SCRIPT: join(work, 'script.txt'), KORVADEN_CLOCK: CLOCK,
          XDG_STATE_HOME: state },
      });
    } catch (e) {
      if (e.status === undefined || e.status === null) throw e;
      code = e.status;
    }
    let restored = null;
    if (restore) {
      await writeFile(join(work, 'empty.txt'), '');
      restored = { code: 0, out: '' };
      try {
        restored.out = execFileSync(join(native, 'korvaden'), ['/RESTORE', '1'], {
          cwd: game, input: RESTORE_KEYS, stdio: ['pipe', 'pipe', 'pipe'], timeout: 60000,
          env: { ...process.env, KORVADEN_SCRIPT: join(work, 'empty.txt'), KORVADEN_CLOCK: RESTORE_CLOCK,
            XDG_STATE_HOME: state },
        }).toString();
      } catch (e) {
        if (e.status === undefined || e.status === null) throw e;
        restored = { code: e.status, out: String(e.stdout) };
      }
    }
    let stateTree = {};
    try {
      await stat(join(state, 'korvaden'));
      stateTree = await tree(join(state, 'korvaden'));
    } catch (e) { /* no own place made */ }
    return { code, restored, game: await tree(game, SITE_DATA), state: stateTree };
  } finally {
    await rm(work, { recursive: true, force: true });
  }
}

const { server, base } = await serve(site, {
  '/run.html': '<!doctype html><canvas id="screen"></canvas><script src="korfs.js"></script>' +
    '<script src="korvaden.js"></script>',
});
const browser = await launchChromium();

// In the page: the game directory in OPFS (the demo's files, once, unless
// kept), the site's data files under it, the program's own place in OPFS,
// /tmp in memory; one run of the program with the script; then every file
// of both places.
const RUN = async ({ script, clock, fresh, stopAfter, config, args, trace, lower, keys }) => {
  const root = await navigator.storage.getDirectory();
  if (fresh) {
    for (const name of ['korvaden-test-game', 'korvaden-state']) {
      try { await root.removeEntry(name, { recursive: true }); } catch (e) { /* not there */ }
    }
  }
  const list = await (await fetch('files.json')).json();
  const game = await KorFS.opfsDir('korvaden-test-game');
  if (fresh && lower) {
    const top = await game.root();
    for (const path of list.demo) {
      const [slot, name] = path.split('/');
      const bytes = new Uint8Array(await (await fetch('demo/' + path)).arrayBuffer());
      if ((await top.info(slot.toLowerCase())).kind === 0) await top.makeDir(slot.toLowerCase());
      await (await top.sub(slot.toLowerCase())).put(name.toLowerCase(), bytes);
    }
  } else if (fresh) {
    await KorFS.fillFromUrls(game, 'demo/', list.demo);
  }
  if (fresh) {
    await (await game.root()).put('KORVADEN.CFG', new TextEncoder().encode(config));
  }
  const data = KorFS.memoryDir();
  await KorFS.fillFromUrls(data, '', ['KORVADEN.PAK', 'ENGLISH.MSG', 'ESPAÑOL.MSG', 'DEUTSCHE.MSG']);
  KorFS.mount('/game', KorFS.overlayDir(game, data));
  KorFS.mount('/state', await KorFS.opfsDir('korvaden-state'));
  KorFS.mount('/tmp', KorFS.memoryDir());
  KorFS.stopAfter = stopAfter;
  const text = [];
  const keyQueue = Array.from(keys || '', (c) => (c === '\n' ? 13 : c.charCodeAt(0)));
  if (trace) {
    for (const f of ['open', 'sync', 'close', 'rename', 'remove', 'removeDir', 'makeDir', 'lock']) {
      const call = KorFS[f];
      KorFS[f] = async (...a) => {
        const shown = JSON.stringify(a.map((x) => (x instanceof Uint8Array ? x.length : x)));
        try {
          const r = await call(...a);
          text.push(`${f} ${shown} -> ${JSON.stringify(r)}`);
          return r;
        } catch (e) {
          text.push(`${f} ${shown} !! ${e.message}`);
          throw e;
        }
      };
    }
  }
  const ended = new Promise((resolveEnd) => {
    createKorvaden({
      arguments: args,
      canvas: document.getElementById('screen'),
      print: (s) => text.push(s),
      korConsoleText: (s) => text.push(s),
      korConsoleKey: () => {
        const k = keyQueue.shift();
        return Promise.resolve(k === undefined ? -1 : k);
      },
      printErr: (s) => text.push('err: ' + s),
      korEnv: { KORVADEN_SCRIPT: '/run/script.txt', KORVADEN_CLOCK: clock },
      preRun: [(m) => {
        m.FS.mkdir('/run');
        m.FS.writeFile('/run/script.txt', script);
      }],
      onExit: (code) => resolveEnd(code),
    }).catch((e) => resolveEnd('failed: ' + e));
  });
  const code = await Promise.race([ended, new Promise((r) => {
    const t = setInterval(() => { if (KorFS.stopped) { clearInterval(t); r('stopped'); } }, 20);
  })]);
  if (!KorFS.stopped) await KorFS.closeAll();
  return { code, text };
};

const READ = async () => {
  const root = await navigator.storage.getDirectory();
  async function walk(h, prefix, out) {
    for await (const [name, e] of h.entries()) {
      if (e.kind === 'directory') {
        out[prefix + name + '/'] = '';
        await walk(e, prefix + name + '/', out);
      } else {
        const bytes = new Uint8Array(await (await e.getFile()).arrayBuffer());
        let s = '';
        for (const b of bytes) s += String.fromCharCode(b);
        out[prefix + name] = btoa(s);
      }
    }
    return out;
  }
  const out = {};
  for (const name of ['korvaden-test-game', 'korvaden-state']) {
    try {
      out[name] = await walk(await root.getDirectoryHandle(name), '', {});
    } catch (e) {
      out[name] = {};
    }
  }
  return out;
};

async function runWeb(options) {
  const context = await browser.newContext();
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => { if (!/ExitStatus/.test(e.message + e.name)) errors.push(e.message); });
  await page.goto(base + 'run.html');
  const result = await page.evaluate(RUN, { script: SCRIPT, clock: CLOCK, fresh: true, stopAfter: null, config: CONFIG, args: ARGS, trace: !!process.env.KORFS_DEBUG, ...options });
  await page.close();  // a page closed: what it had not written is lost
  const page2 = await context.newPage();
  page2.on('pageerror', (e) => { if (!/ExitStatus/.test(e.message + e.name)) errors.push(e.message); });
  await page2.goto(base + 'run.html');
  const files = await page2.evaluate(READ);
  let restored = null;
  if (options.restore) {
    const r = await page2.evaluate(RUN, { script: '', clock: RESTORE_CLOCK, fresh: false, stopAfter: null, config: CONFIG,
      args: ['/RESTORE', '1'], keys: RESTORE_KEYS });
    restored = { code: r.code, out: r.text.join(''), files: await page2.evaluate(READ) };
  }
  await context.close();
  return { ...result, errors, files, restored };
}

// The next start in the same origin after a stopped run, then its files.
async function restartAfterStop(stopAfter) {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(base + 'run.html');
  const stopped = await page.evaluate(RUN, { script: SCRIPT, clock: CLOCK, fresh: true, stopAfter, config: CONFIG, args: ARGS });
  await page.close();
  const page2 = await context.newPage();
  await page2.goto(base + 'run.html');
  const atStop = await page2.evaluate(READ);
  // A start that only ends at once: its recovery runs.
  const next = await page2.evaluate(RUN, { script: 'wait 2\nkey Esc\nwait 2\nkey Esc\n', clock: '1998-06-15 12:05:00',
    fresh: false, stopAfter: null, config: CONFIG, args: ARGS });
  const after = await page2.evaluate(READ);
  await context.close();
  return { stopped: stopped.code, atStop, next: next.code, after };
}

function sameTree(got, want, what) {
  const names = new Set([...Object.keys(got), ...Object.keys(want)]);
  const diff = [...names].filter((n) => got[n] !== want[n]).sort();
  if (diff.length) {
    throw new Error(`${what}: differs at ${diff.map((n) => `${n} (${n in got ? 'browser' : ''}${n in got && n in want ? ' vs ' : ''}${n in want ? 'native' : ''})`).join(', ')}`);
  }
}

let nativeRun = null;
let webRun = null;
await check('a save in the soldier editor writes what the native program writes', async () => {
  nativeRun = await runNative();
  webRun = await runWeb({});
  if (process.env.KORFS_DEBUG) console.log(webRun.text.join('\n'), Object.keys(webRun.files['korvaden-test-game']), Object.keys(webRun.files['korvaden-state']));
  if (webRun.errors.length) throw new Error('page errors: ' + webRun.errors.join('; '));
  if (webRun.code !== nativeRun.code) throw new Error(`exit code ${webRun.code}, native ${nativeRun.code}: ${webRun.text.join('\n')}`);
  const demo = JSON.parse(await readFile(join(site, 'files.json'), 'utf8')).demo;
  const before = Object.fromEntries(await Promise.all(demo.map(async (p) => [p, (await readFile(join(site, 'demo', p))).toString('base64')])));
  if (nativeRun.game['GAME_1/SOLDIER.DAT'] === before['GAME_1/SOLDIER.DAT']) throw new Error('the native run saved nothing');
  if (!Object.keys(nativeRun.game).some((n) => n.startsWith('KORBAK/') && !n.endsWith('/'))) {
    throw new Error('the native run kept no backup in KORBAK: ' + Object.keys(nativeRun.game).join(' '));
  }
  sameTree(webRun.files['korvaden-test-game'], nativeRun.game, 'the game directory');
  sameTree(webRun.files['korvaden-state'], nativeRun.state, 'the program\'s own place');
});

await check('the same with the saved games\' names in lower case', async () => {
  const nativeLower = await runNative(true);
  const webLower = await runWeb({ lower: true });
  if (webLower.code !== nativeLower.code) throw new Error(`exit code ${webLower.code}, native ${nativeLower.code}`);
  const demo = JSON.parse(await readFile(join(site, 'files.json'), 'utf8')).demo;
  const original = (await readFile(join(site, 'demo', 'GAME_1/SOLDIER.DAT'))).toString('base64');
  if (nativeLower.game[lowered('GAME_1/SOLDIER.DAT')] === original) throw new Error('the native run saved nothing');
  if (!demo.every((p) => lowered(p) in nativeLower.game)) throw new Error('the native run left names of another case');
  sameTree(webLower.files['korvaden-test-game'], nativeLower.game, 'the game directory');
});

await check('the backup put back on the console, as natively', async () => {
  const nativeBoth = await runNative(false, true);
  const webBoth = await runWeb({ restore: true });
  if (webBoth.errors.length) throw new Error('page errors: ' + webBoth.errors.join('; '));
  same(webBoth.restored.code, nativeBoth.restored.code, 'exit code');
  if (!/1998-06-15 12:00:00/.test(nativeBoth.restored.out)) throw new Error('native: ' + nativeBoth.restored.out);
  sameTree(webBoth.restored.files['korvaden-test-game'], nativeBoth.game, 'the game directory');
  sameTree(webBoth.restored.files['korvaden-state'], nativeBoth.state, 'the program\'s own place');
  same(webBoth.restored.out, nativeBoth.restored.out, 'what the console shows');
});

// The changing calls of the whole run: each is a point where the page may go.
await check('a page closed at any point of the save: the next start finds a whole save or none', async () => {
  if (!nativeRun || !webRun) throw new Error('no whole run to compare with');
  const demo = JSON.parse(await readFile(join(site, 'files.json'), 'utf8')).demo;
  const before = {};
  for (const p of demo) before[p] = (await readFile(join(site, 'demo', p))).toString('base64');
  const saved = webRun.files['korvaden-test-game']['GAME_1/SOLDIER.DAT'];
  const problems = [];
  let stops = 0;
  for (let n = 0; n < (process.env.KORFS_SKIP_STOPS ? 0 : 200); n++) {
    const r = await restartAfterStop(n);
    if (r.stopped !== 'stopped') break;  // the run ended before that many changes
    stops++;
    const soldier = r.after['korvaden-test-game']['GAME_1/SOLDIER.DAT'];
    if (soldier !== before['GAME_1/SOLDIER.DAT'] && soldier !== saved) problems.push(`stop ${n}: SOLDIER.DAT is neither`);
    for (const p of demo) {
      if (p !== 'GAME_1/SOLDIER.DAT' && r.after['korvaden-test-game'][p] !== before[p]) problems.push(`stop ${n}: ${p} changed`);
    }
    if (r.next !== nativeRun.code) problems.push(`stop ${n}: the next start ended with ${r.next}`);
    // The backup: whole, as the native program makes it, or not there; and
    // never a saved file without its backup.
    const backup = (files) => Object.fromEntries(Object.entries(files).filter(([k]) => k.startsWith('KORBAK/GAME_1/') &&
      k !== 'KORBAK/GAME_1/').sort());
    const got = backup(r.after['korvaden-test-game']);
    const whole = backup(nativeRun.game);
    const isWhole = JSON.stringify(got) === JSON.stringify(whole);
    if (Object.keys(got).length && !isWhole) problems.push(`stop ${n}: a partial backup: ${Object.keys(got).join(' ')}`);
    if (soldier === saved && !isWhole) problems.push(`stop ${n}: saved without its backup`);
    if (process.env.KORFS_DEBUG) console.log(`     stop ${n}: ${soldier === saved ? 'saved' : 'not saved'}, backup ${isWhole ? 'whole' : Object.keys(got).length ? 'partial' : 'none'}`);
  }
  if (stops < 3) throw new Error(`only ${stops} stopping points`);
  if (problems.length) throw new Error(problems.join('; '));
  console.log(`     (${stops} stopping points)`);
});

await browser.close();
server.close();
process.exit(summary());
