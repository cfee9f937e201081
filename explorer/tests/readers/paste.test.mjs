// The paste reader in Node, without a browser: every form of 512 bytes it
// reads, against the bytes made here, and every refusal with the place it
// names. The load's layout comes from the test model, as the module's
// would.
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { readBytes, refusal } from "../../js/paste.js";
import * as model from "../model.mjs";

const loadBytes = [0, 1, 2, 3].map((v) =>
  Array.from({ length: 8 }, (_, lane) => model.inputByte(v, lane)),
);
const input = model.seededBytes(99);
const hex2 = (x) => x.toString(16).padStart(2, "0");
const lines = (text, width) => text.match(new RegExp(`.{1,${width}}`, "g")).join("\n");
const rows = (make) =>
  Array.from({ length: 32 }, (_, r) => make(16 * r, input.subarray(16 * r, 16 * r + 16))).join(
    "\n",
  );
// A 16-bit little-endian word of two bytes, as od -x prints it.
const word = (b, i) => hex2(b[i + 1]) + hex2(b[i]);
const words = (b) => Array.from({ length: 8 }, (_, i) => word(b, 2 * i)).join(" ");

// The program's trace of input, made by the model (the dump rows left out).
const trace = Array.from({ length: 16 }, (_, j) =>
  model.blockLines(model.inputModel(input), j),
).flat();

const FORMS = [
  ["xxd -p", lines(model.hexOf(input), 60), ""],
  ["digits in one run", model.hexOf(input), ""],
  ["bytes with spaces and new lines", lines(Array.from(input, hex2).join(" "), 48), ""],
  ["0x and commas", lines(Array.from(input, (x) => `0x${hex2(x)},`).join(" "), 72), ""],
  ["one-digit values and commas, 16 a line", model.rowsOf(input).join("\n"), ""],
  ["od -An -tx1", rows((o, b) => ` ${Array.from(b, hex2).join(" ")}`), ""],
  [
    "xxd",
    rows(
      (o, b) =>
        `${o.toString(16).padStart(8, "0")}: ${model.hexOf(b).match(/.{4}/g).join(" ")}  ................`,
    ),
    "xxd",
  ],
  [
    "hexdump -C",
    rows((o, b) => {
      const hex = Array.from(b, hex2);
      return `${o.toString(16).padStart(8, "0")}  ${hex.slice(0, 8).join(" ")}  ${hex.slice(8).join(" ")}  |................|`;
    }),
    "hexdump -C",
  ],
  [
    "od -x, octal offsets and the last offset alone",
    `${rows((o, b) => `${o.toString(8).padStart(7, "0")} ${words(b)}`)}\n0001000\n`,
    "16-bit little-endian words",
  ],
  [
    "hexdump, hexadecimal offsets",
    `${rows((o, b) => `${o.toString(16).padStart(7, "0")} ${words(b)}`)}\n0000200`,
    "16-bit little-endian words",
  ],
  ["the program's trace, its load lines put back", trace.join("\n"), "the program's output"],
];

const REFUSED = [
  ["", null, /^There are no bytes to use/],
  [`${"ab ".repeat(300)}\ncb ff zz 79`, { line: 2, column: 7 }, /“zz” is not hexadecimal/],
  // The place is the bad digit's, after the 0x.
  [`${"ab ".repeat(300)}\ncb 0xag 79`, { line: 2, column: 7 }, /“0xag” is not hexadecimal/],
  [`, ${"ab, ".repeat(512)}`, { line: 1, column: 1 }, /a comma with no value before it/],
  [`${"ab,".repeat(10)},${"ab,".repeat(502)}`, { line: 1, column: 31 }, /a comma with no value/],
  [`${"ab".repeat(512)}a`, { line: 1, column: 1 }, /has 1,025 digits; where values run together/],
  [`0x${"ab".repeat(512)}`, { line: 1, column: 1 }, /is more than one byte after its 0x/],
  // In a dump, the place counts the offset before the bytes.
  [
    rows(
      (o, b) =>
        `${o.toString(16).padStart(8, "0")}: ${o === 32 ? "4dz5" : model.hexOf(b).slice(0, 4)}`,
    ),
    { line: 3, column: 13 },
    /“4dz5” is not hexadecimal/,
  ],
  ["ab ".repeat(511), null, /^That is 511 bytes; the explorer needs exactly 512/],
  ["ab ".repeat(513), null, /^That is 513 bytes \(byte 513 starts at line 1, column 1537\);/],
  [
    rows((o, b) => ` ${words(b)}`),
    { line: 1, column: 2 },
    /four digits, as od -x prints 16-bit words: which of a word's bytes comes first is not written/,
  ],
  [
    `0000000 ${words(input)}\n*\n0001000`,
    { line: 2, column: 1 },
    /“\*” stands for lines the same as the one before, which od -x or hexdump left out/,
  ],
  ["ab".repeat(40000), null, /^That is 80,000 characters: more than any form of 512 bytes takes/],
  [
    trace.slice(0, 37).join("\n"),
    null,
    /the 16 blocks take 64 of them \(4 each\), and there are 4\./,
  ],
  [`${trace.slice(0, 5).join("\n")}\nhello`, null, /^Line 6 is not a line the program prints/],
];

describe("the paste reader", () => {
  test("reads 512 bytes in every form it knows, in address order", () => {
    for (const [form, text, note] of FORMS) {
      const read = readBytes(text, loadBytes);
      assert.equal(read.error, undefined, `${form}: ${read.error && refusal(read.error)}`);
      assert.deepEqual(read.bytes, input, form);
      assert.match(read.note ?? "", new RegExp(note), form);
    }
  });

  test("refuses anything else, saying what is wrong and where", () => {
    for (const [text, at, message] of REFUSED) {
      const read = readBytes(text, loadBytes);
      const where = text.slice(0, 30);
      assert.ok(read.error, `${where}: refused`);
      assert.deepEqual(read.error.at, at, `${where}: the place`);
      assert.match(refusal(read.error), message, where);
      if (at) {
        assert.ok(refusal(read.error).startsWith(`Line ${at.line}, column ${at.column}: `), where);
      }
    }
  });
});
