// The kernel's listing, one line an instruction: its address, its text and
// what it does; an instruction of the recipe is a button that goes to its
// step. A step's instructions are marked ▶, and those whose results they
// read ○, by a sign and a tint drawn under the line rather than on it: the
// lines stay the same from step to step, so that a step paints none of
// them again and only moves its marks. The listing's one Tab stop follows
// the step.
import { $, childrenOf, h, setAttribute, setClass, setText } from "./dom.js";
import { listingLabel } from "./explain.js";

const TARGET_NAMES = { armhf: "ARMv7-A", aarch64: "AArch64" };
export const targetName = (name) => TARGET_NAMES[name] ?? name;

// cache: what the listing last showed.
export function makeListing(target, vectors, cache) {
  const lines = target.instructions.map((ins) => {
    const parts = [
      h("span", { class: "at" }, ins.at),
      h("code", {}, ins.text),
      h("span", { class: "what" }, listingLabel(ins, target, vectors)),
    ];
    const line =
      ins.key === null
        ? h("span", { class: "line" }, parts)
        : h("button", { type: "button", class: "line", tabindex: "-1" }, parts);
    return h("li", { "data-index": String(ins.index) }, line);
  });
  $("listing-lines").replaceChildren(...lines);
  $("listing-lines").querySelector("button").tabIndex = 0;
  $("listing-heading").textContent =
    `transposeblock16 for ${targetName(target.name)} (${target.name})`;
  $("compiled").textContent =
    `The listing: ${target.compiler} ${target.flags}, as ${target.disassembler} prints it. ` +
    "Address arithmetic and the return are no step of the recipe.";
  Object.assign(cache, { lineBoxes: null, marks: [] });
}

// Each line's top in the listing and its height, to the fraction of a
// pixel, read when first needed after the lines were laid out anew (which
// lays them out there and then): the steps after read no layout.
function lineBoxes(cache) {
  if (!cache.lineBoxes) {
    const lines = $("listing-lines");
    const top = lines.getBoundingClientRect().top;
    cache.lineBoxes = [...lines.children].map((li) => {
      const box = li.getBoundingClientRect();
      return { top: box.top - top, height: box.height };
    });
  }
  return cache.lineBoxes;
}

// The marks under their lines: each moved, which the compositor does alone.
function placeMarks(cache) {
  const boxes = lineBoxes(cache);
  childrenOf($("listing-marks"), cache.marks.length, () => h("div")).forEach((node, i) => {
    const { index, current } = cache.marks[i];
    const { top, height } = boxes[index];
    setClass(node, current ? "current" : "operand");
    setText(node, current ? "▶" : "○");
    setAttribute(node, "style", `transform:translateY(${top}px);height:${height}px`);
  });
}

// The marks follow their lines when the lines are laid out anew (the
// listing's width changed, or its font), once there are lines.
export function watchListing(cache) {
  new ResizeObserver(() => {
    cache.lineBoxes = null;
    if (cache.marks) {
      placeMarks(cache);
    }
  }).observe($("listing-lines"));
}

// The line in the middle of the listing, unless it is in view already with
// a line's room either side: most steps then scroll nothing.
function scrollTo({ top, height }) {
  const listing = $("listing");
  const shown = top - listing.scrollTop;
  if (shown < height || shown + 2 * height > listing.clientHeight) {
    listing.scrollTop = top - (listing.clientHeight - height) / 2;
  }
}

// A step's instructions marked, and their operands' instructions too (an
// instruction that is both is the step's), for a screen reader as well: the
// step's as the current step, an operand's by a description. The Tab stop
// goes to the first of them, or, for a step with none, to home: the
// instruction nearest the step in the block. The listing scrolls to it at
// the next frame, out of the step's own script, since the scroll reads the
// layout. cache: what the listing last showed.
export function markListing(instructions, home, cache) {
  const lines = $("listing-lines").children;
  for (const { index } of cache.marks) {
    lines[index].removeAttribute("aria-description");
    lines[index].firstChild.removeAttribute("aria-current");
  }
  const mine = instructions.map((ins) => ins.index);
  const operands = instructions.flatMap((ins) =>
    ins.reads.filter((r) => r.from !== null).map((r) => r.from),
  );
  cache.marks = [...new Set([...mine, ...operands])].map((index) => ({
    index,
    current: mine.includes(index),
  }));
  placeMarks(cache);
  for (const { index, current } of cache.marks) {
    if (current) {
      lines[index].firstChild.setAttribute("aria-current", "step");
    } else {
      lines[index].setAttribute("aria-description", "its result is read by this step");
    }
  }
  const stop = mine[0] ?? home;
  if (stop !== null) {
    $("listing-lines").querySelector("[tabindex='0']").tabIndex = -1;
    lines[stop].firstChild.tabIndex = 0;
    requestAnimationFrame(() => scrollTo(lineBoxes(cache)[stop]));
  }
}

// In the listing, ↑ ↓ PageUp PageDown Home End move from instruction to
// instruction; Enter (or a click) goes to one's step; Tab leaves.
const LISTING_KEYS = {
  ArrowDown: (at) => at + 1,
  ArrowUp: (at) => at - 1,
  PageDown: (at) => at + 8,
  PageUp: (at) => at - 8,
  Home: () => 0,
  End: (at, count) => count - 1,
};

export function onListingKey(event) {
  const buttons = [...$("listing-lines").querySelectorAll("button")];
  const at = buttons.indexOf(document.activeElement);
  if (at < 0 || !LISTING_KEYS[event.key]) {
    return;
  }
  event.preventDefault();
  const to = Math.max(0, Math.min(buttons.length - 1, LISTING_KEYS[event.key](at, buttons.length)));
  buttons[at].tabIndex = -1;
  buttons[to].tabIndex = 0;
  buttons[to].focus();
}
