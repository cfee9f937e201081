// The timeline around a step on one core: the step's instructions, the
// instructions whose results they read and their neighbours in the
// listing, a row each in listing order, at a scale where a cycle can be
// read; each row thin while its instruction waits to issue and thick from
// issue to ready, with lines from each operand's ready to the issue that
// reads it, and a legend. Rows are HTML, so that their text keeps its size
// on a phone; the lines are drawn over them.
import { childrenOf, h, setAttribute, setClass, setText, setTitle, svg } from "./dom.js";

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

// The chart's parts, made once and kept, so that a step changes only what
// differs in them: the rows, the lines drawn over them and the axis.
function chartOf(box) {
  if (!box.firstChild) {
    const chart = h(
      "div",
      { class: "chart" },
      h(
        "div",
        { class: "body" },
        h("ol", { class: "rows", "aria-hidden": "true" }),
        h(
          "div",
          { class: "lines" },
          svg("svg", { class: "links", preserveAspectRatio: "none", "aria-hidden": "true" }),
        ),
      ),
      h("div", { class: "axis", "aria-hidden": "true" }),
    );
    box.append(chart, legend());
  }
  const [rows, overlay, axis] = [".rows", ".links", ".axis"].map((s) => box.querySelector(s));
  return { rows, overlay, axis };
}

const makeRow = () =>
  h(
    "li",
    {},
    h("span", { class: "at" }),
    h("span", { class: "track" }, h("span", { class: "wait" }), h("span", { class: "run" })),
  );

const makeLine = () => svg("line", { "vector-effect": "non-scaling-stroke" });

// Sets an element's attributes, each only where it differs; null takes
// one away.
function attributes(node, values) {
  for (const [name, value] of Object.entries(values)) {
    if (value === null) {
      node.removeAttribute(name);
    } else {
      setAttribute(node, name, String(value));
    }
  }
}

// The timeline of a step's instructions, one at least: rows, scale and
// lines. readies: for an instruction, each register it reads with its
// producer and the cycle it is ready.
export function drawTimeline(box, target, core, instructions, readies) {
  const readsOf = (ins) => readies(ins).filter((r) => r.from !== null);
  const rows = rowsFor(instructions, target.instructions.length, readsOf);
  const times = rows.map((i) => core.times[i]);
  const start = Math.max(0, Math.min(...times.map((t) => t.dispatch)) - 1);
  const end = Math.max(...times.map((t) => t.ready)) + 1;
  const x = (cycle) => (100 * (cycle - start)) / (end - start);
  const mine = new Set(instructions.map((i) => i.index));
  const operands = new Set(instructions.flatMap((ins) => readsOf(ins).map((r) => r.from)));
  const chart = chartOf(box);
  const span = (from, to) => `left:${x(from)}%;width:${x(to) - x(from)}%`;
  childrenOf(chart.rows, rows.length, makeRow).forEach((row, r) => {
    const index = rows[r];
    const t = core.times[index];
    const ins = target.instructions[index];
    const [at, track] = row.children;
    setClass(row, mine.has(index) ? "current" : operands.has(index) ? "operand" : "");
    setAttribute(row, "data-index", String(index));
    setText(at, ins.at);
    setTitle(track, `${ins.text}: dispatched ${t.dispatch}, issued ${t.issue}, ready ${t.ready}`);
    setAttribute(track.children[0], "style", span(t.dispatch, t.issue));
    setAttribute(track.children[1], "style", span(t.issue, t.ready));
  });
  const every = tickEvery(end - start);
  const ticks = [];
  // None so near the chart's right edge that half its number would be cut
  // off.
  for (let c = Math.ceil(start / every) * every; x(c) <= 96; c += every) {
    ticks.push({ cls: "", at: c, text: String(c) });
  }
  if (instructions.length === 1) {
    const { ready } = core.times[instructions[0].index];
    // Left of its line where it would run off the chart.
    ticks.push({ cls: x(ready) > 75 ? "ready left" : "ready", at: ready, text: `ready ${ready}` });
  }
  childrenOf(chart.axis, ticks.length, () => h("span")).forEach((tick, i) => {
    setClass(tick, ticks[i].cls);
    setAttribute(tick, "style", `left:${x(ticks[i].at)}%`);
    setText(tick, ticks[i].text);
  });
  // The lines, in a box over the tracks: x in cycles' percent, y in rows.
  const y = (index) => rows.indexOf(index) + 0.5;
  const lines = instructions.flatMap((ins) => {
    const t = core.times[ins.index];
    const own = {
      class: "ready",
      "data-from": null,
      "data-to": null,
      x1: x(t.ready),
      x2: x(t.ready),
      y1: 0,
      y2: rows.length,
    };
    return [own].concat(
      readsOf(ins).map((r) => ({
        class: "link",
        "data-from": r.from,
        "data-to": ins.index,
        x1: x(r.ready),
        y1: y(r.from),
        x2: x(t.issue),
        y2: y(ins.index),
      })),
    );
  });
  attributes(chart.overlay, { viewBox: `0 0 100 ${Math.max(1, rows.length)}` });
  childrenOf(chart.overlay, lines.length, makeLine).forEach((line, i) =>
    attributes(line, lines[i]),
  );
  return { start, end };
}
