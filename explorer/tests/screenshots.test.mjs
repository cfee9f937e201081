// The screenshots of the explorer in docs/ (the README shows one,
// docs/explorer.md all of them) must show what the page shows.
// Each PNG carries, in a text chunk of its own, the address, screen, colour
// scheme and part of the page (scroll: the element scrolled to the top,
// under the controls) it was taken at and the text that was on screen; the
// test opens the page so again and compares the text on screen now. (Pixels
// would differ with every font or anti-aliasing change; the text differs
// when what the page says at that step does.)
//
// BITPLANES_SCREENSHOT=1 takes the screenshots again, into docs/.
// Environment otherwise as steps.test.mjs.
import assert from "node:assert/strict";
import { readFileSync, writeFileSync } from "node:fs";
import { describe, test } from "node:test";
import { crc32 } from "node:zlib";
import { DESKTOP, PHONE, browserForTests, engine, nextFrame, visibleText } from "./page.mjs";

const SHOTS = [
  { file: "explorer-1280.png", hash: "#block=0&pass=1&step=28", viewport: DESKTOP },
  { file: "explorer-375.png", hash: "#block=0&pass=1&step=28", viewport: PHONE },
  // An instruction that waits, with its sentence, and the timeline around it.
  {
    file: "explorer-375-machine.png",
    hash: "#block=0&pass=1&step=28",
    viewport: PHONE,
    scroll: "#machine",
  },
  // AArch64's folded shift, in the dark.
  {
    file: "explorer-1280-folded.png",
    hash: "#block=0&pass=4&step=112&target=aarch64",
    viewport: DESKTOP,
    colorScheme: "dark",
    scroll: "#machine",
  },
  {
    file: "explorer-375-folded.png",
    hash: "#block=0&pass=4&step=112&target=aarch64",
    viewport: PHONE,
    colorScheme: "dark",
    scroll: "#machine",
  },
  // A store, with the plane and the byte each instruction writes.
  {
    file: "explorer-1280-store.png",
    hash: "#block=0&pass=2&step=67&target=aarch64",
    viewport: DESKTOP,
    scroll: "#machine",
  },
  {
    file: "explorer-375-store.png",
    hash: "#block=0&pass=2&step=67&target=aarch64",
    viewport: PHONE,
    scroll: "#instruction",
  },
];
const docs = new URL("../../docs/", import.meta.url);
const KEYWORD = "bitplanes-explorer";

// The chunks of a PNG: [type, data] after its 8-byte signature.
function chunksOf(png) {
  const chunks = [];
  for (let at = 8; at < png.length;) {
    const length = png.readUInt32BE(at);
    chunks.push([png.toString("latin1", at + 4, at + 8), png.subarray(at + 8, at + 8 + length)]);
    at += 12 + length;
  }
  return chunks;
}

// The PNG with an iTXt chunk (UTF-8 text under a keyword) before its end.
function withText(png, keyword, text) {
  const data = Buffer.concat([Buffer.from(`${keyword}\0\0\0\0\0`, "latin1"), Buffer.from(text)]);
  const type = Buffer.from("iTXt", "latin1");
  const chunk = Buffer.alloc(12 + data.length);
  chunk.writeUInt32BE(data.length, 0);
  type.copy(chunk, 4);
  data.copy(chunk, 8);
  chunk.writeUInt32BE(crc32(Buffer.concat([type, data])), 8 + data.length);
  const end = png.length - 12; // IEND
  return Buffer.concat([png.subarray(0, end), chunk, png.subarray(end)]);
}

function textOf(png, keyword) {
  const chunk = chunksOf(png).find(
    ([type, data]) => type === "iTXt" && data.toString("latin1").startsWith(`${keyword}\0`),
  );
  return chunk && chunk[1].subarray(keyword.length + 5).toString("utf8");
}

const { openTab, problems } = browserForTests();
// The screenshots are Chromium's: another engine lays the text out with its
// own fonts, so that other words fall on the screen.
const skip = engine === "chromium" ? false : "the screenshots were taken in Chromium";

describe("the docs' screenshots of the explorer", () => {
  for (const shot of SHOTS) {
    test(`docs/${shot.file} shows what the page shows at ${shot.hash}`, { skip }, async () => {
      const file = new URL(shot.file, docs);
      const { colorScheme = "light" } = shot;
      const page = await openTab(shot.hash, { viewport: shot.viewport, colorScheme });
      if (shot.scroll) {
        await page.evaluate((selector) => {
          const controls = document.querySelector(".controls").getBoundingClientRect();
          const top = document.querySelector(selector).getBoundingClientRect().top;
          window.scrollTo(0, window.scrollY + top - controls.height);
        }, shot.scroll);
        await nextFrame(page);
      }
      const now = { ...shot, colorScheme, text: await page.evaluate(visibleText) };
      if (process.env.BITPLANES_SCREENSHOT) {
        const png = Buffer.from(await page.screenshot());
        writeFileSync(file, withText(png, KEYWORD, JSON.stringify(now)));
      }
      const taken = JSON.parse(textOf(readFileSync(file), KEYWORD) ?? "null");
      await page.close();
      assert.ok(taken, `docs/${shot.file} says nothing of what it shows: take it again`);
      assert.deepEqual(
        taken,
        now,
        `docs/${shot.file} no longer shows what the page shows: take it again with ` +
          "BITPLANES_SCREENSHOT=1 ctest --preset wasm -R explorer",
      );
    });
  }

  test("logs no error", () => {
    assert.deepEqual(problems, []);
  });
});
