// How fast the explorer answers, in a headless browser: from navigation to
// the first step drawn, by script and to the frame that shows it; a step
// redrawn (one key press) by script alone and to the frame that shows it
// (script, style, layout and paint); and the time to answer pastes. Prints
// the figures; checks nothing, since a time depends on the machine.
//
// A step's frame is measured without the wait for the screen's next
// refresh: the key is pressed at the start of a frame (in its animation
// callback), and the time read once that frame's rendering is done (a
// message posted then runs after it).
//
// Usage: node explorer/speed.mjs [PAGE] [ENGINE] [BROWSER]
// (defaults: build/wasm/explorer/bitplanes-explorer.html, chromium,
// /usr/bin/chromium; ENGINE firefox drives /usr/bin/firefox-esr)
import { resolve } from "node:path";
import { argv } from "node:process";
import { pathToFileURL } from "node:url";
import { launchBrowser, newTab } from "./browsers.mjs";

const page = pathToFileURL(resolve(argv[2] ?? "build/wasm/explorer/bitplanes-explorer.html")).href;
const engine = argv[3] ?? "chromium";
const executablePath =
  argv[4] ?? (engine === "firefox" ? "/usr/bin/firefox-esr" : "/usr/bin/chromium");
const loads = 21;
const blocksStepped = 2;

const sorted = (values) => [...values].sort((a, b) => a - b);
const quantile = (values, q) =>
  sorted(values)[Math.min(values.length - 1, Math.floor(q * values.length))];
const ms = (x) => `${x.toFixed(1)} ms`;
const spread = (values) =>
  `median ${ms(quantile(values, 0.5))}, 95th percentile ${ms(quantile(values, 0.95))}, ` +
  `worst ${ms(sorted(values).at(-1))}`;

const browser = await launchBrowser(engine, executablePath);

// Marks the frame after the page's mark of its first step drawn.
function markFirstFrame() {
  new PerformanceObserver((list) => {
    if (list.getEntries().some((e) => e.name === "explorer-first-step")) {
      requestAnimationFrame(() => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => performance.mark("explorer-first-frame");
        channel.port2.postMessage(0);
      });
    }
  }).observe({ entryTypes: ["mark"] });
}

const marked = (name) => performance.getEntriesByName(name).length > 0;

// From navigation to the first step drawn, by script and to its frame,
// each load in a fresh tab.
async function firstStep(viewport) {
  const [script, frame] = [[], []];
  for (let i = 0; i < loads; i++) {
    const tab = await newTab(browser, engine, { viewport });
    await tab.evaluateOnNewDocument(markFirstFrame);
    await tab.goto(page);
    await tab.waitForFunction(marked, {}, "explorer-first-frame");
    const [s, f] = await tab.evaluate(() =>
      ["explorer-first-step", "explorer-first-frame"].map(
        (name) => performance.getEntriesByName(name)[0].startTime,
      ),
    );
    script.push(s);
    frame.push(f);
    await tab.close();
  }
  return { script, frame };
}

// Each step through the first blocks, key by key, by script and to the
// end of the frame that shows it.
async function redraws(viewport) {
  const tab = await newTab(browser, engine, { viewport });
  await tab.goto(`${page}#block=0&step=1`);
  await tab.waitForFunction(marked, {}, "explorer-first-step");
  const times = await tab.evaluate(async (steps) => {
    const step = () =>
      new Promise((done) =>
        requestAnimationFrame(() => {
          const start = performance.now();
          document.body.dispatchEvent(
            new KeyboardEvent("keydown", { key: "ArrowRight", bubbles: true }),
          );
          const script = performance.now() - start;
          const channel = new MessageChannel();
          channel.port1.onmessage = () => done({ script, frame: performance.now() - start });
          channel.port2.postMessage(0);
        }),
      );
    const out = [];
    for (let i = 0; i < steps; i++) {
      out.push(await step());
    }
    return out;
  }, 178 * blocksStepped);
  await tab.close();
  return { script: times.map((t) => t.script), frame: times.map((t) => t.frame) };
}

// The time to answer a paste: the click on "Use these bytes".
async function answer(text) {
  const tab = await newTab(browser, engine, { viewport: { width: 1280, height: 900 } });
  await tab.goto(page);
  await tab.waitForFunction(marked, {}, "explorer-first-step");
  const time = await tab.evaluate((value) => {
    document.getElementById("hex").value = value;
    const start = performance.now();
    document.getElementById("use-hex").click();
    return performance.now() - start;
  }, text);
  const said = await tab.$eval("#hex-message", (m) => m.textContent);
  await tab.close();
  return { time, said };
}

console.log(`${page}, ${await browser.version()}`);
for (const viewport of [
  { width: 1280, height: 900 },
  { width: 375, height: 667 },
]) {
  const width = `${viewport.width} px`;
  const first = await firstStep(viewport);
  console.log(`first step, ${width}, ${loads} loads: script ${spread(first.script)}`);
  console.log(`first step, ${width}, ${loads} loads: to its frame ${spread(first.frame)}`);
  const steps = await redraws(viewport);
  const count = 178 * blocksStepped;
  console.log(`a step, ${width}, ${count} steps: script ${spread(steps.script)}`);
  console.log(`a step, ${width}, ${count} steps: to its frame ${spread(steps.frame)}`);
}
for (const [name, text] of [
  ["a paste of 5 MB", "ab ".repeat((5 * 1024 * 1024) / 3)],
  ["a paste of 513 bytes", "ab ".repeat(513)],
  ["a paste of 512 bytes (run and drawn)", "ab ".repeat(512)],
]) {
  const { time, said } = await answer(text);
  console.log(`${name} answered in ${ms(time)}: ${said}`);
}
await browser.close();
