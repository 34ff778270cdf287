// The browser's file layer of KORVADEN: the game directory and the program's
// other places as directories of three kinds (a File System Access handle,
// which serves a picked directory and the origin's private file system
// alike; an in-memory tree; a directory laid over the site's data files),
// mounted at virtual paths, and the calls the program's file primitives make
// on them. An open file's bytes are held in memory, shared by every handle
// of its path, and written to the file whole at sync and at the close of a
// changed file, in one createWritable() ... close(), which the browser puts
// in place whole. Names are exact here: the program matches them without
// regard to case itself.
(function () {
  'use strict';

  const E = Object.freeze({
    NOENT: 1, EXIST: 2, NOTDIR: 3, ISDIR: 4, NOTEMPTY: 5, ACCES: 6, NOSPC: 7, IO: 8, NOSYS: 9, BUSY: 10,
    INVAL: 11,
  });
  const CODE_NAMES = Object.fromEntries(Object.entries(E).map(([k, v]) => [v, k]));

  class KorError extends Error {
    constructor(code, message) {
      super(message || CODE_NAMES[code] || 'IO');
      this.name = 'KorFS.Error';
      this.code = code;
    }
  }

  function fail(code, message) {
    throw new KorError(code, message);
  }

  // The code of a browser's failure; `mismatch` is what a name of the other
  // kind (a folder for a file, or the reverse) means where it happened.
  function codeOf(e, mismatch) {
    if (e instanceof KorError) return e.code;
    switch (e && e.name) {
      case 'NotFoundError': return E.NOENT;
      case 'TypeMismatchError': return mismatch || E.NOTDIR;
      case 'InvalidModificationError': return E.NOTEMPTY;
      case 'QuotaExceededError': return E.NOSPC;
      case 'NotAllowedError': case 'SecurityError': return E.ACCES;
      case 'NoModificationAllowedError': return E.BUSY;
      case 'TypeError': return E.INVAL;
      default: return E.IO;
    }
  }

  function rethrow(e, mismatch) {
    if (e instanceof KorError) throw e;
    if (e && (e.name === 'NotAllowedError' || e.name === 'SecurityError')) throw e;  // asked again above
    throw new KorError(codeOf(e, mismatch), e && e.message);
  }

  function checkName(name, dotAllowed) {
    if (typeof name !== 'string' || name === '' || name === '..' || name.includes('/') || name.includes('\0') ||
        (name === '.' && !dotAllowed)) fail(E.INVAL, 'bad name: ' + name);
  }

  const EMPTY = new Uint8Array(0);
  let nextDirId = 1;

  // --- the changes of a directory, for the upload path ---------------------

  // Per directory: the files written (or made) and removed since its fill,
  // by their paths below it ('GAME_1/SOLDIER.DAT'), and those of them that
  // were not there at the fill.
  function noteWritten(dir, path, isNew) {
    if (!dir) return;
    if (isNew && dir.changed.get(path) !== 'r') dir.born.add(path);
    dir.changed.set(path, 'w');
    notify();
  }

  function noteRemoved(dir, path) {
    if (!dir) return;
    if (dir.born.has(path)) {
      dir.born.delete(path);
      dir.changed.delete(path);
    } else {
      dir.changed.set(path, 'r');
    }
    notify();
  }

  function pathIn(parts, name) {
    return parts.concat([name]).join('/');
  }

  // --- folders: one directory of a Dir, by kind ----------------------------
  //
  // Every folder has: sub(name), info(name) -> {kind, size, writable},
  // list(), read(name), put(name, bytes) (whole, made when missing),
  // create(name) (an empty file), remove(name), removeDir(name),
  // makeDir(name), move(name, toFolder, toName) (replacing a file there),
  // writable(); `dir` (whose changes it notes) and `parts` (its path there).

  class HandleFolder {
    constructor(handle, dir, parts) {
      this.h = handle;
      this.dir = dir;
      this.parts = parts;
    }

    async rawNames() {
      const out = [];
      try {
        for await (const [name, h] of this.h.entries()) out.push([name, h.kind === 'directory' ? 2 : 1]);
      } catch (e) {
        rethrow(e);
      }
      return out;
    }

    // The name as the folder stores it: the same name may be stored
    // decomposed (as macOS writes it), which the program asks for composed.
    async stored(name) {
      if (/^[\x20-\x7e]*$/.test(name)) return name;
      const wanted = name.normalize('NFC');
      let found = name;
      for (const [stored] of await this.rawNames()) {
        if (stored === name) return name;
        if (stored.normalize('NFC') === wanted) found = stored;
      }
      return found;
    }

    async entry(name) {
      name = await this.stored(name);
      try {
        return { kind: 1, h: await this.h.getFileHandle(name) };
      } catch (e) {
        if (e && e.name === 'NotFoundError') return null;
        if (!e || e.name !== 'TypeMismatchError') rethrow(e);
      }
      try {
        return { kind: 2, h: await this.h.getDirectoryHandle(name) };
      } catch (e) {
        if (e && e.name === 'NotFoundError') return null;
        rethrow(e);
      }
    }

    async sub(name) {
      try {
        const h = await this.h.getDirectoryHandle(await this.stored(name));
        return new HandleFolder(h, this.dir, this.parts.concat([name]));
      } catch (e) {
        rethrow(e, E.NOTDIR);
      }
    }

    async writable() {
      if (typeof this.h.queryPermission !== 'function') return true;
      try {
        return (await this.h.queryPermission({ mode: 'readwrite' })) === 'granted';
      } catch (e) {
        return false;
      }
    }

    async info(name) {
      if (name === '.') return { kind: 2, size: 0, writable: await this.writable() };
      const found = await this.entry(name);
      if (!found) return { kind: 0, size: 0, writable: false };
      let size = 0;
      if (found.kind === 1) {
        try {
          size = (await found.h.getFile()).size;
        } catch (e) {
          rethrow(e, E.ISDIR);
        }
      }
      return { kind: found.kind, size, writable: await this.writable() };
    }

    // Names composed; without the browser's own files of a write under way
    // (or of one a closed page left), NAME.crswap.
    async list() {
      return (await this.rawNames()).filter((e) => !e[0].endsWith('.crswap'))
        .map((e) => [e[0].normalize('NFC'), e[1]]);
    }

    async read(name) {
      try {
        const file = await (await this.h.getFileHandle(await this.stored(name))).getFile();
        return new Uint8Array(await file.arrayBuffer());
      } catch (e) {
        rethrow(e, E.ISDIR);
      }
    }

    async put(name, bytes) {
      let w = null;
      try {
        const fh = await this.h.getFileHandle(await this.stored(name), { create: true });
        w = await fh.createWritable({ keepExistingData: false });
        await w.write(bytes);
        const closing = w;
        w = null;
        await closing.close();
      } catch (e) {
        if (w) {
          try {
            await w.abort();
          } catch (ignored) { /* the write failed already */ }
        }
        rethrow(e, E.ISDIR);
      }
    }

    async create(name) {
      try {
        await this.h.getFileHandle(await this.stored(name), { create: true });
      } catch (e) {
        rethrow(e, E.ISDIR);
      }
    }

    async remove(name) {
      try {
        await this.h.removeEntry(await this.stored(name));
      } catch (e) {
        rethrow(e);
      }
    }

    // A folder that holds nothing but what the browser left of writes is
    // empty: those go with it.
    async removeDir(name) {
      const stored = await this.stored(name);
      try {
        await this.h.removeEntry(stored);
        return;
      } catch (e) {
        if (!e || e.name !== 'InvalidModificationError') rethrow(e);
      }
      const sub = new HandleFolder(await this.h.getDirectoryHandle(stored), this.dir, this.parts.concat([name]));
      const left = await sub.rawNames();
      if (!left.length || left.some((e) => !e[0].endsWith('.crswap'))) fail(E.NOTEMPTY);
      for (const [n] of left) await sub.remove(n);
      await this.remove(stored);
    }

    async makeDir(name) {
      try {
        await this.h.getDirectoryHandle(await this.stored(name), { create: true });
      } catch (e) {
        rethrow(e, E.EXIST);
      }
    }

    async move(name, to, toName) {
      let fh;
      try {
        fh = await this.h.getFileHandle(await this.stored(name));
      } catch (e) {
        rethrow(e, E.NOSYS);
      }
      if (to instanceof HandleFolder) toName = await to.stored(toName);
      if (to instanceof HandleFolder && typeof fh.move === 'function') {
        try {
          await fh.move(to.h, toName);
          return;
        } catch (e) {
          // Refusals that a copy would meet as well; anything else (a move
          // across file systems, onto a name it will not replace) is copied.
          const code = codeOf(e);
          if (code === E.NOENT || code === E.BUSY || code === E.NOSPC || code === E.ACCES) rethrow(e);
        }
      }
      await copyOver(this, name, to, toName);
    }
  }

  // The copy that stands in for a move: written whole under the new name,
  // then the old name removed.
  async function copyOver(from, name, to, toName) {
    const bytes = await from.read(name);
    await to.put(toName, bytes);
    await from.remove(name);
  }

  function memFile(bytes) {
    return { kind: 1, bytes };
  }

  function memDir() {
    return { kind: 2, entries: new Map() };
  }

  class MemoryFolder {
    constructor(node, dir, parts) {
      this.node = node;
      this.dir = dir;
      this.parts = parts;
    }

    get(name) {
      return this.node.entries.get(name) || null;
    }

    async sub(name) {
      const n = this.get(name);
      if (!n) fail(E.NOENT);
      if (n.kind !== 2) fail(E.NOTDIR);
      return new MemoryFolder(n, this.dir, this.parts.concat([name]));
    }

    async writable() {
      return true;
    }

    async info(name) {
      if (name === '.') return { kind: 2, size: 0, writable: true };
      const n = this.get(name);
      if (!n) return { kind: 0, size: 0, writable: false };
      return { kind: n.kind, size: n.kind === 1 ? n.bytes.length : 0, writable: true };
    }

    async list() {
      return Array.from(this.node.entries, ([name, n]) => [name, n.kind]);
    }

    async read(name) {
      const n = this.get(name);
      if (!n) fail(E.NOENT);
      if (n.kind !== 1) fail(E.ISDIR);
      return n.bytes;
    }

    async put(name, bytes) {
      const n = this.get(name);
      if (n && n.kind !== 1) fail(E.ISDIR);
      this.node.entries.set(name, memFile(bytes.slice()));
    }

    async create(name) {
      const n = this.get(name);
      if (n && n.kind !== 1) fail(E.ISDIR);
      if (!n) this.node.entries.set(name, memFile(EMPTY));
    }

    async remove(name) {
      const n = this.get(name);
      if (!n) fail(E.NOENT);
      this.node.entries.delete(name);
    }

    async removeDir(name) {
      const n = this.get(name);
      if (!n) fail(E.NOENT);
      if (n.kind !== 2) fail(E.NOTDIR);
      if (n.entries.size) fail(E.NOTEMPTY);
      this.node.entries.delete(name);
    }

    async makeDir(name) {
      if (this.get(name)) fail(E.EXIST);
      this.node.entries.set(name, memDir());
    }

    async move(name, to, toName) {
      const n = this.get(name);
      if (!n) fail(E.NOENT);
      if (n.kind !== 1) fail(E.NOSYS);
      if (to instanceof MemoryFolder) {
        this.node.entries.delete(name);
        to.node.entries.set(toName, n);
        return;
      }
      await copyOver(this, name, to, toName);
    }
  }

  // The top level of an overlay: the top folder, with the files of the
  // folder under it where the top has no such name. Those are read only.
  class OverlayFolder {
    constructor(top, under, dir) {
      this.top = top;
      this.under = under;
      this.dir = dir;
      this.parts = [];
    }

    async below(name) {
      if ((await this.top.info(name)).kind !== 0) return null;
      const u = await this.under.info(name);
      return u.kind === 1 ? u : null;
    }

    async refuse(name, code) {
      if (await this.below(name)) fail(code || E.ACCES);
    }

    async sub(name) {
      return this.top.sub(name);
    }

    async writable() {
      return this.top.writable();
    }

    async info(name) {
      if (name === '.') return this.top.info(name);
      const u = await this.below(name);
      if (u) return { kind: 1, size: u.size, writable: false };
      return this.top.info(name);
    }

    async list() {
      const out = await this.top.list();
      const taken = new Set(out.map((e) => e[0]));
      for (const e of await this.under.list()) if (e[1] === 1 && !taken.has(e[0])) out.push(e);
      return out;
    }

    async read(name) {
      return (await this.below(name)) ? this.under.read(name) : this.top.read(name);
    }

    async put(name, bytes) {
      await this.refuse(name);
      return this.top.put(name, bytes);
    }

    async create(name) {
      await this.refuse(name);
      return this.top.create(name);
    }

    async remove(name) {
      await this.refuse(name);
      return this.top.remove(name);
    }

    async removeDir(name) {
      await this.refuse(name, E.NOTDIR);
      return this.top.removeDir(name);
    }

    async makeDir(name) {
      await this.refuse(name, E.EXIST);
      return this.top.makeDir(name);
    }

    async move(name, to, toName) {
      await this.refuse(name);
      return this.top.move(name, to instanceof OverlayFolder ? to.top : to, toName);
    }
  }

  // --- Dirs ----------------------------------------------------------------

  class Dir {
    constructor(kind) {
      this.kind = kind;
      this.id = nextDirId++;
      this.changed = new Map();  // path -> 'w' written, 'r' removed
      this.born = new Set();
    }

    async folder(parts) {
      let f = await this.root();
      for (const p of parts) f = await f.sub(p);
      return f;
    }

    // Where notes of changes go (an overlay's go to its top).
    get owner() {
      return this;
    }

    // A name of the directory that stays the same from one visit to the
    // next (the program keeps its own files of each game directory by it).
    get name() {
      return this.label;
    }
  }

  class HandleDir extends Dir {
    constructor(handle, label) {
      super('handle');
      this.handle = handle;
      this.label = label || 'picked-' + handle.name;
      this.asking = null;
    }

    async root() {
      return new HandleFolder(this.handle, this, []);
    }

    async lockName() {
      let unique = '';
      if (typeof this.handle.getUniqueId === 'function') {
        try {
          unique = ':' + (await this.handle.getUniqueId());
        } catch (e) { /* the name alone, then */ }
      }
      return this.label + unique;
    }
  }

  class MemoryDir extends Dir {
    constructor() {
      super('memory');
      this.tree = memDir();
      this.unique = Math.random().toString(36).slice(2) + Date.now().toString(36);
      this.label = 'memory';
    }

    async root() {
      return new MemoryFolder(this.tree, this, []);
    }

    async lockName() {
      return 'memory:' + this.unique;
    }
  }

  class OverlayDir extends Dir {
    constructor(top, under) {
      super('overlay');
      this.top = top;
      this.under = under;
    }

    get owner() {
      return this.top.owner;
    }

    async root() {
      return new OverlayFolder(await this.top.root(), await this.under.root(), this.top.owner);
    }

    async folder(parts) {
      return parts.length ? this.top.folder(parts) : this.root();
    }

    async lockName() {
      return this.top.lockName();
    }

    get name() {
      return this.top.name;
    }
  }

  function handleDirOf(dir) {
    while (dir instanceof OverlayDir) dir = dir.top;
    return dir instanceof HandleDir ? dir : null;
  }

  // --- a lapsed permission, asked for again --------------------------------

  const permissionListeners = [];

  async function askAgain(hdir) {
    const h = hdir.handle;
    if (typeof h.requestPermission !== 'function' || !permissionListeners.length) return false;
    if (!hdir.asking) {
      hdir.asking = new Promise((resolve) => {
        let done = false;
        const retry = async () => {
          if (done) return;
          let state = 'denied';
          try {
            state = await h.requestPermission({ mode: 'readwrite' });
          } catch (e) { /* refused */ }
          done = true;
          hdir.asking = null;
          resolve(state === 'granted');
        };
        for (const cb of permissionListeners.slice()) cb(retry);
      });
    }
    return hdir.asking;
  }

  // Runs fn; where the browser refuses for want of permission on a picked
  // directory, asks for it again (through the page) and runs fn once more.
  async function guarded(dirs, fn) {
    for (;;) {
      try {
        return await fn();
      } catch (e) {
        if (!e || (e.name !== 'NotAllowedError' && e.name !== 'SecurityError')) throw e;
        const hdir = dirs.map(handleDirOf).find((d) => d);
        if (hdir && (await askAgain(hdir))) continue;
        fail(E.ACCES);
      }
    }
  }

  // --- mounts --------------------------------------------------------------

  const mounts = new Map();  // '/game' -> Dir

  function mountName(path) {
    const parts = String(path).split('/').filter((p) => p !== '');
    if (parts.length !== 1) fail(E.INVAL, 'a mount is one name below the root: ' + path);
    return parts[0];
  }

  // {dir, parts, mount} of a virtual directory path; dir null for the root.
  function place(path) {
    if (typeof path !== 'string' || path[0] !== '/') fail(E.INVAL, 'not a virtual path: ' + path);
    const parts = path.split('/').filter((p) => p !== '' && p !== '.');
    if (parts.includes('..')) fail(E.INVAL, 'not a virtual path: ' + path);
    if (!parts.length) return { dir: null, parts: [], mount: '' };
    const dir = mounts.get(parts[0]);
    if (!dir) fail(E.NOENT, 'nothing mounted at /' + parts[0]);
    return { dir, parts: parts.slice(1), mount: parts[0] };
  }

  function keyOf(p, name) {
    return '/' + [p.mount].concat(p.parts, [name]).join('/');
  }

  // --- the test hook and the page's notices --------------------------------

  let stopAfter = null;
  let changingCalls = 0;
  let stopped = false;
  const changeListeners = [];
  let lastBusy = false;

  function notify() {
    lastBusy = busy();
    for (const cb of changeListeners.slice()) {
      try {
        cb();
      } catch (e) {
        console.error(e);
      }
    }
  }

  function forever() {
    return new Promise(() => {});
  }

  // Every call passes here first; a changing one is counted.
  async function gate(changing) {
    if (stopped || (stopAfter !== null && changingCalls >= stopAfter)) {
      if (!stopped) {
        stopped = true;
        notify();
      }
      await forever();
    }
    if (changing) changingCalls++;
  }

  // --- open files ----------------------------------------------------------

  const buffers = new Map();  // virtual path -> buffer
  const handles = new Map();  // id -> {buf, writes}
  let nextHandle = 1;
  let dirtyCount = 0;

  function setDirty(buf, dirty) {
    if (buf.dirty === dirty) return;
    buf.dirty = dirty;
    dirtyCount += dirty ? 1 : -1;
    if (busy() !== lastBusy) notify();
  }

  function handleOf(id) {
    const h = handles.get(id);
    if (!h) fail(E.INVAL, 'no such open file');
    return h;
  }

  function grow(buf, length) {
    if (length <= buf.bytes.length) return;
    const bigger = new Uint8Array(Math.max(length, buf.bytes.length * 2, 4096));
    bigger.set(buf.bytes.subarray(0, buf.length));
    buf.bytes = bigger;
  }

  function setLength(buf, length) {
    grow(buf, length);
    if (length < buf.length) buf.bytes.fill(0, length, buf.length);
    buf.length = length;
  }

  async function flush(buf) {
    if (!buf.dirty) return;
    if (!buf.detached) {
      const p = buf.place;
      await guarded([p.dir], async () => {
        const folder = await p.dir.folder(p.parts);
        await folder.put(buf.name, buf.bytes.subarray(0, buf.length));
      });
      noteWritten(p.dir.owner, pathIn(p.parts, buf.name), false);
    }
    setDirty(buf, false);
  }

  // A name removed or replaced while open: its handles go on with a file of
  // no name, as on a POSIX system.
  function detach(key) {
    const buf = buffers.get(key);
    if (!buf) return;
    buffers.delete(key);
    buf.detached = true;
    setDirty(buf, false);
  }

  async function open(dirPath, name, how) {
    await gate(false);
    checkName(name, true);
    if (name === '.') fail(E.ISDIR);
    if (![0, 1, 2, 3].includes(how)) fail(E.INVAL);
    const p = place(dirPath);
    if (!p.dir) fail(E.ACCES);
    const key = keyOf(p, name);
    let buf = buffers.get(key);
    if (buf) {
      if (how === 2) fail(E.EXIST);
      if (how !== 0 && !buf.writable) fail(E.ACCES);
    } else {
      buf = await guarded([p.dir], async () => {
        const folder = await p.dir.folder(p.parts);
        const info = await folder.info(name);
        if (info.kind === 2) fail(E.ISDIR);
        let bytes = EMPTY;
        let writable = info.writable;
        if (info.kind === 0) {
          if (how < 2) fail(E.NOENT);
          if (!(await folder.writable())) fail(E.ACCES);
          await folder.create(name);
          writable = true;
          noteWritten(p.dir.owner, pathIn(p.parts, name), true);
        } else {
          if (how === 2) fail(E.EXIST);
          if (how !== 0 && !writable) fail(E.ACCES);
          if (how !== 3) bytes = await folder.read(name);
        }
        if (buffers.has(key)) return buffers.get(key);  // opened meanwhile
        const made = { key, place: p, name, bytes: bytes.slice(), length: bytes.length, dirty: false, refs: 0,
          writable, detached: false };
        if (how === 3 && info.kind === 1 && info.size > 0) setDirty(made, true);
        buffers.set(key, made);
        return made;
      });
      if (how === 2 && buf.refs > 0) fail(E.EXIST);
    }
    if (how === 3 && buf.length > 0) {
      setLength(buf, 0);
      setDirty(buf, true);
    }
    buf.refs++;
    const id = nextHandle++;
    handles.set(id, { buf, writes: how !== 0 });
    return id;
  }

  async function size(id) {
    await gate(false);
    return handleOf(id).buf.length;
  }

  async function read(id, at, count) {
    await gate(false);
    const { buf } = handleOf(id);
    if (!(at >= 0) || !(count >= 0)) fail(E.INVAL);
    if (at >= buf.length) return EMPTY;
    return buf.bytes.slice(at, Math.min(buf.length, at + count));
  }

  async function write(id, at, bytes) {
    await gate(true);
    const h = handleOf(id);
    if (!h.writes) fail(E.ACCES);
    if (!(at >= 0)) fail(E.INVAL);
    const buf = h.buf;
    if (!bytes.length) return 0;  // nothing written, the length unchanged
    const end = at + bytes.length;
    grow(buf, end);
    buf.bytes.set(bytes, at);
    if (end > buf.length) buf.length = end;
    if (!buf.detached) setDirty(buf, true);
    return bytes.length;
  }

  async function truncate(id, length) {
    await gate(true);
    const h = handleOf(id);
    if (!h.writes) fail(E.ACCES);
    if (!(length >= 0)) fail(E.INVAL);
    if (length !== h.buf.length) {
      setLength(h.buf, length);
      if (!h.buf.detached) setDirty(h.buf, true);
    }
  }

  async function sync(id) {
    await gate(true);
    await flush(handleOf(id).buf);
  }

  async function close(id) {
    const h = handleOf(id);
    await gate(h.buf.dirty);
    handles.delete(id);
    const buf = h.buf;
    buf.refs--;
    try {
      await flush(buf);
    } finally {
      if (buf.refs === 0) {
        if (buffers.get(buf.key) === buf) buffers.delete(buf.key);
        setDirty(buf, false);
      }
    }
  }

  // --- names ---------------------------------------------------------------

  async function rootInfo(name) {
    if (name === '.') return { kind: 2, size: 0, writable: false };
    return { kind: mounts.has(name) ? 2 : 0, size: 0, writable: false };
  }

  async function info(dirPath, name) {
    await gate(false);
    checkName(name, true);
    const p = place(dirPath);
    if (!p.dir) return rootInfo(name);
    const got = await guarded([p.dir], async () => (await p.dir.folder(p.parts)).info(name));
    const buf = name !== '.' && buffers.get(keyOf(p, name));
    if (buf && got.kind === 1) got.size = buf.length;
    return got;
  }

  async function list(dirPath) {
    await gate(false);
    const p = place(dirPath);
    if (!p.dir) return Array.from(mounts.keys(), (name) => [name, 2]);
    return guarded([p.dir], async () => (await p.dir.folder(p.parts)).list());
  }

  async function changingFolder(p) {
    if (!p.dir) fail(E.ACCES);
    const folder = await p.dir.folder(p.parts);
    return folder;
  }

  async function rename(fromDir, from, toDir, to, replace) {
    await gate(true);
    checkName(from);
    checkName(to);
    const a = place(fromDir);
    const b = place(toDir);
    await guarded([a.dir, b.dir], async () => {
      const fa = await changingFolder(a);
      const fb = await changingFolder(b);
      const ia = await fa.info(from);
      if (ia.kind === 0) fail(E.NOENT);
      if (ia.kind === 2) fail(E.NOSYS);
      const ib = await fb.info(to);
      if (ib.kind === 2) fail(E.ISDIR);
      if (ib.kind === 1 && !replace) fail(E.EXIST);
      if (ib.kind === 1 && !ib.writable) fail(E.ACCES);
      if (!ia.writable || !(await fb.writable())) fail(E.ACCES);
      const keyA = keyOf(a, from);
      const keyB = keyOf(b, to);
      if (keyA === keyB) return;
      await fa.move(from, fb, to);
      detach(keyB);
      const buf = buffers.get(keyA);
      if (buf) {
        buffers.delete(keyA);
        buf.key = keyB;
        buf.place = b;
        buf.name = to;
        buffers.set(keyB, buf);
      }
      noteRemoved(a.dir.owner, pathIn(a.parts, from));
      noteWritten(b.dir.owner, pathIn(b.parts, to), ib.kind === 0);
    });
  }

  // A changing call on one name of a directory: fn(folder, place).
  async function changeIn(dirPath, name, fn) {
    await gate(true);
    checkName(name);
    const p = place(dirPath);
    await guarded([p.dir], async () => fn(await changingFolder(p), p));
  }

  async function remove(dirPath, name) {
    await changeIn(dirPath, name, async (folder, p) => {
      const i = await folder.info(name);
      if (i.kind === 0) fail(E.NOENT);
      if (i.kind === 2) fail(E.ISDIR);
      await folder.remove(name);
      detach(keyOf(p, name));
      noteRemoved(p.dir.owner, pathIn(p.parts, name));
    });
  }

  async function removeDir(dirPath, name) {
    await changeIn(dirPath, name, async (folder) => {
      const i = await folder.info(name);
      if (i.kind === 0) fail(E.NOENT);
      if (i.kind === 1) fail(E.NOTDIR);
      const sub = await folder.sub(name);
      if ((await sub.list()).length) fail(E.NOTEMPTY);
      await folder.removeDir(name);
    });
  }

  async function makeDir(dirPath, name) {
    await changeIn(dirPath, name, async (folder) => {
      if ((await folder.info(name)).kind !== 0) fail(E.EXIST);
      if (!(await folder.writable())) fail(E.ACCES);
      await folder.makeDir(name);
    });
  }

  // --- locks ---------------------------------------------------------------

  const heldLocks = new Map();  // id -> release
  let nextLock = 1;
  const pageLocks = new Set();  // where the browser has no navigator.locks: this page's own

  // The lock's name: the directory's own name (a handle's name and, where
  // the browser tells it, its unique id), then the path below it.
  async function lockName(key) {
    let p = null;
    try {
      p = place(String(key));
    } catch (e) {
      return 'korvaden:' + key;
    }
    if (!p.dir) return 'korvaden:/';
    return 'korvaden:' + (await p.dir.lockName()) + '/' + p.parts.join('/');
  }

  async function lock(key, waitMs) {
    await gate(false);
    const name = await lockName(key);
    const wait = Math.max(0, Number(waitMs) || 0);
    const id = nextLock++;
    if (!globalThis.navigator || !navigator.locks) {
      const until = Date.now() + wait;
      while (pageLocks.has(name)) {
        if (Date.now() >= until) return 0;
        await new Promise((r) => setTimeout(r, 20));
      }
      pageLocks.add(name);
      heldLocks.set(id, () => pageLocks.delete(name));
      notify();
      return id;
    }
    let release;
    const held = new Promise((r) => { release = r; });
    const got = await new Promise((resolve, reject) => {
      const options = { mode: 'exclusive' };
      let timer = null;
      if (wait === 0) {
        options.ifAvailable = true;
      } else {
        const abort = new AbortController();
        options.signal = abort.signal;
        timer = setTimeout(() => abort.abort(), wait);
      }
      navigator.locks.request(name, options, (l) => {
        if (timer) clearTimeout(timer);
        if (!l) {
          resolve(false);
          return undefined;
        }
        resolve(true);
        return held;
      }).catch((e) => {
        if (timer) clearTimeout(timer);
        if (e && e.name === 'AbortError') resolve(false);
        else reject(e);
      });
    }).catch((e) => fail(codeOf(e)));
    if (!got) return 0;
    heldLocks.set(id, release);
    notify();
    return id;
  }

  async function unlock(id) {
    await gate(false);
    const release = heldLocks.get(id);
    if (!release) return;
    heldLocks.delete(id);
    release();
    notify();
  }

  // The end of a run: what the program left open is closed (its changes
  // written, as a process's files are at its exit) and its locks let go.
  async function closeAll() {
    let first = null;
    for (const id of Array.from(handles.keys())) {
      try {
        await close(id);
      } catch (e) {
        first = first || e;
      }
    }
    for (const id of Array.from(heldLocks.keys())) await unlock(id);
    if (first) throw first;
  }

  // The name of the directory mounted where the path is ('' for none).
  function placeName(path) {
    const p = place(path);
    return p.dir ? p.dir.name : '';
  }

  function busy() {
    return heldLocks.size > 0 || dirtyCount > 0;
  }

  // --- filling and copying -------------------------------------------------

  async function makeDirs(dir, parts) {
    let f = await dir.root();
    for (const p of parts) {
      checkName(p);
      const i = await f.info(p);
      if (i.kind === 0) await f.makeDir(p);
      else if (i.kind !== 2) fail(E.NOTDIR);
      f = await f.sub(p);
    }
    return f;
  }

  async function putFile(dir, path, bytes) {
    const parts = path.split('/').filter((p) => p !== '' && p !== '.');
    if (!parts.length) fail(E.INVAL);
    const name = parts.pop();
    checkName(name);
    const folder = await makeDirs(dir, parts);
    await folder.put(name, bytes);
  }

  // What was put in by a fill is where the changes start from.
  function baseline(dir) {
    const owner = dir.owner;
    owner.changed.clear();
    owner.born.clear();
    notify();
  }

  async function fillFromFiles(dir, files) {
    for (const file of Array.from(files)) {
      // "PICKED/GAME_1/SOLDIER.DAT": the path below the chosen folder.
      const rel = (file.webkitRelativePath || file.name).split('/');
      if (rel.length > 1) rel.shift();
      await putFile(dir, rel.join('/'), new Uint8Array(await file.arrayBuffer()));
    }
    const first = files.length ? (files[0].webkitRelativePath || '').split('/') : [];
    if (dir.owner instanceof MemoryDir && first.length > 1) dir.owner.label = 'upload-' + first[0];
    baseline(dir);
  }

  async function fillFromUrls(dir, base, paths) {
    for (const path of paths) {
      const url = base + path.split('/').map(encodeURIComponent).join('/');
      const response = await fetch(url);
      if (!response.ok) fail(E.IO, 'cannot fetch ' + url + ': ' + response.status);
      await putFile(dir, path, new Uint8Array(await response.arrayBuffer()));
    }
    baseline(dir);
  }

  async function copyFolder(from, to) {
    for (const [name, kind] of await from.list()) {
      if (kind === 2) {
        if ((await to.info(name)).kind === 0) await to.makeDir(name);
        await copyFolder(await from.sub(name), await to.sub(name));
      } else {
        await to.put(name, await from.read(name));
      }
    }
  }

  async function copyTree(from, to) {
    await copyFolder(await from.root(), await to.root());
    baseline(to);
  }

  // --- the upload path: what changed, as a zip -----------------------------

  // Synchronous, for the page's notices and its leave warning: the changed
  // files' bytes are read from the in-memory tree (the upload path's kind of
  // directory; an overlay over one counts as it).
  function changes(dir) {
    const owner = dir.owner;
    if (!(owner instanceof MemoryDir)) fail(E.INVAL, 'changes are kept for in-memory directories only');
    const out = [];
    for (const [path, state] of owner.changed) {
      if (state === 'r') {
        out.push({ path, bytes: null });
        continue;
      }
      let node = owner.tree;
      for (const p of path.split('/')) node = node && node.kind === 2 ? node.entries.get(p) : null;
      if (node && node.kind === 1) out.push({ path, bytes: node.bytes.slice() });
    }
    out.sort((x, y) => (x.path < y.path ? -1 : x.path > y.path ? 1 : 0));
    return out;
  }

  let crcTable = null;

  function crc32(bytes) {
    if (!crcTable) {
      crcTable = new Uint32Array(256);
      for (let n = 0; n < 256; n++) {
        let c = n;
        for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
        crcTable[n] = c >>> 0;
      }
    }
    let c = 0xffffffff;
    for (let i = 0; i < bytes.length; i++) c = crcTable[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  }

  // Store-only: each file as it is, its CRC-32 and sizes in the local
  // header and the central directory; names UTF-8 (flag bit 11).
  function zip(entries, when) {
    const date = when instanceof Date ? when : new Date();
    const dosTime = (date.getHours() << 11) | (date.getMinutes() << 5) | (date.getSeconds() >> 1);
    const dosDate = (Math.max(0, date.getFullYear() - 1980) << 9) | ((date.getMonth() + 1) << 5) | date.getDate();
    const files = entries.filter((e) => e.bytes);
    if (files.length > 0xffff) fail(E.INVAL, 'too many files for a zip');
    const encoder = new TextEncoder();
    const chunks = [];
    const central = [];
    let offset = 0;
    for (const e of files) {
      const name = encoder.encode(String(e.path).replace(/^\/+/, ''));
      const bytes = e.bytes instanceof Uint8Array ? e.bytes : new Uint8Array(e.bytes);
      if (bytes.length >= 0xffffffff || offset >= 0xffffffff) fail(E.INVAL, 'too large for a zip');
      const crc = crc32(bytes);
      const local = new DataView(new ArrayBuffer(30));
      local.setUint32(0, 0x04034b50, true);
      local.setUint16(4, 10, true);
      local.setUint16(6, 0x0800, true);
      local.setUint16(8, 0, true);
      local.setUint16(10, dosTime, true);
      local.setUint16(12, dosDate, true);
      local.setUint32(14, crc, true);
      local.setUint32(18, bytes.length, true);
      local.setUint32(22, bytes.length, true);
      local.setUint16(26, name.length, true);
      local.setUint16(28, 0, true);
      const entry = new DataView(new ArrayBuffer(46));
      entry.setUint32(0, 0x02014b50, true);
      entry.setUint16(4, 0x031e, true);  // made on Unix, version 3.0
      entry.setUint16(6, 10, true);
      entry.setUint16(8, 0x0800, true);
      entry.setUint16(10, 0, true);
      entry.setUint16(12, dosTime, true);
      entry.setUint16(14, dosDate, true);
      entry.setUint32(16, crc, true);
      entry.setUint32(20, bytes.length, true);
      entry.setUint32(24, bytes.length, true);
      entry.setUint16(28, name.length, true);
      entry.setUint32(38, (0o100644 << 16) >>> 0, true);
      entry.setUint32(42, offset, true);
      chunks.push(new Uint8Array(local.buffer), name, bytes);
      central.push(new Uint8Array(entry.buffer), name);
      offset += 30 + name.length + bytes.length;
    }
    let centralSize = 0;
    for (const c of central) centralSize += c.length;
    const end = new DataView(new ArrayBuffer(22));
    end.setUint32(0, 0x06054b50, true);
    end.setUint16(8, files.length, true);
    end.setUint16(10, files.length, true);
    end.setUint32(12, centralSize, true);
    end.setUint32(16, offset, true);
    return new Blob(chunks.concat(central, [new Uint8Array(end.buffer)]), { type: 'application/zip' });
  }

  // --- the page side -------------------------------------------------------

  async function opfsDir(name) {
    checkName(name);
    const root = await navigator.storage.getDirectory();
    const handle = await root.getDirectoryHandle(name, { create: true });
    return new HandleDir(handle, 'opfs-' + name);
  }

  const KorFS = {
    E,
    Error: KorError,
    memoryDir: () => new MemoryDir(),
    handleDir: (handle) => new HandleDir(handle),
    overlayDir: (top, under) => new OverlayDir(top, under),
    opfsDir,
    fillFromFiles,
    fillFromUrls,
    copyTree,
    mount(path, dir) {
      if (!(dir instanceof Dir)) fail(E.INVAL, 'not a Dir');
      mounts.set(mountName(path), dir);
    },
    unmount(path) {
      mounts.delete(mountName(path));
    },
    changes,
    zip,
    crc32,
    busy,
    closeAll,
    placeName,
    onChange(cb) {
      changeListeners.push(cb);
    },
    onPermission(cb) {
      permissionListeners.push(cb);
    },
    get stopAfter() {
      return stopAfter;
    },
    set stopAfter(n) {
      stopAfter = n === null || n === undefined ? null : Number(n);
      changingCalls = 0;
    },
    get stopped() {
      return stopped;
    },
    // the calls of the program's file primitives
    info,
    list,
    open,
    size,
    read,
    write,
    sync,
    truncate,
    close,
    rename,
    remove,
    removeDir,
    makeDir,
    lock,
    unlock,
  };

  globalThis.KorFS = KorFS;
})();
