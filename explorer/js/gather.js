// The gather figure: the vector a gather starts from, the AND with the
// one-mask, the shift by the lane-shift vector and the three pairwise adds,
// lanes as rows and instructions as columns, each add after the lines that
// join its result lanes to the two lanes each sums. Every gathered bit is
// tagged with the lane it was loaded in. What it draws is the module's: its
// constant vectors, the lanes an add sums and where each gathered bit sits
// after each instruction (description.gathertags).
import { h, setText, svg } from "./dom.js";
import { byteSlots, fillByte } from "./byte.js";
import { vectorHolds } from "./views.js";

// The columns of a gather, in order: the vector it starts from, the AND
// with its operand, the shift with its operand, and the three adds, each
// after the lines of its pairs. near: the columns a narrow screen keeps for
// each instruction, its operands and its result. tags: the column's place
// in the module's gathertags.
const COLUMNS = [
  { key: "source", tags: 0 },
  { key: "mask", operand: true },
  { key: "vand", near: ["source", "mask", "vand"], tags: 1 },
  { key: "shift", operand: true },
  { key: "vshl", near: ["vand", "shift", "vshl"], tags: 2 },
  ...[1, 2, 3].flatMap((add) => [
    { key: `link${add}`, link: add },
    {
      key: `add${add}`,
      add,
      near: [add === 1 ? "vshl" : `add${add - 1}`, `link${add}`, `add${add}`],
      tags: 2 + add,
    },
  ]),
];

const bitsOf = (byte) => [0, 1, 2, 3, 4, 5, 6, 7].filter((bit) => (byte >> bit) & 1);

// Which lanes of the operand a pairwise add sums into each result lane, from
// the module's probes: lane i of the probed operand held bit i.
export function addPairs({ addfirst, addsecond }) {
  return addfirst.map((first, lane) => ({
    lanes: [...bitsOf(first), ...bitsOf(addsecond[lane])],
    repeat: addsecond[lane] !== 0,
  }));
}

// How many gathered bits each lane holds after add number add (1 on).
export const bitsAfterAdd = ({ gathertags }, add) =>
  gathertags[2 + add][0].filter((lane) => lane >= 0).length;

// The lines of one pairwise add: from each operand lane to the result lanes
// that sum it, dashed for the repeat.
function addLines(pairs, add) {
  const lines = pairs.flatMap(({ lanes, repeat }, to) =>
    lanes.map((from) =>
      svg("line", {
        x1: 0,
        y1: 10 * from + 5,
        x2: 40,
        y2: 10 * to + 5,
        class: repeat ? "repeat" : "first",
        "vector-effect": "non-scaling-stroke",
      }),
    ),
  );
  return svg(
    "svg",
    { viewBox: "0 0 40 80", preserveAspectRatio: "none", "aria-hidden": "true", "data-add": add },
    lines,
  );
}

// What each column shows for a step of a gather: a title (an instruction's
// as the module names it), a line under it, and the vector, as lanes or as
// the step that made it.
function gatherValues(step, description) {
  const { onemask, laneshift, kindByName, vectors, shift } = description;
  const neon = (kind) => kindByName.get(kind).neon;
  const [vand, vshl, ...adds] = step.gather.steps;
  const name = vectors[step.vector];
  const k = step.pass;
  return {
    source: {
      title: k === 0 ? `${name} as loaded` : `${name} >> ${shift * k}`,
      detail: `bit ${shift * k} in bit 0`,
      lanes: step.gather.source,
    },
    mask: { title: "one-mask", detail: "AND", lanes: onemask },
    vand: { title: neon("vand"), detail: "", step: vand },
    shift: { title: "lane-shift", detail: "shift by", lanes: laneshift },
    vshl: { title: neon("vshl"), detail: "", step: vshl },
    ...Object.fromEntries(
      adds.map((add, a) => [
        `add${a + 1}`,
        {
          title: neon("vpadd"),
          detail: `add ${a + 1} of 3: ${bitsAfterAdd(description, a + 1)} bits a lane`,
          step: add,
        },
      ]),
    ),
  };
}

// The column titles, each a title and a detail under it.
function gatherHead(cell) {
  const titles = {};
  const head = h("tr", {}, h("th", { scope: "col", class: "lane" }, "lane"));
  for (const c of COLUMNS) {
    titles[c.key] = [h("span"), h("small")];
    head.append(
      c.link
        ? cell("td", c, { class: "link" })
        : cell(
            "th",
            c,
            { scope: "col", class: c.operand ? "operand" : c.near ? "instruction" : "" },
            titles[c.key],
          ),
    );
  }
  return { head, titles };
}

// A lane's row: its number and element, a byte in every column, and on lane
// 0 the lines of each add, drawn across all eight rows.
function gatherRow(lane, cell, pairs, slots) {
  const element = h("small");
  const row = h("tr", {}, h("th", { scope: "row", class: "lane" }, String(lane), element));
  for (const c of COLUMNS) {
    if (c.link && lane === 0) {
      row.append(cell("td", c, { class: "link", rowspan: 8 }, addLines(pairs, c.link)));
    } else if (!c.link) {
      const byte = byteSlots();
      (slots[c.key] ??= []).push(byte);
      const repeat = c.add && pairs[lane].repeat;
      const classes = [c.operand ? "operand" : "", repeat ? "repeat" : ""].join(" ");
      row.append(cell("td", c, { class: classes }, byte.node));
    }
  }
  return { row, element };
}

function gatherLegend() {
  return h(
    "p",
    { class: "legend" },
    "Under each bit: the lane it was loaded in, also by colour. ",
    h("span", { class: "swatch" }, "="),
    " a sum of the first operand's lanes, ",
    h("span", { class: "swatch repeat" }, "↻"),
    " the same sum of the second operand, the same register: a repeat (hatched, dashed lines).",
  );
}

export function makeGather(description) {
  // Every cell, with its column, for mark to set.
  const marked = [];
  const cell = (tag, column, attributes, ...children) => {
    const node = h(
      tag,
      { ...attributes, class: `c-${column.key} ${attributes.class ?? ""}` },
      ...children,
    );
    marked.push({ node, column, body: tag === "td" });
    return node;
  };
  const { head, titles } = gatherHead(cell);
  const pairs = addPairs(description);
  const slots = {};
  const lanes = Array.from({ length: 8 }, (_, lane) => gatherRow(lane, cell, pairs, slots));
  const caption = h("caption");
  const table = h(
    "table",
    { class: "lanes gather" },
    caption,
    h("thead", {}, head),
    h(
      "tbody",
      {},
      lanes.map((l) => l.row),
    ),
  );

  let values = null;
  const fill = (step) => {
    values = gatherValues(step, description);
    const { vectors, loadbytes: loadBytes } = description;
    const held = vectorHolds(loadBytes, step.vector);
    const first = 16 * step.block + held.first;
    setText(
      caption,
      `Pass ${step.pass}: bit ${step.pass} of the loaded bytes, gathered from ` +
        `${vectors[step.vector]} (the ${held.half} bytes of elements ${first}-` +
        `${16 * step.block + held.last}) into one byte`,
    );
    lanes.forEach((l, lane) => setText(l.element, `e${first + lane}`));
    for (const c of COLUMNS.filter((column) => !column.link)) {
      const { title, detail, lanes: shown, step: made } = values[c.key];
      setText(titles[c.key][0], title);
      setText(titles[c.key][1], detail);
      const bytes = shown ?? made.reports[0].lanes;
      slots[c.key].forEach((byte, lane) => {
        const pair = c.add ? pairs[lane] : null;
        const note = pair ? `${pair.repeat ? "↻" : "="}${pair.lanes.join("+")}` : "";
        const tags = c.tags === undefined ? undefined : description.gathertags[c.tags][lane];
        fillByte(byte, bytes[lane], { tags, note });
      });
    }
  };

  // This step's column, the columns still to come (their values and the
  // lines of their adds hidden), and the columns a narrow screen leaves out.
  const mark = (step) => {
    const here = COLUMNS.find((c) => values[c.key]?.step === step);
    const near = new Set(here.near);
    const madeBy = (column) => values[column.link ? `add${column.link}` : column.key]?.step;
    for (const { node, column, body } of marked) {
      const made = madeBy(column);
      const current = column === here;
      node.classList.toggle("current", current);
      node.classList.toggle("far", !near.has(column.key));
      node.classList.toggle("pending", body && made !== undefined && made.index > step.index);
      if (current && body) {
        node.setAttribute("aria-current", "step");
      } else {
        node.removeAttribute("aria-current");
      }
    }
  };
  return { nodes: [table, gatherLegend()], fill, mark };
}
