// The address names the step, and a link opens it: reading one (each key at
// most once, none unknown, every number whole, decimal and in range, the
// step inside its pass, the input 512 bytes, the target and the core ones
// the page has) and writing the address of a step. Runs without a browser.
import { readBytes, refusal } from "./paste.js";

export const ADDRESS_KEYS = ["block", "pass", "step", "input", "layer", "target", "core"];
export const LAYERS = ["simd128", "portable"];

// A whole decimal number from low to high, written without leading zeros,
// or null.
function wholeNumber(text, low, high) {
  if (!/^(?:0|[1-9][0-9]{0,3})$/.test(text)) {
    return null;
  }
  const value = Number(text);
  return value >= low && value <= high ? value : null;
}

const cut = (text) => text.slice(0, 20);

// The address's keys and their text, as { fields } or { error }.
function readKeys(hash) {
  const fields = {};
  const parts = hash
    .replace(/^#/, "")
    .split("&")
    .filter((p) => p !== "");
  for (const part of parts) {
    const at = part.indexOf("=");
    const key = at < 0 ? part : part.slice(0, at);
    if (!ADDRESS_KEYS.includes(key)) {
      return {
        error: `“${cut(key)}” is not a key the explorer reads: it reads ${ADDRESS_KEYS.join(", ")}.`,
      };
    }
    if (key in fields) {
      return { error: `${key} is given twice; a link gives each key once.` };
    }
    fields[key] = at < 0 ? "" : part.slice(at + 1);
  }
  return { fields };
}

// The block and the step's number (the pass's first where only the pass is
// given), against shape: { blocks, steps, passes: [[first, last] numbers] }.
function readPlace(fields, shape) {
  const ranges = {
    block: [0, shape.blocks - 1],
    pass: [0, shape.passes.length - 1],
    step: [1, shape.steps],
  };
  const numbers = {};
  for (const [key, [low, high]] of Object.entries(ranges)) {
    if (key in fields) {
      numbers[key] = wholeNumber(fields[key], low, high);
      if (numbers[key] === null) {
        return {
          error:
            `${key}=${cut(fields[key])} is not a ${key}: ${key} is a whole number from ${low} ` +
            `to ${high}, in decimal without leading zeros.`,
        };
      }
    }
  }
  const block = numbers.block ?? 0;
  if (numbers.pass === undefined) {
    return { block, number: numbers.step ?? 1 };
  }
  const [low, high] = shape.passes[numbers.pass];
  const number = numbers.step ?? low;
  if (number < low || number > high) {
    return {
      error: `step=${number} is not in pass ${numbers.pass}: pass ${numbers.pass} is steps ${low} to ${high}.`,
    };
  }
  return { block, number };
}

function readLayer(fields) {
  if ("layer" in fields && !LAYERS.includes(fields.layer)) {
    return { error: `layer=${cut(fields.layer)} is not a layer: layer is ${LAYERS.join(" or ")}.` };
  }
  return { layer: fields.layer };
}

// A place in input= is a character of it: the link has one line.
const linkPlace = ({ column }) => `character ${column} of input=`;

// The link's own bytes, or null where it gives none.
function readInput(fields, loadBytes) {
  if (!("input" in fields)) {
    return { input: null };
  }
  let text;
  try {
    text = decodeURIComponent(fields.input);
  } catch {
    return {
      error:
        "Its input= cannot be read: a “%” in it starts no whole escape (such as %20 for a space).",
    };
  }
  const read = readBytes(text, loadBytes);
  if (!read.error) {
    return { input: read.bytes };
  }
  const why = refusal(read.error, linkPlace);
  return {
    error: read.error.count
      ? `Its input= is not 512 bytes. ${why}`
      : `Its input= is not bytes in hexadecimal. ${why}`,
  };
}

// The target and the core, each the first where absent; the core one of the
// target's. machine: each target's core names, by target.
function readMachine(fields, machine) {
  const targets = Object.keys(machine);
  if ("target" in fields && !targets.includes(fields.target)) {
    return {
      error: `target=${cut(fields.target)} is not a target: target is ${targets.join(" or ")}.`,
    };
  }
  const target = fields.target ?? targets[0];
  const cores = machine[target];
  if ("core" in fields && !cores.includes(fields.core)) {
    return {
      error:
        `core=${cut(fields.core)} is not a core model of ${target}: for target=${target}, core ` +
        `is ${cores.join(" or ")}.`,
    };
  }
  return { target, core: fields.core ?? cores[0] };
}

// The address as { fields } or { error }. page: the shape of a run's steps
// (shape), the load's layout (loadBytes) and each target's cores (machine).
export function readAddress(hash, { shape, loadBytes, machine }) {
  const keys = readKeys(hash);
  if (keys.error) {
    return keys;
  }
  const found = {};
  for (const read of [
    () => readPlace(keys.fields, shape),
    () => readLayer(keys.fields),
    () => readInput(keys.fields, loadBytes),
    () => readMachine(keys.fields, machine),
  ]) {
    const part = read();
    if (part.error) {
      return part;
    }
    Object.assign(found, part);
  }
  return { fields: found };
}

const hex2 = (byte) => byte.toString(16).padStart(2, "0");

// The address of a step (its block, pass and number), with the input where
// it is not the test vector and the rest where it is not the default.
export function addressOf(step, { input, layer, target, core }) {
  const parts = [`block=${step.block}`];
  if (step.pass !== null) {
    parts.push(`pass=${step.pass}`);
  }
  parts.push(`step=${step.number}`);
  if (input) {
    parts.push(`input=${Array.from(input, hex2).join("")}`);
  }
  for (const [key, value] of Object.entries({ layer, target, core })) {
    if (value) {
      parts.push(`${key}=${value}`);
    }
  }
  return `#${parts.join("&")}`;
}
