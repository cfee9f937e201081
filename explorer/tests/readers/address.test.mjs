// The address reader in Node, without a browser: the links it follows, to
// the place and the choices they name, and those it refuses, with the
// reason; and the address it writes, read back.
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { addressOf, readAddress } from "../../js/address.js";
import * as model from "../model.mjs";

// A run's shape as the page's steps give it: 16 blocks of 178 steps, pass
// k being steps 22k + 3 to 22k + 24.
const page = {
  shape: {
    blocks: 16,
    steps: 178,
    passes: Array.from({ length: 8 }, (_, k) => [22 * k + 3, 22 * k + 24]),
  },
  loadBytes: [0, 1, 2, 3].map((v) => Array.from({ length: 8 }, (_, l) => model.inputByte(v, l))),
  machine: { armhf: ["cortex-a9", "cortex-a57"], aarch64: ["cortex-a53", "cortex-a57"] },
};
const own = model.seededBytes(7);
const defaults = { block: 0, number: 1, layer: undefined, input: null };
const choices = { target: "armhf", core: "cortex-a9" };

const FOLLOWED = [
  ["", {}],
  ["#block=3&pass=2&step=52", { block: 3, number: 52 }],
  ["#block=15&pass=7", { block: 15, number: 157 }],
  ["#block=0&step=178", { number: 178 }],
  ["#block=10&layer=portable", { block: 10, layer: "portable" }],
  ["#target=aarch64", { target: "aarch64", core: "cortex-a53" }],
  ["#target=aarch64&core=cortex-a57", { target: "aarch64", core: "cortex-a57" }],
  [`#input=${model.hexOf(own)}`, { input: own }],
  [`#input=${model.hexOf(own).replace(/(..)/g, "$1%20")}`, { input: own }],
];

const REFUSED = [
  ["block=1e3", /^block=1e3 is not a block: block is a whole number from 0 to 15, in decimal/],
  ["block=01", /^block=01 is not a block: .*without leading zeros/],
  ["step=010", /^step=010 is not a step/],
  ["block=", /block is a whole number from 0 to 15/],
  ["pass=-1", /^pass=-1 is not a pass: pass is a whole number from 0 to 7/],
  ["block=2&pass=3&step=5", /^step=5 is not in pass 3: pass 3 is steps 69 to 90\./],
  ["block=1&block=2", /^block is given twice/],
  ["colour=red", /^“colour” is not a key the explorer reads: it reads block, pass, step, input,/],
  ["layer=neon", /layer is simd128 or portable/],
  ["target=x86", /^target=x86 is not a target: target is armhf or aarch64\./],
  ["core=cortex-a53", /for target=armhf, core is cortex-a9 or cortex-a57\./],
  ["input=zz", /^Its input= is not bytes in hexadecimal\. Character 1 of input=: “zz” is not/],
  ["input=0102zz03", /^Its input= is not bytes in hexadecimal\. Character 5 of input=: “0102zz03”/],
  ["input=%zz", /^Its input= cannot be read: a “%” in it starts no whole escape/],
  [
    `input=${model.hexOf(own)}ab`,
    /^Its input= is not 512 bytes\. That is 513 bytes \(byte 513 starts at character 1025 of input=\)/,
  ],
];

describe("the address reader", () => {
  test("follows a link to the place, the input, the layer, the target and the core it names", () => {
    for (const [hash, fields] of FOLLOWED) {
      const read = readAddress(hash, page);
      assert.equal(read.error, undefined, `${hash}: ${read.error}`);
      assert.deepEqual(read.fields, { ...defaults, ...choices, ...fields }, hash);
    }
  });

  test("refuses a link that is wrong in any key, naming the key and what it may be", () => {
    for (const [hash, message] of REFUSED) {
      const read = readAddress(`#${hash}`, page);
      assert.match(read.error ?? "followed", message, hash);
      assert.doesNotMatch(read.error, /line \d+, column/i, `${hash}: a link has no lines`);
    }
  });

  test("reads back the address it writes", () => {
    const written = addressOf(
      { block: 6, pass: 2, number: 55 },
      { input: own, layer: "portable", target: "aarch64", core: "cortex-a57" },
    );
    assert.equal(
      written,
      `#block=6&pass=2&step=55&input=${model.hexOf(own)}&layer=portable&target=aarch64&core=cortex-a57`,
    );
    assert.deepEqual(readAddress(written, page).fields, {
      block: 6,
      number: 55,
      input: own,
      layer: "portable",
      target: "aarch64",
      core: "cortex-a57",
    });
  });
});
