// The machine code beside the explorer's steps in a real browser (Debian's
// Chromium or Firefox ESR, driven by puppeteer-core): the ARM instructions
// the page puts beside a step, their registers, cycles and words, and the
// timeline around them, against the committed mapping of GCC's kernel,
// read here on its own.
//
// Environment: as steps.test.mjs.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { before, describe, test } from "node:test";
import * as model from "./model.mjs";
import { browserForTests, goTo, nextFrame } from "./page.mjs";

const mappings = Object.fromEntries(
  ["armhf", "aarch64"].map((target) => [
    target,
    JSON.parse(readFileSync(new URL(`../machinecode/${target}.json`, import.meta.url), "utf8")),
  ]),
);

const { openPage, problems } = browserForTests();
let page;
before(async () => {
  page = await openPage();
});

// The indexes of the instructions a mapping says carry out a step of the
// block as model.BLOCK_STEPS names it (none for the input bytes, and none
// for a step the compiler left out).
function mappedTo(mapping, step) {
  const add = step.key?.startsWith("add") ? Number(step.key.slice(3)) : undefined;
  const carries = {
    input: () => false,
    load: (ins) => ins.step === "load",
    gather: (ins) =>
      ins.step === (add ? "vpadd" : step.key) &&
      ins.pass === step.pass &&
      ins.vector === step.vector &&
      ins.add === add,
    store: (ins) => ins.step === "store" && ins.pass === step.pass,
    vshr: (ins) => ins.step === "vshr" && ins.pass === step.pass,
  }[step.kind];
  return mapping.instructions.flatMap((ins, index) => (carries(ins) ? [index] : []));
}

// The machine code explained beside a step whose instructions are mine: why
// each issues when it does, where a store lands, the shifts GCC folds, the
// timeline's rows and the lines from each operand to the instruction that
// reads it, and, for a step with no instruction, the listing's Tab stop on
// the nearest one.
function checkExplained(shown, mapping, core, mine, step, where) {
  const { instructions: times, reads: readies } = mapping.timeline.cores[core];
  const inOrder = ["cortex-a9", "cortex-a53"].includes(core);
  shown.cards.forEach((card, c) => {
    const i = mine[c];
    const ins = mapping.instructions[i];
    const issue = times[i][1];
    assert.ok(card.why.startsWith(`It issues at cycle ${issue}`), `${where}: ${card.why}`);
    const produced = Object.entries(ins.reads).filter(([, from]) => Number.isInteger(from));
    const ready = Math.max(...produced.map(([register]) => readies[i][register]));
    if (produced.length > 0 && ready === issue) {
      assert.match(card.why, new RegExp(`ready: \\w+, at cycle ${ready}\\.$`), where);
    } else if (produced.length > 0) {
      assert.match(card.why, new RegExp(`operands are ready by cycle ${ready}\\b`), where);
      if (inOrder && times[i - 1][1] >= issue - 1) {
        const before = mapping.instructions[i - 1].at;
        assert.match(
          card.why,
          new RegExp(`in listing order.* at ${before}, issues at ${times[i - 1][1]}\\.$`),
          where,
        );
      }
    }
    if (ins.step === "store") {
      // A plane is 32 bytes, and a block's share of each is bytes 2j, 2j + 1.
      const byte = ins.offset % 32;
      assert.equal(
        card.lands,
        `It writes plane ${Math.floor(ins.offset / 32)}, byte 2j${byte ? ` + ${byte}` : ""}: ` +
          `planes + 2j + ${ins.offset}.`,
        where,
      );
    } else {
      assert.equal(card.lands, "", `${where}: ${ins.text} writes no plane`);
    }
  });
  // A shift that reads a loaded vector after pass 0 shifts it the whole way.
  const folded = mine.filter(
    (i) =>
      step.kind === "vshr" &&
      step.pass > 0 &&
      Object.values(mapping.instructions[i].reads).some(
        (from) => mapping.instructions[from]?.step === "load",
      ),
  );
  assert.equal(
    shown.differs !== "",
    folded.length > 0,
    `${where}: says where the code differs: ${shown.differs}`,
  );
  if (folded.length > 0) {
    assert.match(shown.differs, new RegExp(`as loaded right by ${step.pass + 1} at once`), where);
  }
  const operands = mine.flatMap((i) =>
    Object.values(mapping.instructions[i].reads)
      .filter(Number.isInteger)
      .map((from) => [from, i]),
  );
  for (const index of [...mine, ...operands.map(([from]) => from)]) {
    assert.ok(
      shown.rows.some((r) => r.index === index && r.mark !== ""),
      `${where}: ${index} marked on the timeline`,
    );
  }
  assert.deepEqual(
    shown.links.map((l) => [l.from, l.to, ...l.rows]).sort(),
    operands.map(([from, to]) => [from, to, from, to]).sort(),
    `${where}: each line from its operand's row to its reader's`,
  );
  const rowOrder = shown.rows.map((r) => r.index);
  assert.deepEqual(
    rowOrder,
    [...rowOrder].sort((a, b) => a - b),
    `${where}: the timeline's rows in listing order`,
  );
  // On the axis's scale: each row waits from dispatch to issue and runs
  // from issue to ready; each line runs from the cycle its register is
  // ready to the issue that reads it.
  for (const row of shown.rows) {
    const [dispatch, issue, ready] = times[row.index];
    assert.deepEqual(
      [row.wait, row.run],
      [
        [dispatch, issue],
        [issue, ready],
      ],
      `${where}: row ${row.index}`,
    );
  }
  const linked = mine.flatMap((i) =>
    Object.entries(mapping.instructions[i].reads)
      .filter(([, from]) => Number.isInteger(from))
      .map(([register, from]) => `${from}>${i} ${readies[i][register]}-${times[i][1]}`),
  );
  assert.deepEqual(
    shown.links.map((l) => `${l.from}>${l.to} ${l.cycles.join("-")}`).sort(),
    linked.sort(),
    `${where}: each line from its register's ready cycle to its reader's issue`,
  );
  assert.deepEqual(
    shown.readyLines,
    mine.map((i) => times[i][2]),
    `${where}: a line at each of the step's instructions' ready cycles`,
  );
  if (mine.length === 0) {
    const near =
      step.kind === "input" ? [0] : mappedTo(mapping, { kind: "store", pass: step.pass });
    assert.equal(shown.tabStop, near.at(-1), `${where}: the listing's Tab stop`);
  }
}

// Steps of several passes and of every kind, the shift of the last pass
// (which the compiler leaves out) and that of pass 1 (the first it can fold
// into one from the loaded vector) among them, with their numbers in a block.
const MAPPED_STEPS = [
  { kind: "input" },
  { kind: "load" },
  { kind: "gather", key: "vand", pass: 0, vector: 0 },
  { kind: "gather", key: "add1", pass: 1, vector: 2 },
  { kind: "gather", key: "vshl", pass: 3, vector: 1 },
  { kind: "gather", key: "add3", pass: 4, vector: 3 },
  { kind: "gather", key: "add2", pass: 7, vector: 0 },
  { kind: "store", pass: 2 },
  { kind: "vshr", pass: 1 },
  { kind: "vshr", pass: 5 },
  { kind: "vshr", pass: 7 },
].map((step) => ({
  ...step,
  number:
    model.BLOCK_STEPS.findIndex((s) =>
      ["kind", "key", "pass", "vector"].every((field) => s[field] === step[field]),
    ) + 1,
}));

describe("the explorer's machine code", () => {
  test("puts beside each step the ARM instructions the mapping names for it, on every target and core", async () => {
    for (const [target, mapping] of Object.entries(mappings)) {
      for (const [core, { instructions: times, reads: readies }] of Object.entries(
        mapping.timeline.cores,
      )) {
        for (const step of MAPPED_STEPS) {
          const where = `${target}, ${core}, step ${step.number}`;
          await goTo(page, `#block=6&step=${step.number}&target=${target}&core=${core}`);
          await nextFrame(page);
          const shown = await page.evaluate(() => window.readMachine());
          assert.deepEqual([shown.target, shown.core], [target, core], where);
          assert.deepEqual(
            shown.listing.map(({ at, text }) => ({ at, text })),
            mapping.instructions.map(({ at, text }) => ({ at, text })),
            `${where}: the listing`,
          );
          // Each line of the recipe's steps names its pass and vector, an
          // add which of the three it is.
          shown.listing.forEach(({ what }, i) => {
            const ins = mapping.instructions[i];
            if (ins.vector !== undefined) {
              const label = `pass ${ins.pass} ${model.VECTORS[ins.vector]} `;
              assert.ok(what.startsWith(label), `${where}, line ${i}: ${what}`);
              if (ins.step === "vpadd") {
                assert.equal(what, `${label}add ${ins.add}`, `${where}, line ${i}`);
              }
            }
          });
          const mine = mappedTo(mapping, step);
          assert.deepEqual(shown.current, mine, `${where}: the step's instructions marked`);
          // An instruction both the step's and an operand is marked as the
          // step's.
          const operands = mine.flatMap((i) =>
            Object.values(mapping.instructions[i].reads).filter(
              (from) => Number.isInteger(from) && !mine.includes(from),
            ),
          );
          assert.deepEqual(
            shown.operands,
            [...new Set(operands)].sort((a, b) => a - b),
            `${where}: the instructions whose results they read marked`,
          );
          assert.equal(shown.inView, mine.length > 0 ? true : null, `${where}: scrolled to`);
          assert.deepEqual(
            shown.cards.map((card) => card.asm),
            mine.map((i) => mapping.instructions[i].text),
            where,
          );
          shown.cards.forEach((card, c) => {
            const ins = mapping.instructions[mine[c]];
            const [dispatch, issue, ready] = times[mine[c]];
            assert.match(
              card.cycles,
              new RegExp(
                `dispatched at cycle ${dispatch}, issued at ${issue}, ready at ${ready}\\.$`,
              ),
              where,
            );
            if (ins.step === "vpadd") {
              const writes = `writes ${ins.writes[0]}: pass ${ins.pass}'s add ${ins.add} of ${model.VECTORS[ins.vector]}`;
              assert.ok(card.registers.includes(writes), `${where}: ${card.registers}`);
            }
            for (const [register, from] of Object.entries(ins.reads)) {
              const line = card.registers.find((r) => r.startsWith(`reads ${register}:`));
              assert.ok(line, `${where}: ${ins.text} reads ${register}`);
              if (Number.isInteger(from)) {
                const by = mapping.instructions[from];
                assert.ok(
                  line.endsWith(`from ${by.at}, ready at cycle ${readies[mine[c]][register]}`),
                  `${where}: ${line}`,
                );
                // A register a load wrote holds the vector the mapping says.
                const loaded = by.vectors?.[by.writes.indexOf(register)];
                if (loaded !== undefined) {
                  assert.ok(line.includes(`: ${model.VECTORS[loaded]} as loaded, from`), line);
                }
              }
            }
          });
          // A step without instructions shows no timeline, not even its
          // axis and legend.
          assert.equal(shown.timeline, mine.length > 0, `${where}: the timeline shown`);
          assert.deepEqual(
            shown.ready,
            mine.length === 1 ? [`ready ${times[mine[0]][2]}`] : [],
            `${where}: the timeline's ready cycle`,
          );
          checkExplained(shown, mapping, core, mine, step, where);
          if (mine.length > 0) {
            assert.equal(shown.note, "", `${where}: no word of a step without instructions`);
          }
          if (step.kind === "input") {
            for (const register of Object.keys(mapping.entry)) {
              assert.match(shown.note, new RegExp(`\\b${register} holds `), `${where}: on entry`);
            }
          }
          if (mine.length === 0 && step.kind !== "input") {
            const removed = mapping.removed.filter(
              (r) => r.step === "vshr" && r.pass === step.pass,
            );
            assert.ok(removed.length > 0, `${where}: the mapping says why the step has none`);
            assert.match(shown.note, /left this step out/, where);
            for (const { vector } of removed) {
              assert.ok(shown.note.includes(`shift right of ${model.VECTORS[vector]}`), where);
            }
          }
        }
      }
    }
    await goTo(page, "#block=0&step=1");
  });

  test("logs no error", () => {
    assert.deepEqual(problems, []);
  });
});
