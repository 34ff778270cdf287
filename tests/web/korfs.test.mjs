// The browser file layer (web/korfs.js) in Chromium, driven by
// playwright-core with the system's browser (nothing is downloaded).
//   node tests/web/korfs.test.mjs SITE_DIR_OR_URL
// SITE_DIR_OR_URL: a folder holding korfs.js (served here on 127.0.0.1), or
// the address of a site that serves it. Exit code 0 when every check holds.
// CHROMIUM overrides the browser's path (default /usr/bin/chromium).
import { mkdtemp, writeFile, rm } from 'node:fs/promises';
import { execFileSync } from 'node:child_process';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { launchChromium, serve, check, same, summary } from './harness.mjs';

const target = process.argv[2];
if (!target) {
  console.error('usage: node tests/web/korfs.test.mjs SITE_DIR_OR_URL');
  process.exit(2);
}

let server = null;
let base = target;
if (!/^https?:/.test(target)) ({ server, base } = await serve(resolve(target)));
if (!base.endsWith('/')) base += '/';

const browser = await launchChromium();
const context = await browser.newContext();

async function newPage() {
  const page = await context.newPage();
  page.on('pageerror', (e) => console.error('page error:', e.message));
  await page.goto(base + 'korfs.js');
  await page.addScriptTag({ url: base + 'korfs.js' });
  return page;
}

// Helpers defined in every page: a fresh OPFS folder, raw reads of it, and
// the code a call fails with.
const HELPERS = `
  globalThis.T = {
    async fresh(name) {
      const root = await navigator.storage.getDirectory();
      try { await root.removeEntry(name, { recursive: true }); } catch (e) {}
      return KorFS.opfsDir(name);
    },
    async raw(dir, path) {
      let h = await navigator.storage.getDirectory();
      const parts = path.split('/');
      const name = parts.pop();
      for (const p of parts) h = await h.getDirectoryHandle(p);
      const f = await (await h.getFileHandle(name)).getFile();
      return new TextDecoder().decode(await f.arrayBuffer());
    },
    async code(p) {
      try { await p; return 0; } catch (e) { return e instanceof KorFS.Error ? e.code : 'not KorFS.Error: ' + e; }
    },
    text: (s) => new TextEncoder().encode(s),
    str: (b) => new TextDecoder().decode(b),
    async put(dir, name, s, how = 3) {
      const h = await KorFS.open(dir, name, how);
      await KorFS.write(h, 0, T.text(s));
      await KorFS.close(h);
    },
    async get(dir, name) {
      const h = await KorFS.open(dir, name, 0);
      const b = await KorFS.read(h, 0, 1 << 20);
      await KorFS.close(h);
      return T.str(b);
    },
    pending: (p, ms = 300) => Promise.race([p.then(() => 'done', () => 'failed'),
      new Promise((r) => setTimeout(() => r('pending'), ms))]),
  };`;

const page = await newPage();
await page.evaluate(HELPERS);

// --- the primitives, alike over each kind of directory --------------------

for (const kind of ['opfs', 'memory', 'overlay']) {
  await check(`primitives and their errors (${kind})`, async () => {
    const got = await page.evaluate(async (kind) => {
      const E = KorFS.E;
      let dir;
      if (kind === 'opfs') dir = await T.fresh('t-prim');
      else if (kind === 'memory') dir = KorFS.memoryDir();
      else dir = KorFS.overlayDir(KorFS.memoryDir(), KorFS.memoryDir());
      KorFS.mount('/d', dir);
      const out = {};
      await KorFS.makeDir('/d', 'SUB');
      out.makeTwice = await T.code(KorFS.makeDir('/d', 'SUB'));
      const h = await KorFS.open('/d/SUB', 'A.DAT', 2);
      out.createTwice = await T.code(KorFS.open('/d/SUB', 'A.DAT', 2));
      await KorFS.write(h, 0, T.text('hello'));
      await KorFS.write(h, 7, T.text('!'));  // a gap reads as zeros
      await KorFS.write(h, 20, new Uint8Array(0));  // writes nothing, grows nothing
      const h2 = await KorFS.open('/d/SUB', 'A.DAT', 1);  // one buffer for both
      out.shared = Array.from(await KorFS.read(h2, 4, 10));
      out.sizeWhileOpen = (await KorFS.info('/d/SUB', 'A.DAT')).size;
      await KorFS.truncate(h2, 3);
      out.size = await KorFS.size(h);
      await KorFS.sync(h);
      await KorFS.close(h);
      await KorFS.close(h2);
      out.read = await T.get('/d/SUB', 'A.DAT');
      out.info = await KorFS.info('/d', 'SUB');
      out.infoSelf = (await KorFS.info('/d/SUB', '.')).kind;
      out.missing = (await KorFS.info('/d', 'NONE')).kind;
      out.list = (await KorFS.list('/d/SUB')).sort();
      out.errors = {
        openMissing: await T.code(KorFS.open('/d', 'NONE', 0)),
        openDir: await T.code(KorFS.open('/d', 'SUB', 0)),
        throughFile: await T.code(KorFS.open('/d/SUB/A.DAT', 'X', 3)),
        underMissing: await T.code(KorFS.info('/d/NONE', 'X')),
        removeDirFull: await T.code(KorFS.removeDir('/d', 'SUB')),
        removeDirFile: await T.code(KorFS.removeDir('/d/SUB', 'A.DAT')),
        removeMissing: await T.code(KorFS.remove('/d', 'NONE')),
        removeDir: await T.code(KorFS.remove('/d', 'SUB')),
        renameDir: await T.code(KorFS.rename('/d', 'SUB', '/d', 'SUB2', true)),
        renameMissing: await T.code(KorFS.rename('/d', 'NONE', '/d', 'X', true)),
        badName: await T.code(KorFS.info('/d', 'a/b')),
        dotDot: await T.code(KorFS.open('/d', '..', 0)),
        notMounted: await T.code(KorFS.info('/nowhere', 'X')),
      };
      // rename: refuses a taken name unless told to replace
      await T.put('/d/SUB', 'B.DAT', 'bee');
      out.keep = await T.code(KorFS.rename('/d/SUB', 'A.DAT', '/d/SUB', 'B.DAT', false));
      await KorFS.rename('/d/SUB', 'A.DAT', '/d/SUB', 'B.DAT', true);
      out.replaced = [await T.get('/d/SUB', 'B.DAT'), (await KorFS.info('/d/SUB', 'A.DAT')).kind];
      await KorFS.rename('/d/SUB', 'B.DAT', '/d', 'C.DAT', false);  // to another folder
      out.moved = await T.get('/d', 'C.DAT');
      // a file removed while open: its handle goes on, its name stays gone
      const h3 = await KorFS.open('/d', 'C.DAT', 1);
      await KorFS.remove('/d', 'C.DAT');
      await KorFS.write(h3, 0, T.text('zzz'));
      await KorFS.sync(h3);
      out.afterRemove = [T.str(await KorFS.read(h3, 0, 9)), (await KorFS.info('/d', 'C.DAT')).kind];
      await KorFS.close(h3);
      // an open file renamed: its writes go to the new name
      await T.put('/d', 'D.DAT', 'dd');
      const h4 = await KorFS.open('/d', 'D.DAT', 1);
      await KorFS.rename('/d', 'D.DAT', '/d/SUB', 'E.DAT', true);
      await KorFS.write(h4, 2, T.text('ee'));
      await KorFS.close(h4);
      out.renamedOpen = [await T.get('/d/SUB', 'E.DAT'), (await KorFS.info('/d', 'D.DAT')).kind];
      // truncate at open
      const h5 = await KorFS.open('/d/SUB', 'E.DAT', 3);
      out.truncOpen = await KorFS.size(h5);
      await KorFS.close(h5);
      out.truncated = (await KorFS.info('/d/SUB', 'E.DAT')).size;
      await KorFS.remove('/d/SUB', 'E.DAT');
      await KorFS.removeDir('/d', 'SUB');
      out.end = (await KorFS.list('/d')).sort();
      KorFS.unmount('/d');
      return out;
    }, kind);
    const E = { NOENT: 1, EXIST: 2, NOTDIR: 3, ISDIR: 4, NOTEMPTY: 5, NOSYS: 9, INVAL: 11 };
    same(got.makeTwice, E.EXIST, 'makeDir twice');
    same(got.createTwice, E.EXIST, 'create-new twice');
    same(got.shared, [111, 0, 0, 33], 'second handle sees the first one\'s writes');
    same(got.sizeWhileOpen, 8, 'info of an open file');
    same(got.size, 3, 'truncate through the other handle');
    same(got.read, 'hel', 'read back');
    same([got.info.kind, got.infoSelf, got.missing], [2, 2, 0], 'info kinds');
    same(got.list, [['A.DAT', 1]], 'list');
    same(got.errors, {
      openMissing: E.NOENT, openDir: E.ISDIR, throughFile: E.NOTDIR, underMissing: E.NOENT,
      removeDirFull: E.NOTEMPTY, removeDirFile: E.NOTDIR, removeMissing: E.NOENT, removeDir: E.ISDIR,
      renameDir: E.NOSYS, renameMissing: E.NOENT, badName: E.INVAL, dotDot: E.INVAL, notMounted: E.NOENT,
    }, 'errors');
    same(got.keep, E.EXIST, 'rename onto a taken name, not replacing');
    same(got.replaced, ['hel', 0], 'rename replacing');
    same(got.moved, 'hel', 'rename to another folder');
    same(got.afterRemove, ['zzz', 0], 'a removed open file');
    same(got.renamedOpen, ['ddee', 0], 'an open file renamed');
    same([got.truncOpen, got.truncated], [0, 0], 'truncate at open');
    same(got.end, [], 'all gone');
  });
}

// --- written whole, only at sync and close -------------------------------

await check('bytes reach the file only at sync and at the close of a changed file', async () => {
  const got = await page.evaluate(async () => {
    const dir = await T.fresh('t-sync');
    KorFS.mount('/s', dir);
    await T.put('/s', 'F.DAT', 'old contents');
    const h = await KorFS.open('/s', 'F.DAT', 1);
    await KorFS.write(h, 0, T.text('NEW'));
    await KorFS.truncate(h, 5);
    const beforeSync = await T.raw(dir, 't-sync/F.DAT');
    const busyUnsynced = KorFS.busy();
    await KorFS.sync(h);
    const afterSync = await T.raw(dir, 't-sync/F.DAT');
    const busySynced = KorFS.busy();
    await KorFS.write(h, 0, T.text('x'));
    await KorFS.close(h);
    const afterClose = await T.raw(dir, 't-sync/F.DAT');
    // a file cut to nothing at open keeps its bytes until written out
    const h2 = await KorFS.open('/s', 'F.DAT', 3);
    const truncUnsynced = await T.raw(dir, 't-sync/F.DAT');
    await KorFS.close(h2);
    const truncClosed = await T.raw(dir, 't-sync/F.DAT');
    // a new file is there (empty) from its open on
    const h3 = await KorFS.open('/s', 'N.DAT', 2);
    const newOpen = await T.raw(dir, 't-sync/N.DAT');
    await KorFS.close(h3);
    KorFS.unmount('/s');
    return { beforeSync, busyUnsynced, afterSync, busySynced, afterClose, truncUnsynced, truncClosed, newOpen };
  });
  same(got, {
    beforeSync: 'old contents', busyUnsynced: true, afterSync: 'NEW c', busySynced: false, afterClose: 'xEW c',
    truncUnsynced: 'xEW c', truncClosed: '', newOpen: '',
  });
});

// --- move(), and the copy that stands in for it ---------------------------

await check('rename over an existing file, by move() and by the copy without it', async () => {
  const got = await page.evaluate(async () => {
    const out = {};
    const proto = FileSystemFileHandle.prototype;
    const move = proto.move;
    out.hasMove = typeof move;
    // 'refused': a move() that will not replace a file (as a file system
    // other than the private one may answer).
    for (const way of ['move', 'copy', 'refused']) {
      const dir = await T.fresh('t-move');
      KorFS.mount('/m', dir);
      await KorFS.makeDir('/m', 'BAK');
      await T.put('/m', 'A', 'first');
      await T.put('/m/BAK', 'B', 'second');
      if (way === 'copy') proto.move = undefined;
      if (way === 'refused') proto.move = async () => { throw new DOMException('taken', 'InvalidModificationError'); };
      try {
        await KorFS.rename('/m', 'A', '/m/BAK', 'B', true);
      } finally {
        proto.move = move;
      }
      out[way] = [await T.raw(dir, 't-move/BAK/B'), (await KorFS.info('/m', 'A')).kind,
        (await KorFS.list('/m/BAK')).map((e) => e[0]).sort()];
      KorFS.unmount('/m');
    }
    return out;
  });
  same(got.hasMove, 'function', 'FileSystemFileHandle.move');
  same(got.move, ['first', 0, ['B']], 'by move()');
  same(got.copy, ['first', 0, ['B']], 'by a copy');
  same(got.refused, ['first', 0, ['B']], 'by a copy where move() refuses');
});

await check('a picked folder\'s names: decomposed ones found by their composed form, the browser\'s .crswap files unseen', async () => {
  const got = await page.evaluate(async () => {
    const dir = await T.fresh('t-names');
    const raw = dir.handle;
    const nfd = 'ESPAN\u0303OL.MSG';
    const w = await (await raw.getFileHandle(nfd, { create: true })).createWritable();
    await w.write(T.text('mensajes'));
    await w.close();
    const sub = await raw.getDirectoryHandle('DE\u0301J\u00c0', { create: true });  // partly decomposed
    await sub.getFileHandle('X.DAT.crswap', { create: true });
    await raw.getFileHandle('A.DAT.crswap', { create: true });
    KorFS.mount('/n', dir);
    const out = {
      list: (await KorFS.list('/n')).sort(),
      info: await KorFS.info('/n', 'ESPA\u00d1OL.MSG'),
      read: await T.get('/n', 'ESPA\u00d1OL.MSG'),
      inSub: (await KorFS.list('/n/D\u00c9J\u00c0')),
    };
    await T.put('/n', 'ESPA\u00d1OL.MSG', 'nuevos', 3);
    await KorFS.rename('/n', 'ESPA\u00d1OL.MSG', '/n', 'B.MSG', false);
    await KorFS.removeDir('/n', 'D\u00c9J\u00c0');  // only the browser's leftovers in it
    const names = [];
    for await (const [n] of raw.entries()) names.push(n);
    out.after = names.sort();
    out.moved = await T.get('/n', 'B.MSG');
    KorFS.unmount('/n');
    return out;
  });
  same(got.list, [['D\u00c9J\u00c0', 2], ['ESPA\u00d1OL.MSG', 1]], 'listed composed, no .crswap');
  same([got.info.kind, got.info.size, got.read], [1, 8, 'mensajes'], 'found by the composed name');
  same(got.inSub, [], 'a folder of leftovers lists empty');
  same(got.after, ['A.DAT.crswap', 'B.MSG'], 'renamed, the stored name not doubled; the empty folder gone');
  same(got.moved, 'nuevos', 'written to the stored file');
});

// --- the site's files under the game directory ----------------------------

await check('overlay: the site\'s files where the game directory has none, read only', async () => {
  const got = await page.evaluate(async () => {
    const top = KorFS.memoryDir();
    const under = KorFS.memoryDir();
    KorFS.mount('/u', under);
    await T.put('/u', 'KORVADEN.PAK', 'site pak');
    await T.put('/u', 'ENGLISH.MSG', 'site msg');
    await KorFS.makeDir('/u', 'DIR');
    KorFS.mount('/t', top);
    await T.put('/t', 'ENGLISH.MSG', 'own msg');
    KorFS.mount('/g', KorFS.overlayDir(top, under));
    return {
      list: (await KorFS.list('/g')).sort(),
      pak: [await T.get('/g', 'KORVADEN.PAK'), await KorFS.info('/g', 'KORVADEN.PAK')],
      msg: await T.get('/g', 'ENGLISH.MSG'),
      update: await T.code(KorFS.open('/g', 'KORVADEN.PAK', 1)),
      truncate: await T.code(KorFS.open('/g', 'KORVADEN.PAK', 3)),
      create: await T.code(KorFS.open('/g', 'KORVADEN.PAK', 2)),
      remove: await T.code(KorFS.remove('/g', 'KORVADEN.PAK')),
      renameFrom: await T.code(KorFS.rename('/g', 'KORVADEN.PAK', '/g', 'X', true)),
      renameOnto: await T.code(KorFS.rename('/g', 'ENGLISH.MSG', '/g', 'KORVADEN.PAK', true)),
      makeDir: await T.code(KorFS.makeDir('/g', 'KORVADEN.PAK')),
      underDir: (await KorFS.info('/g', 'DIR')).kind,
      siteIntact: await T.get('/u', 'KORVADEN.PAK'),
    };
  });
  same(got.list, [['ENGLISH.MSG', 1], ['KORVADEN.PAK', 1]], 'list');
  same(got.pak, ['site pak', { kind: 1, size: 8, writable: false }], 'the site\'s file');
  same(got.msg, 'own msg', 'the game directory\'s own file first');
  same([got.update, got.truncate, got.create, got.remove, got.renameFrom, got.renameOnto, got.makeDir],
    [6, 6, 2, 6, 6, 6, 2], 'changes of a site file refused');
  same(got.underDir, 0, 'only the site\'s files show, no folders');
  same(got.siteIntact, 'site pak', 'the site\'s file unchanged');
});

// --- the browser's failures as codes --------------------------------------

await check('browser failures mapped to KorFS.E', async () => {
  const got = await page.evaluate(async () => {
    // A directory handle whose writes fail as the browser's do.
    function failing(name) {
      const file = {
        kind: 'file', name: 'F',
        async getFile() { return new File([''], 'F'); },
        async createWritable() {
          return { async write() { throw new DOMException('no', name); }, async close() {}, async abort() {} };
        },
      };
      return {
        kind: 'directory', name: 'fake-' + name,
        async getFileHandle() { return file; },
        async getDirectoryHandle() { throw new DOMException('no', 'TypeMismatchError'); },
        async queryPermission() { return 'granted'; },
        async *entries() { yield ['F', file]; },
      };
    }
    const out = {};
    for (const name of ['QuotaExceededError', 'NoModificationAllowedError', 'NotFoundError',
      'InvalidModificationError', 'NotAllowedError', 'UnknownError']) {
      KorFS.mount('/f', KorFS.handleDir(failing(name)));
      const h = await KorFS.open('/f', 'F', 1);
      await KorFS.write(h, 0, T.text('x'));
      out[name] = [await T.code(KorFS.sync(h)), KorFS.busy()];
      await T.code(KorFS.close(h));
      out[name].push(KorFS.busy());
      KorFS.unmount('/f');
    }
    return out;
  });
  // a failed sync keeps the bytes unwritten (busy); the close lets them go
  same(got, {
    QuotaExceededError: [7, true, false], NoModificationAllowedError: [10, true, false],
    NotFoundError: [1, true, false], InvalidModificationError: [5, true, false],
    NotAllowedError: [6, true, false], UnknownError: [8, true, false],
  });
});

await check('a lapsed permission is asked for again through the page, then refused as ACCES', async () => {
  const got = await page.evaluate(async () => {
    const real = (await T.fresh('t-perm')).handle;
    let state = 'prompt';
    let answer = 'granted';
    // The picked directory as a browser has it after its permission lapsed.
    const lapsing = {
      kind: 'directory', name: 'picked',
      async getFileHandle(n, o) {
        if (state !== 'granted') throw new DOMException('lapsed', 'NotAllowedError');
        return real.getFileHandle(n, o);
      },
      async getDirectoryHandle(n, o) {
        if (state !== 'granted') throw new DOMException('lapsed', 'NotAllowedError');
        return real.getDirectoryHandle(n, o);
      },
      async *entries() { yield* real.entries(); },
      async queryPermission() { return state; },
      async requestPermission() { state = answer; return state; },
    };
    const asked = [];
    KorFS.onPermission((retry) => asked.push(retry));
    KorFS.mount('/p', KorFS.handleDir(lapsing));
    const call = KorFS.open('/p', 'F.DAT', 3);
    const waiting = await T.pending(call);
    const askedOnce = asked.length;
    await asked[0]();  // the button's click
    const h = await call;
    await KorFS.write(h, 0, T.text('ok'));
    await KorFS.close(h);
    const written = await T.raw(null, 't-perm/F.DAT');
    state = 'prompt';
    answer = 'denied';
    const refused = T.code(KorFS.info('/p', 'F.DAT'));
    await new Promise((r) => setTimeout(r, 50));
    await asked[asked.length - 1]();
    const code = await refused;
    KorFS.unmount('/p');
    return { waiting, askedOnce, written, code };
  });
  same(got, { waiting: 'pending', askedOnce: 1, written: 'ok', code: 6 });
});

// --- locks ---------------------------------------------------------------

await check('locks: one holder per directory, shared by two tabs, with waiting', async () => {
  const other = await newPage();
  await other.evaluate(HELPERS);
  const setup = async () => {
    KorFS.mount('/game', await KorFS.opfsDir('t-lock'));
    KorFS.mount('/other', await KorFS.opfsDir('t-lock2'));
  };
  await page.evaluate(setup);
  await other.evaluate(setup);
  const first = await page.evaluate(async () => {
    const id = await KorFS.lock('/game', 0);
    return { id, again: await KorFS.lock('/game', 0), otherDir: await KorFS.lock('/other', 0) > 0, busy: KorFS.busy() };
  });
  const fromOther = await other.evaluate(async () => ({
    now: await KorFS.lock('/game', 0), waited: await KorFS.lock('/game', 150),
  }));
  const later = other.evaluate(() => KorFS.lock('/game', 5000));
  await page.evaluate(async (id) => {
    await new Promise((r) => setTimeout(r, 100));
    await KorFS.unlock(id);
  }, first.id);
  const gotLater = await later;
  const released = await page.evaluate(() => KorFS.lock('/game', 0));
  await other.close();  // a closed tab's locks go with it
  const afterClose = await page.evaluate(() => KorFS.lock('/game', 2000));
  if (!(first.id > 0)) throw new Error('no lock: ' + first.id);
  same([first.again, first.otherDir, first.busy], [0, true, true], 'same tab');
  same(fromOther, { now: 0, waited: 0 }, 'the other tab while held');
  if (!(gotLater > 0)) throw new Error('the other tab did not get the lock once let go');
  same(released, 0, 'held by the other tab');
  if (!(afterClose > 0)) throw new Error('the lock of a closed tab stayed held');
});

await check('closeAll at the end of a run: open files written and closed, locks let go', async () => {
  const got = await page.evaluate(async () => {
    const dir = await T.fresh('t-end');
    KorFS.mount('/e', dir);
    const h = await KorFS.open('/e', 'LEFT.DAT', 3);
    await KorFS.write(h, 0, T.text('left open'));
    const id = await KorFS.lock('/e', 0);
    const busyBefore = KorFS.busy();
    await KorFS.closeAll();
    const out = { id: id > 0, busyBefore, busyAfter: KorFS.busy(), written: await T.raw(dir, 't-end/LEFT.DAT'),
      handleGone: await T.code(KorFS.size(h)), lockFree: (await KorFS.lock('/e', 0)) > 0 };
    await KorFS.closeAll();
    KorFS.unmount('/e');
    return out;
  });
  same(got, { id: true, busyBefore: true, busyAfter: false, written: 'left open', handleGone: 11, lockFree: true });
});

await check('each mounted directory has a name that stays from one visit to the next', async () => {
  const got = await page.evaluate(async () => {
    const opfs = await T.fresh('t-named');
    const upload = KorFS.memoryDir();
    const f = new File(['x'], 'A.DAT');
    Object.defineProperty(f, 'webkitRelativePath', { value: 'UFO GAME/A.DAT' });
    await KorFS.fillFromFiles(upload, [f]);
    const picked = KorFS.handleDir(opfs.handle);
    const out = [];
    for (const dir of [opfs, KorFS.overlayDir(opfs, KorFS.memoryDir()), upload, picked, KorFS.memoryDir()]) {
      KorFS.mount('/n', dir);
      out.push(KorFS.placeName('/n/SUB'));
    }
    KorFS.unmount('/n');
    out.push(KorFS.placeName('/'));
    return out;
  });
  same(got, ['opfs-t-named', 'opfs-t-named', 'upload-UFO GAME', 'picked-t-named', 'memory', '']);
});

// --- the upload path ------------------------------------------------------

await check('changes since the fill, and a zip of them that Python\'s zipfile reads', async () => {
  const got = await page.evaluate(async () => {
    const dir = KorFS.memoryDir();
    const file = (path, s) => {
      const f = new File([s], path.split('/').pop());
      Object.defineProperty(f, 'webkitRelativePath', { value: path });
      return f;
    };
    await KorFS.fillFromFiles(dir, [file('UFO/GAME_1/SOLDIER.DAT', 'soldiers'),
      file('UFO/GAME_1/BASE.DAT', 'bases'), file('UFO/GAME_1/GONE.DAT', 'gone'), file('UFO/GEO.DAT', 'geo')]);
    const noneYet = KorFS.changes(dir).length;
    KorFS.mount('/z', dir);
    const notices = [];
    KorFS.onChange(() => notices.push(1));
    await T.put('/z/GAME_1', 'SOLDIER.DAT', 'new soldiers ÄÖ');
    await KorFS.remove('/z/GAME_1', 'GONE.DAT');
    await T.put('/z/GAME_1', 'TEMP.TMP', 'x', 2);
    await KorFS.remove('/z/GAME_1', 'TEMP.TMP');  // made and gone again: no change
    await KorFS.makeDir('/z', 'KORBAK');
    await T.put('/z/KORBAK', 'ÉTÉ.DAT', 'été', 2);
    await KorFS.rename('/z', 'GEO.DAT', '/z/GAME_1', 'GEO.DAT', false);
    const changes = KorFS.changes(dir);
    const viaOverlay = KorFS.changes(KorFS.overlayDir(dir, KorFS.memoryDir())).length === changes.length;
    const notForHandles = await T.code((async () => KorFS.changes(await T.fresh('t-nochanges')))());
    const blob = KorFS.zip(changes);
    const zipBytes = Array.from(new Uint8Array(await blob.arrayBuffer()));
    KorFS.unmount('/z');
    return {
      noneYet, notified: notices.length > 0, viaOverlay, notForHandles,
      changes: changes.map((c) => [c.path, c.bytes && T.str(c.bytes)]), zipBytes,
      crc: KorFS.crc32(T.text('123456789')).toString(16),
    };
  });
  same(got.noneYet, 0, 'nothing changed right after the fill');
  same(got.notified, true, 'onChange called');
  same([got.viaOverlay, got.notForHandles], [true, 11], 'an overlay\'s changes are its top\'s; none kept for handles');
  same(got.changes, [['GAME_1/GEO.DAT', 'geo'], ['GAME_1/GONE.DAT', null], ['GAME_1/SOLDIER.DAT', 'new soldiers ÄÖ'],
    ['GEO.DAT', null], ['KORBAK/ÉTÉ.DAT', 'été']], 'changes');
  same(got.crc, 'cbf43926', 'CRC-32 of the check string');
  const scratch = await mkdtemp(join(tmpdir(), 'korfs-zip-'));
  try {
    const path = join(scratch, 'changes.zip');
    await writeFile(path, Buffer.from(got.zipBytes));
    const listed = execFileSync('python3', ['-c', `
import json, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    bad = z.testzip()
    print(json.dumps({"bad": bad, "files": [[i.filename, i.compress_type, z.read(i).decode()] for i in z.infolist()]}))
`, path]).toString();
    same(JSON.parse(listed), {
      bad: null,
      files: [['GAME_1/GEO.DAT', 0, 'geo'], ['GAME_1/SOLDIER.DAT', 0, 'new soldiers ÄÖ'], ['KORBAK/ÉTÉ.DAT', 0, 'été']],
    }, 'what zipfile reads');
  } finally {
    await rm(scratch, { recursive: true, force: true });
  }
});

await check('fillFromUrls and copyTree', async () => {
  const got = await page.evaluate(async (base) => {
    const mem = KorFS.memoryDir();
    await KorFS.fillFromUrls(mem, base, ['korfs.js']);
    const fetched = (await fetch(base + 'korfs.js').then((r) => r.text())).length;
    const missing = await T.code(KorFS.fillFromUrls(KorFS.memoryDir(), base, ['no-such-file.bin']));
    KorFS.mount('/c', mem);
    await KorFS.makeDir('/c', 'A');
    await KorFS.makeDir('/c/A', 'B');
    await T.put('/c/A/B', 'DEEP', 'deep');
    const opfs = await T.fresh('t-copy');
    await KorFS.copyTree(mem, opfs);
    const mem2 = KorFS.memoryDir();
    await KorFS.copyTree(mem, mem2);
    KorFS.unmount('/c');
    return { size: (await (await mem.root()).info('korfs.js')).size, fetched, missing,
      deep: await T.raw(null, 't-copy/A/B/DEEP'), copied: (await T.raw(null, 't-copy/korfs.js')).length,
      changes: [KorFS.changes(mem).length, KorFS.changes(mem2).length] };
  }, base);
  same(got, { size: got.fetched, fetched: got.fetched, missing: 8, deep: 'deep', copied: got.fetched, changes: [1, 0] });
});

// --- the test hook: a page closed in a save --------------------------------

await check('stopAfter: every call after that many changing calls waits for ever', async () => {
  const got = await page.evaluate(async () => {
    const dir = await T.fresh('t-stop');
    KorFS.mount('/k', dir);
    await T.put('/k', 'F.DAT', 'old');
    const h = await KorFS.open('/k', 'F.DAT', 1);
    KorFS.stopAfter = 3;
    await KorFS.write(h, 0, T.text('new'));  // 1
    await KorFS.info('/k', 'F.DAT');         // not counted
    await KorFS.sync(h);                     // 2
    await KorFS.write(h, 0, T.text('NEWER'));  // 3
    const before = KorFS.stopped;
    const closing = await T.pending(KorFS.close(h));
    const reading = await T.pending(KorFS.info('/k', 'F.DAT'));
    return { before, closing, reading, stopped: KorFS.stopped, onDisk: await T.raw(dir, 't-stop/F.DAT') };
  });
  same(got, { before: false, closing: 'pending', reading: 'pending', stopped: true, onDisk: 'new' });
});

await browser.close();
if (server) server.close();
process.exit(summary());
