// The program's own output, which the explorer must show: BITPLANES_RUN is
// the command that runs it (through its emulator), one word a line.
import { execFileSync } from "node:child_process";
import { blockBytes, programModel } from "./model.mjs";

const [command, ...args] = process.env.BITPLANES_RUN.split("\n");

// Its 624 lines; its trace and the vectors in it, block by block; its dump.
export const printed = execFileSync(command, args, { encoding: "utf8" }).split("\n").slice(0, 624);
export const program = programModel(printed);
export const dumpRows = printed.slice(592);

// The test vector, put back from the vectors as the program loads them.
export const testVector = Uint8Array.from(
  Array.from({ length: 16 }, (_, j) => blockBytes(program, j)).flat(),
);
