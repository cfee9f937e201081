// Writes the mapping of GCC's ARM kernel (explorer/machinecode/<target>.json,
// which tests/kernelmap.py makes) in the compact form the page embeds: the
// same facts, with each per-instruction field as one string rather than a
// key on each of 256 objects, so that both targets fit in the page.
//
// Per target: compiler, flags, disassembler, the llvm-mca version (mca),
// entry and removed as the mapping has them; then per instruction, in
// listing order: "at" and "step" (words joined by spaces), "text" (lines),
// "pass", "vector" and "add" (one character each, "-" where the step has
// none), "writes" (registers joined by spaces, instructions by ";"),
// "reads" (the same, each register followed by "=" and the index of the
// instruction that wrote it, or alone where it holds what it held on entry),
// "values" and "vectors" (by index, for the instructions that have them);
// and per core, its cycles, block and floor, and "timeline": for each
// instruction, the cycles the mapping's "columns" name (dispatch, issue,
// ready), two hexadecimal digits each; and "reads": the cycle each register
// read is ready for its reader, in the order "reads" lists them, two
// hexadecimal digits each.
//
// Usage: node machinecode.mjs OUT MAPPING...
import { readFileSync, writeFileSync } from "node:fs";
import { basename } from "node:path";
import { argv } from "node:process";

const [out, ...mappings] = argv.slice(2);

const digit = (value) => (value === undefined ? "-" : String(value));

function cycle(value, core) {
  if (!Number.isInteger(value) || value < 0 || value > 255) {
    throw new Error(`${core}: cycle ${value} does not fit two hexadecimal digits`);
  }
  return value.toString(16).padStart(2, "0");
}

// The fields of the instructions that have one, by index.
const sparse = (instructions, field) =>
  Object.fromEntries(
    instructions.flatMap((ins, i) => (ins[field] === undefined ? [] : [[i, ins[field]]])),
  );

// A register read: with the index of the instruction that wrote it, or
// alone where it still holds what it held on entry.
function readOf(register, from, entry) {
  if (Number.isInteger(from)) {
    return `${register}=${from}`;
  }
  if (entry[register] !== from) {
    throw new Error(`${register} is read as ${from}, which it does not hold on entry`);
  }
  return register;
}

function compact(mapping) {
  const { instructions, timeline } = mapping;
  const cores = Object.entries(timeline.cores).map(([name, core]) => {
    if (core.instructions.length !== instructions.length) {
      throw new Error(
        `${name} times ${core.instructions.length} instructions, not ${instructions.length}`,
      );
    }
    const times = core.instructions.flatMap((row) => row.map((value) => cycle(value, name)));
    const ready = instructions.flatMap((ins, i) =>
      Object.keys(ins.reads).map((register) => cycle(core.reads[i][register], name)),
    );
    return [
      name,
      {
        cycles: core.cycles,
        block: core.block,
        floor: core.floor,
        timeline: times.join(""),
        reads: ready.join(""),
      },
    ];
  });
  return {
    compiler: mapping.compiler,
    flags: mapping.flags,
    disassembler: mapping.disassembler,
    mca: timeline["llvm-mca"],
    columns: timeline.columns,
    entry: mapping.entry,
    removed: mapping.removed,
    at: instructions.map((ins) => ins.at).join(" "),
    text: instructions.map((ins) => ins.text).join("\n"),
    step: instructions.map((ins) => ins.step).join(" "),
    pass: instructions.map((ins) => digit(ins.pass)).join(""),
    vector: instructions.map((ins) => digit(ins.vector)).join(""),
    add: instructions.map((ins) => digit(ins.add)).join(""),
    writes: instructions.map((ins) => ins.writes.join(" ")).join(";"),
    reads: instructions
      .map((ins) =>
        Object.entries(ins.reads)
          .map(([register, from]) => readOf(register, from, mapping.entry))
          .join(" "),
      )
      .join(";"),
    values: sparse(instructions, "value"),
    vectors: sparse(instructions, "vectors"),
    cores: Object.fromEntries(cores),
  };
}

const all = Object.fromEntries(
  mappings.map((file) => [
    basename(file, ".json"),
    compact(JSON.parse(readFileSync(file, "utf8"))),
  ]),
);
writeFileSync(out, JSON.stringify(all));
