// The kernel's listing, one line an instruction: its address, its text and
// what it does; an instruction of the recipe is a button that goes to its
// step. A step's instructions are marked, and so are those whose results
// they read; the listing's one Tab stop follows the step.
import { $, h } from "./dom.js";
import { listingLabel } from "./explain.js";

const TARGET_NAMES = { armhf: "ARMv7-A", aarch64: "AArch64" };
export const targetName = (name) => TARGET_NAMES[name] ?? name;

export function makeListing(target, vectors) {
  const lines = target.instructions.map((ins) => {
    const parts = [
      h("span", { class: "mark" }),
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
  $("listing").replaceChildren(...lines);
  $("listing").querySelector("button").tabIndex = 0;
  $("listing-heading").textContent =
    `transposeblock16 for ${targetName(target.name)} (${target.name})`;
  $("compiled").textContent =
    `The listing: ${target.compiler} ${target.flags}, as ${target.disassembler} prints it. ` +
    "Address arithmetic and the return are no step of the recipe.";
}

// The line in the middle of the listing, unless it is in view already with
// a line's room either side: most steps then scroll nothing.
function scrollTo(line) {
  const listing = $("listing");
  const room = line.offsetHeight;
  const top = line.offsetTop - listing.scrollTop;
  if (top < room || top + 2 * room > listing.clientHeight) {
    listing.scrollTop = line.offsetTop - (listing.clientHeight - room) / 2;
  }
}

// A step's instructions marked, and their operands' instructions too. The
// Tab stop goes to the first of them, or, for a step with none, to home:
// the instruction nearest the step in the block. The listing scrolls to it
// once laid out. cache: the lines marked last.
export function markListing(instructions, home, cache) {
  const lines = $("listing").children;
  for (const line of cache.marked ?? []) {
    line.classList.remove("current", "operand");
    line.firstChild.removeAttribute("aria-current");
  }
  const operands = instructions.flatMap((ins) =>
    ins.reads.filter((r) => r.from !== null).map((r) => lines[r.from]),
  );
  const mine = instructions.map((ins) => lines[ins.index]);
  operands.forEach((line) => line.classList.add("operand"));
  mine.forEach((line) => {
    line.classList.add("current");
    line.firstChild.setAttribute("aria-current", "step");
  });
  cache.marked = [...operands, ...mine];
  const stop = mine[0] ?? (home === null ? null : lines[home]);
  if (stop) {
    $("listing").querySelector("[tabindex='0']").tabIndex = -1;
    stop.firstChild.tabIndex = 0;
    requestAnimationFrame(() => scrollTo(stop));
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
  const buttons = [...$("listing").querySelectorAll("button")];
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
