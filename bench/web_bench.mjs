// The page's figures in the machine's Chromium (headless), for bench/web.sh:
// the time from navigation to the first picture (the canvas no longer
// black, looked at every frame in the page, against the navigation's start),
// cold (a new browser profile each load) and warm (the same profile again,
// its offline cache filled), median of LOADS; then the page at rest at the
// main menu for SECONDS: the main thread's busy time (the DevTools
// protocol's TaskDuration) over the wall time, and the CPU of the renderer
// and GPU processes from /proc.
//
//   node bench/web_bench.mjs SITE_URL [SECONDS] [LOADS]
// Prints "name value" lines.
import fs from "node:fs";
import path from "node:path";
import { createRequire } from "node:module";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const { chromium } = createRequire(path.join(here, "..", "tests", "web", "package.json"))("playwright-core");
const site = (process.argv[2] || "").replace(/\/?$/, "/");
const seconds = Number(process.argv[3] || 10);
const loads = Number(process.argv[4] || 5);

// In the page from its first moment: every frame a small copy of the canvas
// is looked at; the first one with a pixel not black is the first picture.
function watchFirstPicture() {
    window.__firstPicture = null;
    const sample = new OffscreenCanvas(80, 60);
    const context = sample.getContext("2d", { willReadFrequently: true });
    const look = () => {
        const canvas = document.getElementById("screen");
        if (canvas && canvas.width && canvas.height) {
            context.clearRect(0, 0, 80, 60);
            context.drawImage(canvas, 0, 0, 80, 60);
            const p = context.getImageData(0, 0, 80, 60).data;
            for (let i = 0; i < p.length; i += 4) {
                if (p[i + 3] && (p[i] || p[i + 1] || p[i + 2])) {
                    window.__firstPicture = performance.now();
                    return;
                }
            }
        }
        requestAnimationFrame(look);
    };
    requestAnimationFrame(look);
}

const median = (values) => {
    const v = [...values].sort((a, b) => a - b);
    return v[Math.floor((v.length - 1) / 2)];
};

async function firstPicture(page, url) {
    await page.goto(url);
    await page.waitForFunction(() => window.__firstPicture !== null, null, { timeout: 30000, polling: 50 });
    return page.evaluate(() => window.__firstPicture);
}

// Seconds of CPU (user and system) of a process so far, from /proc.
function processSeconds(pid) {
    try {
        const stat = fs.readFileSync(`/proc/${pid}/stat`, "utf8");
        const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
        return (Number(fields[11]) + Number(fields[12])) / 100;  // utime, stime in ticks of 1/100 s
    } catch (e) {
        return null;
    }
}

const browser = await chromium.launch({
    executablePath: process.env.KOR_CHROMIUM || "/usr/bin/chromium",
    headless: true,
    args: ["--no-sandbox"],
});
const out = (name, value) => console.log(`${name} ${value}`);
try {
    const cold = [], warm = [];
    for (let i = 0; i < loads; i++) {
        const context = await browser.newContext({ viewport: { width: 1024, height: 768 } });
        await context.addInitScript(watchFirstPicture);
        const page = await context.newPage();
        cold.push(await firstPicture(page, site + "?demo"));
        await page.waitForTimeout(500);  // the offline cache takes the site
        warm.push(await firstPicture(page, site + "?demo"));
        await context.close();
    }
    out("first_picture_cold_ms", median(cold).toFixed(0));
    out("first_picture_cold_range", `${Math.min(...cold).toFixed(0)}-${Math.max(...cold).toFixed(0)}`);
    out("first_picture_warm_ms", median(warm).toFixed(0));
    out("first_picture_warm_range", `${Math.min(...warm).toFixed(0)}-${Math.max(...warm).toFixed(0)}`);

    // At rest at the main menu: the language chosen once (a scripted first
    // run), then the demo game loaded as a player starts it.
    const context = await browser.newContext({ viewport: { width: 1024, height: 768 } });
    const page = await context.newPage();
    await page.goto(site + "?demo=fresh&script=tests/english.txt");
    await page.waitForFunction(() => window.korvaden && window.korvaden.lastExit !== null, null, { timeout: 30000 });
    await page.goto(site + "?demo&args=" + encodeURIComponent("/LOAD 1"));
    await page.waitForTimeout(3000);
    const running = await page.evaluate(() => window.korvaden.lastExit === null);
    const cdp = await context.newCDPSession(page);
    await cdp.send("Performance.enable");
    const system = await browser.newBrowserCDPSession();
    const processes = async () => (await system.send("SystemInfo.getProcessInfo")).processInfo;
    const metric = async () => (await cdp.send("Performance.getMetrics")).metrics.find((m) => m.name === "TaskDuration").value;
    const before = { task: await metric(), at: Date.now(), procs: await processes() };
    const cpu0 = new Map(before.procs.map((p) => [p.id, processSeconds(p.id) ?? p.cpuTime]));
    await page.waitForTimeout(seconds * 1000);
    const after = { task: await metric(), at: Date.now(), procs: await processes() };
    const wall = (after.at - before.at) / 1000;
    out("idle_running", running ? "yes" : "no");
    out("idle_main_thread_percent", ((100 * (after.task - before.task)) / wall).toFixed(2));
    for (const type of ["renderer", "GPU"]) {
        let used = 0;
        for (const p of after.procs.filter((q) => q.type.toLowerCase() === type.toLowerCase())) {
            const now = processSeconds(p.id) ?? p.cpuTime;
            used += now - (cpu0.get(p.id) ?? now);
        }
        out(`idle_${type.toLowerCase()}_percent`, ((100 * used) / wall).toFixed(2));
    }
    await context.close();
} finally {
    await browser.close();
}
