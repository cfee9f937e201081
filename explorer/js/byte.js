// A byte as the figure shows it: its value in hexadecimal and its eight
// bits, bit 7 first, side by side; under the value an optional note, under
// the bits the lane each gathered bit was loaded in. Stacked, narrower: the
// value and a line of text above the bits. The parts are made once
// (byteSlots) and filled for each byte shown (fillByte).
import { h, setAttribute, setData, setText, setTitle } from "./dom.js";

export const hex2 = (byte) => byte.toString(16).padStart(2, "0");
const NO_TAGS = [];

// A byte's bits and lane tags are each one line of text, a character a
// bit, with the lanes' colours painted behind them: a few nodes a byte
// rather than one a bit, since a step lays out and paints again every
// byte it changes.
export function byteSlots({ stacked = false } = {}) {
  const text = () => document.createTextNode("");
  const slots = {
    value: h("span", { class: "value" }),
    // The bits before the marked one, the marked one, the bits after it.
    bits: [text(), h("span", { class: "next" }), text()],
    lanes: stacked ? null : text(),
    note: h("span", { class: stacked ? "under" : "note" }),
  };
  slots.bitsBox = h("span", { class: "bits" }, slots.bits);
  slots.lanesBox = stacked ? null : h("span", { class: "tags" }, slots.lanes);
  // Two lines of text, not a grid: a step lays out its bytes fastest so.
  const lines = stacked
    ? [slots.value, slots.note, h("br"), slots.bitsBox]
    : [slots.value, slots.bitsBox, h("br"), slots.note, slots.lanesBox];
  slots.node = h("div", { class: stacked ? "byte stacked" : "byte" }, lines);
  return slots;
}

const tagWords = (tags) => {
  const bits = tags.flatMap((lane, bit) => (lane < 0 ? [] : [bit]));
  return bits.length === 0
    ? "no gathered bit"
    : `bits ${bits.join(", ")} from lanes ${bits.map((b) => tags[b]).join(", ")}`;
};

// Behind a byte's bits and tags, each bit's cell (0.5rem wide, as .bits
// and .tags set their characters) in its lane's colour; lanes: bit 7's
// first.
function laneColours(lanes) {
  if (lanes.every((lane) => lane < 0)) {
    return "none";
  }
  const cells = lanes.map((lane, i) => {
    const colour = lane < 0 ? "transparent" : `var(--lane${lane})`;
    return `${colour} ${i / 2}rem ${(i + 1) / 2}rem`;
  });
  return `linear-gradient(90deg,${cells.join(",")})`;
}

// Fills a byte's parts: tags[bit] is the lane that bit was loaded in (or
// -1), note the text beside the value, mark a bit to mark (or -1).
export function fillByte(slots, byte, { tags = NO_TAGS, note = "", mark = -1 } = {}) {
  const binary = byte.toString(2).padStart(8, "0");
  const lanes = [7, 6, 5, 4, 3, 2, 1, 0].map((bit) => tags[bit] ?? -1);
  const cut = mark < 0 ? 8 : 7 - mark;
  const [before, marked, after] = slots.bits;
  setText(slots.value, hex2(byte));
  setText(slots.note, note);
  setData(before, binary.slice(0, cut));
  setText(marked, binary.slice(cut, cut + 1));
  setData(after, binary.slice(cut + 1));
  setTitle(slots.bitsBox, `binary ${binary}`);
  setAttribute(slots.node, "style", `--lanes:${laneColours(lanes)}`);
  if (slots.lanes) {
    setData(slots.lanes, lanes.map((lane) => (lane < 0 ? "\u00a0" : String(lane))).join(""));
    setTitle(slots.lanesBox, tagWords(tags));
  }
}
