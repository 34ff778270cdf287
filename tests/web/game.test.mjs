// The program in the page, driven as a player would: the demo game through
// every editor with its pictures against the native program's on the same
// script, a save with its backup in the browser's private file system and
// the backup put back, a page closed at each point of a save and the next
// start's recovery, and the folder upload with its zip of the changes.
//
//   node tests/web/game.test.mjs SITE_URL [NATIVE_BUILD]
// NATIVE_BUILD (or KOR_NATIVE_BUILD; default build/): its korvaden and demo/,
// which the site's demo was made from. KOR_WEB_ONLY=TEXT runs only the cases
// whose names hold it.
import fs from "node:fs";
import path from "node:path";
import {
    canvasShot, check, clock, decodePng, keepForLook, launch, nativeBuild, nativeRun, newContext, open,
    opfsFiles, pictureDifference, programShot, removeTree, runCases, runEnded, sameBytes, scriptPath,
    shotsOf, test,
} from "./lib.mjs";

const DEMO = "korvaden-demo";
const GAME_FILES = ["SAVEINFO.DAT", "SOLDIER.DAT", "BASE.DAT", "CRAFT.DAT", "LIGLOB.DAT"];
const demoFile = (slot, name) => fs.readFileSync(path.join(nativeBuild, "demo", slot, name));

// The page's parameters of a scripted run from the site's tests/ folder.
const scripted = (name, more = {}) => ({ script: `tests/${name}.txt`, clock, ...more });

// A run's pictures, both the PNG the program wrote and the page's own copy
// of the canvas, against the native program's of the same name.
async function expectPictures(page, nativeDir, names) {
    const faults = [];
    for (const name of names) {
        const want = decodePng(fs.readFileSync(path.join(nativeDir, name + ".png")));
        const seen = { program: await programShot(page, name), canvas: await canvasShot(page, name) };
        for (const [kind, bytes] of Object.entries(seen)) {
            if (!bytes) {
                faults.push(`${name}: no ${kind} picture`);
                continue;
            }
            const difference = pictureDifference(decodePng(bytes), want);
            if (difference) faults.push(`${name} (${kind}): ${difference}; see ${keepForLook(`${name}-${kind}.png`, bytes)}`);
        }
    }
    check(!faults.length, faults.join("\n     "));
}

test("the demo game through every editor: the pictures are the native program's", async ({ browser }) => {
    const native = nativeRun(scriptPath("editors"));
    try {
        const context = await newContext(browser);
        const page = await open(context, scripted("editors", { demo: "fresh" }));
        const run = await runEnded(page);
        check(run.exit === native.code, `exit code ${run.exit} (${run.error}), natively ${native.code}`);
        check(run.out.map((l) => l + "\n").join("") === native.out,
            `the console said ${JSON.stringify(run.out.join("\n"))}, natively ${JSON.stringify(native.out)}`);
        await expectPictures(page, native.dir, shotsOf("editors"));
        await context.close();
    } finally {
        removeTree(native.dir);
    }
});

// The text input of the page's console, where a player types what the
// program asks on its console.
async function typeIntoConsole(page, text) {
    const input = page.locator("#console-input:visible, input:not([type=file]):not([type=checkbox]):visible");
    check((await input.count()) > 0, "the page shows no console input");
    await input.first().focus();
    await page.keyboard.type(text);
    await page.keyboard.press("Enter");
}

test("a save in OPFS is the native save, with its backup, and /RESTORE puts the old bytes back", async ({ browser }) => {
    const native = nativeRun(scriptPath("soldier-save"));
    try {
        const nativeBackups = fs.readdirSync(path.join(native.dir, "KORBAK", "GAME_1"));
        const context = await newContext(browser);
        const page = await open(context, scripted("soldier-save", { demo: "fresh" }));
        const run = await runEnded(page);
        check(run.exit === native.code, `exit code ${run.exit} (${run.error}), natively ${native.code}`);
        await expectPictures(page, native.dir, shotsOf("soldier-save"));
        let files = await opfsFiles(page, DEMO);
        check(files, `no OPFS folder ${DEMO}`);
        sameBytes(files["GAME_1/SOLDIER.DAT"], fs.readFileSync(path.join(native.dir, "GAME_1", "SOLDIER.DAT")),
            "the saved SOLDIER.DAT");
        for (const name of GAME_FILES.filter((n) => n !== "SOLDIER.DAT"))
            sameBytes(files["GAME_1/" + name], demoFile("GAME_1", name), "GAME_1/" + name);
        const backups = [...new Set(Object.keys(files).filter((k) => k.startsWith("KORBAK/GAME_1/"))
            .map((k) => k.split("/")[2]))];
        check(JSON.stringify(backups) === JSON.stringify(nativeBackups),
            `backups ${JSON.stringify(backups)}, natively ${JSON.stringify(nativeBackups)}`);
        for (const name of GAME_FILES)
            sameBytes(files[`KORBAK/GAME_1/${backups[0]}/${name}`], demoFile("GAME_1", name), `the backup's ${name}`);
        const leftovers = Object.keys(files).filter((k) => /(\.\$\$\$|\.\$JN|\.JNL|\.crswap)$/.test(k));
        check(!leftovers.length, `left behind: ${leftovers.join(", ")}`);
        await page.close();

        // The backup put back, the choice typed into the page's console.
        const restoredNatively = nativeRun(null, { args: ["/RESTORE", "1"], input: "1\n", from: native.dir });
        removeTree(restoredNatively.dir);
        const again = await open(context, { demo: true, args: "/RESTORE 1" });
        const listed = restoredNatively.out.split("\n").find((l) => l.startsWith("    1 "));
        check(listed, `the native /RESTORE lists no backup: ${restoredNatively.out}`);
        await again.waitForFunction((line) => (window.__korRuns || []).some((r) => r.out.includes(line)), listed,
            { timeout: 30000 }).catch(async () => {
            const out = await again.evaluate(() => (window.__korRuns || []).map((r) => r.out.join(" | ")).join(" || "));
            throw new Error(`the page's /RESTORE list lacks "${listed}": ${out}`);
        });
        await typeIntoConsole(again, "1");
        const restored = await runEnded(again);
        check(restored.exit === restoredNatively.code,
            `/RESTORE ended with ${restored.exit} (${restored.error}), natively ${restoredNatively.code}: ${restored.out.join(" | ")}`);
        files = await opfsFiles(again, DEMO);
        for (const name of GAME_FILES)
            sameBytes(files["GAME_1/" + name], demoFile("GAME_1", name), `GAME_1/${name} after /RESTORE`);
        // What the game held before is kept as a backup of its own.
        const kept = [...new Set(Object.keys(files).filter((k) => k.startsWith("KORBAK/GAME_1/"))
            .map((k) => k.split("/")[2]))].filter((f) => f !== backups[0]);
        check(kept.length === 1, `after /RESTORE the backups besides the one put back: ${JSON.stringify(kept)}`);
        sameBytes(files[`KORBAK/GAME_1/${kept[0]}/SOLDIER.DAT`],
            fs.readFileSync(path.join(native.dir, "GAME_1", "SOLDIER.DAT")), "the SOLDIER.DAT kept by /RESTORE");
        await context.close();
    } finally {
        removeTree(native.dir);
    }
});

// ---------------------------------------------------------------------------
// A page closed in a save of the base editor (BASE.DAT and CRAFT.DAT under
// the journal): the file layer stops after N changing calls, the page goes,
// and the next start finds the game wholly as it was or wholly saved.

// Counts the changing calls of the file layer in a run, and notes the first
// that belongs to the save (its backup, a temporary or the journal).
function countCalls() {
    const log = { count: 0, saveStart: 0 };
    window.__korCalls = log;
    // As the file layer counts them: a close only of a handle written to
    // since its last sync.
    const written = new Set();
    const counts = {
        write: (h) => written.add(h), truncate: (h) => written.add(h), sync: (h) => !written.delete(h) || true,
        close: (h) => written.delete(h), rename: () => true, remove: () => true, removeDir: () => true,
        makeDir: () => true, open: () => false,
    };
    const naming = ["open", "rename", "remove", "removeDir", "makeDir"];
    const wrap = (fs) => {
        for (const method of Object.keys(counts)) {
            const real = fs[method];
            fs[method] = function (...args) {
                if (naming.includes(method) && !log.saveStart && /KORBAK|GAME_\d+\/[^/]*(\$\$\$|\$JN|\.JNL)$/.test(args.slice(0, 2).join("/")))
                    log.saveStart = log.count + 1;
                if (counts[method](args[0]) !== false) log.count++;
                return real.apply(this, args);
            };
        }
    };
    const timer = setInterval(() => {
        if (globalThis.KorFS) {
            wrap(globalThis.KorFS);
            clearInterval(timer);
        }
    }, 0);
}

const LISTED_BACKUP = /^\s+\d+\s+\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\s/;

// A base save stopped after `stopAfter` changing calls, the page closed, and
// the next start (/RESTORE 1, answered with Enter: none put back), which
// recovers first and then lists the backups.
async function gameAfterStop(browser, stopAfter, oldFiles, newFiles) {
    const context = await newContext(browser, { stopAfter });
    const page = await open(context, scripted("base-save", { demo: "fresh" }));
    await page.waitForFunction(
        () => (globalThis.KorFS && globalThis.KorFS.stopped) || (window.__korRuns || []).some((r) => r.exit !== null),
        null, { timeout: 60000, polling: 50 });
    const stopped = await page.evaluate(() => Boolean(globalThis.KorFS && globalThis.KorFS.stopped));
    await page.close();
    const next = await open(context, { demo: true, args: "/RESTORE 1", clock });
    await next.waitForFunction((listed) => {
        const r = (window.__korRuns || [])[0];
        return r && (r.exit !== null || r.error !== null || r.out.some((l) => new RegExp(listed).test(l)));
    }, LISTED_BACKUP.source, { timeout: 30000, polling: 50 });
    if (await next.evaluate(() => window.__korRuns[0].exit === null)) await typeIntoConsole(next, "");
    const run = await runEnded(next);
    const files = await opfsFiles(next, DEMO);
    await context.close();
    const same = (got, want) => got !== undefined && Buffer.compare(got, want) === 0;
    const state = (name) => {
        const got = files["GAME_1/" + name];
        return same(got, newFiles[name]) ? "new" : same(got, oldFiles[name]) ? "old" : got ? "neither" : "missing";
    };
    const base = state("BASE.DAT"), craft = state("CRAFT.DAT");
    const faults = [];
    if (run.exit === null) faults.push(`the next start stopped (${run.error}): ${run.out.join(" | ")}`);
    if (base !== craft || base === "neither" || base === "missing") faults.push(`BASE.DAT ${base}, CRAFT.DAT ${craft}`);
    const leftovers = Object.keys(files).filter((k) => k.startsWith("GAME_1/") && /(\.\$\$\$|\.\$JN|\.JNL|\.J\d\d)$/.test(k));
    if (leftovers.length) faults.push(`left in GAME_1: ${leftovers.join(", ")}`);
    for (const name of ["SAVEINFO.DAT", "SOLDIER.DAT", "LIGLOB.DAT"])
        if (!same(files["GAME_1/" + name], oldFiles[name])) faults.push(`${name} ${state(name)}`);
    // A backup cut short is never offered: the list has no more entries
    // than there are folders holding the whole game as it was.
    const folders = new Set(Object.keys(files).filter((k) => k.startsWith("KORBAK/GAME_1/")).map((k) => k.split("/")[2]));
    const whole = [...folders].filter((f) => GAME_FILES.every((n) => same(files[`KORBAK/GAME_1/${f}/${n}`], oldFiles[n])));
    const listed = run.out.filter((l) => LISTED_BACKUP.test(l)).length;
    if (listed > whole.length)
        faults.push(`/RESTORE lists ${listed} backup(s), ${whole.length} whole: ${[...folders].join(", ") || "no folder"}`);
    return { stopped, outcome: base, faults };
}

test("a page closed at each point of a base save: the next start finds it wholly old or wholly new", async ({ browser }) => {
    const native = nativeRun(scriptPath("base-save"));
    const oldFiles = {}, newFiles = {};
    for (const name of GAME_FILES) {
        oldFiles[name] = demoFile("GAME_1", name);
        newFiles[name] = fs.readFileSync(path.join(native.dir, "GAME_1", name));
    }
    removeTree(native.dir);
    check(Buffer.compare(oldFiles["BASE.DAT"], newFiles["BASE.DAT"]) && Buffer.compare(oldFiles["CRAFT.DAT"], newFiles["CRAFT.DAT"]),
        "the native save changes not both BASE.DAT and CRAFT.DAT");

    // The whole save once, its calls counted.
    const context = await newContext(browser);
    await context.addInitScript(countCalls);
    const page = await open(context, scripted("base-save", { demo: "fresh" }));
    const whole = await runEnded(page);
    const calls = await page.evaluate(() => window.__korCalls);
    const saved = await opfsFiles(page, DEMO);
    await context.close();
    check(whole.exit === 1, `the whole save ended with ${whole.exit} (${whole.error})`);
    sameBytes(saved["GAME_1/BASE.DAT"], newFiles["BASE.DAT"], "the saved BASE.DAT");
    sameBytes(saved["GAME_1/CRAFT.DAT"], newFiles["CRAFT.DAT"], "the saved CRAFT.DAT");
    check(calls && calls.saveStart > 0, `no call of the save seen (${JSON.stringify(calls)})`);

    // Stops spread over the backup, and every one from the journal on.
    const points = new Set();
    const { saveStart, count } = calls;
    for (let n = saveStart; n < count; n += Math.max(1, Math.ceil((count - saveStart) / 8))) points.add(n);
    for (let n = Math.max(saveStart, count - 16); n <= count; n++) points.add(n);
    const faults = [], outcomes = {};
    let stops = 0;
    for (const n of [...points].sort((a, b) => a - b)) {
        const r = await gameAfterStop(browser, n, oldFiles, newFiles);
        stops += r.stopped;
        outcomes[r.outcome] = (outcomes[r.outcome] || 0) + 1;
        for (const f of r.faults) faults.push(`stopped after ${n}${r.stopped ? "" : " (never stopped)"}: ${f}`);
    }
    console.log(`     ${points.size} stops from call ${saveStart} to ${count} of the run: ${stops} stopped it;` +
        ` the next start found ${JSON.stringify(outcomes)}`);
    check(stops > 0, "KorFS.stopAfter never stopped a run");
    check(!faults.length, faults.join("\n     "));
    check(outcomes.old && outcomes.new, `only ${JSON.stringify(outcomes)} seen over ${points.size} stops`);
});

// ---------------------------------------------------------------------------
// Without the picker: the folder uploaded, a save, and the zip of the changes.

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
});
function crc32(bytes) {
    let c = 0xffffffff;
    for (const b of bytes) c = CRC_TABLE[(c ^ b) & 255] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
}

// A zip's members from its central directory: {name: Buffer}; a member
// whose CRC-32 does not match its bytes is a fault.
function unzip(buf) {
    let end = buf.length - 22;
    while (end >= 0 && buf.readUInt32LE(end) !== 0x06054b50) end--;
    check(end >= 0, "not a zip: no end of its central directory");
    const count = buf.readUInt16LE(end + 10);
    let at = buf.readUInt32LE(end + 16);
    const members = {};
    for (let i = 0; i < count; i++) {
        check(buf.readUInt32LE(at) === 0x02014b50, `zip: central entry ${i} damaged`);
        const method = buf.readUInt16LE(at + 10), crc = buf.readUInt32LE(at + 16), size = buf.readUInt32LE(at + 20);
        const nameLength = buf.readUInt16LE(at + 28), extra = buf.readUInt16LE(at + 30), comment = buf.readUInt16LE(at + 32);
        const local = buf.readUInt32LE(at + 42);
        const name = buf.toString("utf8", at + 46, at + 46 + nameLength);
        const from = local + 30 + buf.readUInt16LE(local + 26) + buf.readUInt16LE(local + 28);
        check(method === 0, `zip: ${name} is not stored (method ${method})`);
        const bytes = buf.subarray(from, from + size);
        check(crc32(bytes) === crc, `zip: ${name} fails its CRC-32`);
        members[name] = bytes;
        at += 46 + nameLength + extra + comment;
    }
    return members;
}

test("without the picker: an uploaded folder, a save, and the zip of the changes", async ({ browser }) => {
    const native = nativeRun(scriptPath("soldier-save"));
    const upload = fs.mkdtempSync(native.dir + "-upload-");
    try {
        const folder = path.join(upload, "XCOM");
        fs.cpSync(path.join(nativeBuild, "demo"), folder, { recursive: true });
        const context = await newContext(browser, { noPicker: true });
        const page = await open(context, scripted("soldier-save"));
        check(await page.evaluate(() => !("showDirectoryPicker" in window)), "the picker is still there");
        const input = page.locator("input[type=file]");
        await input.first().waitFor({ state: "attached", timeout: 15000 });
        await input.first().setInputFiles(folder);
        const run = await runEnded(page);
        check(run.exit === native.code, `exit code ${run.exit} (${run.error}), natively ${native.code}`);
        const button = page.getByRole("button", { name: /zip|download/i })
            .or(page.getByRole("link", { name: /zip|download/i }));
        const downloading = page.waitForEvent("download", { timeout: 15000 });
        await button.first().click({ timeout: 15000 });
        const download = await downloading;
        const members = unzip(fs.readFileSync(await download.path()));
        const names = Object.keys(members);
        const soldier = names.find((n) => /(^|\/)GAME_1\/SOLDIER\.DAT$/.test(n));
        check(soldier, `the zip has no GAME_1/SOLDIER.DAT: ${names.join(", ")}`);
        sameBytes(members[soldier], fs.readFileSync(path.join(native.dir, "GAME_1", "SOLDIER.DAT")), "the zip's SOLDIER.DAT");
        const unchanged = names.filter((n) => /GAME_[23]\//.test(n) || /GAME_1\/(BASE|CRAFT|LIGLOB)\.DAT$/.test(n));
        check(!unchanged.length, `the zip holds unchanged files: ${unchanged.join(", ")}`);
        const backup = names.filter((n) => /KORBAK\/GAME_1\/[^/]+\/SOLDIER\.DAT$/.test(n));
        check(backup.length === 1, `the zip's backups of SOLDIER.DAT: ${backup.join(", ") || "none"}`);
        sameBytes(members[backup[0]], demoFile("GAME_1", "SOLDIER.DAT"), "the zipped backup's SOLDIER.DAT");
        await context.close();
    } finally {
        fs.rmSync(upload, { recursive: true, force: true });
        removeTree(native.dir);
    }
});

await runCases(async () => {
    const browser = await launch();
    return { browser, close: () => browser.close() };
});
