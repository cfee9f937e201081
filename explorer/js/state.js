// The page's state: the kernel it runs, on which bytes, the step it shows,
// the machine code beside it and what it has drawn. The rest of the page
// reads it through state, whose fields cannot be set, and changes it only
// by the updates below, each named for what it does.
import { indexSteps, shapeOf, stepsOf } from "./steps.js";

const now = {
  modules: {}, // each layer's module bytes, decoded when first needed
  kernels: {}, // by layer, each loaded when first needed
  simd: false, // whether this browser runs SIMD128
  layer: null,
  input: null,
  inputName: "",
  onTestVector: true,
  steps: [],
  blocks: [],
  at: 0,
  timer: null,
  room: 0, // the width the whole buffer's bitmap may take
  drawn: {}, // what the figure, the canvases, the dump and the machine code last showed
  firstDrawn: false,
  addressDue: false, // whether the address is still to be written
  address: "", // the address last followed or written
  machine: {}, // each ARM target's machine code, by name
  target: null,
  core: null,
};

export const state = Object.freeze(
  Object.defineProperties(
    {},
    Object.fromEntries(Object.keys(now).map((key) => [key, { get: () => now[key] }])),
  ),
);

const firstKey = (object) => Object.keys(object)[0];
export const sameBytes = (a, b) => a.length === b.length && a.every((x, i) => x === b[i]);

export const kernel = () => now.kernels[now.layer];
export const current = () => now.steps[now.at];
export const machine = () => now.machine[now.target];
export const defaultLayer = () => (now.simd ? "simd128" : "portable");
export const isFirstTarget = () => now.target === firstKey(now.machine);
export const isFirstCore = () => now.core === firstKey(machine().cores);
export const blockOf = (step) => now.blocks[step.block];
export const blockSteps = (step) => now.steps.slice(blockOf(step).first, blockOf(step).last + 1);
export const shape = () => shapeOf(now.steps, now.blocks);
// The step at number (1 on) of block.
export const stepAt = (block, number) => now.steps[now.blocks[block].first + number - 1];

// A layer's module bytes, decoded by decode the first time.
export const moduleOf = (layer, decode) => (now.modules[layer] ??= decode(layer));

export function setSimd(simd) {
  now.simd = simd;
}

// The kernel of layer, loaded by load the first time, is the one that runs.
export async function useLayer(layer, load) {
  now.kernels[layer] ??= await load(layer);
  now.layer = layer;
}

// The kernel run over input: its steps, and nothing drawn of them yet.
export function runInput(input, name) {
  const reports = kernel().run(input);
  now.input = input;
  now.inputName = name;
  now.onTestVector = sameBytes(input, kernel().testvector);
  now.steps = stepsOf(reports, kernel().description.recipe);
  now.blocks = indexSteps(now.steps);
  // The same steps and addresses now hold other values.
  Object.assign(now.drawn, { source: null, planes: null, dump: null });
}

// The step at index, kept within the run.
export function goTo(index) {
  now.at = Math.max(0, Math.min(now.steps.length - 1, index));
}

export function setTimer(timer) {
  now.timer = timer;
}

export function setRoom(room) {
  now.room = room;
}

export function setFirstDrawn() {
  now.firstDrawn = true;
}

export function setAddressDue(due) {
  now.addressDue = due;
}

export function setAddress(address) {
  now.address = address;
}

// The ARM targets' machine code, the first target and its first core shown.
export function setMachine(targets) {
  now.machine = targets;
  now.target = firstKey(targets);
  now.core = firstKey(machine().cores);
}

// The target shown, with the core shown before if it has that one, its
// first if not.
export function setTarget(target) {
  now.target = target;
  now.core = now.core in machine().cores ? now.core : firstKey(machine().cores);
}

export function setCore(core) {
  now.core = core;
}
