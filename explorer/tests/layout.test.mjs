// The explorer's layout in a real browser (Debian's Chromium or Firefox ESR, driven
// by puppeteer-core): a phone's screen, a desktop's, both colour schemes, and
// axe-core's accessibility rules.
//
// Environment: as steps.test.mjs.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { before, describe, test } from "node:test";
import { DESKTOP, PHONE, browserForTests, goTo, nextFrame } from "./page.mjs";
import { resize } from "../browsers.mjs";

const axeSource = readFileSync(
  createRequire(import.meta.url).resolve("axe-core/axe.min.js"),
  "utf8",
);

const { openPage, openTab, problems } = browserForTests();

// The contrast ratio of two colours, [r, g, b] from 0 to 255, as WCAG
// defines it.
function contrast(a, b) {
  const luminance = (rgb) =>
    rgb
      .map((c) => c / 255)
      .map((c) => (c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4))
      .reduce((sum, c, i) => sum + c * [0.2126, 0.7152, 0.0722][i], 0);
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}

// For each byte of the gather shown whose bits have lanes: the middle of
// each bit's character and of each lane number's, the top of the two rows,
// the lane numbers and the text's colour; with the lanes' colours. Run in
// the page.
function readLaneCells() {
  const rgb = (colour) =>
    colour
      .match(/[\d.]+/g)
      .slice(0, 3)
      .map(Number);
  const probe = document.body.appendChild(document.createElement("span"));
  const lanes = [0, 1, 2, 3, 4, 5, 6, 7].map((lane) => {
    probe.style.color = `var(--lane${lane})`;
    return rgb(getComputedStyle(probe).color);
  });
  probe.remove();
  // The middle of each character of box, in order.
  const middles = (box) => {
    const walker = document.createTreeWalker(box, NodeFilter.SHOW_TEXT);
    const out = [];
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      for (let k = 0; k < node.data.length; k++) {
        const range = document.createRange();
        range.setStart(node, k);
        range.setEnd(node, k + 1);
        const r = range.getBoundingClientRect();
        out.push(r.left + r.width / 2);
      }
    }
    return out;
  };
  const cells = document.querySelectorAll(".view-gather td:not(.pending) .byte");
  const bytes = [...cells]
    .map((byte) => {
      const [bits, tags] = [".bits", ".tags"].map((s) => byte.querySelector(s));
      return {
        numbers: [...tags.textContent].map((c) => (c === "\u00a0" ? -1 : Number(c))),
        bits: middles(bits),
        tags: middles(tags),
        tops: [bits, tags].map((box) => box.getBoundingClientRect().top),
        text: rgb(getComputedStyle(tags).color),
      };
    })
    .filter((byte) => byte.numbers.some((lane) => lane >= 0));
  return { lanes, bytes };
}

// The pixel at each point [x, y] of the tab's screen, [r, g, b], from a
// screenshot drawn in the page.
async function pixelsAt(tab, points) {
  const shot = await tab.screenshot({ encoding: "base64" });
  return tab.evaluate(
    async (png, points) => {
      const image = new Image();
      image.src = `data:image/png;base64,${png}`;
      await image.decode();
      const context = Object.assign(document.createElement("canvas"), {
        width: image.width,
        height: image.height,
      }).getContext("2d");
      context.drawImage(image, 0, 0);
      return points.map(([x, y]) => [...context.getImageData(x, y, 1, 1).data.slice(0, 3)]);
    },
    shot,
    points,
  );
}

// For each line of the listing: what it tells a screen reader (its button's
// aria-current, its description) and the colours of its text; for each
// mark, its tint and, if it is in the listing's view, a point of the tint
// clear of the line's text. Run in the page.
function readListingLines() {
  const rgb = (colour) =>
    colour
      .match(/[\d.]+/g)
      .slice(0, 3)
      .map(Number);
  const listing = document.querySelector("#listing").getBoundingClientRect();
  const view = { top: Math.max(0, listing.top), bottom: Math.min(innerHeight, listing.bottom) };
  const lines = [...document.querySelectorAll("#listing li")].map((li) => ({
    current: li.firstChild.getAttribute("aria-current"),
    description: li.getAttribute("aria-description"),
    colours: [...li.querySelectorAll(".at, code, .what")].map((t) =>
      rgb(getComputedStyle(t).color),
    ),
  }));
  const marks = [...document.querySelectorAll("#listing-marks > *")].map((mark) => {
    const box = mark.getBoundingClientRect();
    const inView = box.top >= view.top && box.bottom <= view.bottom;
    return {
      tint: rgb(getComputedStyle(mark).backgroundColor),
      point: inView ? [Math.round(box.left + 2), Math.round(box.top + 2)] : null,
    };
  });
  return { lines, marks };
}

let page;
before(async () => {
  page = await openPage();
});

describe("the explorer's layout", () => {
  test("shows all eight lanes and the controls on one phone screen", async () => {
    const phone = await openTab("#block=13&step=1", { viewport: PHONE });
    // For each kind of step, what must be in view: its lanes (or its bytes)
    // and the buttons that step.
    const views = {
      1: "#figure .view-input li",
      2: "#figure .view-load tbody td",
      3: "#figure .view-gather td.current",
      4: "#figure .view-gather td.current",
      5: "#figure .view-gather td.current",
      6: "#figure .view-gather td.current",
      7: "#figure .view-gather td.current",
      23: "#figure .view-store tbody td",
      24: "#figure .view-vshr tbody td",
    };
    for (const [n, cells] of Object.entries(views)) {
      await goTo(phone, `#block=13&step=${n}`);
      await phone.evaluate(() => window.scrollTo(0, 0));
      const boxes = await phone.$$eval(`${cells}, #forward, #back`, (nodes) =>
        nodes.map((node) => node.getBoundingClientRect().toJSON()),
      );
      assert.ok(boxes.length >= 10, `step ${n}`);
      for (const box of boxes) {
        assert.ok(
          box.top >= 0 && box.bottom <= PHONE.height && box.left >= 0 && box.right <= PHONE.width,
          `step ${n}: ${JSON.stringify(box)} in view`,
        );
      }
      assert.ok((await phone.evaluate(() => document.documentElement.scrollWidth)) <= PHONE.width);
      // No part of a byte drawn over another.
      const crossed = await phone.$$eval("#figure .view:not([hidden]) .byte", (bytes) =>
        bytes.flatMap((byte, b) => {
          const parts = [...byte.querySelectorAll(".value, .bits, .note, .under, .tags")]
            .map((part) => part.getBoundingClientRect())
            .filter((r) => r.width > 0);
          const cross = (p, q) =>
            Math.min(p.right, q.right) - Math.max(p.left, q.left) > 1 &&
            Math.min(p.bottom, q.bottom) - Math.max(p.top, q.top) > 1;
          return parts.some((p, i) => parts.slice(i + 1).some((q) => cross(p, q))) ? [b] : [];
        }),
      );
      assert.deepEqual(crossed, [], `step ${n}: bytes whose parts cross`);
    }
    // A store step shows where its bytes land, in view too.
    await goTo(phone, "#block=13&step=23");
    const landing = await phone.$eval("#blockmap", (c) => {
      const box = c.getBoundingClientRect();
      const row = (p) =>
        box.top +
        Number(c.dataset.top) +
        p * Number(c.dataset.pitch) +
        (p >= 8 ? Number(c.dataset.gap) : 0);
      return { top: row(0), bottom: row(15) + Number(c.dataset.cell), right: box.right };
    });
    assert.ok(
      landing.bottom <= PHONE.height && landing.right <= PHONE.width,
      JSON.stringify(landing),
    );
    await phone.close();
  });

  test("clips nothing at 1280 px, and keeps a gather's columns in place from step to step", async () => {
    const columns = [];
    for (const n of [3, 4, 5, 6, 7]) {
      await goTo(page, `#block=0&step=${n}`);
      const layout = await page.evaluate(() => ({
        page: document.documentElement.scrollWidth,
        figure: [
          document.querySelector("#figure").scrollWidth,
          document.querySelector("#figure").clientWidth,
        ],
        heads: [...document.querySelectorAll(".view-gather thead > tr > *")].map((c) =>
          Math.round(c.getBoundingClientRect().left),
        ),
      }));
      assert.ok(layout.page <= DESKTOP.width, `step ${n}`);
      assert.ok(layout.figure[0] <= layout.figure[1], `step ${n}: the figure fits`);
      columns.push(layout.heads);
    }
    for (const heads of columns) {
      assert.deepEqual(heads, columns[0]);
    }
    for (const n of [1, 2, 23, 24]) {
      await goTo(page, `#block=15&step=${n}`);
      const [wide, room] = await page.$eval("#figure", (f) => [f.scrollWidth, f.clientWidth]);
      assert.ok(wide <= room, `step ${n}`);
    }
    // The machine code, its longest lines (AArch64's) included, clips
    // nothing at either width, and the listing's marks stay under their
    // lines as the lines wrap anew.
    const marked = [];
    for (const viewport of [DESKTOP, PHONE]) {
      await resize(page, viewport);
      await goTo(page, "#block=15&step=155&target=aarch64");
      const boxes = await page.$$eval("#machine, #listing", (boxes) =>
        boxes.map((box) => [box.id, box.scrollWidth, box.clientWidth]),
      );
      for (const [id, wide, room] of boxes) {
        assert.ok(wide <= room, `${viewport.width} px: #${id} is ${wide} px wide in ${room}`);
      }
      const { marks } = await page.evaluate(() => window.readMachine(false));
      marked.push(marks);
    }
    assert.deepEqual(marked[1], marked[0]);
    assert.ok(
      marked[0].every((mark) => mark.lines.length === 1),
      JSON.stringify(marked[0]),
    );
    await resize(page, DESKTOP);
  });

  test("draws the timeline's cycles and its ready cycle whole in the chart, in its axis, each on one line, the ready cycle under the others", async () => {
    // Two steps of one instruction, whose ready cycle lies left of three
    // quarters of the chart, its label centred on its line, and near its
    // right edge, its label ending at its line; and one of two, with a cycle
    // on the axis near its right edge.
    const steps = [
      "#block=0&step=3",
      "#block=0&step=154&target=aarch64&core=cortex-a57",
      "#block=0&pass=4&step=112&target=aarch64",
    ];
    const sides = new Set();
    for (const viewport of [DESKTOP, PHONE]) {
      await resize(page, viewport);
      for (const hash of steps) {
        await goTo(page, hash);
        const { chart, axis, lines, labels } = await page.evaluate(() => {
          const box = (node) => node.getBoundingClientRect().toJSON();
          const range = document.createRange();
          return {
            chart: box(document.querySelector("#timeline .chart")),
            axis: box(document.querySelector("#timeline .axis")),
            lines: [...document.querySelectorAll("#timeline line.ready")].map(box),
            labels: [...document.querySelectorAll("#timeline .axis span")].map((span) => {
              range.selectNodeContents(span);
              return {
                text: span.textContent,
                ready: span.classList.contains("ready"),
                box: box(span),
                lines: range.getClientRects().length,
              };
            }),
          };
        });
        const where = `${viewport.width} px, ${hash}`;
        const ready = labels.filter((label) => label.ready);
        const cycles = labels.filter((label) => !label.ready);
        assert.ok(cycles.length >= 2, where);
        assert.equal(
          ready.length,
          lines.length === 1 ? 1 : 0,
          `${where}: the ready cycle labelled`,
        );
        if (ready.length === 1) {
          const x = lines[0].left + lines[0].width / 2;
          sides.add((x - axis.left) / axis.width > 0.75 ? "right" : "left");
          for (const { text, box } of cycles) {
            assert.ok(
              box.bottom <= ready[0].box.top + 0.5,
              `${where}: "${ready[0].text}" under "${text}"`,
            );
          }
        }
        for (const { text, box, lines: rows } of labels) {
          const inside =
            box.left >= chart.left - 0.5 &&
            box.right <= chart.right + 0.5 &&
            box.top >= axis.top - 0.5 &&
            box.bottom <= axis.bottom + 0.5;
          assert.ok(
            inside,
            `${where}: "${text}" at ${JSON.stringify(box)}, the chart at ${JSON.stringify(chart)} ` +
              `and its axis at ${JSON.stringify(axis)}`,
          );
          assert.equal(rows, 1, `${where}: "${text}" on one line`);
        }
      }
    }
    assert.deepEqual([...sides].sort(), ["left", "right"], "ready cycles either side of 3/4");
    await resize(page, DESKTOP);
  });

  test("at 1280 px puts the step in words on the first screen, right of the figure, in one place for every kind of step", async () => {
    const places = new Set();
    for (const n of [1, 2, 3, 5, 23, 24, 178]) {
      await goTo(page, `#block=4&step=${n}`);
      const { figure, words } = await page.evaluate(() => {
        const box = (selector) => document.querySelector(selector).getBoundingClientRect();
        return { figure: box("#figure").toJSON(), words: box(".side").toJSON() };
      });
      assert.ok(words.left >= figure.right, `step ${n}: beside the figure`);
      assert.ok(words.top >= 0 && words.bottom <= DESKTOP.height, `step ${n}: on the screen`);
      places.add(`${words.left},${words.top}`);
    }
    assert.equal(places.size, 1, [...places].join(" "));
  });

  test("paints each gathered bit and its lane's number in that lane's colour, one under the other, readable at 4.5:1", async () => {
    for (const colorScheme of ["light", "dark"]) {
      // The third add: every column done, its bytes each with 8 lanes.
      const tab = await openTab("#block=2&pass=3&step=78", { colorScheme });
      const { lanes, bytes } = await tab.evaluate(readLaneCells);
      const points = bytes.flatMap((b) =>
        b.numbers.flatMap((lane, i) =>
          lane < 0 ? [] : [b.bits[i], b.tags[i]].map((x, row) => [x, Math.ceil(b.tops[row])]),
        ),
      );
      const pixels = await pixelsAt(tab, points);
      assert.ok(bytes.length >= 40, `${colorScheme}: ${bytes.length} bytes with lanes`);
      let at = 0;
      for (const [n, byte] of bytes.entries()) {
        byte.numbers.forEach((lane, i) => {
          const where = `${colorScheme}, byte ${n}, bit ${7 - i}`;
          assert.ok(Math.abs(byte.bits[i] - byte.tags[i]) <= 1.5, `${where}: its lane under it`);
          if (lane >= 0) {
            for (const row of ["bit", "lane"]) {
              const pixel = pixels[at++];
              const off = Math.max(...pixel.map((c, k) => Math.abs(c - lanes[lane][k])));
              assert.ok(
                off <= 6,
                `${where}: the ${row} on ${pixel}, lane ${lane} is ${lanes[lane]}`,
              );
            }
            assert.ok(contrast(byte.text, lanes[lane]) >= 4.5, `${where}: lane ${lane}'s colour`);
          }
        });
      }
      await tab.close();
    }
  });

  test("signs the step's listing lines ▶ and their operands' ○ in a tint that reads at 4.5:1, for a screen reader too, and no other line", async () => {
    const signs = { current: "▶", operand: "○" };
    // The lines marked at step and how, after the checks that hold at every
    // step: each mark's sign, under one line, painted where it is in view,
    // its line's text readable on it, and what a screen reader is told.
    const marksAt = async (tab, step) => {
      await goTo(tab, step);
      await tab.evaluate(() => document.querySelector("#listing").scrollIntoView());
      await nextFrame(tab);
      const { marks } = await tab.evaluate(() => window.readMachine(false));
      const { lines, marks: painted } = await tab.evaluate(readListingLines);
      const pixels = await pixelsAt(
        tab,
        painted.flatMap((m) => (m.point ? [m.point] : [])),
      );
      assert.ok(pixels.length > 0, `${step}: a mark in view`);
      const told = new Map();
      marks.forEach((mark, m) => {
        const where = `${step}: ${JSON.stringify(mark)}`;
        assert.equal(mark.sign, signs[mark.kind], where);
        assert.equal(mark.lines.length, 1, `${where} under one line`);
        const { tint, point } = painted[m];
        if (point) {
          const pixel = pixels.shift();
          const off = Math.max(...pixel.map((c, k) => Math.abs(c - tint[k])));
          assert.ok(off <= 6, `${where}: painted ${pixel}, its tint ${tint}`);
        }
        const line = lines[mark.lines[0]];
        for (const colour of line.colours) {
          assert.ok(contrast(colour, tint) >= 4.5, `${where}: ${colour} on ${tint}`);
        }
        told.set(mark.lines[0], mark.kind);
      });
      lines.forEach(({ current, description }, i) => {
        const kind = told.get(i);
        assert.equal(current, kind === "current" ? "step" : null, `${step}: line ${i}`);
        assert.equal(description !== null, kind === "operand", `${step}: line ${i}`);
      });
      return [...told].sort((a, b) => a[0] - b[0]);
    };
    for (const colorScheme of ["light", "dark"]) {
      const tab = await openTab("#block=1&step=1", { viewport: DESKTOP, colorScheme });
      // An add, whose instruction reads a register an earlier line wrote.
      const add = await marksAt(tab, "#block=1&step=5");
      assert.deepEqual(
        Object.keys(signs).map((kind) => add.filter(([, k]) => k === kind).length),
        [1, 1],
      );
      // Its column's title alone shows its ▶.
      const heads = await tab.$$eval("#figure .view-gather th.instruction", (heads) =>
        heads.map((th) => {
          const { content, visibility } = getComputedStyle(th, "::before");
          return [th.classList.contains("current"), { content, visibility }];
        }),
      );
      for (const [current, { content, visibility }] of heads) {
        assert.equal(content.replaceAll('"', "").trim(), "▶");
        assert.equal(visibility, current ? "visible" : "hidden");
      }
      assert.equal(heads.filter(([current]) => current).length, 1);
      // The next add, whose operand is another line: the lines marked at
      // the add before are told nothing now.
      const next = await marksAt(tab, "#block=1&step=6");
      assert.notDeepEqual(next, add);
      // AArch64's load: the second ld2 reads the address the first wrote,
      // and the first, both the step's and an operand, is marked as the
      // step's.
      const load = await marksAt(tab, "#block=1&step=2&target=aarch64");
      assert.deepEqual(load, [
        [0, "current"],
        [5, "current"],
      ]);
      await tab.close();
    }
  });

  test("has no accessibility violation, light or dark, and outlines stores at 3:1", async () => {
    // Every kind of step in each colour scheme, at one width each; at the
    // other, the input, an add and a store. The listing's lines are the same
    // at every step, and checking them is half of each run: they are read at
    // an add and left out at the other steps. (axe takes no colour from the
    // marks under the lines: the test above reads those.)
    const every = [1, 2, 3, 4, 6, "23&target=aarch64", 24, "178&core=cortex-a57"];
    const some = [1, 6, "23&target=aarch64"];
    for (const [colorScheme, viewport, steps] of [
      ["light", DESKTOP, every],
      ["light", PHONE, some],
      ["dark", DESKTOP, some],
      ["dark", PHONE, every],
    ]) {
      const tab = await openTab("#block=3&step=1", { viewport, colorScheme });
      await tab.addScriptTag({ content: axeSource });
      for (const hash of steps) {
        await goTo(tab, `#block=3&step=${hash}`);
        const result = await tab.evaluate(
          (whole) =>
            window.axe.run(whole ? document : { exclude: ["#listing"] }, {
              runOnly: { type: "tag", values: ["wcag2a", "wcag2aa"] },
            }),
          hash === 6,
        );
        const found = result.violations.map(
          (v) => `${v.id} (${v.help}): ${v.nodes.map((node) => node.target.join(" ")).join(", ")}`,
        );
        assert.deepEqual(found, [], `${colorScheme}, ${viewport.width} px, step ${hash}`);
      }
      await goTo(tab, "#block=3&step=23");
      const { colours } = await tab.evaluate(() => window.readCanvas("bitmap"));
      for (const fill of [colours.one, colours.zero]) {
        assert.ok(
          contrast(colours.outline, fill) >= 3,
          `${colorScheme}: outline ${contrast(colours.outline, fill)}`,
        );
      }
      await tab.close();
    }
  });

  test("logs no error", () => {
    assert.deepEqual(problems, []);
  });
});
