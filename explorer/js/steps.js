// The module's reports grouped into the steps a reader walks, numbered 1 on
// within each block: the block's input bytes, then the steps of the recipe
// the module gives (see recipe.h): those before the passes, then each
// pass's. A step is one instruction on one vector, or the same instruction
// on several, and takes a report for each.

// A step of one kind from its reports; done is the count of reports made
// once it has run, at the count made before it when it has none (the
// input). A step before the passes has no pass.
function newStep(kind, block, pass, reports, before) {
  return {
    kind,
    block,
    pass,
    vector: reports[0]?.vector ?? null,
    reports,
    done: reports.length > 0 ? reports.at(-1).index + 1 : before,
    text: reports.map((r) => r.text).join(""),
    index: 0,
    number: 0,
    gather: null,
    add: 0,
  };
}

// The reports of one step of the recipe, from reports[at] on, or an error
// that names the first that does not follow it.
function reportsOf(reports, at, [kind, vectors], block, pass) {
  const mine = reports.slice(at, at + vectors.length);
  vectors.forEach((vector, i) => {
    const r = mine[i];
    if (!r || r.kind !== kind || r.vector !== vector || r.block !== block) {
      const got = r ? `a ${r.kind} of vector ${r.vector} in block ${r.block}` : "nothing";
      throw new Error(
        `the kernel reported ${got} where the recipe has a ${kind} of vector ${vector} in ` +
          `block ${block}`,
      );
    }
    if (pass !== null && r.pass !== pass) {
      throw new Error(`the kernel reported a ${kind} of pass ${r.pass} in pass ${pass}`);
    }
  });
  return mine;
}

// The steps of a run, walking recipe block by block. A step on one vector
// is part of that vector's gather, the steps on it alone in a row; it knows
// its whole gather: the vector it started from, as the load or the shift
// before it left it, and its steps, and a vpadd which add of them it is.
export function stepsOf(reports, recipe) {
  const walk = [
    ...recipe.before.map((step) => [step, null]),
    ...Array.from({ length: recipe.passes }, (_, pass) =>
      recipe.pass.map((step) => [step, pass]),
    ).flat(),
  ];
  const steps = [];
  for (let at = 0; at < reports.length;) {
    const { block } = reports[at];
    steps.push(newStep("input", block, null, [], at));
    for (const [step, pass] of walk) {
      const mine = reportsOf(reports, at, step, block, pass);
      at += mine.length;
      steps.push(newStep(step[0], block, pass, mine, at));
    }
  }
  const vectors = [];
  let gather = null;
  for (const step of steps) {
    if (step.reports.length === 1) {
      if (gather?.vector !== step.vector || gather.pass !== step.pass) {
        gather = { vector: step.vector, pass: step.pass, source: vectors[step.vector], steps: [] };
      }
      gather.steps.push(step);
      step.gather = gather;
      step.add = step.kind === "vpadd" ? gather.steps.filter((s) => s.kind === "vpadd").length : 0;
    } else {
      gather = null;
    }
    if (step.kind === "load" || step.kind === "vshr") {
      for (const report of step.reports) {
        vectors[report.vector] = report.lanes;
      }
    }
  }
  steps.forEach((step, index) => {
    step.index = index;
    step.number = steps[index - 1]?.block === step.block ? steps[index - 1].number + 1 : 1;
  });
  return steps;
}

// Where each block and each pass starts and ends, by step index.
export function indexSteps(steps) {
  const blocks = [];
  for (const step of steps) {
    const block = (blocks[step.block] ??= { first: step.index, passes: [] });
    block.last = step.index;
    if (step.pass !== null) {
      const pass = (block.passes[step.pass] ??= { first: step.index });
      pass.last = step.index;
    }
  }
  return blocks;
}

// The numbers a link's place is read against: how many blocks and passes,
// the steps of a block, and the step numbers of each pass.
export function shapeOf(steps, blocks) {
  const { first, last, passes } = blocks[0];
  return {
    blocks: blocks.length,
    steps: last - first + 1,
    passes: passes.map((p) => [steps[p.first].number, steps[p.last].number]),
  };
}
