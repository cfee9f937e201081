// bitplanes explorer. The program's kernel, compiled to WebAssembly, runs
// once over the whole input and reports every instruction it runs, with
// the vector that instruction produced, while the text it prints arrives
// write by write. This file wires the page's controls to its state
// (state.js): the other modules each draw or read one thing, given what
// they need.
import { addressOf, readAddress } from "./address.js";
import { drawMachine } from "./armcode.js";
import { $, h, setAttribute, setText } from "./dom.js";
import { drawStep, drawTrace } from "./figure.js";
import { coreName } from "./explain.js";
import { loadKernel, moduleBytes } from "./kernel.js";
import { keepBelowControls } from "./layout.js";
import { onListingKey, targetName, watchListing } from "./listing.js";
import { readMachineCode, stepKey } from "./machine.js";
import { PASTE_LIMIT, readBytes, refusal, tooLong } from "./paste.js";
import { drawPlanes } from "./planes.js";
import {
  blockOf,
  blockSteps,
  current,
  defaultLayer,
  goTo,
  isFirstCore,
  isFirstTarget,
  kernel,
  machine,
  moduleOf,
  runInput,
  sameBytes,
  setAddress,
  setAddressDue,
  setCore,
  setFirstDrawn,
  setMachine,
  setRoom,
  setSimd,
  setTarget,
  setTimer,
  shape,
  state,
  stepAt,
  useLayer,
} from "./state.js";
import { KINDS } from "./words.js";

// A message beside the controls it is about; any other is cleared.
function say(where, text) {
  for (const id of ["message", "hex-message"]) {
    $(id).textContent = id === where ? text : "";
  }
}

function writeAddress(step) {
  const hash = addressOf(step, {
    input: state.onTestVector ? null : state.input,
    layer: state.layer === defaultLayer() ? null : state.layer,
    target: isFirstTarget() ? null : state.target,
    core: isFirstCore() ? null : state.core,
  });
  if (location.hash !== hash) {
    history.replaceState(null, "", hash);
  }
  setAddress(location.hash);
}

// Buttons that lead nowhere say so, but keep their focus.
function enable(id, on) {
  setAttribute($(id), "aria-disabled", String(!on));
}

// A choice shown, set only where it differs, like all a step changes.
function choose(id, value) {
  if ($(id).value !== value) {
    $(id).value = value;
  }
}

// The address of the step shown, written once the step is on the screen:
// the browser's work for a new address then keeps no step from it, and
// steps taken faster than frames are drawn write it once. Not over an
// address the reader has gone to meanwhile: the page follows that one.
function writeAddressLater() {
  if (!state.addressDue) {
    setAddressDue(true);
    requestAnimationFrame(() =>
      setTimeout(() => {
        setAddressDue(false);
        if (location.hash === state.address) {
          writeAddress(current());
        }
      }),
    );
  }
}

function render() {
  const step = current();
  const block = blockOf(step);
  writeAddressLater();
  choose("block", String(step.block));
  choose("pass", step.pass === null ? "" : String(step.pass));
  enable("first", state.at !== block.first);
  enable("back", state.at > 0);
  enable("forward", state.at < state.steps.length - 1);
  enable("last", state.at !== block.last);
  setText($("input-now"), `Running on ${state.inputName}.`);
  const { description, layer } = kernel();
  const { steps, passes } = shape();
  const run = {
    description,
    layer,
    input: state.input,
    passCount: passes.length,
    stepsPerBlock: steps,
  };
  drawStep(step, run, state.drawn);
  const target = machine();
  drawMachine(step, blockSteps(step), target, target.cores[state.core], description, state.drawn);
  drawTrace(step, blockSteps(step), state.drawn);
  drawPlanes(kernel(), step, state.room, state.drawn);
  if (!state.firstDrawn) {
    setFirstDrawn();
    performance.mark("explorer-first-step");
  }
}

function go(index) {
  goTo(index);
  render();
}

function stop() {
  if (state.timer !== null) {
    clearInterval(state.timer);
    setTimer(null);
  }
  setText($("play"), "Play");
  setAttribute($("play"), "aria-pressed", "false");
}

function play() {
  if (state.timer !== null) {
    stop();
    return;
  }
  $("play").textContent = "Pause";
  $("play").setAttribute("aria-pressed", "true");
  setTimer(
    setInterval(() => {
      if (state.at === state.steps.length - 1) {
        stop();
      } else {
        go(state.at + 1);
      }
    }, 700),
  );
}

function useInput(bytes, name, note = "") {
  stop();
  const step = current();
  runInput(bytes, name);
  goTo(stepAt(step.block, step.number).index);
  say("hex-message", note);
  render();
}

// The kernel of a layer, loaded from its module the first time.
const loadLayer = (layer) => loadKernel(moduleOf(layer, moduleBytes), layer, KINDS);

function describeLayer() {
  const text = {
    simd128: "The kernel runs here on its WebAssembly SIMD128 layer.",
    portable: state.simd
      ? "The kernel runs here on its portable byte-vector layer, as the link asks."
      : "This browser cannot run WebAssembly SIMD128, so the kernel runs here on its " +
        "portable byte-vector layer, which does what each instruction does lane by lane.",
  };
  $("layer").textContent = text[state.layer];
}

function fillCores() {
  $("core").replaceChildren(
    ...Object.keys(machine().cores).map((core) => h("option", { value: core }, coreName(core))),
  );
  $("core").value = state.core;
}

async function follow(address) {
  if (address.error) {
    say("message", `The link is not followed. ${address.error}`);
    // The step and layer the reader had: on opening the page, the first step
    // on the page's own layer, whatever layer the link asked for.
    if (!state.firstDrawn && state.layer !== defaultLayer()) {
      await useLayer(defaultLayer(), loadLayer);
      runInput(kernel().testvector, "the test vector");
    }
    describeLayer();
    render();
    return;
  }
  const { block, number, input, layer, target, core } = address.fields;
  const wanted = layer === "simd128" && !state.simd ? "portable" : (layer ?? defaultLayer());
  const changed = wanted !== state.layer;
  await useLayer(wanted, loadLayer);
  const bytes = input ?? kernel().testvector;
  if (changed || !sameBytes(bytes, state.input)) {
    runInput(bytes, input ? "the bytes in the link" : "the test vector");
  }
  goTo(stepAt(block, number).index);
  setTarget(target);
  setCore(core);
  $("target").value = target;
  fillCores();
  say(
    "message",
    wanted === (layer ?? wanted)
      ? ""
      : "This browser cannot run SIMD128: the link's layer=simd128 is run on the portable layer.",
  );
  describeLayer();
  render();
}

// Follows the address, or, when it cannot, keeps everything as it was and
// says why. The step's section is busy meanwhile (a module may load).
async function followAddress() {
  setAddress(location.hash);
  const road = $("figure").closest("section");
  road.setAttribute("aria-busy", "true");
  try {
    const cores = Object.fromEntries(
      Object.entries(state.machine).map(([name, t]) => [name, Object.keys(t.cores)]),
    );
    const page = { shape: shape(), loadBytes: kernel().description.loadbytes, machine: cores };
    await follow(readAddress(location.hash, page));
  } finally {
    road.removeAttribute("aria-busy");
  }
}

const KEYS = {
  ArrowRight: () => state.at + 1,
  ArrowLeft: () => state.at - 1,
  Home: () => blockOf(current()).first,
  End: () => blockOf(current()).last,
};

// Keys step the kernel, except where focus is in something that needs
// them: a field, a list or a box that scrolls.
function onKey(event) {
  const needsKeys = event.target.closest?.("textarea, input, select, .scroll, pre");
  if (needsKeys || event.altKey || event.ctrlKey || event.metaKey || !KEYS[event.key]) {
    return;
  }
  event.preventDefault();
  stop();
  go(KEYS[event.key]());
}

function pressed(id, action) {
  $(id).addEventListener("click", () => {
    if ($(id).getAttribute("aria-disabled") !== "true") {
      stop();
      action();
    }
  });
}

// The pasted bytes used, or refused with the reason. A paste too long to
// read is refused by its length, which the browser knows without copying
// the text out.
function usePaste() {
  const field = $("hex");
  const read =
    field.textLength > PASTE_LIMIT
      ? tooLong(field.textLength)
      : readBytes(field.value, kernel().description.loadbytes);
  if (read.error) {
    say("hex-message", refusal(read.error));
  } else {
    useInput(read.bytes, "your bytes", read.note);
  }
}

function wireControls() {
  const { blocks, passes } = shape();
  for (let j = 0; j < blocks; j++) {
    $("block").append(h("option", { value: String(j) }, String(j)));
  }
  $("pass").append(h("option", { value: "", disabled: true }, "–"));
  passes.forEach((_, k) => $("pass").append(h("option", { value: String(k) }, String(k))));
  $("block").addEventListener("change", () => {
    stop();
    go(state.blocks[Number($("block").value)].first);
  });
  $("pass").addEventListener("change", () => {
    stop();
    go(blockOf(current()).passes[Number($("pass").value)].first);
  });
  pressed("first", () => go(blockOf(current()).first));
  pressed("back", () => go(state.at - 1));
  pressed("forward", () => go(state.at + 1));
  pressed("last", () => go(blockOf(current()).last));
  $("play").addEventListener("click", play);
  for (const name of Object.keys(state.machine)) {
    $("target").append(h("option", { value: name }, targetName(name)));
  }
  fillCores();
  $("target").addEventListener("change", () => {
    setTarget($("target").value);
    fillCores();
    render();
  });
  $("core").addEventListener("change", () => {
    setCore($("core").value);
    render();
  });
  $("listing").addEventListener("click", (event) => {
    const line = event.target.closest("button");
    if (line) {
      stop();
      // The step of the current block that the instruction carries out.
      const { key } = machine().instructions[Number(line.parentElement.dataset.index)];
      go(blockSteps(current()).find((s) => stepKey(s.kind, s) === key).index);
    }
  });
  $("listing").addEventListener("keydown", onListingKey);
  watchListing(state.drawn);
  $("use-testvector").addEventListener("click", () =>
    useInput(kernel().testvector, "the test vector"),
  );
  $("use-random").addEventListener("click", () =>
    useInput(crypto.getRandomValues(new Uint8Array(512)), "random bytes"),
  );
  $("use-hex").addEventListener("click", usePaste);
  document.addEventListener("keydown", onKey);
}

// What the page follows besides its controls: the address, the colour
// scheme and the room the bitmap has.
function watchPage() {
  window.addEventListener("hashchange", () => followAddress().catch(fail));
  matchMedia("(prefers-color-scheme: dark)").addEventListener("change", () =>
    drawPlanes(kernel(), current(), state.room, state.drawn),
  );
  // The bitmap as wide as its box allows, measured when the box changes
  // rather than on every step.
  new ResizeObserver(([entry]) => {
    setRoom(entry.contentRect.width);
    drawPlanes(kernel(), current(), state.room, state.drawn);
  }).observe($("bitmap").parentElement);
}

// Without WebAssembly nothing can run: every control is off, and the page
// says why.
function fail(error) {
  stop();
  for (const control of document.querySelectorAll("button, select, textarea")) {
    control.disabled = true;
  }
  $("layer").textContent =
    typeof WebAssembly === "undefined"
      ? "This browser runs no WebAssembly, which the explorer needs: the kernel runs in it. The controls are off."
      : `The kernel could not be started, so the controls are off: ${error.message}`;
  $("layer").classList.add("failed");
}

async function start() {
  if (typeof WebAssembly === "undefined") {
    fail();
    return;
  }
  setSimd(WebAssembly.validate(moduleOf("simd128", moduleBytes)));
  const asked = new URLSearchParams(location.hash.slice(1)).get("layer");
  await useLayer(asked === "portable" || !state.simd ? "portable" : "simd128", loadLayer);
  runInput(kernel().testvector, "the test vector");
  setMachine(readMachineCode(JSON.parse($("machinecode").textContent)));
  wireControls();
  watchPage();
  keepBelowControls();
  setRoom($("bitmap").parentElement.clientWidth);
  await followAddress();
}

start().catch((error) => {
  fail(error);
  throw error;
});
