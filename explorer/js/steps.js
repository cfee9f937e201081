// The module's reports grouped into the steps a reader walks, numbered 1 on
// within each block: the block's input bytes, its four loads as one step,
// each instruction of a gather as a step of its own, and each pass's four
// stores and four shifts as one step each.

const GROUPED = new Set(["load", "store", "vshr"]);
const GATHERED = new Set(["vand", "vshl", "vpadd"]);

// A step of one kind from its first report; done is the count of reports
// made once it has run (none of its own for the input).
function newStep(kind, report, reports) {
  const { block, pass, vector } = report;
  return {
    kind,
    block,
    pass,
    vector,
    reports,
    done: reports.length > 0 ? report.index + 1 : report.index,
    text: reports.length > 0 ? report.text : "",
    index: 0,
    number: 0,
    gather: null,
    add: 0,
  };
}

// The steps of a run. A gather step also knows its whole gather: the vector
// it started from and its five instructions.
export function stepsOf(reports) {
  const steps = [];
  let vectors = [];
  let gather = null;
  let last = null;
  for (const report of reports) {
    const { kind, block, pass, vector } = report;
    const more = last?.kind === kind && last.block === block && last.pass === pass;
    if (GROUPED.has(kind) && more) {
      last.reports.push(report);
      last.text += report.text;
      last.done = report.index + 1;
    } else {
      if (kind === "load") {
        steps.push(newStep("input", report, []));
        vectors = [];
      }
      last = newStep(kind, report, [report]);
      steps.push(last);
    }
    if (kind === "vand") {
      gather = { source: vectors[vector], steps: [] };
    }
    if (GATHERED.has(kind)) {
      gather.steps.push(last);
      last.gather = gather;
      last.add = kind === "vpadd" ? gather.steps.length - 2 : 0;
    }
    if (kind === "load" || kind === "vshr") {
      vectors[vector] = report.lanes;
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
    if (step.kind !== "input" && step.kind !== "load") {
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
