// Reading 512 bytes from text a reader pastes (or a link carries): hex
// dumps as xxd, hexdump and od print them, runs of digits, values with or
// without 0x, and the program's own output, whose load lines hold the input
// de-interleaved. Anything else is refused with a sentence that says what
// is wrong and where. Runs without a browser.

export const PASTE_LIMIT = 65536;

// 1234567 as 1,234,567 (without Intl, whose first use is slow).
export const thousands = (n) => String(n).replace(/\B(?=(\d{3})+$)/g, ",");
export const plural = (n, one, many) => `${thousands(n)} ${n === 1 ? one : many}`;

// Where a place in the text is, in words: a line and a column of a paste.
export const pastePlace = ({ line, column }) => `line ${line}, column ${column}`;

// The lines the program prints: an eight-value line (a vector as loaded),
// one with a label (a gathered vector) and a row of the dump.
const EIGHT_VALUES = /^[0-9a-f]{1,2}(?:,[0-9a-f]{1,2}){7}$/;
const LABELLED = /^(?:lo|hi)\[[01]\] = [0-9a-f]{1,2}(?:,[0-9a-f]{1,2}){7}$/;
const SIXTEEN_VALUES = /^[0-9a-f]{1,2}(?:,[0-9a-f]{1,2}){15}$/;

// Dumps with an offset on every line, and where the hexadecimal part of a
// line is. Words: 16-bit words in the machine's order, little-endian on
// every processor this program runs on.
const DUMPS = [
  // xxd: "00000000: cbff f179 …  ascii"
  { name: "xxd", line: /^[0-9a-f]{8}: /, from: 10, to: 49 },
  // hexdump -C: "00000000  cb ff f1 79 … 7a 86  |ascii|"
  { name: "hexdump -C", line: /^[0-9a-f]{8} {2}[0-9a-f]{2} /, from: 10, to: 59 },
  // od -x, od -tx2 and hexdump: "0000000 ffcb 79f1 …"; the offset alone ends it.
  { name: "od -x or hexdump", line: /^[0-9a-f]{7}(?: [0-9a-f]{4}){1,8}\s*$/, from: 8, words: true },
];

// A refusal: what is wrong, at a place of the text (a line and a column)
// where there is one.
const refuse = (what, at = null) => ({
  error: { what, at: at && { line: at.line, column: at.column } },
});

// The text's lines, each with its number and first column; in a known
// dump, only each line's hexadecimal part.
function linesOf(text) {
  const lines = text.split(/\r?\n|\r/).map((line, i) => ({ text: line, line: i + 1, column: 1 }));
  const first = lines.find((l) => l.text.trim() !== "");
  const dump = first && DUMPS.find((d) => d.line.test(first.text));
  if (!dump) {
    return { lines };
  }
  const repeated = lines.find((l) => l.text.trim() === "*");
  if (repeated) {
    return refuse(
      `“*” stands for lines the same as the one before, which ${dump.name} left out: ` +
        "dump with -v, which prints every line.",
      { line: repeated.line, column: 1 },
    );
  }
  return {
    lines: lines.map((l) => ({
      ...l,
      text: l.text.slice(dump.from, dump.to),
      column: dump.from + 1,
    })),
    words: dump.words === true,
    note: dump.words
      ? `Read as ${dump.name} prints it: 16-bit little-endian words, each the bytes of its ` +
        "two digits on the right first; offsets left out."
      : `Read as ${dump.name} prints it: offsets and text left out.`,
  };
}

// The values of the lines as tokens with their line and column (1 on); a
// comma with no value before it is refused.
function tokensOf(lines) {
  const tokens = [];
  let valueSinceComma = false;
  for (const { text, line, column } of lines) {
    for (const match of text.matchAll(/[^\s,]+|,/g)) {
      const at = { line, column: column + match.index };
      if (match[0] !== ",") {
        tokens.push({ text: match[0], ...at });
        valueSinceComma = true;
      } else if (valueSinceComma) {
        valueSinceComma = false;
      } else {
        return refuse("a comma with no value before it.", at);
      }
    }
  }
  return { tokens };
}

// Four digits a value, every value: 16-bit words, whose bytes' order the
// text does not say.
const wordsOnly = (tokens) =>
  tokens.length > 1 && tokens.every((t) => /^[0-9a-fA-F]{4}$/.test(t.text));

// Bytes from tokens: each token one byte (one or two digits, with or
// without 0x), or, where a token is longer, all digits read two a byte
// (xxd -p, digit runs), or, in a word dump, each token a little-endian
// word. Each byte keeps the place it starts at.
function bytesOfTokens(tokens, { words, dump }) {
  if (!dump && wordsOnly(tokens)) {
    return refuse(
      `“${tokens[0].text}” and every value after it are four digits, as od -x prints 16-bit ` +
        "words: which of a word's bytes comes first is not written, so none is guessed. Paste " +
        "bytes (od -An -tx1, xxd -p) or od -x with its offsets.",
      tokens[0],
    );
  }
  const bytes = [];
  const long = tokens.some((t) => t.text.replace(/^0x/i, "").length > 2);
  for (const t of tokens) {
    const digits = t.text.replace(/^0x/i, "");
    const bad = digits.search(/[^0-9a-fA-F]/);
    if (bad >= 0 || digits === "") {
      const column = t.column + (bad >= 0 ? t.text.length - digits.length + bad : 0);
      return refuse(
        `“${t.text.slice(0, 16)}” is not hexadecimal (use 0-9 and a-f, with or without 0x).`,
        { line: t.line, column },
      );
    }
    if (long && digits !== t.text) {
      return refuse(`“${t.text.slice(0, 16)}” is more than one byte after its 0x.`, t);
    }
    if (long && digits.length % 2 !== 0) {
      return refuse(
        `“${t.text.slice(0, 16)}” has ${plural(digits.length, "digit", "digits")}; where values ` +
          "run together, each byte is two digits.",
        t,
      );
    }
    const size = long ? 2 : digits.length;
    const values = [];
    for (let i = 0; i < digits.length; i += size) {
      values.push({ value: Number.parseInt(digits.slice(i, i + size), 16), column: t.column + i });
    }
    if (words) {
      values.reverse();
    }
    bytes.push(...values.map((v) => ({ ...v, line: t.line })));
  }
  return { bytes };
}

// The program's own output: its load lines, four a block in the trace's
// order of vectors, which hold the input de-interleaved; put back in
// address order. loadBytes[v][lane]: the byte of a block that lane of
// vector v holds, as the module's load places it.
function bytesOfLoadLines(lines, loadBytes) {
  const loads = [];
  for (const { text, line } of lines) {
    if (EIGHT_VALUES.test(text)) {
      loads.push(text.split(",").map((x) => Number.parseInt(x, 16)));
    } else if (!(text === "" || LABELLED.test(text) || SIXTEEN_VALUES.test(text))) {
      return refuse(
        `line ${line} is not a line the program prints, and the lines before it are: paste the ` +
          "program's output alone, or bytes alone.",
      );
    }
  }
  const vectors = loadBytes.length;
  const blockSize = loadBytes.flat().length;
  const wanted = (512 / blockSize) * vectors;
  if (loads.length !== wanted) {
    return refuse(
      "these are the program's lines, whose eight-value lines are its loaded vectors, the input " +
        `de-interleaved: the ${512 / blockSize} blocks take ${wanted} of them ` +
        `(${vectors} each), and there are ${loads.length}.`,
    );
  }
  const bytes = new Uint8Array(512);
  loads.forEach((lanes, n) => {
    const block = Math.floor(n / vectors);
    lanes.forEach(
      (value, lane) => (bytes[blockSize * block + loadBytes[n % vectors][lane]] = value),
    );
  });
  return {
    bytes,
    note: "Read as the program's output: each block's loaded vectors put back in the order of the input bytes.",
  };
}

export function tooLong(length) {
  return refuse(
    `that is ${plural(length, "character", "characters")}: more than any form of 512 bytes ` +
      `takes (the explorer reads up to ${thousands(PASTE_LIMIT)}).`,
  );
}

// 512 bytes from text, as { bytes, note } or { error: { what, at, count } }:
// what is wrong, where (a line and column, or null) and, for the wrong
// number of bytes, how many. loadBytes as bytesOfLoadLines takes it.
export function readBytes(text, loadBytes) {
  if (text.length > PASTE_LIMIT) {
    return tooLong(text.length);
  }
  if (text.trim() === "") {
    return refuse("there are no bytes to use: paste 512 bytes in hexadecimal first.");
  }
  const read = linesOf(text);
  if (read.error) {
    return read;
  }
  const { lines, note, words } = read;
  const trimmed = lines.map((l) => ({ ...l, text: l.text.trim() }));
  if (!note && trimmed.some((l) => EIGHT_VALUES.test(l.text) || LABELLED.test(l.text))) {
    return bytesOfLoadLines(trimmed, loadBytes);
  }
  const tokens = tokensOf(lines);
  if (tokens.error) {
    return tokens;
  }
  const values = bytesOfTokens(tokens.tokens, { words, dump: note !== undefined });
  if (values.error) {
    return values;
  }
  const count = values.bytes.length;
  if (count !== 512) {
    const extra = values.bytes[512];
    return {
      error: {
        what: `that is ${plural(count, "byte", "bytes")}; the explorer needs exactly 512.`,
        at: null,
        count,
        extra: extra ? { line: extra.line, column: extra.column } : null,
      },
    };
  }
  return { bytes: Uint8Array.from(values.bytes, (b) => b.value), note };
}

const capital = (text) => text.charAt(0).toUpperCase() + text.slice(1);

// A refusal as one sentence, its places in the words of place (a paste's
// lines and columns, or a link's characters).
export function refusal({ what, at, extra }, place = pastePlace) {
  const beyond = extra ? ` (byte 513 starts at ${place(extra)})` : "";
  const sentence = beyond ? what.replace(/;/, `${beyond};`) : what;
  return at ? `${capital(place(at))}: ${sentence}` : capital(sentence);
}
