// The step's figure, its words beside it and the trace under it. Each kind
// of step has its view, made once and put in the figure the first time it
// is needed; a gather's view is filled once for its five steps and marked
// for each. The views not in use are hidden.
import { $, h, setText } from "./dom.js";
import { makeGather } from "./gather.js";
import { makeInput, makeLoad, makeShift, makeStore } from "./views.js";
import { explanation, here, position } from "./words.js";

const VIEWS = {
  input: { make: makeInput },
  load: { make: makeLoad },
  vand: { make: makeGather, shared: "gather" },
  vshl: { make: makeGather, shared: "gather" },
  vpadd: { make: makeGather, shared: "gather" },
  store: { make: makeStore },
  vshr: { make: makeShift },
};

function viewFor(kind, description, passCount, cache) {
  const name = VIEWS[kind].shared ?? kind;
  cache.views ??= {};
  if (!cache.views[name]) {
    const view = VIEWS[kind].make(description, passCount);
    view.box = h("div", { class: `view view-${name}`, hidden: true }, view.nodes);
    $("figure").append(view.box);
    cache.views[name] = view;
  }
  return cache.views[name];
}

// run: the kernel's layer and description, the input, the steps and their
// blocks; cache: what was drawn last.
export function drawStep(step, run, cache) {
  const { description, layer, input, passCount, stepsPerBlock } = run;
  setText($("position"), position(step, description, stepsPerBlock));
  setText($("explanation"), explanation(step, description, passCount));
  const hereKey = `${layer} ${step.kind} ${step.reports.length}`;
  if (cache.here !== hereKey) {
    $("here").replaceChildren(...here(step, description, layer));
    cache.here = hereKey;
  }
  const view = viewFor(step.kind, description, passCount, cache);
  const source = step.gather ?? step;
  if (cache.view !== view) {
    cache.view?.box.setAttribute("hidden", "");
    view.box.removeAttribute("hidden");
    // The block's share of the planes goes home unless the view shows it.
    $("blockmap-home").after($("blockmap-box"));
    view.show?.();
    cache.view = view;
  }
  if (cache.source !== source) {
    view.fill(step, input);
    cache.source = source;
  }
  view.mark?.(step);
}

// The block's lines of the trace so far, this step's marked: written only
// where they differ from what is shown, as they do at few steps.
// cache: what was drawn last.
export function drawTrace(step, blockSteps, cache) {
  const before = blockSteps
    .slice(0, blockSteps.indexOf(step))
    .map((s) => s.text)
    .join("");
  if (cache.trace?.before === before && cache.trace.marked === step.text) {
    return;
  }
  cache.trace = { before, marked: step.text };
  const trace = $("trace");
  trace.replaceChildren(before);
  if (step.text !== "") {
    trace.append(h("mark", {}, step.text));
  }
}
