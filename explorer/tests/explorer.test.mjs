// The explorer page in a real browser (Debian's Chromium, driven by
// Playwright): what it shows against what the program prints and against a
// bit-by-bit model of the planes, its controls, its accessibility and its
// layout on a phone.
//
// Environment: BITPLANES_EXPLORER, the built page; BITPLANES_RUN, the command
// that runs the program (through its emulator), one word a line;
// BITPLANES_CHROMIUM, the browser; BITPLANES_SCREENSHOT, where to save a
// screenshot of the page (optional).
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { after, before, describe, test } from "node:test";
import { pathToFileURL } from "node:url";
import { chromium } from "playwright-core";

const pageUrl = pathToFileURL(process.env.BITPLANES_EXPLORER).href;
const [command, ...args] = process.env.BITPLANES_RUN.split("\n");
const printed = execFileSync(command, args, { encoding: "utf8" }).split("\n").slice(0, 624);
const axeSource = readFileSync(
  createRequire(import.meta.url).resolve("axe-core/axe.min.js"),
  "utf8",
);

// The block's trace lines up to the end of pass k, as the program prints them.
const traceUpTo = (j, k) => `${printed.slice(37 * j, 37 * j + 9 + 4 * k).join("\n")}\n`;
const dumpRows = printed.slice(592);

// An independent model: bit k of byte b of element n goes to bit n % 8 of
// byte 32(8b + k) + n / 8.
function modelPlanes(input) {
  const planes = new Uint8Array(512);
  for (let n = 0; n < 256; n++) {
    for (let b = 0; b < 2; b++) {
      for (let k = 0; k < 8; k++) {
        planes[32 * (8 * b + k) + (n >> 3)] |= ((input[2 * n + b] >> k) & 1) << (n & 7);
      }
    }
  }
  return planes;
}
const rowsOf = (planes) =>
  Array.from({ length: 32 }, (_, r) =>
    Array.from(planes.subarray(16 * r, 16 * r + 16), (x) => x.toString(16)).join(","),
  );

// Bytes from a fixed-seed generator, so that a failure repeats.
function seededBytes(seed) {
  const bytes = new Uint8Array(512);
  let x = seed;
  for (let i = 0; i < bytes.length; i++) {
    x = (Math.imul(x, 1103515245) + 12345) >>> 0;
    bytes[i] = x >>> 24;
  }
  return bytes;
}
const hexOf = (bytes) => Array.from(bytes, (x) => x.toString(16).padStart(2, "0")).join("");

let browser;
let page;
const problems = [];

async function open(hash = "", viewport = { width: 1280, height: 900 }, withoutSimd = false) {
  page = await browser.newPage({ viewport });
  if (withoutSimd) {
    // As a browser without SIMD128 would: no module that uses it is valid.
    await page.addInitScript(() => {
      WebAssembly.validate = () => false;
    });
  }
  page.on("console", (message) => {
    if (message.type() === "error") {
      problems.push(`console: ${message.text()}`);
    }
  });
  page.on("pageerror", (error) => problems.push(`page error: ${error.message}`));
  await page.goto(`${pageUrl}${hash}`);
  await page.waitForFunction(() => document.querySelector("#position").textContent !== "");
}

// Goes to a step by its address, once the page has followed it.
async function goTo(hash) {
  await page.evaluate(
    (h) =>
      new Promise((resolve) => {
        if (location.hash === h) {
          resolve();
          return;
        }
        // After the page's own listener, which was added first.
        addEventListener("hashchange", () => resolve(), { once: true });
        location.hash = h;
      }),
    hash,
  );
}

// The bitmap as the canvas shows it: one "1" or "0" per cell, 256 per plane.
function readBitmap() {
  return page.evaluate(() => {
    const canvas = document.querySelector("#bitmap");
    const d = Object.fromEntries(Object.entries(canvas.dataset).map(([k, v]) => [k, Number(v)]));
    const pixels = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    const style = getComputedStyle(document.documentElement);
    const rgb = (name) => {
      const probe = document.createElement("canvas").getContext("2d");
      probe.fillStyle = style.getPropertyValue(name).trim();
      probe.fillRect(0, 0, 1, 1);
      return probe.getImageData(0, 0, 1, 1).data;
    };
    const one = rgb("--bit-one");
    const zero = rgb("--bit-zero");
    const distance = (at, c) =>
      Math.abs(pixels[at] - c[0]) +
      Math.abs(pixels[at + 1] - c[1]) +
      Math.abs(pixels[at + 2] - c[2]);
    const planes = [];
    for (let p = 0; p < 16; p++) {
      let bits = "";
      const y = d.top + p * d.pitch + (p >= 8 ? d.gap : 0) + d.height / 2;
      for (let n = 0; n < 256; n++) {
        const x = d.left + n * d.cell + d.cell / 2;
        const at = 4 * (Math.floor(y * d.scale) * canvas.width + Math.floor(x * d.scale));
        bits += distance(at, one) < distance(at, zero) ? "1" : "0";
      }
      planes.push(bits);
    }
    return planes;
  });
}
// The same bits from dump rows.
const bitsOfRows = (rows) =>
  Array.from({ length: 16 }, (_, p) =>
    [...rows[2 * p].split(","), ...rows[2 * p + 1].split(",")]
      .map((x) => {
        const byte = Number.parseInt(x, 16);
        return Array.from({ length: 8 }, (_, i) => String((byte >> i) & 1)).join("");
      })
      .join(""),
  );

// The lanes of the step's table, row by row, as shown.
const readLanes = () =>
  page.$$eval("#step table tbody tr", (rows) =>
    rows.map((row) => Array.from(row.querySelectorAll("td .bits"), (c) => c.textContent)),
  );

before(async () => {
  browser = await chromium.launch({
    executablePath: process.env.BITPLANES_CHROMIUM,
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--no-first-run",
      "--disable-quic",
      "--disable-dev-shm-usage",
    ],
  });
});

after(async () => {
  await browser?.close();
});

describe("the explorer", () => {
  test("shows the program's trace for every block and pass, and its dump as the bitmap", async () => {
    await open();
    assert.match(await page.textContent("#layer"), /SIMD128/);
    for (let j = 0; j < 16; j++) {
      for (let k = 0; k < 8; k++) {
        // The last step of the pass: its shift.
        await goTo(`#block=${j}&pass=${k}&step=${k === 0 ? 23 : 21}`);
        assert.equal(await page.textContent("#trace"), traceUpTo(j, k), `block ${j}, pass ${k}`);
      }
    }
    assert.equal(await page.textContent("#dump"), `${dumpRows.join("\n")}\n`);
    assert.deepEqual(await readBitmap(), bitsOfRows(dumpRows));
  });

  test("shows the same intermediate lanes as the portable layer", async () => {
    const step = "#block=5&pass=3&step=14"; // hi[0]'s last pairwise add
    await goTo(step);
    const simd = await readLanes();
    await goTo(`${step}&layer=portable`);
    assert.match(await page.textContent("#layer"), /portable/);
    const portable = await readLanes();
    assert.equal(simd.length, 6); // the vector, vand, vshl.u8 and three vpadd.i8
    assert.ok(simd.every((row) => row.length === 8));
    assert.deepEqual(simd, portable);
    await goTo("#block=0&pass=0");
  });

  test("runs on the portable layer, and says so, where SIMD128 is missing", async () => {
    const simdPage = page;
    await open("#block=5&pass=3&step=14", undefined, true);
    assert.match(await page.textContent("#layer"), /cannot run WebAssembly SIMD128/);
    assert.equal(await page.textContent("#trace"), traceUpTo(5, 2));
    await page.close();
    page = simdPage;
  });

  test("steps by keyboard and by button, and the address follows", async () => {
    const position = () => page.textContent("#position");
    await goTo("#block=0&pass=0");
    assert.match(await position(), /^Block 0, step 1 of 178: input/);
    await page.keyboard.press("ArrowRight");
    assert.match(await position(), /step 2 of 178: vld2\.8/);
    await page.click("#forward");
    assert.match(await position(), /step 3 of 178: pass 0, lo\[0\], vand/);
    await page.click("#back");
    assert.match(await position(), /step 2 of 178/);
    await page.keyboard.press("End");
    assert.match(await position(), /step 178 of 178: pass 7, vshr/);
    assert.equal(await page.evaluate(() => location.hash), "#block=0&pass=7&step=21");
    await page.keyboard.press("ArrowRight");
    assert.match(await position(), /^Block 1, step 1 of 178/);
    await page.keyboard.press("Home");
    await page.keyboard.press("ArrowLeft");
    assert.match(await position(), /^Block 0, step 178 of 178/);
    await page.click("#first");
    assert.match(await position(), /^Block 0, step 1 of 178/);
    await page.selectOption("#block", "9");
    assert.match(await position(), /^Block 9, step 1 of 178/);
    await page.selectOption("#pass", "4");
    assert.match(await position(), /^Block 9, step \d+ of 178: pass 4, lo\[0\], vand/);
    assert.equal(await page.evaluate(() => location.hash), "#block=9&pass=4");
  });

  test("runs pasted bytes and linked bytes to the model's planes", async () => {
    const input = seededBytes(2026);
    const expected = rowsOf(modelPlanes(input));
    await page.fill("#hex", Array.from(input, (x) => x.toString(16)).join(" "));
    await page.click("#use-hex");
    assert.equal(await page.textContent("#hex-message"), "");
    assert.match(await page.evaluate(() => location.hash), new RegExp(`input=${hexOf(input)}`));
    await page.click("#last");
    await page.selectOption("#block", "15");
    await page.click("#last");
    assert.equal(await page.textContent("#dump"), `${expected.join("\n")}\n`);
    assert.deepEqual(await readBitmap(), bitsOfRows(expected));

    const linked = seededBytes(512);
    await page.close();
    await open(`#block=15&pass=7&step=21&input=${hexOf(linked)}`);
    assert.match(await page.textContent("#input-now"), /the bytes in the link/);
    const linkedRows = rowsOf(modelPlanes(linked));
    assert.equal(await page.textContent("#dump"), `${linkedRows.join("\n")}\n`);
    assert.deepEqual(await readBitmap(), bitsOfRows(linkedRows));
  });

  test("says what is wrong with a bad input and keeps the last good one", async () => {
    const before = await page.evaluate(() => location.hash);
    const trace = await page.textContent("#trace");
    const cases = [
      ["zz", /"zz" \(value 1\) is not a byte in hexadecimal/],
      ["12 34", /That is 2 bytes; the explorer needs exactly 512/],
      ["abc", /3 hexadecimal digits make no whole number of bytes/],
      ["", /There are no bytes to use/],
    ];
    for (const [text, message] of cases) {
      await page.fill("#hex", text);
      await page.click("#use-hex");
      assert.match(await page.textContent("#hex-message"), message);
      assert.equal(await page.evaluate(() => location.hash), before);
      assert.equal(await page.textContent("#trace"), trace);
    }
  });

  test("has no accessibility violation, light or dark, and fits a phone", async () => {
    for (const colorScheme of ["light", "dark"]) {
      await page.emulateMedia({ colorScheme });
      for (const hash of ["#block=3&pass=0", "#block=3&pass=2&step=3", "#block=3&pass=2&step=20"]) {
        await goTo(hash);
        if (!(await page.evaluate(() => "axe" in window))) {
          await page.addScriptTag({ content: axeSource });
        }
        const result = await page.evaluate(() =>
          window.axe.run(document, { runOnly: { type: "tag", values: ["wcag2a", "wcag2aa"] } }),
        );
        const found = result.violations.map(
          (v) => `${v.id} (${v.help}): ${v.nodes.map((n) => n.target.join(" ")).join(", ")}`,
        );
        assert.deepEqual(found, [], `${colorScheme}, ${hash}`);
      }
    }
    await page.emulateMedia({ colorScheme: "light" });
    await page.setViewportSize({ width: 375, height: 800 });
    assert.ok((await page.evaluate(() => document.documentElement.scrollWidth)) <= 375);
    if (process.env.BITPLANES_SCREENSHOT) {
      await page.setViewportSize({ width: 1100, height: 1300 });
      await page.close();
      await open("#block=0&pass=1&step=3", { width: 1100, height: 1300 });
      await page.screenshot({ path: process.env.BITPLANES_SCREENSHOT });
    }
  });

  test("logs no error", () => {
    assert.deepEqual(problems, []);
  });
});
