// The step in words: where it is, which instruction, what it does, and the
// code that runs it in this page, as the module names them.
import { h } from "./dom.js";
import { bitsAfterAdd } from "./gather.js";

// What each kind of step does; the kinds are the module's.
const EXPLANATION = {
  input: () =>
    "The block's 32 bytes in memory: 16 little-endian elements, each a low byte and then a " +
    "high byte.",
  load: () =>
    "One vld2.8 with four D registers reads the 32 bytes as 16 two-byte structures and splits " +
    "them: the low bytes (even addresses) go to lo[0] and hi[0], the high bytes (odd " +
    "addresses) to lo[1] and hi[1]. Each lane holds one byte of one element, the byte's " +
    "address in the block written under it.",
  vand: (step, d) =>
    "AND with the one-mask vector (1 in every lane): each lane keeps only its bit 0, which " +
    `holds bit ${d.shift * step.pass} of the loaded byte. Each such bit is tagged with the lane ` +
    "it came from.",
  vshl: () =>
    "Shift each lane left by its own amount, the lane-shift vector's lane: 0, 1, …, 7. Lane " +
    "i's bit moves to bit i, so no two lanes now have a bit in the same place.",
  vpadd: (step, d) => {
    const bits = bitsAfterAdd(d, step.add);
    const whole = bits === 8 ? ": the whole gathered byte, in every lane" : "";
    return (
      "Pairwise add, with one register as both operands. Lanes 0-3 are the sums of the lane " +
      "pairs (0,1), (2,3), (4,5), (6,7) of the first operand, lanes 4-7 the same sums of the " +
      "second, which is the same register: a repeat. The lines show the pairs. The bits sit " +
      "in different places, so a sum never carries: it collects its lanes' bits. After this " +
      `add each lane holds ${bits} of the eight gathered bits${whole}.`
    );
  },
  store: () =>
    "Store lane 0 of each gathered vector, one byte each, straight to its place in the plane " +
    "buffer: bit i of the byte is element i's bit, the order a plane keeps.",
  vshr: (step, d, passCount) =>
    step.pass === passCount - 1
      ? `Shift every lane right by ${d.shift}. This was the last pass: the block is done and ` +
        "these vectors are not used again."
      : `Shift every lane right by ${d.shift}, so that bit ${d.shift * (step.pass + 1)} of the ` +
        `loaded bytes is in bit 0 for pass ${step.pass + 1}.`,
};
export const KINDS = Object.keys(EXPLANATION).filter((kind) => kind !== "input");

export const explanation = (step, description, passCount) =>
  EXPLANATION[step.kind](step, description, passCount);

// Where the step is, and which instruction.
export function position(step, description, stepsPerBlock) {
  const where = [`Block ${step.block}`, `step ${step.number} of ${stepsPerBlock}`];
  if (step.kind === "input") {
    return `${where.join(", ")}: the input bytes`;
  }
  if (step.pass !== null) {
    where.push(`pass ${step.pass}`);
  }
  if (step.gather) {
    where.push(description.vectors[step.vector]);
  }
  const nth = step.kind === "vpadd" ? `, add ${step.add} of 3` : "";
  return `${where.join(", ")}: ${description.kindByName.get(step.kind).neon}${nth}`;
}

// What runs the instruction in this page: the layer's operation and its
// code, as the module gives them.
export function here(step, description, layer) {
  if (step.kind === "input") {
    return [h("p", {}, "Nothing runs yet: the load comes next.")];
  }
  const kind = description.kindByName.get(step.kind);
  const times = step.reports.length;
  const layerName = layer === "simd128" ? "WebAssembly SIMD128" : "portable";
  return [
    h(
      "p",
      {},
      h("code", {}, kind.neon),
      " is an ARM NEON instruction, which the kernel is written for. Here the ",
      layerName,
      " layer's ",
      h("code", {}, kind.operation),
      times > 1 ? ` runs it, ${times} times (once a vector), as:` : " runs it as:",
    ),
    h(
      "ul",
      { class: "code" },
      kind.here.map(([code, count, what]) =>
        h("li", {}, h("code", {}, code), count > 1 ? ` ×${count}` : "", `: ${what}`),
      ),
    ),
  ];
}
