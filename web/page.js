// The page around the program: the game folder in and out, one run of the
// program at a time on the one canvas, its console, the end of a run, and
// the hooks that tests and bug reports use (window.korvaden).
'use strict';

(function () {
  const $ = id => document.getElementById(id);
  const canvas = $('screen');
  const stage = $('stage');
  const side = $('side');
  const consoleBox = $('console');
  const consoleInput = $('console-input');

  // The site's data files, laid under the game folder where it has none.
  const DATA_FILES = ['KORVADEN.PAK', 'ENGLISH.MSG', 'ESPAÑOL.MSG', 'DEUTSCHE.MSG'];
  const DEMO_FOLDER = 'korvaden-demo';
  const DEMO_MARK = 'korvaden-demo-copy';  // localStorage: a copy not finished
  const KEEP_LINES = 2000;                 // console lines kept on the page
  const EXIT_MEANINGS = {
    0: 'the editor was quit (or no game was chosen, or the console work is done)',
    1: 'Esc or the close box ended it, or it stopped (the console says why)',
    2: 'the font in KORVADEN.PAK is missing or damaged',
    3: 'no display could be opened',
    98: 'the script could not be read',
    99: 'the script was used up or ran out of frames',
  };
  const LEFT_OUT = /^\/(UNINSTALL|MIRTALON)$/i;

  const params = new URLSearchParams(location.search);
  const options = {
    demo: params.has('demo') ? (params.get('demo') === 'fresh' ? 'fresh' : 'keep') : null,
    clock: params.get('clock'),
    script: params.get('script'),
    args: (params.get('args') || '').split(' ').filter(w => w !== ''),
  };

  const lines = [];     // every console line of the page: {text, kind}
  const runs = [];
  const shots = {};
  window.korvaden = {
    runs,
    lastExit: null,
    shots,
    consoleText: () => lines.map(l => l.text).join('\n'),
  };

  // The game folder: {dir, kind: 'picked' | 'upload' | 'demo', name}.
  let game = null;
  let current = null;   // the run going on, or null
  let siteFiles = null; // files.json, once read
  let stateDir = null;

  // ---- The console ----------------------------------------------------------

  function say(text, kind) {
    for (const line of String(text).split('\n')) {
      lines.push({text: line, kind: kind || 'out'});
      if (current && kind !== 'page') current.lines.push(line);
      const div = document.createElement('div');
      div.textContent = line === '' ? '\u00a0' : line;
      if (kind) div.className = kind;
      consoleBox.append(div);
      if (current && current.restore) noteBackup(line);
    }
    while (consoleBox.childElementCount > KEEP_LINES) consoleBox.firstElementChild.remove();
    consoleBox.scrollTop = consoleBox.scrollHeight;
  }
  const tell = text => say(text, 'page');

  function openConsole(open) {
    side.classList.toggle('closed', !open);
    $('console-toggle').setAttribute('aria-expanded', String(open));
    fit();
  }

  // The keys typed into the console's input line, for korConsoleKey().
  function giveKey(code) {
    if (!current) return;
    if (current.keyWaiter) {
      const resolve = current.keyWaiter;
      current.keyWaiter = null;
      consoleInput.classList.remove('waiting');
      resolve(code);
    } else {
      current.keys.push(code);
    }
  }

  function nextConsoleKey(run) {
    if (run !== current) return Promise.resolve(-1);
    if (run.keys.length) return Promise.resolve(run.keys.shift());
    openConsole(true);
    consoleInput.classList.add('waiting');
    consoleInput.focus({preventScroll: true});
    return new Promise(resolve => { run.keyWaiter = resolve; });
  }

  // Keys typed here belong to the console, not to the program's window.
  for (const type of ['keydown', 'keyup', 'keypress'])
    for (const el of [consoleInput, $('bar'), side, $('ended'), $('welcome')])
      el.addEventListener(type, e => e.stopPropagation());

  consoleInput.addEventListener('keydown', e => {
    if (e.isComposing) return;
    if (e.key === 'Enter') {
      e.preventDefault();
      giveKey(13);
      consoleInput.value = '';
    } else if (e.key === 'Escape') {
      e.preventDefault();
      giveKey(27);
      consoleInput.value = '';
    } else if (e.key === 'd' && e.ctrlKey) {
      e.preventDefault();
      giveKey(-1);
    }
  });
  // Text and Backspace come as input events, which every keyboard sends
  // (the on-screen keyboards of phones send no useful key codes).
  consoleInput.addEventListener('beforeinput', e => {
    if (e.inputType === 'deleteContentBackward') {
      giveKey(8);
    } else if (e.data && (e.inputType === 'insertText' || e.inputType === 'insertFromPaste' ||
                          e.inputType === 'insertCompositionText' && !e.isComposing)) {
      for (const ch of e.data) giveKey(ch.codePointAt(0));
    }
  });
  consoleInput.addEventListener('compositionend', e => {
    for (const ch of e.data || '') giveKey(ch.codePointAt(0));
  });

  // ---- The backups /RESTORE lists -------------------------------------------

  const BACKUP_LINE = /^\s+(\d{1,3})\s+(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)\s+(.*)$/;

  function noteBackup(line) {
    const m = BACKUP_LINE.exec(line);
    if (!m) return;
    $('backups').hidden = false;
    const button = document.createElement('button');
    button.textContent = `${m[1].padStart(2)}  ${m[2]}  ${m[3]}`;
    button.dataset.number = m[1];
    button.addEventListener('click', () => answerBackup(m[1]));
    $('backup-list').append(button);
    openConsole(true);
  }

  function answerBackup(number) {
    for (const b of $('backup-list').querySelectorAll('button')) b.disabled = true;
    for (const ch of number) giveKey(ch.charCodeAt(0));
    giveKey(13);
  }

  function clearBackups() {
    $('backups').hidden = true;
    $('backup-list').replaceChildren();
    const none = document.createElement('button');
    none.textContent = 'None: put nothing back';
    none.dataset.number = '';
    none.addEventListener('click', () => answerBackup(''));
    $('backup-list').append(none);
  }

  // ---- The picture's size ---------------------------------------------------

  // Whole steps of device pixels where they fit, else the largest 4:3 that
  // fits; the corner on a device pixel, so that every step is as wide. On
  // the dense screens of phones (3 device pixels a CSS pixel) a whole step
  // can be too small to read: one under SMALL CSS pixels wide that leaves
  // more than a quarter of the room unused gives way to the largest size,
  // where the uneven steps are too small to see.
  const SMALL = 480;
  const ROOM_BELOW = 190;  // CSS pixels under the picture for the boxes over it
  function fit() {
    const dpr = window.devicePixelRatio || 1;
    const box = stage.getBoundingClientRect();
    const room = (height) => {
      const step = Math.floor(Math.min(box.width * dpr / 640, height * dpr / 480) + 1e-6);
      const most = Math.min(box.width, height * 4 / 3);
      if (step >= 1 && !(640 * step / dpr < SMALL && 640 * step / dpr < 0.75 * most)) return [640 * step / dpr, 480 * step / dpr];
      const across = Math.floor(most * dpr / 4) * 4;  // device pixels, 4:3 exactly
      return [across / dpr, across * 3 / 4 / dpr];
    };
    // Upright phones: the picture at the top, the boxes under it, when
    // there is room for both.
    let [w, h] = room(box.height);
    const upright = box.height > box.width && box.width < 700;
    let under = upright && box.height - h >= ROOM_BELOW;
    if (upright && !under && box.height - ROOM_BELOW > 120) {
      [w, h] = room(box.height - ROOM_BELOW);
      under = true;
    }
    const left = Math.round((box.left + (box.width - w) / 2) * dpr) / dpr - box.left;
    const top = under ? 0 : Math.round((box.top + (box.height - h) / 2) * dpr) / dpr - box.top;
    canvas.style.width = w + 'px';
    canvas.style.height = h + 'px';
    canvas.style.left = left + 'px';
    canvas.style.top = top + 'px';
    // The boxes: under the picture, or over its lower part.
    const ended = $('ended');
    if (under) {
      ended.style.top = (top + h + 6) + 'px';
      ended.style.bottom = 'auto';
    } else {
      ended.style.top = 'auto';
      ended.style.bottom = Math.max(4, box.height - top - h + 12) + 'px';
    }
    $('welcome').classList.toggle('under', under);
    $('welcome').style.top = under ? (top + h + 6) + 'px' : '';
  }
  window.addEventListener('resize', fit);
  let dprQuery = null;
  function watchRatio() {
    // A change of the device pixel ratio (zoom, another monitor) that is no resize.
    if (dprQuery) dprQuery.removeEventListener('change', watchRatio);
    dprQuery = matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`);
    dprQuery.addEventListener('change', watchRatio);
    fit();
  }
  if (typeof ResizeObserver === 'function') new ResizeObserver(fit).observe(stage);

  // The canvas takes the keyboard once touched; no menu on a long press.
  canvas.addEventListener('pointerdown', () => canvas.focus({preventScroll: true}));
  canvas.addEventListener('contextmenu', e => e.preventDefault());

  // ---- Site files -----------------------------------------------------------

  async function readSiteFiles() {
    if (siteFiles) return siteFiles;
    try {
      const answer = await fetch('files.json', {cache: 'no-store'});
      siteFiles = answer.ok ? await answer.json() : {};
    } catch (e) {
      siteFiles = {};
    }
    return siteFiles;
  }

  let siteDataDir = null;
  function siteData() {
    if (!siteDataDir) {
      siteDataDir = (async () => {
        const dir = KorFS.memoryDir();
        await KorFS.fillFromUrls(dir, '', DATA_FILES);
        return dir;
      })();
      siteDataDir.catch(() => { siteDataDir = null; });
    }
    return siteDataDir;
  }

  // A file of this site (never of another), as text, or null.
  async function fetchSiteText(name) {
    const url = new URL(name, location.href);
    if (url.origin !== location.origin) {
      tell(`The script ${name} is not a file of this site; not used.`);
      return null;
    }
    try {
      const answer = await fetch(url, {cache: 'no-store'});
      if (answer.ok) return await answer.text();
      tell(`The script ${name} cannot be read (${answer.status}).`);
    } catch (e) {
      tell(`The script ${name} cannot be read (${e.message}).`);
    }
    return null;
  }

  // ---- The game folder ------------------------------------------------------

  function setGame(dir, kind, name) {
    game = {dir, kind, name};
    const how = {
      picked: 'written as you save',
      upload: 'a copy in this page: download the changed files',
      demo: 'kept in this browser',
    }[kind];
    $('folder-line').textContent = `Game folder: ${name} (${how}).`;
    $('download').hidden = kind !== 'upload';
    updateChanges();
    updateControls();
  }

  function updateControls() {
    const idle = !current;
    $('start').disabled = !idle || !game;
    $('restore').disabled = !idle || !game;
    $('help').disabled = !idle;
    $('pick').disabled = !idle;
    $('reopen').disabled = !idle;
    $('upload').disabled = !idle;
    $('upload-way').classList.toggle('disabled', !idle);
  }

  // The remembered folder: IndexedDB holds its handle between visits.
  function withStore(mode, act) {
    return new Promise((resolve, reject) => {
      const open = indexedDB.open('korvaden', 1);
      open.onupgradeneeded = () => open.result.createObjectStore('handles');
      open.onerror = () => reject(open.error);
      open.onsuccess = () => {
        const db = open.result;
        const tx = db.transaction('handles', mode);
        const request = act(tx.objectStore('handles'));
        tx.oncomplete = () => { db.close(); resolve(request && request.result); };
        tx.onerror = tx.onabort = () => { db.close(); reject(tx.error); };
      };
    });
  }
  const rememberFolder = handle => withStore('readwrite', s => s.put(handle, 'game')).catch(() => {});
  const rememberedFolder = () => withStore('readonly', s => s.get('game')).catch(() => null);

  async function usePicked(handle) {
    setGame(KorFS.handleDir(handle), 'picked', handle.name);
    await rememberFolder(handle);
    start();
  }

  async function pickFolder() {
    let handle;
    try {
      handle = await window.showDirectoryPicker({id: 'korvaden-game', mode: 'readwrite'});
    } catch (e) {
      if (e.name !== 'AbortError') tell(`The folder could not be opened: ${e.message}`);
      return;
    }
    $('reopen').hidden = true;
    await usePicked(handle);
  }

  // The folder of the last visit: at once when its permission still holds,
  // else behind a button (asking needs a click).
  async function offerRemembered() {
    const handle = await rememberedFolder();
    if (!handle || typeof handle.queryPermission !== 'function') return;
    let state = 'prompt';
    try {
      state = await handle.queryPermission({mode: 'readwrite'});
    } catch (e) {
      return;
    }
    if (state === 'granted') {
      setGame(KorFS.handleDir(handle), 'picked', handle.name);
      return;
    }
    const button = $('reopen');
    button.textContent = `Open ${handle.name} again`;
    button.hidden = false;
    button.onclick = async () => {
      let answer = 'denied';
      try {
        answer = await handle.requestPermission({mode: 'readwrite'});
      } catch (e) {
        tell(`The folder could not be opened: ${e.message}`);
      }
      if (answer !== 'granted') return;
      button.hidden = true;
      await usePicked(handle);
    };
  }

  async function uploadFolder(files) {
    if (!files || !files.length) return;
    const dir = KorFS.memoryDir();
    try {
      await KorFS.fillFromFiles(dir, files);
    } catch (e) {
      tell(`The folder could not be read: ${e.message}`);
      return;
    }
    const path = files[0].webkitRelativePath || files[0].name;
    setGame(dir, 'upload', path.split('/')[0] || 'the uploaded folder');
    start();
  }

  function updateChanges() {
    const button = $('download');
    if (!game || game.kind !== 'upload') return;
    const n = KorFS.changes(game.dir).length;
    button.disabled = n === 0;
    button.textContent = n ? `Download the changed files (${n})` : 'Download the changed files';
  }

  function downloadChanges() {
    if (!game || game.kind !== 'upload') return;
    const changes = KorFS.changes(game.dir);
    const written = changes.filter(c => c.bytes);
    const removed = changes.filter(c => !c.bytes).map(c => c.path);
    if (removed.length)
      tell('Removed since the upload (delete them from the game folder too): ' + removed.join(', '));
    if (!written.length) return;
    const url = URL.createObjectURL(KorFS.zip(written));
    const a = document.createElement('a');
    a.href = url;
    a.download = `${game.name}-changes.zip`;
    document.body.append(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
    tell(`${written.length} changed file(s) in ${a.download}: unpack it over the game folder.`);
  }

  async function openDemo(fresh) {
    const root = await navigator.storage.getDirectory();
    let present = true;
    try {
      await root.getDirectoryHandle(DEMO_FOLDER);
    } catch (e) {
      present = false;
    }
    let unfinished = false;
    try {
      unfinished = localStorage.getItem(DEMO_MARK) !== null;
    } catch (e) { /* no storage: copy when missing only */ }
    if (present && (fresh || unfinished)) {
      await root.removeEntry(DEMO_FOLDER, {recursive: true});
      present = false;
    }
    const dir = await KorFS.opfsDir(DEMO_FOLDER);
    if (!present) {
      const list = (await readSiteFiles()).demo || [];
      try { localStorage.setItem(DEMO_MARK, '1'); } catch (e) { /* as above */ }
      await KorFS.fillFromUrls(dir, 'demo/', list);
      try { localStorage.removeItem(DEMO_MARK); } catch (e) { /* as above */ }
    }
    setGame(dir, 'demo', 'the demo game');
  }

  // ---- One run --------------------------------------------------------------

  function choiceArgs() {
    const args = [];
    if ($('language').value) args.push('/LANGUAGE', $('language').value);
    if ($('load').value) args.push('/LOAD', $('load').value);
    return args;
  }

  function extraArgs() {
    return options.args.filter(word => {
      if (!LEFT_OUT.test(word)) return true;
      tell(`${word} has no meaning in the browser; left out.`);
      return false;
    });
  }

  async function mountFor(dir) {
    const data = await siteData();
    if (!stateDir) {
      try {
        stateDir = await KorFS.opfsDir('korvaden-state');
      } catch (e) {
        stateDir = KorFS.memoryDir();
        tell('This browser keeps no private files: backups that cannot go into the game folder last only while the page is open.');
      }
    }
    for (const path of ['/game', '/state', '/tmp']) {
      try { KorFS.unmount(path); } catch (e) { /* was not mounted */ }
    }
    KorFS.mount('/game', KorFS.overlayDir(dir, data));
    KorFS.mount('/state', stateDir);
    KorFS.mount('/tmp', KorFS.memoryDir());
  }

  async function launch(args, how) {
    if (current) return false;
    const run = {args, exit: null, how, lines: [], keys: [], keyWaiter: null,
                 restore: args.some(a => /^(\/|--)restore$/i.test(a)), ended: false};
    current = run;
    updateControls();
    $('welcome').hidden = true;
    $('ended').hidden = true;
    clearBackups();
    tell(`-- ${['korvaden', ...args].join(' ')}`);

    const env = {};
    if (options.clock) env.KORVADEN_CLOCK = options.clock;
    let script = null;
    if (options.script) {
      script = await fetchSiteText(options.script);
      if (script === null) return finish(run, null, 'its script could not be read');
      env.KORVADEN_SCRIPT = '/run/script.txt';
    }
    try {
      await mountFor(game ? game.dir : KorFS.memoryDir());
    } catch (e) {
      return finish(run, null, `the files could not be made ready (${e.message})`);
    }
    runs.push({args: args.slice(), exit: null});
    run.record = runs[runs.length - 1];

    const module = {
      arguments: args.slice(),
      canvas,
      korEnv: env,
      print: text => { if (current === run) say(text); },
      printErr: text => { if (current === run) say(text, 'err'); },
      korConsoleKey: () => nextConsoleKey(run),
      // The program names the file it wrote (/run/a.png): kept by its name.
      korShot: name => { shots[String(name).replace(/^.*\//, '')] = canvas.toDataURL(); },
      onExit: code => finish(run, code),
      onAbort: what => finish(run, null, String(what)),
      preRun: [m => {
        const fs = m.FS || module.FS;
        try { fs.mkdir('/run'); } catch (e) { /* there already */ }
        fs.chdir('/run');
        if (script !== null) fs.writeFile('/run/script.txt', script);
      }],
    };
    canvas.focus({preventScroll: true});
    try {
      run.instance = await createKorvaden(module);
    } catch (e) {
      finish(run, null, e && e.message ? e.message : String(e));
    }
    return true;
  }

  function finish(run, code, trouble) {
    if (run.ended) return;
    run.ended = true;
    // What the run left open is written and closed, and its locks let go,
    // before anyone is told it ended (the next run would wait for them).
    const closed = typeof KorFS.closeAll === 'function' ? KorFS.closeAll() : Promise.resolve();
    closed.catch(e => tell(`-- files left open could not be closed: ${e && e.message || e}`))
      .then(() => finished(run, code, trouble));
  }

  function finished(run, code, trouble) {
    run.exit = code;
    if (run.record) run.record.exit = code;
    window.korvaden.lastExit = code;
    if (run.keyWaiter) { const r = run.keyWaiter; run.keyWaiter = null; r(-1); }
    consoleInput.classList.remove('waiting');
    if (current === run) current = null;
    for (const b of $('backup-list').querySelectorAll('button')) b.disabled = true;

    const why = code === null
      ? `It stopped: ${trouble}.`
      : `Exit code ${code}: ${EXIT_MEANINGS[code] || 'an unknown end'}.`;
    tell(`-- ended. ${why}`);
    $('ended-why').textContent = why;
    $('ended-lines').textContent = run.lines.filter(l => l.trim() !== '').slice(-8).join('\n');
    $('ended').hidden = false;
    $('again').onclick = () => run.how();
    updateControls();
    updateBusy();
  }

  function start() {
    return launch([...choiceArgs(), ...extraArgs()], start);
  }

  function showHelp() {
    openConsole(true);
    return launch(['/HELP'], showHelp);
  }

  function restore(number) {
    const again = () => restore(number);
    return launch([...($('language').value ? ['/LANGUAGE', $('language').value] : []),
                '/RESTORE', String(number), ...extraArgs()], again);
  }

  // ---- Saving, leaving, permissions -----------------------------------------

  function updateBusy() {
    $('busy-line').textContent = KorFS.busy() ? 'Saving… do not close this page.' : '';
  }

  window.addEventListener('beforeunload', e => {
    if (KorFS.busy() || game && game.kind === 'upload' && KorFS.changes(game.dir).length) {
      e.preventDefault();
      e.returnValue = '';
    }
  });

  KorFS.onChange(() => { updateBusy(); updateChanges(); });
  KorFS.onPermission(retry => {
    const box = $('permission');
    box.hidden = false;
    fit();
    $('permission-retry').onclick = () => {
      box.hidden = true;
      fit();
      retry();
    };
  });

  // ---- Wiring ---------------------------------------------------------------

  // The end of a run may leave the runtime's exit (ExitStatus) uncaught
  // where it came out of a wait; onExit has told it already.
  const isExit = e => e && (e.name === 'ExitStatus' || e.constructor && e.constructor.name === 'ExitStatus');
  window.addEventListener('error', e => { if (isExit(e.error)) e.preventDefault(); });
  window.addEventListener('unhandledrejection', e => { if (isExit(e.reason)) e.preventDefault(); });

  const picker = typeof window.showDirectoryPicker === 'function';
  $('pick').hidden = !picker;
  $('upload-way').hidden = picker;
  $('upload-note').hidden = picker;
  $('welcome-pick').hidden = !picker;
  $('welcome-upload').hidden = picker;

  $('pick').addEventListener('click', pickFolder);
  $('upload').addEventListener('change', e => {
    const files = e.target.files;
    uploadFolder(files).finally(() => { e.target.value = ''; });
  });
  $('download').addEventListener('click', downloadChanges);
  $('start').addEventListener('click', () => start());
  $('help').addEventListener('click', () => showHelp());
  $('console-toggle').addEventListener('click', () => openConsole(side.classList.contains('closed')));
  $('restore').addEventListener('click', () => {
    if ($('load').value) $('restore-game').value = $('load').value;
    $('restore-dialog').showModal();
  });
  $('restore-dialog').addEventListener('close', () => {
    if ($('restore-dialog').returnValue !== 'go') return;
    openConsole(true);
    restore(Number($('restore-game').value));
  });

  openConsole(innerWidth >= 1100 || innerHeight > innerWidth);
  watchRatio();
  updateControls();

  if (window.isSecureContext && 'serviceWorker' in navigator) {
    readSiteFiles().then(list => {
      if (list.version)
        navigator.serviceWorker.register('sw.js?v=' + encodeURIComponent(list.version)).catch(() => {});
    });
  }

  (async () => {
    if (options.demo) {
      try {
        await openDemo(options.demo === 'fresh');
      } catch (e) {
        tell(`The demo game could not be made ready: ${e.message}`);
        return;
      }
      start();
    } else if (picker) {
      await offerRemembered();
    }
  })();
})();
