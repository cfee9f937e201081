// What the explorer must show, worked out apart from it: from the lines the
// program prints, or from input bytes by the plane layout, and from what
// each instruction does (as ARM documents vand, vshl.u8 and vpadd.i8).

export const VECTORS = ["lo[0]", "lo[1]", "hi[0]", "hi[1]"];
// Vector v holds byte v & 1 of elements 8 * (v >> 1) to 8 * (v >> 1) + 7:
// lane i is input byte 16 * (v >> 1) + 2i + (v & 1) of its block.
export const inputByte = (v, lane) => 16 * (v >> 1) + 2 * lane + (v & 1);

// A block, as the program prints it or as the layout makes it from input:
// the four vectors as loaded, and the byte each pass gathers from each.
function fromProgram(lines) {
  const values = (line) =>
    line
      .replace(/^.* = /, "")
      .split(",")
      .map((x) => Number.parseInt(x, 16));
  return {
    loads: (j) => lines.slice(37 * j, 37 * j + 4).map(values),
    gathered: (j, k) =>
      lines.slice(37 * j + 5 + 4 * k, 37 * j + 9 + 4 * k).map((l) => values(l)[0]),
    trace: (j) => lines.slice(37 * j, 37 * j + 37),
  };
}

function fromInput(input) {
  const loads = (j) =>
    [0, 1, 2, 3].map((v) =>
      Array.from({ length: 8 }, (_, lane) => input[32 * j + inputByte(v, lane)]),
    );
  const gathered = (j, k) =>
    loads(j).map((lanes) => lanes.reduce((byte, x, i) => byte | (((x >> k) & 1) << i), 0));
  return { loads, gathered };
}

export const programModel = (lines) => fromProgram(lines);
export const inputModel = (input) => fromInput(input);

// The input bytes of block j, put back from the vectors as loaded.
export const blockBytes = (model, j) => {
  const bytes = new Array(32);
  model.loads(j).forEach((lanes, v) => lanes.forEach((x, lane) => (bytes[inputByte(v, lane)] = x)));
  return bytes;
};

// vpadd.i8 a, b: lanes 0-3 the sums of a's lane pairs, lanes 4-7 b's.
export const vpadd = (a, b) =>
  [a, b].flatMap((x) => [0, 1, 2, 3].map((i) => (x[2 * i] + x[2 * i + 1]) & 255));

// The vectors of one gather of `source`, instruction by instruction.
export function gatherOf(source) {
  const vand = source.map((x) => x & 1);
  const vshl = vand.map((x, i) => (x << i) & 255);
  const add1 = vpadd(vshl, vshl);
  const add2 = vpadd(add1, add1);
  const add3 = vpadd(add2, add2);
  const mask = [1, 1, 1, 1, 1, 1, 1, 1];
  const shift = [0, 1, 2, 3, 4, 5, 6, 7];
  return { source, mask, vand, shift, vshl, add1, add2, add3 };
}

// Where the gathered bits are after each instruction: bit position → the
// lane the bit was loaded in. Lane i's bit is bit 0 until the shift moves it
// to bit i; after add a, lane l holds the bits of the 2^a lanes its sums
// reach: lanes g·2^a to g·2^a + 2^a - 1, g = l mod 8 / 2^a.
export function tagsOf(key, lane) {
  if (key === "source" || key === "vand") {
    return { 0: lane };
  }
  if (key === "vshl") {
    return { [lane]: lane };
  }
  const add = Number(key.slice(3));
  if (!add) {
    return {};
  }
  const size = 1 << add;
  const group = lane % (8 / size);
  return Object.fromEntries(
    Array.from({ length: size }, (_, i) => [group * size + i, group * size + i]),
  );
}

// The lines of add a (any a): result lane t sums lanes 2(t mod 4) and
// 2(t mod 4) + 1, of the second operand (the same register: a repeat) for
// t from 4 to 7.
export const addLines = () =>
  Array.from({ length: 8 }, (_, t) => [
    { from: 2 * (t % 4), to: t, repeat: t >= 4 },
    { from: 2 * (t % 4) + 1, to: t, repeat: t >= 4 },
  ]).flat();

// The plane buffer offset each vector's gathered byte of pass k of block j
// goes to: plane 8b + k (b the vector's byte), byte 2j for lo, 2j + 1 for hi.
export const storeOffset = (v, j, k) => 32 * (8 * (v & 1) + k) + 2 * j + (v >> 1);

// The plane buffer once the stores of blocks before j, and of passes 0 to k
// of block j (none for k = -1), are made.
export function planesAfter(model, j, k) {
  const planes = new Uint8Array(512);
  for (let b = 0; b <= j; b++) {
    for (let pass = 0; pass <= (b < j ? 7 : k); pass++) {
      model.gathered(b, pass).forEach((byte, v) => (planes[storeOffset(v, b, pass)] = byte));
    }
  }
  return planes;
}

// Every bit of the plane layout set from input: bit k of byte b of element
// n is bit n mod 8 of byte 32(8b + k) + n div 8.
export function planesOf(input) {
  const planes = new Uint8Array(512);
  for (let n = 0; n < 256; n++) {
    for (let b = 0; b < 2; b++) {
      for (let k = 0; k < 8; k++) {
        planes[32 * (8 * b + k) + (n >> 3)] |= ((input[2 * n + b] >> k) & 1) << (n & 7);
      }
    }
  }
  return planes;
}

// The planes as the program's dump prints them: 32 rows of 16 values.
export const rowsOf = (planes) =>
  Array.from({ length: 32 }, (_, r) =>
    Array.from(planes.subarray(16 * r, 16 * r + 16), (x) => x.toString(16)).join(","),
  );

// One "0" or "1" per element, for each of the 16 planes.
export const bitsOf = (planes) =>
  Array.from({ length: 16 }, (_, p) =>
    Array.from({ length: 256 }, (_, n) => String((planes[32 * p + (n >> 3)] >> (n & 7)) & 1)).join(
      "",
    ),
  );

// The steps of a block in the kernel's order: its input, its load, then in
// each pass five instructions for each vector, the stores and the shift.
export const BLOCK_STEPS = [
  { kind: "input" },
  { kind: "load" },
  ...Array.from({ length: 8 }, (_, pass) => [
    ...[0, 1, 2, 3].flatMap((vector) =>
      ["vand", "vshl", "add1", "add2", "add3"].map((key) => ({
        kind: "gather",
        key,
        pass,
        vector,
      })),
    ),
    { kind: "store", pass },
    { kind: "vshr", pass },
  ]).flat(),
];

// The model's block lines, as the program prints them.
export const blockLines = (m, j) => {
  if (m.trace) {
    return m.trace(j);
  }
  const line = (values) => values.map((x) => x.toString(16)).join(",");
  const passes = Array.from({ length: 8 }, (_, k) =>
    m.gathered(j, k).map((g, v) => `${VECTORS[v]} = ${line(new Array(8).fill(g))}`),
  );
  return [...m.loads(j).map(line), "", ...passes.flat()];
};

// The trace of block j after step n: the loads are printed by the load
// (step 2), each pass's four lines by its last add (step 22 + 22k).
export function traceAt(m, j, n) {
  const count = n < 2 ? 0 : 5 + 4 * Math.min(8, Math.floor(n / 22));
  return count === 0 ? "" : `${blockLines(m, j).slice(0, count).join("\n")}\n`;
}

// Bytes from a fixed-seed generator, so that a failure repeats.
export function seededBytes(seed) {
  const bytes = new Uint8Array(512);
  let x = seed;
  for (let i = 0; i < bytes.length; i++) {
    x = (Math.imul(x, 1103515245) + 12345) >>> 0;
    bytes[i] = x >>> 24;
  }
  return bytes;
}

export const hexOf = (bytes) => Array.from(bytes, (x) => x.toString(16).padStart(2, "0")).join("");
