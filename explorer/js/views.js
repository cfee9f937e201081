// The views of the steps that are not a gather: the block's bytes in
// memory, the four vectors as loaded, the four shifted, and the four
// single-lane stores. Each is made once (make, given the module's
// description) and filled with a step's values (fill).
import { $, h, setText, setTitle } from "./dom.js";
import { byteSlots, fillByte, hex2 } from "./byte.js";

// The block's 32 bytes in address order, low and high bytes told apart.
function makeMemory(cls = "") {
  const cells = Array.from({ length: 32 }, (_, at) => {
    const parts = [h("small", {}, String(at)), h("span", { class: "value" }), h("small")];
    return { node: h("li", { class: at & 1 ? "high" : "low" }, parts), parts };
  });
  const list = h(
    "ol",
    { class: `memory ${cls}`, start: "0", "aria-label": "The block's bytes in memory" },
    cells.map((c) => c.node),
  );
  const fill = (step, input) => {
    const bytes = input.subarray(32 * step.block, 32 * step.block + 32);
    cells.forEach(({ node, parts }, at) => {
      const element = 16 * step.block + (at >> 1);
      const half = at & 1 ? "high" : "low";
      setText(parts[1], hex2(bytes[at]));
      setText(parts[2], `e${element}`);
      setTitle(node, `byte ${at}: the ${half} byte of element ${element}`);
    });
  };
  return { node: list, fill };
}

export function makeInput() {
  const memory = makeMemory();
  const legend = h(
    "p",
    { class: "legend" },
    "Each element is two bytes, ",
    h("span", { class: "swatch low" }, "low"),
    " (solid) then ",
    h("span", { class: "swatch high" }, "high"),
    " (dashed); top: the address in the block, bottom: the element.",
  );
  return { nodes: [memory.node, legend], fill: memory.fill };
}

// Which byte of its elements a vector holds and which elements, from the
// input bytes its lanes come from (the module's load layout).
export function vectorHolds(loadBytes, vector) {
  const bytes = loadBytes[vector];
  return {
    half: bytes[0] & 1 ? "high" : "low",
    first: bytes[0] >> 1,
    last: bytes.at(-1) >> 1,
  };
}

// A table of four vectors, lanes as rows, each byte stacked: its value, a
// line of text, its bits.
function makeVectors(cls, columnClasses = []) {
  const caption = h("caption");
  const titles = [0, 1, 2, 3].map(() => [h("span"), h("small")]);
  const head = h(
    "tr",
    {},
    h("th", { scope: "col", class: "lane" }, "lane"),
    titles.map((title, v) => h("th", { scope: "col", class: columnClasses[v] ?? "" }, title)),
  );
  const slots = [];
  const rows = [];
  for (let lane = 0; lane < 8; lane++) {
    slots.push([0, 1, 2, 3].map(() => byteSlots({ stacked: true })));
    rows.push(
      h(
        "tr",
        {},
        h("th", { scope: "row", class: "lane" }, String(lane)),
        slots[lane].map((s, v) => h("td", { class: columnClasses[v] ?? "" }, s.node)),
      ),
    );
  }
  const table = h(
    "table",
    { class: `lanes ${cls}` },
    caption,
    h("thead", {}, head),
    h("tbody", {}, rows),
  );
  return { table, caption, titles, slots };
}

// The four vectors as loaded: lane i of each, with the input byte it came
// from; low bytes and high bytes drawn apart.
export function makeLoad({ vectors: names, loadbytes: loadBytes }) {
  const memory = makeMemory("wide-only");
  const holds = names.map((_, v) => vectorHolds(loadBytes, v));
  const vectors = makeVectors(
    "load",
    holds.map((held) => held.half),
  );
  setText(
    vectors.caption,
    "The four vectors as loaded: each lane holds one byte of the block, numbered under its value",
  );
  const fill = (step, input) => {
    memory.fill(step, input);
    step.reports.forEach((r, column) => {
      setText(vectors.titles[column][0], names[r.vector]);
      setText(vectors.titles[column][1], `${holds[r.vector].half} bytes`);
      r.lanes.forEach((byte, lane) => {
        fillByte(vectors.slots[lane][column], byte, {
          note: `byte ${loadBytes[r.vector][lane]}`,
        });
      });
    });
  };
  return { nodes: [memory.node, vectors.table], fill };
}

// The four vectors after the pass's shift, bit 0 marked as the next pass's
// bit unless there is none.
export function makeShift({ vectors: names, loadbytes: loadBytes, shift }, passCount) {
  const vectors = makeVectors("shift");
  const fill = (step) => {
    const last = step.pass === passCount - 1;
    const moved = shift * (step.pass + 1);
    setText(
      vectors.caption,
      last
        ? `After pass ${step.pass}, the last: the four vectors shifted right by ${shift}, not used again`
        : `After pass ${step.pass}: the four vectors shifted right by ${shift}; bit 0 is now bit ` +
            `${moved} of the loaded bytes`,
    );
    step.reports.forEach((r, column) => {
      setText(vectors.titles[column][0], `${names[r.vector]} >> ${moved}`);
      setText(vectors.titles[column][1], `${vectorHolds(loadBytes, r.vector).half} bytes`);
      r.lanes.forEach((byte, lane) => {
        fillByte(vectors.slots[lane][column], byte, { mark: last ? -1 : 0 });
      });
    });
  };
  return { nodes: [vectors.table], fill };
}

// The four single-lane stores: which byte went where, and, beside them, the
// block's share of the planes with the stored bytes outlined.
export function makeStore({ vectors: names }) {
  const caption = h("caption");
  const head = h(
    "tr",
    {},
    ["from", "lane 0", "offset", "plane", "its byte"].map((t) => h("th", { scope: "col" }, t)),
  );
  const rows = [0, 1, 2, 3].map(() => ({
    from: h("th", { scope: "row" }),
    byte: byteSlots(),
    cells: [
      h("td", { class: "offset" }),
      h("td", { class: "plane" }),
      h("td", { class: "column" }),
    ],
  }));
  const table = h(
    "table",
    { class: "lanes store" },
    caption,
    h("thead", {}, head),
    h(
      "tbody",
      {},
      rows.map((r) => h("tr", {}, r.from, h("td", {}, r.byte.node), r.cells)),
    ),
  );
  // Bit i of a stored byte is lane i's: so the plane keeps element order.
  const allBits = [0, 1, 2, 3, 4, 5, 6, 7];
  const fill = (step) => {
    const planes = [...new Set(step.reports.map((r) => r.plane))].sort((a, b) => a - b);
    setText(
      caption,
      `Pass ${step.pass}: the four single-lane stores into planes ${planes.join(" and ")}`,
    );
    step.reports.forEach((r, i) => {
      setText(rows[i].from, names[r.vector]);
      fillByte(rows[i].byte, r.lanes[0], { tags: allBits });
      const [offset, plane, column] = rows[i].cells;
      setText(offset, String(r.offset));
      setText(plane, String(r.plane));
      setText(column, String(r.byte));
    });
  };
  return { nodes: [table], fill, show: () => table.after($("blockmap-box")) };
}
