// What the browser tests share: the machine's Chromium driven through
// playwright-core, each run of the program in the page watched from the
// moment the page creates it (its console text, its screenshots, its exit),
// the same script run by the native program in a copy of its demo game
// directory, PNG pictures decoded with zlib alone, and a small case runner.
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

export const here = path.dirname(fileURLToPath(import.meta.url));
export const siteUrl = (process.argv[2] || "").replace(/\/?$/, "/");
export const nativeBuild = path.resolve(process.argv[3] || process.env.KOR_NATIVE_BUILD || path.join(here, "..", "..", "build"));
export const clock = "1998-06-15 12:00:00";
// Where a failed comparison leaves the pictures for a look.
export const actualDir = process.env.KOR_WEB_ACTUAL || path.join(os.tmpdir(), "korvaden-web-actual");

export async function launch() {
    return chromium.launch({
        executablePath: process.env.KOR_CHROMIUM || "/usr/bin/chromium",
        headless: true,
        args: ["--no-sandbox"],
    });
}

// ---------------------------------------------------------------------------
// The page's side of a run, seen from inside the page. The page makes each
// run with createKorvaden(options); the watch wraps that factory as soon as
// korvaden.js defines it, so every run's console lines, screenshots (read
// from the program's memory file system the moment it tells of one) and exit
// code land in window.__korRuns. With `stopAfter` set, KorFS.stopAfter is
// set to it as the run starts, so that only the program's own file calls
// count.
function watchRuns(options) {
    const runs = [];
    window.__korRuns = runs;
    let factory;
    const wrap = (real) =>
        function (module = {}) {
            const run = { args: module.arguments || [], out: [], shots: {}, exit: null, error: null };
            runs.push(run);
            for (const key of ["print", "printErr"]) {
                const page = module[key];
                module[key] = (text) => {
                    run.out.push(String(text));
                    if (page) page(text);
                };
            }
            const pageExit = module.onExit;
            module.onExit = (code) => {
                run.exit = code;
                if (pageExit) pageExit(code);
            };
            const pageShot = module.korShot;
            module.korShot = (name) => {
                try {
                    const file = String(name).startsWith("/") ? name : "/run/" + name;
                    run.shots[name] = Array.from(module.FS.readFile(file));
                } catch (e) {
                    run.shots[name] = null;
                }
                if (pageShot) pageShot(name);
            };
            if (options.stopAfter !== undefined && globalThis.KorFS) globalThis.KorFS.stopAfter = options.stopAfter;
            const made = real(module);
            Promise.resolve(made).catch((e) => {
                run.error = String(e);
            });
            return made;
        };
    Object.defineProperty(window, "createKorvaden", {
        configurable: true,
        get() {
            return factory;
        },
        set(value) {
            factory = typeof value === "function" ? wrap(value) : value;
        },
    });
    if (options.noPicker) {
        delete window.showDirectoryPicker;
        delete Window.prototype.showDirectoryPicker;
    }
}

export async function newContext(browser, options = {}) {
    const context = await browser.newContext({ viewport: { width: 1024, height: 768 }, acceptDownloads: true });
    await context.addInitScript(watchRuns, options);
    return context;
}

export function query(params) {
    return Object.entries(params)
        .map(([k, v]) => (v === true ? k : `${k}=${encodeURIComponent(v)}`))
        .join("&");
}

export async function open(context, params) {
    const page = await context.newPage();
    const errors = [];
    page.on("pageerror", (e) => errors.push(String(e)));
    page.korErrors = errors;
    await page.goto(siteUrl + "?" + query(params));
    return page;
}

// Waits for the n-th run of the page (from 1) to end; its exit code, console
// lines and screenshots' names. A run that does not end in time fails with
// what it printed.
export async function runEnded(page, n = 1, timeout = 30000) {
    try {
        await page.waitForFunction(
            (n) => {
                const r = (window.__korRuns || [])[n - 1];
                return r && (r.exit !== null || r.error !== null);
            },
            n,
            { timeout, polling: 100 },
        );
    } catch (e) {
        const seen = await page.evaluate((n) => (window.__korRuns || [])[n - 1] || null, n).catch(() => null);
        throw new Error(`run ${n} did not end in ${timeout} ms` +
            (seen ? `; it printed: ${seen.out.join(" | ")}` : "; the page made no run") +
            (page.korErrors.length ? `; page errors: ${page.korErrors.join(" | ")}` : ""));
    }
    return page.evaluate((n) => {
        const r = window.__korRuns[n - 1];
        return { exit: r.exit, error: r.error, out: r.out, shots: Object.keys(r.shots) };
    }, n);
}

// The PNG the program wrote for a screenshot, as the run told of it.
export async function programShot(page, name, n = 1) {
    const bytes = await page.evaluate(
        ([name, n]) => {
            const shots = window.__korRuns[n - 1].shots;
            const key = Object.keys(shots).find((k) => k.replace(/^.*\//, "").replace(/\.png$/i, "") === name);
            return key === undefined ? null : shots[key];
        },
        [name, n],
    );
    return bytes ? Buffer.from(bytes) : null;
}

// The page's own picture of a screenshot: window.korvaden.shots[name], a
// data URL of the canvas.
export async function canvasShot(page, name) {
    const url = await page.evaluate((name) => {
        const shots = (window.korvaden && window.korvaden.shots) || {};
        const key = Object.keys(shots).find((k) => k.replace(/^.*\//, "").replace(/\.png$/i, "") === name);
        return key === undefined ? null : shots[key];
    }, name);
    if (!url || !String(url).startsWith("data:image/png;base64,")) return null;
    return Buffer.from(String(url).slice("data:image/png;base64,".length), "base64");
}

// Every file of an OPFS folder (a path under the private root), as
// {relative path: Buffer}.
export async function opfsFiles(page, folder) {
    const files = await page.evaluate(async (folder) => {
        let dir = await navigator.storage.getDirectory();
        for (const part of folder.split("/").filter(Boolean)) {
            try {
                dir = await dir.getDirectoryHandle(part);
            } catch (e) {
                return null;
            }
        }
        const out = {};
        async function walk(d, prefix) {
            for await (const [name, h] of d.entries()) {
                if (h.kind === "directory") await walk(h, prefix + name + "/");
                else {
                    const bytes = new Uint8Array(await (await h.getFile()).arrayBuffer());
                    let text = "";
                    for (let i = 0; i < bytes.length; i += 8192) text += String.fromCharCode(...bytes.subarray(i, i + 8192));
                    out[prefix + name] = btoa(text);
                }
            }
        }
        await walk(dir, "");
        return out;
    }, folder);
    if (files === null) return null;
    return Object.fromEntries(Object.entries(files).map(([k, v]) => [k, Buffer.from(v, "base64")]));
}

// ---------------------------------------------------------------------------
// The native program on the same script (none: no script): a fresh copy of
// its demo game directory (or of `from`), the clock fixed, a state place of
// its own. Returns the directory (the shots land there), the exit code and
// the console text.
export function nativeRun(script, { args = [], input = "", from = path.join(nativeBuild, "demo") } = {}) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), "korvaden-native-"));
    fs.cpSync(from, dir, { recursive: true });
    const env = { ...process.env, KORVADEN_CLOCK: clock, XDG_STATE_HOME: dir + "-state" };
    if (script) env.KORVADEN_SCRIPT = script;
    else delete env.KORVADEN_SCRIPT;
    const r = spawnSync("timeout", ["60", path.join(nativeBuild, "korvaden"), ...args], {
        cwd: dir, env, input, encoding: "utf8",
    });
    return { dir, code: r.status, out: r.stdout, err: r.stderr };
}

export function removeTree(dir) {
    fs.rmSync(dir, { recursive: true, force: true });
    fs.rmSync(dir + "-state", { recursive: true, force: true });
}

export function scriptPath(name) {
    return path.join(here, "scripts", name + ".txt");
}

// The shots a script takes, in order.
export function shotsOf(name) {
    return fs.readFileSync(scriptPath(name), "utf8").split("\n")
        .filter((l) => l.startsWith("shot ")).map((l) => l.slice(5).trim().replace(/\.png$/i, ""));
}

// ---------------------------------------------------------------------------
// PNG: 8-bit grey, RGB, palette (1 to 8 bits), grey with alpha and RGBA,
// not interlaced; the picture as RGB bytes.
export function decodePng(buf) {
    if (!buf || buf.length < 8 || buf.readUInt32BE(0) !== 0x89504e47) throw new Error("not a PNG");
    let at = 8, width = 0, height = 0, depth = 0, type = 0, palette = null;
    const data = [];
    while (at + 8 <= buf.length) {
        const length = buf.readUInt32BE(at);
        const kind = buf.toString("latin1", at + 4, at + 8);
        const body = buf.subarray(at + 8, at + 8 + length);
        if (kind === "IHDR") {
            width = body.readUInt32BE(0);
            height = body.readUInt32BE(4);
            depth = body[8];
            type = body[9];
            if (body[12] !== 0) throw new Error("interlaced PNG");
        } else if (kind === "PLTE") palette = body;
        else if (kind === "IDAT") data.push(body);
        else if (kind === "IEND") break;
        at += 12 + length;
    }
    const channels = { 0: 1, 2: 3, 3: 1, 4: 2, 6: 4 }[type];
    if (!channels || (type !== 3 && depth !== 8)) throw new Error(`PNG type ${type} depth ${depth} not read here`);
    const raw = zlib.inflateSync(Buffer.concat(data));
    const bitsPerPixel = channels * depth;
    const stride = Math.ceil((width * bitsPerPixel) / 8);
    const step = Math.max(1, bitsPerPixel >> 3);
    const rows = Buffer.alloc(stride * height);
    for (let y = 0; y < height; y++) {
        const filter = raw[y * (stride + 1)];
        const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
        const out = rows.subarray(y * stride, (y + 1) * stride);
        const prev = y > 0 ? rows.subarray((y - 1) * stride, y * stride) : Buffer.alloc(stride);
        for (let x = 0; x < stride; x++) {
            const a = x >= step ? out[x - step] : 0, b = prev[x], c = x >= step ? prev[x - step] : 0;
            let v = line[x];
            if (filter === 1) v += a;
            else if (filter === 2) v += b;
            else if (filter === 3) v += (a + b) >> 1;
            else if (filter === 4) {
                const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
                v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
            }
            out[x] = v & 255;
        }
    }
    const rgb = Buffer.alloc(width * height * 3);
    for (let y = 0; y < height; y++) {
        const row = rows.subarray(y * stride, (y + 1) * stride);
        for (let x = 0; x < width; x++) {
            const o = (y * width + x) * 3;
            if (type === 3) {
                const bit = x * depth;
                const index = (row[bit >> 3] >> (8 - depth - (bit & 7))) & ((1 << depth) - 1);
                palette.copy(rgb, o, 3 * index, 3 * index + 3);
            } else if (type === 0 || type === 4) {
                rgb[o] = rgb[o + 1] = rgb[o + 2] = row[x * channels];
            } else {
                rgb[o] = row[x * channels];
                rgb[o + 1] = row[x * channels + 1];
                rgb[o + 2] = row[x * channels + 2];
            }
        }
    }
    return { width, height, rgb };
}

// Where two pictures differ: null when they are the same, else a sentence
// naming the size or the count of differing pixels and the first of them.
export function pictureDifference(got, want) {
    if (got.width !== want.width || got.height !== want.height)
        return `${got.width}x${got.height}, should be ${want.width}x${want.height}`;
    let count = 0, first = -1;
    for (let i = 0; i < want.rgb.length; i += 3) {
        if (got.rgb[i] !== want.rgb[i] || got.rgb[i + 1] !== want.rgb[i + 1] || got.rgb[i + 2] !== want.rgb[i + 2]) {
            if (first < 0) first = i / 3;
            count++;
        }
    }
    if (!count) return null;
    const x = first % want.width, y = Math.floor(first / want.width), o = first * 3;
    return `${count} pixels differ, the first at (${x}, ${y}): ${[...got.rgb.subarray(o, o + 3)]}` +
        `, should be ${[...want.rgb.subarray(o, o + 3)]}`;
}

export function keepForLook(name, bytes) {
    fs.mkdirSync(actualDir, { recursive: true });
    const file = path.join(actualDir, name);
    fs.writeFileSync(file, bytes);
    return file;
}

// ---------------------------------------------------------------------------
// A tiny runner: cases run one after another, each printed with its result;
// the process exits non-zero when any failed.
const cases = [];
export function test(name, body) {
    cases.push({ name, body });
}

export function check(condition, message) {
    if (!condition) throw new Error(message);
}

export function sameBytes(got, want, what) {
    check(got !== undefined && got !== null, `${what}: missing`);
    if (Buffer.compare(got, want) === 0) return;
    let i = 0;
    while (i < got.length && i < want.length && got[i] === want[i]) i++;
    throw new Error(`${what}: ${got.length} bytes, should be ${want.length}; first difference at byte ${i}`);
}

export async function runCases(setup) {
    if (!siteUrl.startsWith("http")) {
        console.error("usage: node TEST.mjs SITE_URL");
        process.exit(2);
    }
    const only = process.env.KOR_WEB_ONLY;
    const shared = await setup();
    let failed = 0, ran = 0;
    for (const c of cases) {
        if (only && !c.name.includes(only)) continue;
        ran++;
        const started = Date.now();
        try {
            await c.body(shared);
            console.log(`ok   ${c.name} (${((Date.now() - started) / 1000).toFixed(1)} s)`);
        } catch (e) {
            failed++;
            console.log(`FAIL ${c.name}: ${e && e.message ? e.message : e}`);
        }
    }
    if (shared && shared.close) await shared.close();
    console.log(`${ran - failed} of ${ran} passed`);
    process.exit(failed ? 1 : 0);
}
