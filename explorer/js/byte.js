// A byte as the figure shows it: its value in hexadecimal and its eight
// bits, bit 7 first, side by side; under the value an optional note, under
// the bits the lane each gathered bit was loaded in. Stacked, narrower: the
// value and a line of text above the bits. The parts are made once
// (byteSlots) and filled for each byte shown (fillByte).
import { h, setClass, setText, setTitle } from "./dom.js";

export const hex2 = (byte) => byte.toString(16).padStart(2, "0");
const NO_TAGS = [];

export function byteSlots({ stacked = false } = {}) {
  const slot = () => h("span");
  const slots = {
    value: h("span", { class: "value" }),
    bits: Array.from({ length: 8 }, slot),
    lanes: stacked ? [] : Array.from({ length: 8 }, slot),
    note: h("span", { class: stacked ? "under" : "note" }),
  };
  slots.bitsBox = h("span", { class: "bits" }, slots.bits);
  slots.lanesBox = stacked ? "" : h("span", { class: "tags" }, slots.lanes);
  slots.node = h(
    "div",
    { class: stacked ? "byte stacked" : "byte" },
    slots.value,
    slots.bitsBox,
    slots.note,
    slots.lanesBox,
  );
  return slots;
}

const tagWords = (tags) => {
  const bits = tags.flatMap((lane, bit) => (lane < 0 ? [] : [bit]));
  return bits.length === 0
    ? "no gathered bit"
    : `bits ${bits.join(", ")} from lanes ${bits.map((b) => tags[b]).join(", ")}`;
};

// Fills a byte's parts: tags[bit] is the lane that bit was loaded in (or
// -1), note the text beside the value, mark a bit to mark (or -1).
export function fillByte(slots, byte, { tags = NO_TAGS, note = "", mark = -1 } = {}) {
  setText(slots.value, hex2(byte));
  setText(slots.note, note);
  for (let i = 0; i < 8; i++) {
    const bit = 7 - i;
    const lane = tags[bit] ?? -1;
    const cls = lane < 0 ? (bit === mark ? "next" : "") : `l${lane}`;
    setText(slots.bits[i], String((byte >> bit) & 1));
    setClass(slots.bits[i], cls);
    if (slots.lanes.length > 0) {
      setText(slots.lanes[i], lane < 0 ? "\u00a0" : String(lane));
      setClass(slots.lanes[i], cls);
    }
  }
  setTitle(slots.bitsBox, `binary ${byte.toString(2).padStart(8, "0")}`);
  if (slots.lanesBox) {
    setTitle(slots.lanesBox, tagWords(tags));
  }
}
