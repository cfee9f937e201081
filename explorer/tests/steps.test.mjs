// The explorer's steps in a real browser (Debian's Chromium or Firefox ESR, driven
// by puppeteer-core): every step of every block against what the program prints,
// the plane layout and what each instruction does, on both layers; and the
// code it says runs each instruction here against the layer's source. The
// ARM instructions beside a step are armcode.test.mjs's.
//
// Environment: BITPLANES_EXPLORER, the built page; BITPLANES_RUN, the command
// that runs the program (through its emulator), one word a line;
// BITPLANES_ENGINE and BITPLANES_BROWSER, the browser (see page.mjs).
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { before, describe, test } from "node:test";
import * as model from "./model.mjs";
import { addressOf, browserForTests, fill, goTo, textOf } from "./page.mjs";
import { dumpRows, program, testVector } from "./program.mjs";

const layerSource = readFileSync(new URL("../../src/bytevec8simd128.h", import.meta.url), "utf8");

const hex2 = (x) => x.toString(16).padStart(2, "0");
const binary = (x) => x.toString(2).padStart(8, "0");
const NEON = { vand: "vand", vshl: "vshl.u8", add: "vpadd.i8" };

const { openPage, problems } = browserForTests();
let page;
before(async () => {
  page = await openPage();
});

// Every step of block j as the page shows it, stepping by the → key from
// the block's first; the canvases at the steps that store or shift, and the
// lines of the adds as drawn if lines is true. more: the rest of the
// address (its input).
async function walkBlock(j, { more = "", lines = false } = {}) {
  await goTo(page, `#block=${j}&step=1${more}`);
  // One string crosses to Node faster than the objects it holds.
  const seen = await page.evaluate((withLines) => {
    const seen = [];
    for (let n = 1; n <= 178; n++) {
      const shown = window.readView(withLines, false);
      if (shown.view === "store" || shown.view === "vshr") {
        shown.overview = window.readCanvas("bitmap");
        shown.zoom = window.readCanvas("blockmap");
      }
      seen.push(shown);
      document.body.dispatchEvent(
        new KeyboardEvent("keydown", { key: "ArrowRight", bubbles: true }),
      );
    }
    return JSON.stringify(seen);
  }, lines);
  return JSON.parse(seen);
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
  assert.equal(
    shown.caption,
    `Pass ${step.pass}: bit ${step.pass} of the loaded bytes, gathered from ${name} (the ` +
      `${step.vector & 1 ? "high" : "low"} bytes of elements ${first}-${first + 7}) into one byte`,
    where,
  );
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
    const named = NEON[key.startsWith("add") ? "add" : key];
    if (named) {
      assert.ok(column.title.includes(named), `${where}, ${key}: titled ${column.title}`);
    }
    if (key.startsWith("add")) {
      // Add n leaves 2^n of a lane's gathered bits in it.
      const add = Number(key.slice(3));
      assert.ok(column.title.endsWith(`add ${add} of 3: ${2 ** add} bits a lane`), where);
    }
    column.lanes.forEach((byte, lane) => {
      const at = `${where}, ${key}, lane ${lane}`;
      if (!done(key)) {
        assert.equal(byte, null, `${at}: not computed yet, so not shown`);
        return;
      }
      assert.ok(byte, `${at}: shown at its step and after`);
      assert.equal(byte.value, hex2(expected[key][lane]), at);
      assert.equal(byte.bits, binary(expected[key][lane]), at);
      const tags = ["mask", "shift"].includes(key) ? {} : model.tagsOf(key, lane);
      assert.deepEqual(byte.tags, tags, `${at}: the lanes of its gathered bits`);
    });
  }
  for (const add of [1, 2, 3]) {
    const { lines } = shown.columns[`link${add}`];
    if (!lines) {
      continue;
    }
    if (!done(`add${add}`)) {
      assert.deepEqual(lines, [], `${where}, add ${add}: no lines before its step`);
      continue;
    }
    const key = (l) => `${l.from}>${l.to}${l.repeat ? " repeat" : ""}`;
    assert.ok(
      lines.every((l) => l.spans),
      `${where}, add ${add}: lines from column to column`,
    );
    assert.deepEqual(
      lines.map(key).sort(),
      model.addLines().map(key).sort(),
      `${where}, add ${add}`,
    );
    const operand = shown.columns[add === 1 ? "vshl" : `add${add - 1}`].lanes;
    const result = shown.columns[`add${add}`].lanes;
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
    shown.heads,
    model.VECTORS.map((name, v) => `${name} >> ${k + 1}${v & 1 ? "high" : "low"} bytes`),
    where,
  );
  assert.equal(
    shown.caption,
    k < 7
      ? `After pass ${k}: the four vectors shifted right by 1; bit 0 is now bit ${k + 1} of the loaded bytes`
      : `After pass ${k}, the last: the four vectors shifted right by 1, not used again`,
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

// The numbers a step's words give, as the recipe has them: the bit a pass
// gathers, the bits a lane holds after each add, the bit the shift brings
// to bit 0.
function wordsOf(step) {
  if (step.key === "vand") {
    return `holds bit ${step.pass} of the loaded byte.`;
  }
  if (step.key?.startsWith("add")) {
    return `each lane holds ${2 ** Number(step.key.slice(3))} of the eight gathered bits`;
  }
  if (step.kind === "vshr") {
    return step.pass < 7
      ? `bit ${step.pass + 1} of the loaded bytes is in bit 0 for pass ${step.pass + 1}.`
      : "This was the last pass";
  }
  return "";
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
    assert.equal(shown.trace, model.traceAt(m, j, n), `${where}: the trace so far`);
    assert.equal(
      shown.marked,
      model.traceAt(m, j, n).slice(model.traceAt(m, j, n - 1).length),
      `${where}: the lines this step printed, marked`,
    );
    const stored = n < 23 ? -1 : Math.min(7, Math.floor((n - 23) / 22));
    assert.equal(
      shown.dump,
      `${model.rowsOf(model.planesAfter(m, j, stored)).join("\n")}\n`,
      `${where}: the dump`,
    );
    assert.ok(shown.explanation.includes(wordsOf(step)), `${where}: ${shown.explanation}`);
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
          shown.heads,
          model.VECTORS.map((name, v) => `${name}${v & 1 ? "high" : "low"} bytes`),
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

describe("the explorer's steps", () => {
  test("shows every step of every block as the program prints it and the planes lay it out", async () => {
    assert.match(await textOf(page, "#layer"), /SIMD128/);
    for (let j = 0; j < 16; j++) {
      checkBlock(await walkBlock(j, { lines: j === 0 }), program, j);
    }
    await goTo(page, "#block=15&step=178");
    assert.equal(await textOf(page, "#dump"), `${dumpRows.join("\n")}\n`);
    const bitmap = await page.evaluate(() => window.readCanvas("bitmap").planes);
    assert.deepEqual(bitmap, model.bitsOf(model.planesOf(testVector)));
  });

  test("shows pasted bytes step by step as the planes lay them out", async () => {
    const input = model.seededBytes(2026);
    await fill(page, "#hex", Array.from(input, (x) => x.toString(16)).join(" "));
    await page.click("#use-hex");
    assert.equal(await textOf(page, "#hex-message"), "");
    assert.match(await addressOf(page), new RegExp(`input=${model.hexOf(input)}`));
    // Still at the last step, which now shows the new bytes' whole buffer.
    const rows = model.rowsOf(model.planesOf(input));
    assert.match(await textOf(page, "#position"), /^Block 15, step 178 of 178/);
    assert.equal(await textOf(page, "#dump"), `${rows.join("\n")}\n`);
    const m = model.inputModel(input);
    for (const j of [3, 14]) {
      checkBlock(await walkBlock(j, { more: `&input=${model.hexOf(input)}`, lines: true }), m, j);
    }
    await goTo(page, `#block=15&step=178&input=${model.hexOf(input)}`);
    assert.equal(await textOf(page, "#dump"), `${rows.join("\n")}\n`);
    await page.click("#use-testvector");
  });

  test("names the code that runs each instruction here as the SIMD128 layer writes it", async () => {
    const operations = new Set();
    for (const n of [2, 3, 4, 5, 23, 24]) {
      await goTo(page, `#block=0&step=${n}`);
      const operation = await textOf(page, "#here p code:nth-of-type(2)");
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
    assert.match(await textOf(page, "#layer"), /portable/);
    assert.deepEqual(await page.evaluate(() => window.readView().columns), simd);
    await goTo(page, "#block=0&step=1");
  });

  test("logs no error", () => {
    assert.deepEqual(problems, []);
  });
});
