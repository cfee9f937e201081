// The machine code in words, all of it from the mapping: what an
// instruction computes and leaves in each register it writes, what each
// register it reads holds, where GCC's code differs from the recipe (a
// shift folded into one from the loaded vector, a shift left out), where a
// store lands, and why an instruction issues when it does. Runs without a
// browser.

// What the registers hold on entry.
const ENTRY_WORDS = {
  block: "the block's address",
  j: "the block's number j",
  planes: "the plane buffer's address",
  onemask: "the one-mask",
  laneshift: "the lane-shift vector",
  "return address": "the return address",
};
export const entryWords = (held) => ENTRY_WORDS[held] ?? held;

// What an instruction of the recipe does, in a few words.
const DOES = {
  vand: () => "AND",
  vshl: () => "shift left",
  vpadd: (ins) => `add ${ins.add}`,
  store: () => "store",
  vshr: () => "shift right",
};
const OTHERS = {
  load: () => "the load",
  address: (ins) => ins.value,
  return: () => "the return",
};

// What an instruction computes. vectors: the vectors' names.
export const resultOf = (ins, vectors) =>
  ins.kind in DOES
    ? `pass ${ins.pass}'s ${DOES[ins.kind](ins)} of ${vectors[ins.vector]}`
    : OTHERS[ins.kind](ins);

// What an instruction leaves in a register it writes: a loaded vector, an
// address, or its result.
export function written(ins, register, vectors) {
  const at = ins.writes.indexOf(register);
  if (ins.vectors && at >= 0 && at < ins.vectors.length) {
    return `${vectors[ins.vectors[at]]} as loaded`;
  }
  return ins.value ?? resultOf(ins, vectors);
}

// What a register an instruction reads holds: what it held on entry, or
// what the instruction that wrote it left there.
export function readWords(read, target, vectors) {
  if (read.from === null) {
    return `${entryWords(target.entry[read.register])}, on entry`;
  }
  const by = target.instructions[read.from];
  return `${written(by, read.register, vectors)}, from ${by.at}`;
}

// A shift of pass k that GCC computes from the loaded vector at once, by
// the sum of the one-bit shifts of passes 0 to k: how far, or null where
// the shift reads the shift before it, as the recipe does.
export function foldedShift(ins, target) {
  if (ins.kind !== "vshr" || ins.pass === 0) {
    return null;
  }
  const fromLoad = ins.reads.some(
    (r) => r.from !== null && target.instructions[r.from].kind === "load",
  );
  const amount = ins.text.match(/#(\d+)\s*$/);
  return fromLoad && amount ? Number(amount[1]) : null;
}

// What a line of the listing says an instruction does: its step, or the
// address it forms, or the load or the return.
export function listingLabel(ins, target, vectors) {
  if (ins.kind in DOES) {
    const folded = foldedShift(ins, target);
    const how = folded === null ? "" : ` ×${folded}`;
    return `pass ${ins.pass} ${vectors[ins.vector]} ${DOES[ins.kind](ins)}${how}`;
  }
  return ins.kind === "address" ? `= ${ins.value}` : OTHERS[ins.kind](ins);
}

// How the compiler's code for a step differs from the recipe's words, or
// "" where it does not.
export function differs(instructions, target, vectors) {
  const folded = instructions
    .map((ins) => [ins, foldedShift(ins, target)])
    .filter(([, amount]) => amount !== null);
  if (folded.length === 0) {
    return "";
  }
  const [ins, amount] = folded[0];
  const names = folded.map(([i]) => vectors[i.vector]).join(", ");
  return (
    `GCC folds the shifts: where the recipe shifts each vector right by one in every pass, ` +
    `${ins.text.split(" ")[0]} here shifts ${names} as loaded right by ${amount} at once, the ` +
    `shifts of passes 0 to ${ins.pass} in one. The lanes come out the same, and no shift waits ` +
    "for the one before it."
  );
}

// Where a store writes: its offset from the block's own byte of plane 0
// (planes + 2j), as the plane and the byte of it. planeBytes: a plane's size.
export function storeLands(ins, planeBytes) {
  if (ins.kind !== "store" || ins.offset === undefined) {
    return "";
  }
  const plane = Math.floor(ins.offset / planeBytes);
  const byte = ins.offset % planeBytes;
  return `It writes plane ${plane}, byte 2j${byte === 0 ? "" : ` + ${byte}`}: planes + 2j + ${ins.offset}.`;
}

// A core as its maker writes it: cortex-a9 is the Cortex-A9.
export const coreName = (core) => core.replace(/^cortex-a/, "Cortex-A");

// Why an instruction issues when it does, in one sentence: the operand it
// waits for, the order an in-order core keeps, the dispatch an out-of-order
// core makes in listing order, or else a unit the model holds it for.
// readies: each register it reads with the instruction that wrote it (null
// for what it held on entry) and the cycle it is ready.
export function waitSentence(ins, target, core, readies) {
  const t = core.times[ins.index];
  const name = coreName(core.name);
  const last = readies.filter((r) => r.from !== null).sort((a, b) => b.ready - a.ready)[0];
  if (last && t.issue <= last.ready) {
    return (
      `It issues at cycle ${t.issue}, as soon as the operand it waits for is ready: ` +
      `${last.register}, at cycle ${last.ready}.`
    );
  }
  const ready = last
    ? `its operands are ready by cycle ${last.ready}`
    : "it reads nothing the block computes";
  const before = target.instructions[ins.index - 1];
  const after = before ? core.times[before.index].issue : null;
  if (core.inOrder && before && t.issue - after <= 1) {
    return (
      `It issues at cycle ${t.issue}, though ${ready}: the ${name} issues in listing order, ` +
      `and the instruction before it, at ${before.at}, issues at ${after}.`
    );
  }
  if (!core.inOrder && t.issue - t.dispatch <= core.soonest) {
    return (
      `It issues at cycle ${t.issue}, as soon as the ${name} can after dispatching it at ` +
      `${t.dispatch}, though ${ready}: the core dispatches in listing order, a few ` +
      "instructions a cycle, and issues out of it."
    );
  }
  const order = core.inOrder && before ? ` and the instruction before it issues at ${after}` : "";
  return (
    `It issues at cycle ${t.issue}, though ${ready}${order}: the model holds it for a unit ` +
    "it needs, which llvm-mca's timeline does not name."
  );
}
