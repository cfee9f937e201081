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
// "values", "vectors" and "offsets" (by index, for the instructions that
// have them); and per core its cycles, block and floor, and "timeline": for
// each instruction its dispatch after the one before it, its issue after its
// dispatch and its ready after its issue, and "reads": for each register
// each instruction reads, in the order "reads" lists them, the cycles from
// the cycle it is ready to the instruction's issue; whole decimal numbers
// joined by commas, which no count can overflow.
//
// The form is read back with the page's own reader and compared with the
// mapping, field by field: a mapping the form cannot hold (a cycle that is
// not a whole number, an instruction dispatched before the one before it,
// issued before it is dispatched or ready before it issues, a register
// ready after its reader issues) fails the build.
//
// Usage: node machinecode.mjs OUT MAPPING...
import assert from "node:assert/strict";
import { readFileSync, writeFileSync } from "node:fs";
import { basename } from "node:path";
import { argv } from "node:process";
import { TIMES, readTarget, readyOf } from "./js/machine.js";

const [out, ...mappings] = argv.slice(2);

const digit = (value) => (value === undefined ? "-" : String(value));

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

// A core's timeline: each row as three counts, each after the one before.
function timelineOf(name, rows, columns) {
  const at = TIMES.map((t) => columns.indexOf(t));
  let dispatched = 0;
  return rows
    .flatMap((row, i) => {
      const [dispatch, issue, ready] = at.map((column) => row[column]);
      const counts = [dispatch - dispatched, issue - dispatch, ready - issue];
      if (!counts.every((n) => Number.isSafeInteger(n) && n >= 0)) {
        throw new Error(
          `${name}, instruction ${i}: dispatch ${dispatch}, issue ${issue}, ready ${ready} ` +
            "are not whole cycles, each no earlier than the one before",
        );
      }
      dispatched = dispatch;
      return counts;
    })
    .join(",");
}

// A core's ready cycles of the registers each instruction reads, as counts
// back from the instruction's issue.
function readsOf(name, instructions, core, columns) {
  const issue = columns.indexOf("issue");
  return instructions
    .flatMap((ins, i) =>
      Object.keys(ins.reads).map((register) => {
        const ready = core.reads[i][register];
        const back = core.instructions[i][issue] - ready;
        if (!Number.isSafeInteger(back) || back < 0 || !Number.isSafeInteger(ready)) {
          throw new Error(
            `${name}, instruction ${i}: ${register} is ready at ${ready}, not a whole cycle ` +
              "by its reader's issue",
          );
        }
        return back;
      }),
    )
    .join(",");
}

function compact(mapping) {
  const { instructions, timeline } = mapping;
  const cores = Object.entries(timeline.cores).map(([name, core]) => {
    if (core.instructions.length !== instructions.length) {
      throw new Error(
        `${name} times ${core.instructions.length} instructions, not ${instructions.length}`,
      );
    }
    return [
      name,
      {
        cycles: core.cycles,
        block: core.block,
        floor: core.floor,
        timeline: timelineOf(name, core.instructions, timeline.columns),
        reads: readsOf(name, instructions, core, timeline.columns),
      },
    ];
  });
  return {
    compiler: mapping.compiler,
    flags: mapping.flags,
    disassembler: mapping.disassembler,
    mca: timeline["llvm-mca"],
    columns: TIMES,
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
    offsets: sparse(instructions, "offset"),
    cores: Object.fromEntries(cores),
  };
}

// The mapping as the page reads the compact form back, field by field.
function checkRead(name, mapping, form) {
  const read = readTarget(name, JSON.parse(JSON.stringify(form)));
  mapping.instructions.forEach((ins, i) => {
    const got = read.instructions[i];
    const reads = Object.fromEntries(
      got.reads.map((r) => [r.register, r.from ?? mapping.entry[r.register]]),
    );
    const fields = { at: got.at, text: got.text, step: got.kind, writes: got.writes, reads };
    for (const field of ["pass", "vector", "add", "value", "vectors", "offset"]) {
      if (got[field] !== undefined) {
        fields[field] = got[field];
      }
    }
    assert.deepEqual(fields, ins, `${name}, instruction ${i}, as the page reads it`);
  });
  for (const [core, { instructions, reads }] of Object.entries(mapping.timeline.cores)) {
    read.cores[core].times.forEach((t, i) => {
      const row = mapping.timeline.columns.map((column) => t[column]);
      assert.deepEqual(row, instructions[i], `${name}, ${core}, instruction ${i}'s cycles, read`);
      const readies = read.instructions[i].reads.map((r, k) => [
        r.register,
        readyOf(read.cores[core], read.instructions[i], k),
      ]);
      assert.deepEqual(Object.fromEntries(readies), reads[i], `${name}, ${core}, ${i}'s reads`);
    });
  }
}

const all = Object.fromEntries(
  mappings.map((file) => {
    const name = basename(file, ".json");
    const mapping = JSON.parse(readFileSync(file, "utf8"));
    const form = compact(mapping);
    checkRead(name, mapping, form);
    return [name, form];
  }),
);
writeFileSync(out, JSON.stringify(all));
