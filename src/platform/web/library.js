// The program's way to the page's file layer (globalThis.KorFS, web/korfs.js):
// each kor_fs_* call waits for its KorFS call (Asyncify) and gives back a
// result >= 0, or -code for a KorFS.Error (KorFS.E), which files.cpp turns
// into an errno. Strings come in as UTF-8; offsets and lengths as doubles,
// which hold every size a file of ours has. Link with
// -sASYNCIFY_IMPORTS=['kor_fs_*'] so that every one of them may wait.

mergeInto(LibraryManager.library, {
  $korFsCall__deps: ['$Asyncify'],
  $korFsCall: function (work) {
    return Asyncify.handleAsync(async function () {
      const fs = globalThis.KorFS;
      if (!fs) return -9;  // NOSYS: the page has no file layer
      try {
        return await work(fs);
      } catch (e) {
        if (e instanceof fs.Error) return -e.code;
        console.error('KorFS:', e);
        return -8;  // IO
      }
    });
  },

  // out: int32 kind (0 missing, 1 file, 2 dir), int32 writable, double size.
  kor_fs_info__deps: ['$korFsCall'],
  kor_fs_info: function (dir, name, out) {
    const d = UTF8ToString(dir);
    const n = UTF8ToString(name);
    return korFsCall(async function (fs) {
      const i = await fs.info(d, n);
      HEAP32[out >> 2] = i.kind;
      HEAP32[(out >> 2) + 1] = i.writable ? 1 : 0;
      HEAPF64[(out + 8) >> 3] = i.size;
      return 0;
    });
  },

  // *out: a malloc'd block of entries, each a kind byte and a NUL-ended
  // UTF-8 name; the result is its length in bytes.
  kor_fs_list__deps: ['$korFsCall', 'malloc'],
  kor_fs_list: function (dir, out) {
    const d = UTF8ToString(dir);
    return korFsCall(async function (fs) {
      const entries = await fs.list(d);
      const encoder = new TextEncoder();
      const names = entries.map(function (e) { return encoder.encode(e[0]); });
      let length = 0;
      for (const n of names) length += n.length + 2;
      const block = _malloc(Math.max(length, 1));
      if (!block) return -8;
      let at = block;
      for (let i = 0; i < names.length; i++) {
        HEAPU8[at++] = entries[i][1];
        HEAPU8.set(names[i], at);
        at += names[i].length;
        HEAPU8[at++] = 0;
      }
      HEAP32[out >> 2] = block;
      return length;
    });
  },

  // The name of the directory mounted at the path's first component, as
  // UTF-8 into out (size bytes, NUL-ended); its length, or -code.
  kor_fs_place_name: function (path, out, size) {
    const fs = globalThis.KorFS;
    if (!fs || !fs.placeName) return -9;
    let name = '';
    try {
      name = fs.placeName(UTF8ToString(path));
    } catch (e) {
      return e instanceof fs.Error ? -e.code : -8;
    }
    if (lengthBytesUTF8(name) + 1 > size) return -11;
    stringToUTF8(name, out, size);
    return lengthBytesUTF8(name);
  },

  kor_fs_open__deps: ['$korFsCall'],
  kor_fs_open: function (dir, name, how) {
    const d = UTF8ToString(dir);
    const n = UTF8ToString(name);
    return korFsCall(function (fs) { return fs.open(d, n, how); });
  },

  kor_fs_size__deps: ['$korFsCall'],
  kor_fs_size: function (h) {
    return korFsCall(function (fs) { return fs.size(h); });
  },

  kor_fs_read__deps: ['$korFsCall'],
  kor_fs_read: function (h, buffer, count, at) {
    return korFsCall(async function (fs) {
      const bytes = await fs.read(h, at, count);
      HEAPU8.set(bytes, buffer);
      return bytes.length;
    });
  },

  kor_fs_write__deps: ['$korFsCall'],
  kor_fs_write: function (h, bytes, count, at) {
    const copy = HEAPU8.slice(bytes, bytes + count);
    return korFsCall(function (fs) { return fs.write(h, at, copy); });
  },

  kor_fs_sync__deps: ['$korFsCall'],
  kor_fs_sync: function (h) {
    return korFsCall(async function (fs) { await fs.sync(h); return 0; });
  },

  kor_fs_truncate__deps: ['$korFsCall'],
  kor_fs_truncate: function (h, length) {
    return korFsCall(async function (fs) { await fs.truncate(h, length); return 0; });
  },

  kor_fs_close__deps: ['$korFsCall'],
  kor_fs_close: function (h) {
    return korFsCall(async function (fs) { await fs.close(h); return 0; });
  },

  kor_fs_rename__deps: ['$korFsCall'],
  kor_fs_rename: function (fromDir, from, toDir, to, replace) {
    const a = UTF8ToString(fromDir);
    const an = UTF8ToString(from);
    const b = UTF8ToString(toDir);
    const bn = UTF8ToString(to);
    return korFsCall(async function (fs) { await fs.rename(a, an, b, bn, !!replace); return 0; });
  },

  kor_fs_remove__deps: ['$korFsCall'],
  kor_fs_remove: function (dir, name) {
    const d = UTF8ToString(dir);
    const n = UTF8ToString(name);
    return korFsCall(async function (fs) { await fs.remove(d, n); return 0; });
  },

  kor_fs_remove_dir__deps: ['$korFsCall'],
  kor_fs_remove_dir: function (dir, name) {
    const d = UTF8ToString(dir);
    const n = UTF8ToString(name);
    return korFsCall(async function (fs) { await fs.removeDir(d, n); return 0; });
  },

  kor_fs_make_dir__deps: ['$korFsCall'],
  kor_fs_make_dir: function (dir, name) {
    const d = UTF8ToString(dir);
    const n = UTF8ToString(name);
    return korFsCall(async function (fs) { await fs.makeDir(d, n); return 0; });
  },

  // An id > 0, or 0 when another holder keeps it after wait_ms.
  kor_fs_lock__deps: ['$korFsCall'],
  kor_fs_lock: function (key, waitMs) {
    const k = UTF8ToString(key);
    return korFsCall(function (fs) { return fs.lock(k, waitMs); });
  },

  kor_fs_unlock__deps: ['$korFsCall'],
  kor_fs_unlock: function (id) {
    return korFsCall(async function (fs) { await fs.unlock(id); return 0; });
  },
});
