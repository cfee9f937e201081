// The machine code beside the step: each of the step's instructions with
// the registers it writes and reads, each read with the cycle that register
// is ready, where a store lands, how GCC's code differs from the recipe and
// why the instruction issues when it does; or why the step has none. Then
// the listing and the timeline around the step, with the step's marks.
import { $, h, setText } from "./dom.js";
import {
  differs,
  entryWords,
  readWords,
  resultOf,
  storeLands,
  waitSentence,
  written,
} from "./explain.js";
import { makeListing, markListing } from "./listing.js";
import { readyOf, stepKey } from "./machine.js";
import { drawTimeline } from "./timeline.js";

export const coreName = (core) => core.replace(/^cortex-a/, "Cortex-A");

// Each register an instruction reads, with its producer and the cycle it
// is ready for the instruction on the core.
const readiesOf = (core) => (ins) =>
  ins.reads.map((read, k) => ({ ...read, ready: readyOf(core, ins, k) }));

function instructionCard(ins, target, core, description) {
  const { vectors, planes } = description;
  const t = core.times[ins.index];
  const readies = readiesOf(core)(ins);
  const ready = (read) => (read.from === null ? "" : `, ready at cycle ${read.ready}`);
  const lands = storeLands(ins, planes.bytes);
  return h(
    "div",
    { class: "card" },
    h("p", { class: "asm" }, h("code", {}, ins.text), ` at ${ins.at}`),
    h(
      "ul",
      { class: "registers" },
      ins.writes.map((r) =>
        h("li", {}, "writes ", h("code", {}, r), `: ${written(ins, r, vectors)}`),
      ),
      readies.map((read) =>
        h(
          "li",
          {},
          "reads ",
          h("code", {}, read.register),
          `: ${readWords(read, target, vectors)}${ready(read)}`,
        ),
      ),
    ),
    lands ? h("p", { class: "lands" }, lands) : "",
    h(
      "p",
      { class: "cycles" },
      `${coreName(core.name)}: dispatched at cycle ${t.dispatch}, issued at ${t.issue}, ` +
        `ready at ${t.ready}.`,
    ),
    h("p", { class: "why" }, waitSentence(ins, target, core, readies)),
  );
}

function noInstruction(step, target, vectors) {
  if (step.kind === "input") {
    const held = Object.entries(target.entry).map(
      ([register, what]) => `${register} holds ${entryWords(what)}`,
    );
    return h(
      "p",
      {},
      "No instruction: these are the bytes in memory that the load reads. On entry to " +
        `transposeblock16, ${held.join(", ")}.`,
    );
  }
  const key = stepKey(step.kind, step);
  const removed = target.removed.filter((r) => stepKey(r.step, r) === key);
  if (removed.length === 0) {
    return h("p", {}, "The mapping names no instruction for this step.");
  }
  const what = removed.map((r) => resultOf({ ...r, kind: r.step }, vectors));
  return h(
    "p",
    {},
    `No instruction: GCC left this step out. The mapping lists as removed ${what.join(", ")}: ` +
      `nothing reads their results, since pass ${step.pass} is the last.`,
  );
}

// The instruction the listing's Tab stop goes to for a step with none: the
// last instruction of the nearest step before it in the block that has
// one, or the first of the nearest after it.
function homeOf(step, blockSteps, target) {
  const at = blockSteps.indexOf(step);
  const has = (s) => target.byStep.get(stepKey(s.kind, s)) ?? [];
  const before = blockSteps
    .slice(0, at)
    .reverse()
    .find((s) => has(s).length > 0);
  if (before) {
    return has(before).at(-1).index;
  }
  const after = blockSteps.slice(at + 1).find((s) => has(s).length > 0);
  return after ? has(after)[0].index : null;
}

// The machine code for a step of the block (blockSteps): the listing made
// again only for another target, the rest for another step or core.
// cache: what was drawn last.
export function drawMachine(step, blockSteps, target, core, description, cache) {
  if (cache.listing !== target) {
    makeListing(target, description.vectors);
    Object.assign(cache, { listing: target, marked: [], machine: null });
  }
  const key = `${stepKey(step.kind, step) ?? step.kind} ${core.name}`;
  if (cache.machine === key) {
    return;
  }
  cache.machine = key;
  const instructions = target.byStep.get(stepKey(step.kind, step)) ?? [];
  const { vectors } = description;
  const difference = differs(instructions, target, vectors);
  $("instruction").replaceChildren(
    difference ? h("p", { class: "differs" }, difference) : "",
    ...(instructions.length > 0
      ? instructions.map((ins) => instructionCard(ins, target, core, description))
      : [noInstruction(step, target, vectors)]),
  );
  const home = instructions.length > 0 ? null : homeOf(step, blockSteps, target);
  markListing(instructions, home, cache);
  drawTimeline($("timeline-chart"), target, core, instructions, readiesOf(core));
  setText(
    $("timeline-caption"),
    `${coreName(core.name)} as llvm-mca ${target.mca} models it: a block run alone takes ` +
      `${core.cycles} cycles (${core.block} among others; floor ${core.floor}); ` +
      `${core.inOrder ? "it issues in listing order" : "it issues out of listing order"}. ` +
      "Around this step: its instructions, those whose results they read and their neighbours " +
      "in the listing, a row each.",
  );
}
