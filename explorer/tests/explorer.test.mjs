// The explorer page in a real browser (Debian's Chromium, driven by
// Playwright): every step it shows against what the program prints, the
// plane layout and what each instruction does; its links, its input, its
// keys, its layout on a phone and a desktop, its accessibility, and the
// page without WebAssembly or SIMD128.
//
// Environment: BITPLANES_EXPLORER, the built page; BITPLANES_RUN, the command
// that runs the program (through its emulator), one word a line;
// BITPLANES_CHROMIUM, the browser.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { after, before, describe, test } from "node:test";
import * as model from "./model.mjs";
import { DESKTOP, PHONE, goTo, launch, open, readCanvas, readView } from "./page.mjs";

const [command, ...args] = process.env.BITPLANES_RUN.split("\n");
const printed = execFileSync(command, args, { encoding: "utf8" }).split("\n").slice(0, 624);
const program = model.programModel(printed);
const dumpRows = printed.slice(592);
const testVector = Uint8Array.from(
  Array.from({ length: 16 }, (_, j) => model.blockBytes(program, j)).flat(),
);
const axeSource = readFileSync(
  createRequire(import.meta.url).resolve("axe-core/axe.min.js"),
  "utf8",
);
const layerSource = readFileSync(new URL("../../src/bytevec8simd128.h", import.meta.url), "utf8");

const hex2 = (x) => x.toString(16).padStart(2, "0");
const binary = (x) => x.toString(2).padStart(8, "0");
const NEON = { vand: "vand", vshl: "vshl.u8", add: "vpadd.i8" };

let browser;
let page;
const problems = [];

// Makes the readers callable in the page.
async function installReaders(tab) {
  await tab.evaluate(`window.readView = ${readView}; window.readCanvas = ${readCanvas};`);
}

async function openPage(hash = "", options = {}) {
  const tab = await open(browser, hash, { problems, ...options });
  await installReaders(tab);
  return tab;
}

// Every step of block j as the page shows it, stepping by the → key from
// the block's first; the canvases at the steps that store or shift. more:
// the rest of the address (its input).
async function walkBlock(j, more = "") {
  await goTo(page, `#block=${j}&step=1${more}`);
  return page.evaluate(() => {
    const seen = [];
    for (let n = 1; n <= 178; n++) {
      const shown = window.readView();
      if (shown.view === "store" || shown.view === "vshr") {
        shown.overview = window.readCanvas("bitmap");
        shown.zoom = window.readCanvas("blockmap");
      }
      seen.push(shown);
      document.body.dispatchEvent(
        new KeyboardEvent("keydown", { key: "ArrowRight", bubbles: true }),
      );
    }
    return seen;
  });
}

// The model's block lines, as the program prints them.
const linesOf = (m, j) => {
  if (m.trace) {
    return m.trace(j);
  }
  const line = (values) => values.map((x) => x.toString(16)).join(",");
  const passes = Array.from({ length: 8 }, (_, k) =>
    m.gathered(j, k).map((g, v) => `${model.VECTORS[v]} = ${line(new Array(8).fill(g))}`),
  );
  return [...m.loads(j).map(line), "", ...passes.flat()];
};

// The trace of block j after step n: the loads are printed by the load
// (step 2), each pass's four lines by its last add (step 22 + 22k).
function traceAt(m, j, n) {
  const count = n < 2 ? 0 : 5 + 4 * Math.min(8, Math.floor(n / 22));
  return count === 0 ? "" : `${linesOf(m, j).slice(0, count).join("\n")}\n`;
}

function checkGather(shown, m, j, step, where) {
  const loads = m.loads(j);
  const source = loads[step.vector].map((x) => x >> step.pass);
  const expected = model.gatherOf(source);
  const order = ["source", "mask", "vand", "shift", "vshl", "add1", "add2", "add3"];
  const done = (key) =>
    ["mask", "shift"].includes(key) || order.indexOf(key) <= order.indexOf(step.key);
  const name = model.VECTORS[step.vector];
  const instruction = step.key.startsWith("add")
    ? `${NEON.add}, add ${step.key.slice(3)} of 3`
    : NEON[step.key];
  assert.ok(shown.position.endsWith(`pass ${step.pass}, ${name}: ${instruction}`), where);
  const first = 16 * j + 8 * (step.vector >> 1);
  assert.deepEqual(
    shown.elements,
    Array.from({ length: 8 }, (_, i) => `e${first + i}`),
    where,
  );
  assert.ok(
    shown.columns.source.title.startsWith(
      step.pass === 0 ? `${name} as loaded` : `${name} >> ${step.pass}`,
    ),
    where,
  );
  for (const key of order) {
    const column = shown.columns[key];
    assert.equal(column.current, key === step.key, `${where}, ${key}: this step's column`);
    column.lanes.forEach((byte, lane) => {
      const at = `${where}, ${key}, lane ${lane}`;
      if (!done(key)) {
        assert.equal(byte, null, `${at}: not computed yet, so not shown`);
        return;
      }
      assert.equal(byte.value, hex2(expected[key][lane]), at);
      assert.equal(byte.bits, binary(expected[key][lane]), at);
      const tags = ["mask", "shift"].includes(key) ? {} : model.tagsOf(key, lane);
      assert.deepEqual(byte.tags, tags, `${at}: the lanes of its gathered bits`);
    });
  }
  for (const add of [1, 2, 3]) {
    const { lines } = shown.columns[`link${add}`];
    const key = (l) => `${l.from}>${l.to}${l.repeat ? " repeat" : ""}`;
    assert.deepEqual(
      lines.map(key).sort(),
      model.addLines().map(key).sort(),
      `${where}, add ${add}`,
    );
    const operand = shown.columns[add === 1 ? "vshl" : `add${add - 1}`].lanes;
    const result = shown.columns[`add${add}`].lanes;
    if (result[0] === null) {
      continue;
    }
    // The lanes drawn into each result lane sum to it, as shown.
    for (let to = 0; to < 8; to++) {
      const from = lines.filter((l) => l.to === to).map((l) => l.from);
      const sum = from.reduce((s, l) => s + Number.parseInt(operand[l].value, 16), 0) & 255;
      assert.equal(Number.parseInt(result[to].value, 16), sum, `${where}, add ${add}, lane ${to}`);
      assert.equal(
        result[to].note,
        `${to >= 4 ? "↻" : "="}${from.join("+")}`,
        `${where}, add ${add}`,
      );
    }
  }
}

function checkStore(shown, m, j, k, where) {
  assert.ok(shown.position.endsWith(`pass ${k}: vst1.8`), where);
  const gathered = m.gathered(j, k);
  const rows = shown.rows.map((r) => ({ ...r, byte: r.byte.value, tags: r.byte.tags }));
  const expected = [0, 2, 1, 3].map((v) => ({
    from: model.VECTORS[v],
    byte: hex2(gathered[v]),
    tags: Object.fromEntries([0, 1, 2, 3, 4, 5, 6, 7].map((i) => [i, i])),
    offset: model.storeOffset(v, j, k),
    plane: 8 * (v & 1) + k,
    column: 2 * j + (v >> 1),
  }));
  assert.deepEqual(rows, expected, where);
  const planes = model.planesAfter(m, j, k);
  assert.deepEqual(shown.overview.planes, model.bitsOf(planes), `${where}: the whole buffer`);
  const offsets = expected.map((r) => r.offset).sort((a, b) => a - b);
  assert.deepEqual(
    shown.overview.outlined.sort((a, b) => a - b),
    offsets,
    `${where}: outlined`,
  );
  const share = model.bitsOf(planes).map((bits) => bits.slice(16 * j, 16 * j + 16));
  assert.deepEqual(shown.zoom.planes, share, `${where}: the block's share`);
  assert.deepEqual(
    shown.zoom.outlined.sort((a, b) => a - b),
    offsets,
    `${where}: outlined`,
  );
}

function checkShift(shown, m, j, k, where) {
  assert.ok(shown.position.endsWith(`pass ${k}: vshr.u8 #1`), where);
  assert.deepEqual(
    shown.heads.map((head) => head.split(" >>")[0]),
    model.VECTORS,
    where,
  );
  m.loads(j).forEach((lanes, v) =>
    lanes.forEach((x, lane) => {
      const byte = shown.rows[lane][v];
      assert.equal(byte.value, hex2(x >> (k + 1)), `${where}, ${model.VECTORS[v]}, lane ${lane}`);
      assert.deepEqual(byte.marked, k < 7 ? [0] : [], `${where}: bit 0 is the next pass's`);
    }),
  );
  assert.deepEqual(shown.overview.outlined, [], `${where}: nothing stored`);
}

// Every step of block j against the model m.
function checkBlock(seen, m, j) {
  const bytes = model.blockBytes(m, j);
  seen.forEach((shown, i) => {
    const n = i + 1;
    const step = model.BLOCK_STEPS[i];
    const where = `block ${j}, step ${n}`;
    assert.ok(
      shown.position.startsWith(`Block ${j}, step ${n} of 178`),
      `${where}: ${shown.position}`,
    );
    assert.equal(shown.trace, traceAt(m, j, n), `${where}: the trace so far`);
    const stored = n < 23 ? -1 : Math.min(7, Math.floor((n - 23) / 22));
    assert.equal(
      shown.dump,
      `${model.rowsOf(model.planesAfter(m, j, stored)).join("\n")}\n`,
      `${where}: the dump`,
    );
    const kinds = {
      input: () => {
        assert.deepEqual(
          shown.memory.map((b) => b.value),
          bytes.map(hex2),
          where,
        );
        assert.deepEqual(
          shown.memory.map((b) => b.half),
          bytes.map((_, at) => (at & 1 ? "high" : "low")),
          where,
        );
      },
      load: () => {
        assert.ok(shown.position.endsWith("vld2.8"), where);
        assert.deepEqual(
          shown.heads.map((head) => head.split(/(low|high)/)[0]),
          model.VECTORS,
          where,
        );
        m.loads(j).forEach((lanes, v) =>
          lanes.forEach((x, lane) => {
            const byte = shown.rows[lane][v];
            assert.equal(byte.value, hex2(x), `${where}, ${model.VECTORS[v]}, lane ${lane}`);
            assert.equal(byte.bits, binary(x), where);
            assert.equal(byte.note, `byte ${model.inputByte(v, lane)}`, where);
          }),
        );
      },
      gather: () => checkGather(shown, m, j, step, where),
      store: () => checkStore(shown, m, j, step.pass, where),
      vshr: () => checkShift(shown, m, j, step.pass, where),
    };
    assert.equal(shown.view, step.kind, where);
    kinds[step.kind]();
  });
}

before(async () => {
  browser = await launch();
  page = await openPage();
});

after(async () => {
  await browser?.close();
});

describe("the explorer", () => {
  test("shows every step of every block as the program prints it and the planes lay it out", async () => {
    assert.match(await page.textContent("#layer"), /SIMD128/);
    for (let j = 0; j < 16; j++) {
      checkBlock(await walkBlock(j), program, j);
    }
    await goTo(page, "#block=15&step=178");
    assert.equal(await page.textContent("#dump"), `${dumpRows.join("\n")}\n`);
    const bitmap = await page.evaluate(() => window.readCanvas("bitmap").planes);
    assert.deepEqual(bitmap, model.bitsOf(model.planesOf(testVector)));
  });

  test("shows pasted bytes step by step as the planes lay them out", async () => {
    const input = model.seededBytes(2026);
    await page.fill("#hex", Array.from(input, (x) => x.toString(16)).join(" "));
    await page.click("#use-hex");
    assert.equal(await page.textContent("#hex-message"), "");
    assert.match(
      await page.evaluate(() => location.hash),
      new RegExp(`input=${model.hexOf(input)}`),
    );
    const m = model.inputModel(input);
    for (const j of [3, 14]) {
      checkBlock(await walkBlock(j, `&input=${model.hexOf(input)}`), m, j);
    }
    await goTo(page, `#block=15&step=178&input=${model.hexOf(input)}`);
    const rows = model.rowsOf(model.planesOf(input));
    assert.equal(await page.textContent("#dump"), `${rows.join("\n")}\n`);
    await page.click("#use-testvector");
  });

  test("names the code that runs each instruction here as the SIMD128 layer writes it", async () => {
    const operations = new Set();
    for (const n of [2, 3, 4, 5, 23, 24]) {
      await goTo(page, `#block=0&step=${n}`);
      const operation = await page.textContent("#here p code:nth-of-type(2)");
      const body = layerSource.match(
        new RegExp(`\\b${operation}\\([^)]*\\)\\n\\{\\n([^]*?)\\n\\}\\n`),
      );
      assert.ok(body, `${operation} is a function of the layer`);
      const items = await page.$$eval("#here li", (list) => list.map((i) => i.textContent));
      const named = {};
      for (const item of items) {
        const [, code, times = "1"] = item.match(/^(\w+)(?: ×(\d+))?:/);
        named[code] = (named[code] ?? 0) + Number(times);
      }
      for (const [code, times] of Object.entries(named)) {
        const calls = body[1].split(`${code}(`).length - 1;
        assert.equal(calls, times, `${operation} calls ${code} ${times} times`);
      }
      operations.add(operation);
    }
    assert.equal(operations.size, 6);
  });

  test("shows the same lanes on the portable layer", async () => {
    const step = "#block=5&pass=3&step=81"; // hi[0]'s last pairwise add
    await goTo(page, step);
    const simd = await page.evaluate(() => window.readView().columns);
    await goTo(page, `${step}&layer=portable`);
    assert.match(await page.textContent("#layer"), /portable/);
    assert.deepEqual(await page.evaluate(() => window.readView().columns), simd);
    await goTo(page, "#block=0&step=1");
  });

  test("steps by keys and buttons; keys in a field or a scroll box are theirs; focus stays", async () => {
    const position = () => page.textContent("#position");
    await goTo(page, "#block=0&step=1");
    await page.focus("#first");
    await page.keyboard.press("ArrowRight");
    assert.match(await position(), /^Block 0, step 2 of 178: vld2\.8/);
    await page.click("#forward");
    assert.match(await position(), /step 3 of 178, pass 0, lo\[0\]: vand/);
    await page.click("#back");
    assert.match(await position(), /step 2 of 178/);
    await page.keyboard.press("End");
    assert.match(await position(), /step 178 of 178, pass 7: vshr\.u8 #1/);
    assert.equal(await page.evaluate(() => location.hash), "#block=0&pass=7&step=178");
    await page.keyboard.press("ArrowRight");
    assert.match(await position(), /^Block 1, step 1 of 178/);
    await page.keyboard.press("Home");
    await page.keyboard.press("ArrowLeft");
    assert.match(await position(), /^Block 0, step 178 of 178/);
    await page.selectOption("#block", "9");
    assert.match(await position(), /^Block 9, step 1 of 178/);
    await page.selectOption("#pass", "4");
    assert.match(await position(), /^Block 9, step 91 of 178, pass 4, lo\[0\]: vand/);
    assert.equal(await page.evaluate(() => location.hash), "#block=9&pass=4&step=91");

    // In the field and in a box that scrolls, the keys are theirs.
    await page.focus("#hex");
    await page.keyboard.press("ArrowRight");
    await page.keyboard.press("End");
    assert.match(await position(), /^Block 9, step 91 of 178/);
    await page.setViewportSize(PHONE);
    for (const box of ["#dump"]) {
      await page.focus(box);
      await page.keyboard.press("ArrowRight");
      await page.keyboard.press("ArrowRight");
      // The browser may scroll smoothly: wait for it.
      await page.waitForFunction((b) => document.querySelector(b).scrollLeft > 0, box);
      assert.match(await position(), /^Block 9, step 91 of 178/);
    }
    await page.setViewportSize(DESKTOP);

    // Focus stays on a button that leads nowhere, and where the view changes.
    await goTo(page, "#block=15&step=177");
    await page.focus("#forward");
    await page.keyboard.press("Enter");
    await page.keyboard.press("Enter");
    assert.match(await position(), /^Block 15, step 178 of 178/);
    assert.equal(await page.getAttribute("#forward", "aria-disabled"), "true");
    assert.equal(await page.evaluate(() => document.activeElement.id), "forward");
    await goTo(page, "#block=0&step=22");
    await page.focus("#forward");
    await page.keyboard.press("Enter");
    assert.match(await position(), /vst1\.8/);
    assert.equal(await page.evaluate(() => document.activeElement.id), "forward");
  });

  test("refuses a bad link, keeping the step and the reader's own bytes, and says why", async () => {
    const own = model.seededBytes(7);
    const ownHash = `#block=6&pass=2&step=55&input=${model.hexOf(own)}`;
    await goTo(page, ownHash);
    const kept = await page.evaluate(() => window.readView());
    assert.match(kept.inputNow, /bytes in the link/);
    const bad = [
      ["block=1e3", /block=1e3 .*block is a whole number from 0 to 15/],
      ["block=3abc", /block is a whole number from 0 to 15/],
      ["block=2.9", /block is a whole number from 0 to 15/],
      ["block=", /block is a whole number from 0 to 15/],
      ["block=16&pass=8", /block is a whole number from 0 to 15/],
      ["pass=-1", /pass=-1 .*pass is a whole number from 0 to 7/],
      ["pass=NaN", /pass is a whole number from 0 to 7/],
      ["step=0", /step is a whole number from 1 to 178/],
      ["step=179", /step is a whole number from 1 to 178/],
      ["block=2&pass=3&step=5", /step=5 is not in pass 3: pass 3 is steps 69 to 90/],
      ["block=1&block=2", /block is given twice/],
      [
        "colour=red",
        /“colour” is not a key the explorer reads: it reads block, pass, step, input, layer/,
      ],
      ["layer=neon", /layer is simd128 or portable/],
      ["input=zz", /input= is not 512 bytes.*“zz” is not hexadecimal/],
      [`input=${model.hexOf(own)}ab`, /input= is not 512 bytes.*513 bytes/],
    ];
    for (const [hash, message] of bad) {
      await goTo(page, `#${hash}`);
      const now = await page.evaluate(() => window.readView());
      assert.match(now.message, message, hash);
      assert.match(now.message, /^The link is not followed/, hash);
      for (const field of ["position", "hash", "inputNow", "trace", "dump"]) {
        assert.equal(now[field], kept[field], `${hash}: ${field} kept`);
      }
    }
    // The message sits with the controls, and is announced.
    assert.equal(await page.$eval("#message", (m) => m.closest(".controls") !== null), true);
    assert.equal(await page.getAttribute("#message", "aria-live"), "polite");
    await goTo(page, "#block=2&pass=3&step=70");
    assert.equal(await page.textContent("#message"), "");
    assert.match(await page.textContent("#position"), /^Block 2, step 70 of 178/);
    assert.match(await page.textContent("#input-now"), /the test vector/);
  });

  test("reads bytes as hex tools and the program print them", async () => {
    const input = model.seededBytes(99);
    const digits = model.hexOf(input);
    const lines = (text, width) => text.match(new RegExp(`.{1,${width}}`, "g")).join("\n");
    const sixteens = (make) =>
      Array.from({ length: 32 }, (_, r) => make(16 * r, input.subarray(16 * r, 16 * r + 16))).join(
        "\n",
      );
    const forms = [
      ["xxd -p", lines(digits, 60)],
      ["digits in one run", digits],
      ["bytes with spaces and new lines", lines(Array.from(input, hex2).join(" "), 48)],
      ["0x and commas", lines(Array.from(input, (x) => `0x${hex2(x)},`).join(" "), 72)],
      ["one-digit values and commas, 16 a line", model.rowsOf(input).join("\n")],
      ["od -An -tx1", sixteens((o, b) => ` ${Array.from(b, hex2).join(" ")}`)],
      [
        "xxd",
        sixteens((o, b) => {
          const groups = model.hexOf(b).match(/.{4}/g).join(" ");
          const ascii = Array.from(b, (x) => (x > 32 && x < 127 ? String.fromCharCode(x) : "."));
          return `${o.toString(16).padStart(8, "0")}: ${groups}  ${ascii.join("")}`;
        }),
      ],
      [
        "hexdump -C",
        sixteens((o, b) => {
          const hex = Array.from(b, hex2);
          const halves = `${hex.slice(0, 8).join(" ")}  ${hex.slice(8).join(" ")}`;
          return `${o.toString(16).padStart(8, "0")}  ${halves}  |${"........".repeat(2)}|`;
        }),
      ],
    ];
    for (const [form, text] of forms) {
      await page.fill("#hex", text);
      await page.click("#use-hex");
      assert.match(await page.textContent("#hex-message"), /^(Read as .*)?$/, form);
      assert.ok((await page.evaluate(() => location.hash)).includes(`input=${digits}`), form);
    }
    // The program's own output: its load lines put back in input order.
    await page.fill("#hex", printed.join("\n"));
    await page.click("#use-hex");
    assert.match(await page.textContent("#hex-message"), /Read as the program's output/);
    assert.match(await page.textContent("#input-now"), /your bytes/);
    assert.ok(
      !(await page.evaluate(() => location.hash)).includes("input="),
      "the test vector again",
    );
  });

  test("refuses text that is not 512 bytes, saying where, and keeps the bytes it had", async () => {
    await goTo(page, "#block=4&step=30");
    const kept = await page.evaluate(() => window.readView());
    const bytes = (n) => Array.from({ length: n }, (_, i) => hex2(i & 255));
    const cases = [
      ["", /There are no bytes to use/],
      [`${bytes(300).join(" ")}\ncb ff zz 79`, /^Line 2, column 7: “zz” is not hexadecimal/],
      [`, ${bytes(512).join(", ")}`, /^Line 1, column 1: a comma with no value before it/],
      [
        `${bytes(10).join(",")},,${bytes(502).join(",")}`,
        /^Line 1, column 31: a comma with no value/,
      ],
      [
        bytes(513).join(" "),
        /That is 513 bytes \(byte 513 starts at line 1, column 1537\); the explorer needs exactly 512/,
      ],
      [bytes(511).join("\n"), /That is 511 bytes; the explorer needs exactly 512/],
      [
        `${bytes(512).join("")}a`,
        /“.*” has 1,025 digits; where values run together, each byte is two digits/,
      ],
      [
        "ab".repeat(5 * 1024 * 1024),
        /That is 10,485,760 characters: more than any form of 512 bytes takes/,
      ],
      [
        printed.slice(0, 37).join("\n"),
        /the input de-interleaved: the 16 blocks take 64 of them .* there are 4\./,
      ],
      [`${printed.slice(0, 5).join("\n")}\nhello`, /Line 6 is not a line the program prints/],
    ];
    for (const [text, message] of cases) {
      await page.evaluate((t) => (document.querySelector("#hex").value = t), text);
      await page.click("#use-hex");
      assert.match(await page.textContent("#hex-message"), message, text.slice(0, 40));
      const now = await page.evaluate(() => window.readView());
      for (const field of ["position", "hash", "inputNow", "trace"]) {
        assert.equal(now[field], kept[field], `${text.slice(0, 40)}: ${field} kept`);
      }
    }
    await page.click("#use-testvector");
    assert.equal(await page.textContent("#hex-message"), "");
  });

  test("shows all eight lanes and the controls on one phone screen", async () => {
    const phone = await openPage("#block=13&step=1", { viewport: PHONE });
    // For each kind of step, what must be in view: its lanes (or its bytes)
    // and the buttons that step.
    const views = {
      1: "#figure .view-input li",
      2: "#figure .view-load tbody td",
      3: "#figure .view-gather td.current",
      4: "#figure .view-gather td.current",
      5: "#figure .view-gather td.current",
      6: "#figure .view-gather td.current",
      7: "#figure .view-gather td.current",
      23: "#figure .view-store tbody td",
      24: "#figure .view-vshr tbody td",
    };
    for (const [n, cells] of Object.entries(views)) {
      await goTo(phone, `#block=13&step=${n}`);
      await phone.evaluate(() => window.scrollTo(0, 0));
      const boxes = await phone.$$eval(`${cells}, #forward, #back`, (nodes) =>
        nodes.map((node) => node.getBoundingClientRect().toJSON()),
      );
      assert.ok(boxes.length >= 10, `step ${n}`);
      for (const box of boxes) {
        assert.ok(
          box.top >= 0 && box.bottom <= PHONE.height && box.left >= 0 && box.right <= PHONE.width,
          `step ${n}: ${JSON.stringify(box)} in view`,
        );
      }
      assert.ok((await phone.evaluate(() => document.documentElement.scrollWidth)) <= PHONE.width);
    }
    // A store step shows where its bytes land, in view too.
    await goTo(phone, "#block=13&step=23");
    const landing = await phone.$eval("#blockmap", (c) => {
      const box = c.getBoundingClientRect();
      const row = (p) =>
        box.top +
        Number(c.dataset.top) +
        p * Number(c.dataset.pitch) +
        (p >= 8 ? Number(c.dataset.gap) : 0);
      return { top: row(0), bottom: row(15) + Number(c.dataset.cell), right: box.right };
    });
    assert.ok(
      landing.bottom <= PHONE.height && landing.right <= PHONE.width,
      JSON.stringify(landing),
    );
    await phone.close();
  });

  test("clips nothing at 1280 px, and keeps a gather's columns in place from step to step", async () => {
    const columns = [];
    for (const n of [3, 4, 5, 6, 7]) {
      await goTo(page, `#block=0&step=${n}`);
      const layout = await page.evaluate(() => ({
        page: document.documentElement.scrollWidth,
        figure: [
          document.querySelector("#figure").scrollWidth,
          document.querySelector("#figure").clientWidth,
        ],
        heads: [...document.querySelectorAll(".view-gather thead > tr > *")].map((c) =>
          Math.round(c.getBoundingClientRect().left),
        ),
      }));
      assert.ok(layout.page <= DESKTOP.width, `step ${n}`);
      assert.ok(layout.figure[0] <= layout.figure[1], `step ${n}: the figure fits`);
      columns.push(layout.heads);
    }
    for (const heads of columns) {
      assert.deepEqual(heads, columns[0]);
    }
    for (const n of [1, 2, 23, 24]) {
      await goTo(page, `#block=15&step=${n}`);
      const [wide, room] = await page.$eval("#figure", (f) => [f.scrollWidth, f.clientWidth]);
      assert.ok(wide <= room, `step ${n}`);
    }
  });

  test("has no accessibility violation, light or dark, and outlines stores at 3:1", async () => {
    const contrast = (a, b) => {
      const luminance = (rgb) =>
        rgb
          .map((c) => c / 255)
          .map((c) => (c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4))
          .reduce((sum, c, i) => sum + c * [0.2126, 0.7152, 0.0722][i], 0);
      const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
      return (hi + 0.05) / (lo + 0.05);
    };
    for (const colorScheme of ["light", "dark"]) {
      for (const viewport of [DESKTOP, PHONE]) {
        const tab = await openPage("#block=3&step=1", { viewport, colorScheme });
        await tab.addScriptTag({ content: axeSource });
        for (const n of [1, 2, 3, 4, 6, 23, 24, 178]) {
          await goTo(tab, `#block=3&step=${n}`);
          const result = await tab.evaluate(() =>
            window.axe.run(document, { runOnly: { type: "tag", values: ["wcag2a", "wcag2aa"] } }),
          );
          const found = result.violations.map(
            (v) =>
              `${v.id} (${v.help}): ${v.nodes.map((node) => node.target.join(" ")).join(", ")}`,
          );
          assert.deepEqual(found, [], `${colorScheme}, ${viewport.width} px, step ${n}`);
        }
        await goTo(tab, "#block=3&step=23");
        const { colours } = await tab.evaluate(() => window.readCanvas("bitmap"));
        for (const fill of [colours.one, colours.zero]) {
          assert.ok(
            contrast(colours.outline, fill) >= 3,
            `${colorScheme}: outline ${contrast(colours.outline, fill)}`,
          );
        }
        await tab.close();
      }
    }
  });

  test("instantiates only the module it runs", async () => {
    const counting = () => {
      window.instantiated = 0;
      const instantiate = WebAssembly.instantiate;
      WebAssembly.instantiate = (...args) => {
        window.instantiated += 1;
        return instantiate(...args);
      };
    };
    for (const hash of ["", "#layer=portable"]) {
      const tab = await openPage(hash, { before: counting });
      assert.equal(await tab.evaluate(() => window.instantiated), 1, hash);
      await tab.close();
    }
  });

  test("runs on the portable layer, and says so, where SIMD128 is missing", async () => {
    const tab = await openPage("#block=5&pass=3&step=81", {
      before: () => {
        // As a browser without SIMD128: no module that uses it is valid.
        WebAssembly.validate = () => false;
      },
    });
    assert.match(await tab.textContent("#layer"), /cannot run WebAssembly SIMD128/);
    assert.equal(await tab.textContent("#trace"), traceAt(program, 5, 81));
    await tab.close();
  });

  test("turns its controls off and says why without WebAssembly", async () => {
    const tab = await openPage("", {
      before: () => {
        delete window.WebAssembly;
      },
    });
    assert.match(await tab.textContent("#layer"), /runs no WebAssembly/);
    const enabled = await tab.$$eval("button, select, textarea", (controls) =>
      controls.filter((c) => !c.disabled).map((c) => c.id),
    );
    assert.deepEqual(enabled, []);
    await tab.close();
  });

  test("logs no error", () => {
    assert.deepEqual(problems, []);
  });
});
