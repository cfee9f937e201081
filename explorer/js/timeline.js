// The timeline around a step on one core: the step's instructions, the
// instructions whose results they read and their neighbours in the
// listing, a row each in listing order, at a scale where a cycle can be
// read; each row thin while its instruction waits to issue and thick from
// issue to ready, with lines from each operand's ready to the issue that
// reads it, and a legend. Rows are HTML, so that their text keeps its size
// on a phone; the lines are drawn over them.
import { h, svg } from "./dom.js";

const AROUND = 2; // the rows either side of the step's instructions
const MOST = 24; // rows at most, the step's and their operands' first

// The rows to show: the step's instructions with their neighbours, and the
// instructions they read from, in listing order.
function rowsFor(instructions, count, readsOf) {
  const wanted = new Set();
  for (const ins of instructions) {
    for (let i = ins.index - AROUND; i <= ins.index + AROUND; i++) {
      if (i >= 0 && i < count) {
        wanted.add(i);
      }
    }
  }
  const producers = instructions.flatMap((ins) => readsOf(ins).map((r) => r.from));
  const first = [...instructions.map((i) => i.index), ...producers];
  const rest = [...wanted].filter((i) => !first.includes(i));
  return [...new Set([...first, ...rest])].slice(0, MOST).sort((a, b) => a - b);
}

// A tick every so many cycles, for a span of cycles.
const tickEvery = (span) => [1, 2, 5, 10, 20, 50].find((every) => span / every <= 10) ?? 100;

const legend = () =>
  h(
    "p",
    { class: "legend timeline-legend" },
    h("span", { class: "key wait" }),
    " waiting to issue, ",
    h("span", { class: "key run" }),
    " issued until its result is ready, ",
    h("span", { class: "key current" }),
    " ▶ this step's, ",
    h("span", { class: "key operand" }),
    " ○ an operand's, its line to the issue that reads it; ",
    h("span", { class: "key ready" }),
    " the cycle a register is ready.",
  );

// The timeline of a step's instructions: rows, scale and lines. readies:
// for an instruction, each register it reads with its producer and the
// cycle it is ready.
export function drawTimeline(box, target, core, instructions, readies) {
  const readsOf = (ins) => readies(ins).filter((r) => r.from !== null);
  const rows =
    instructions.length === 0 ? [] : rowsFor(instructions, target.instructions.length, readsOf);
  const times = rows.map((i) => core.times[i]);
  const start = Math.max(0, Math.min(...times.map((t) => t.dispatch)) - 1);
  const end = Math.max(...times.map((t) => t.ready)) + 1;
  const x = (cycle) => (100 * (cycle - start)) / (end - start);
  const mine = new Set(instructions.map((i) => i.index));
  const operands = new Set(instructions.flatMap((ins) => readsOf(ins).map((r) => r.from)));
  const row = (index) => {
    const t = core.times[index];
    const ins = target.instructions[index];
    const cls = mine.has(index) ? "current" : operands.has(index) ? "operand" : "";
    const bar = (kind, from, to) =>
      h("span", { class: kind, style: `left:${x(from)}%;width:${x(to) - x(from)}%` });
    return h(
      "li",
      { class: cls, "data-index": String(index) },
      h("span", { class: "at" }, ins.at),
      h(
        "span",
        {
          class: "track",
          title: `${ins.text}: dispatched ${t.dispatch}, issued ${t.issue}, ready ${t.ready}`,
        },
        bar("wait", t.dispatch, t.issue),
        bar("run", t.issue, t.ready),
      ),
    );
  };
  const every = tickEvery(end - start);
  const ticks = [];
  for (let c = Math.ceil(start / every) * every; c <= end; c += every) {
    ticks.push(h("span", { style: `left:${x(c)}%` }, String(c)));
  }
  // The lines, in a box over the tracks: x in cycles' percent, y in rows.
  const y = (index) => rows.indexOf(index) + 0.5;
  const lines = instructions.flatMap((ins) => {
    const t = core.times[ins.index];
    const own = [
      svg("line", {
        class: "ready",
        x1: x(t.ready),
        x2: x(t.ready),
        y1: 0,
        y2: rows.length,
        "vector-effect": "non-scaling-stroke",
      }),
    ];
    return own.concat(
      readsOf(ins).map((r) =>
        svg("line", {
          class: "link",
          "data-from": String(r.from),
          "data-to": String(ins.index),
          x1: x(r.ready),
          y1: y(r.from),
          x2: x(t.issue),
          y2: y(ins.index),
          "vector-effect": "non-scaling-stroke",
        }),
      ),
    );
  });
  const overlay = svg(
    "svg",
    {
      class: "links",
      viewBox: `0 0 100 ${Math.max(1, rows.length)}`,
      preserveAspectRatio: "none",
      "aria-hidden": "true",
    },
    lines,
  );
  if (instructions.length === 1) {
    const { ready } = core.times[instructions[0].index];
    // Left of its line where it would run off the chart.
    const side = x(ready) > 75 ? "ready left" : "ready";
    ticks.push(h("span", { class: side, style: `left:${x(ready)}%` }, `ready ${ready}`));
  }
  const chart = h(
    "div",
    { class: "chart" },
    h(
      "div",
      { class: "body" },
      h("ol", { class: "rows", "aria-hidden": "true" }, rows.map(row)),
      h("div", { class: "lines" }, overlay),
    ),
    h("div", { class: "axis", "aria-hidden": "true" }, ticks),
  );
  // The legend is the same for every step: made once, and kept.
  if (box.firstChild) {
    box.firstChild.replaceWith(chart);
  } else {
    box.append(chart, legend());
  }
  return { start, end };
}
