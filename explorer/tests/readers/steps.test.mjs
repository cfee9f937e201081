// The reports grouped into steps in Node, without a browser, by a recipe of
// the test's own, smaller than the kernel's: the steps walk the recipe, the
// ones before the passes in none, each gather knows where it started and
// which add is which; and reports that do not follow the recipe are refused.
// (The browser tests walk the kernel's own recipe, step by step.)
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { indexSteps, shapeOf, stepsOf } from "../../js/steps.js";

// Two vectors, two passes: a gather of one AND and two adds for each, the
// stores in the order 1, 0.
const RECIPE = {
  vectors: ["a", "b"],
  passes: 2,
  before: [["load", [0, 1]]],
  pass: [
    ["vand", [0]],
    ["vpadd", [0]],
    ["vpadd", [0]],
    ["vand", [1]],
    ["vpadd", [1]],
    ["vpadd", [1]],
    ["store", [1, 0]],
    ["vshr", [0, 1]],
  ],
};

// The reports a kernel following the recipe makes over two blocks: each
// one's lanes name it, and the stores' reports print a line.
function reportsOf(recipe) {
  const reports = [];
  const report = (kind, block, pass, vector) =>
    reports.push({
      index: reports.length,
      kind,
      block,
      pass,
      vector,
      lanes: [reports.length],
      text: kind === "store" ? `${block}:${pass}:${vector}\n` : "",
    });
  for (const block of [0, 1]) {
    for (const [kind, vectors] of recipe.before) {
      vectors.forEach((v) => report(kind, block, 0, v));
    }
    for (let pass = 0; pass < recipe.passes; pass++) {
      for (const [kind, vectors] of recipe.pass) {
        vectors.forEach((v) => report(kind, block, pass, v));
      }
    }
  }
  return reports;
}

describe("the reports grouped into the recipe's steps", () => {
  const reports = reportsOf(RECIPE);
  const steps = stepsOf(reports, RECIPE);
  const block1 = steps.filter((s) => s.block === 1);

  test("each block: its input, the steps before the passes, then each pass's", () => {
    const kinds = [
      "input",
      "load",
      ...Array(2)
        .fill(RECIPE.pass.map(([kind]) => kind))
        .flat(),
    ];
    for (const block of [0, 1]) {
      const mine = steps.filter((s) => s.block === block);
      assert.deepEqual(
        mine.map((s) => s.kind),
        kinds,
      );
      assert.deepEqual(
        mine.map((s) => s.number),
        kinds.map((_, i) => i + 1),
      );
      assert.deepEqual(
        mine.map((s) => s.pass),
        [null, null, ...Array(8).fill(0), ...Array(8).fill(1)],
      );
    }
    assert.deepEqual(
      steps.map((s) => s.index),
      steps.map((_, i) => i),
    );
  });

  test("a step takes a report for each of its vectors, in the recipe's order", () => {
    const store = block1.find((s) => s.kind === "store" && s.pass === 1);
    assert.deepEqual(
      store.reports.map((r) => r.vector),
      [1, 0],
    );
    assert.equal(store.text, "1:1:1\n1:1:0\n");
    assert.equal(store.done, store.reports[1].index + 1);
    const input = block1[0];
    assert.deepEqual(input.reports, []);
    assert.equal(input.done, block1[1].reports[0].index);
  });

  test("a gather starts from the vector the load or the last shift left, its adds counted", () => {
    const [load] = block1.filter((s) => s.kind === "load");
    const shift = block1.find((s) => s.kind === "vshr" && s.pass === 0);
    for (const pass of [0, 1]) {
      const gather = block1.filter((s) => s.pass === pass && s.gather?.steps[0].vector === 1);
      assert.equal(gather.length, 3);
      assert.ok(gather.every((s) => s.gather === gather[0].gather));
      assert.deepEqual(gather[0].gather.steps, gather);
      assert.deepEqual(
        gather.map((s) => s.add),
        [0, 1, 2],
      );
      const from = pass === 0 ? load : shift;
      assert.deepEqual(gather[0].gather.source, from.reports[1].lanes);
    }
    assert.ok(block1.filter((s) => s.reports.length !== 1).every((s) => s.gather === null));
  });

  test("the passes indexed, the steps before them in none", () => {
    const blocks = indexSteps(steps);
    assert.deepEqual(blocks[1].passes, [
      { first: block1[2].index, last: block1[9].index },
      { first: block1[10].index, last: block1[17].index },
    ]);
    assert.deepEqual(shapeOf(steps, blocks), {
      blocks: 2,
      steps: 18,
      passes: [
        [3, 10],
        [11, 18],
      ],
    });
  });

  const REFUSED = [
    [
      "two reports exchanged",
      (rs) => [...rs.slice(0, 4), rs[5], rs[4], ...rs.slice(6)],
      /reported a vand of vector 1 in block 0 where the recipe has a vpadd of vector 0 in block 0/,
    ],
    [
      "a store of the vectors in another order",
      (rs) => rs.map((r) => (r.kind === "store" ? { ...r, vector: 1 - r.vector } : r)),
      /reported a store of vector 0 in block 0 where the recipe has a store of vector 1/,
    ],
    [
      "a report of another pass",
      (rs) => rs.map((r, i) => (i === 12 ? { ...r, pass: 0 } : r)),
      /reported a vand of pass 0 in pass 1/,
    ],
    ["a block cut short", (rs) => rs.slice(0, -1), /reported nothing where the recipe has a vshr/],
  ];
  for (const [what, change, error] of REFUSED) {
    test(`refused: ${what}`, () => {
      assert.throws(() => stepsOf(change(reports), RECIPE), error);
    });
  }
});
