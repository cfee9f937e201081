// How fast the explorer answers, in headless Chromium: the time from
// navigation to the first step drawn, the script time of a step redrawn
// (one key press, without the browser's layout and paint that follow), and
// the time to answer pastes too long to read. Prints the figures; checks
// nothing, since a time depends on the machine.
//
// Usage: node explorer/speed.mjs [PAGE] [CHROMIUM]
// (defaults: build/wasm/explorer/bitplanes-explorer.html, /usr/bin/chromium)
import { resolve } from "node:path";
import { argv } from "node:process";
import { pathToFileURL } from "node:url";
import { launchChromium } from "./chromium.mjs";

const page = pathToFileURL(resolve(argv[2] ?? "build/wasm/explorer/bitplanes-explorer.html")).href;
const executablePath = argv[3] ?? "/usr/bin/chromium";
const loads = 21;
const blocksStepped = 2;

const sorted = (values) => [...values].sort((a, b) => a - b);
const quantile = (values, q) =>
  sorted(values)[Math.min(values.length - 1, Math.floor(q * values.length))];
const ms = (x) => `${x.toFixed(1)} ms`;
const spread = (values) =>
  `median ${ms(quantile(values, 0.5))}, 95th percentile ${ms(quantile(values, 0.95))}, ` +
  `best ${ms(sorted(values)[0])}, worst ${ms(sorted(values).at(-1))}`;

const browser = await launchChromium(executablePath);

// From navigation to the page's mark of its first step drawn, each load in
// a fresh tab.
async function firstStep(viewport) {
  const times = [];
  for (let i = 0; i < loads; i++) {
    const tab = await browser.newPage({ viewport });
    await tab.goto(page);
    await tab.waitForFunction(() => performance.getEntriesByName("explorer-first-step").length > 0);
    times.push(
      await tab.evaluate(() => performance.getEntriesByName("explorer-first-step")[0].startTime),
    );
    await tab.close();
  }
  return times;
}

// The script time of each step through the first blocks, key by key, with
// the frame after each drawn before the next.
async function redraws(viewport) {
  const tab = await browser.newPage({ viewport });
  await tab.goto(`${page}#block=0&step=1`);
  await tab.waitForFunction(() => performance.getEntriesByName("explorer-first-step").length > 0);
  const times = await tab.evaluate(async (steps) => {
    const frame = () => new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)));
    const out = [];
    for (let i = 0; i < steps; i++) {
      const start = performance.now();
      document.body.dispatchEvent(
        new KeyboardEvent("keydown", { key: "ArrowRight", bubbles: true }),
      );
      out.push(performance.now() - start);
      await frame();
    }
    return out;
  }, 178 * blocksStepped);
  await tab.close();
  return times;
}

// The time to answer a paste: the click on "Use these bytes".
async function answer(text) {
  const tab = await browser.newPage();
  await tab.goto(page);
  await tab.waitForFunction(() => performance.getEntriesByName("explorer-first-step").length > 0);
  const time = await tab.evaluate((value) => {
    document.getElementById("hex").value = value;
    const start = performance.now();
    document.getElementById("use-hex").click();
    return performance.now() - start;
  }, text);
  const said = await tab.textContent("#hex-message");
  await tab.close();
  return { time, said };
}

console.log(`${page}, Chromium ${browser.version()}`);
for (const viewport of [
  { width: 1280, height: 900 },
  { width: 375, height: 667 },
]) {
  const width = `${viewport.width} px`;
  console.log(
    `navigation to first step drawn, ${width}, ${loads} loads: ${spread(await firstStep(viewport))}`,
  );
  console.log(
    `step redrawn (script), ${width}, ${178 * blocksStepped} steps: ${spread(await redraws(viewport))}`,
  );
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
