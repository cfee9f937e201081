// The controls stay at the top of the screen as the page scrolls (the
// style sheet keeps them there); these keep what the browser brings into
// view, a focused control or a step's part, from stopping under them.

// Pixels between the controls and what stops below them.
const ROOM = 8;

export function keepBelowControls() {
  const controls = document.querySelector(".controls");
  // What scrolls into view stops below the controls, however tall they are.
  new ResizeObserver(([entry]) => {
    document.documentElement.style.scrollPaddingTop = `${entry.borderBoxSize[0].blockSize + ROOM}px`;
  }).observe(controls);
  // A browser may leave a control it focuses where it shows in part, under
  // the controls: it is moved below them.
  document.addEventListener("focusin", ({ target }) => {
    if (!controls.contains(target)) {
      const under =
        controls.getBoundingClientRect().bottom + ROOM - target.getBoundingClientRect().top;
      if (under > 0 && controls.getBoundingClientRect().top <= 0) {
        window.scrollBy(0, -under);
      }
    }
  });
}
