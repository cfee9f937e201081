// The machine code beside the step: each of the step's instructions with
// the registers it writes and reads, each read with the cycle that register
// is ready, where a store lands, how GCC's code differs from the recipe and
// why the instruction issues when it does; or why the step has none. Then
// the listing and the timeline around the step, with the step's marks.
import { $, childrenOf, h, setData, setText } from "./dom.js";
import {
  coreName,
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

// Each register an instruction reads, with its producer and the cycle it
// is ready for the instruction on the core.
const readiesOf = (core) => (ins) =>
  ins.reads.map((read, k) => ({ ...read, ready: readyOf(core, ins, k) }));

// A card's parts, made once and filled for each instruction shown, since
// a step shows others in their place.
function makeCard() {
  const card = {
    asm: h("code"),
    at: document.createTextNode(""),
    registers: h("ul", { class: "registers" }),
    lands: h("p", { class: "lands" }),
    cycles: h("p", { class: "cycles" }),
    why: h("p", { class: "why" }),
  };
  card.node = h(
    "div",
    { class: "card" },
    h("p", { class: "asm" }, card.asm, card.at),
    card.registers,
    card.lands,
    card.cycles,
    card.why,
  );
  return card;
}

const makeRegister = () =>
  h("li", {}, document.createTextNode(""), h("code"), document.createTextNode(""));

// Each register an instruction writes and reads, in words: [verb, register,
// the rest], a read with the cycle its register is ready.
function registerRows(ins, target, readies, vectors) {
  const ready = (read) => (read.from === null ? "" : `, ready at cycle ${read.ready}`);
  return [
    ...ins.writes.map((r) => ["writes ", r, `: ${written(ins, r, vectors)}`]),
    ...readies.map((read) => [
      "reads ",
      read.register,
      `: ${readWords(read, target, vectors)}${ready(read)}`,
    ]),
  ];
}

// Text shown, or its element hidden where there is none.
function setShown(node, text) {
  setText(node, text);
  if (node.hidden !== (text === "")) {
    node.hidden = text === "";
  }
}

function fillCard(card, ins, target, core, description) {
  const t = core.times[ins.index];
  const readies = readiesOf(core)(ins);
  setText(card.asm, ins.text);
  setData(card.at, ` at ${ins.at}`);
  const rows = registerRows(ins, target, readies, description.vectors);
  childrenOf(card.registers, rows.length, makeRegister).forEach((li, i) => {
    const [verb, register, rest] = li.childNodes;
    setData(verb, rows[i][0]);
    setText(register, rows[i][1]);
    setData(rest, rows[i][2]);
  });
  setShown(card.lands, storeLands(ins, description.planes.bytes));
  setText(
    card.cycles,
    `${coreName(core.name)}: dispatched at cycle ${t.dispatch}, issued at ${t.issue}, ` +
      `ready at ${t.ready}.`,
  );
  setText(card.why, waitSentence(ins, target, core, readies));
}

// Why a step has no instruction.
function noInstruction(step, target, vectors) {
  if (step.kind === "input") {
    const held = Object.entries(target.entry).map(
      ([register, what]) => `${register} holds ${entryWords(what)}`,
    );
    return (
      "No instruction: these are the bytes in memory that the load reads. On entry to " +
      `transposeblock16, ${held.join(", ")}.`
    );
  }
  const key = stepKey(step.kind, step);
  const removed = target.removed.filter((r) => stepKey(r.step, r) === key);
  if (removed.length === 0) {
    return "The mapping names no instruction for this step.";
  }
  const what = removed.map((r) => resultOf({ ...r, kind: r.step }, vectors));
  return (
    `No instruction: GCC left this step out. The mapping lists as removed ${what.join(", ")}: ` +
    `nothing reads their results, since pass ${step.pass} is the last.`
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
    makeListing(target, description.vectors, cache);
    Object.assign(cache, { listing: target, machine: null });
  }
  const key = `${stepKey(step.kind, step) ?? step.kind} ${core.name}`;
  if (cache.machine === key) {
    return;
  }
  cache.machine = key;
  const instructions = target.byStep.get(stepKey(step.kind, step)) ?? [];
  const { vectors } = description;
  const [differsNote, cards, note] = $("instruction").children;
  setShown(differsNote, differs(instructions, target, vectors));
  // A card an instruction, each made once and kept for the steps after:
  // the first ones shown, in order.
  cache.cards ??= [];
  instructions.forEach((ins, i) => {
    cache.cards[i] ??= makeCard();
    fillCard(cache.cards[i], ins, target, core, description);
    if (cards.children[i] !== cache.cards[i].node) {
      cards.append(cache.cards[i].node);
    }
  });
  while (cards.children.length > instructions.length) {
    cards.lastElementChild.remove();
  }
  setShown(note, instructions.length > 0 ? "" : noInstruction(step, target, vectors));
  const home = instructions.length > 0 ? null : homeOf(step, blockSteps, target);
  markListing(instructions, home, cache);
  // A step without instructions has no timeline: no rows, axis or legend.
  const timeline = $("timeline");
  if (timeline.hidden !== (instructions.length === 0)) {
    timeline.hidden = instructions.length === 0;
  }
  if (instructions.length === 0) {
    return;
  }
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
