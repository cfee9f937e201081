// GCC's ARM kernel as the page's build embeds its mapping (explorer/
// machinecode.mjs writes the compact form, and reads it back with this file
// to prove it whole): every instruction of the listing, the recipe step it
// carries out, the registers it writes and reads (each read with the
// instruction that wrote it), a store's offset, and its dispatch, issue and
// ready cycle on each core model. Runs without a browser.

export const TIMES = ["dispatch", "issue", "ready"];

// The fields that name the step an instruction carries out in a block, as
// the page's steps name it too. The input bytes are no instruction.
const STEP_FIELDS = {
  load: [],
  vand: ["pass", "vector"],
  vshl: ["pass", "vector"],
  vpadd: ["pass", "vector", "add"],
  store: ["pass"],
  vshr: ["pass"],
};
export const RECIPE = Object.keys(STEP_FIELDS);
// The instructions that are no step of the recipe.
export const OTHERS = ["address", "return"];

export const stepKey = (kind, fields) =>
  STEP_FIELDS[kind] ? [kind, ...STEP_FIELDS[kind].map((f) => fields[f])].join(" ") : null;

// A core's cycles, from its timeline: for each instruction, in listing
// order, its dispatch as the count of cycles after the one before it, its
// issue after its dispatch and its ready after its issue, as whole decimal
// numbers joined by commas. No count has a limit.
const wholeNumbers = (text) => (text === "" ? [] : text.split(",").map(Number));
const allWhole = (numbers) => numbers.every((n) => Number.isSafeInteger(n) && n >= 0);

function readCycles(name, timeline, count) {
  const numbers = wholeNumbers(timeline);
  if (numbers.length !== 3 * count || !allWhole(numbers)) {
    throw new Error(`the ${name} timeline is not ${count} rows of three whole numbers`);
  }
  const times = [];
  let dispatch = 0;
  for (let i = 0; i < count; i++) {
    dispatch += numbers[3 * i];
    const issue = dispatch + numbers[3 * i + 1];
    times.push({ dispatch, issue, ready: issue + numbers[3 * i + 2] });
  }
  return times;
}

// Whether every instruction issues no earlier than the one before it: an
// in-order core, as the model times it.
const inListingOrder = (times) => times.every((t, i) => i === 0 || t.issue >= times[i - 1].issue);

// One target's mapping, from its compact form.
export function readTarget(name, data) {
  if (data.columns.join() !== TIMES.join()) {
    throw new Error(`the ${name} timeline has ${data.columns.join(", ")}, not ${TIMES.join(", ")}`);
  }
  const [at, kinds, writes, reads] = [
    data.at.split(" "),
    data.step.split(" "),
    data.writes.split(";"),
    data.reads.split(";"),
  ];
  const words = (text) => (text === "" ? [] : text.split(" "));
  const digit = (column, index) => (column[index] === "-" ? undefined : Number(column[index]));
  const instructions = data.text.split("\n").map((text, index) => {
    const kind = kinds[index];
    if (!RECIPE.includes(kind) && !OTHERS.includes(kind)) {
      throw new Error(`the ${name} listing has a ${kind} instruction, which this page cannot show`);
    }
    const ins = {
      index,
      at: at[index],
      text,
      kind,
      pass: digit(data.pass, index),
      vector: digit(data.vector, index),
      add: digit(data.add, index),
      writes: words(writes[index]),
      reads: words(reads[index]).map((read) => {
        const [register, from] = read.split("=");
        return { register, from: from === undefined ? null : Number(from) };
      }),
      value: data.values[index],
      vectors: data.vectors[index],
      offset: data.offsets[index],
    };
    ins.key = stepKey(kind, ins);
    return ins;
  });
  const byStep = new Map();
  for (const ins of instructions.filter((i) => i.key !== null)) {
    byStep.set(ins.key, [...(byStep.get(ins.key) ?? []), ins]);
  }
  const cores = {};
  for (const [core, { timeline, reads, ...figures }] of Object.entries(data.cores)) {
    const times = readCycles(`${name} ${core}`, timeline, instructions.length);
    // The cycle each register read is ready: counts back from the reader's
    // issue, read for read in listing order.
    const back = wholeNumbers(reads);
    const count = instructions.reduce((sum, ins) => sum + ins.reads.length, 0);
    if (back.length !== count || !allWhole(back)) {
      throw new Error(`the ${name} ${core} reads are not ${count} whole numbers`);
    }
    let at = 0;
    const readies = instructions.map((ins) =>
      ins.reads.map(() => times[ins.index].issue - back[at++]),
    );
    // The fewest cycles from dispatch to issue: the core's own delay.
    const soonest = Math.min(...times.map((t) => t.issue - t.dispatch));
    cores[core] = {
      ...figures,
      name: core,
      times,
      readies,
      inOrder: inListingOrder(times),
      soonest,
    };
  }
  return { ...data, name, instructions, byStep, cores };
}

// Every target's mapping, by name.
export const readMachineCode = (data) =>
  Object.fromEntries(Object.entries(data).map(([name, t]) => [name, readTarget(name, t)]));

// The cycle the register of an instruction's read number k is ready for it
// on a core: from when the instruction could issue as far as it goes.
export const readyOf = (core, ins, k) => core.readies[ins.index][k];
