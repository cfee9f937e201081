// Opening the explorer in a browser (Chromium or Firefox ESR, driven by
// puppeteer-core), and reading what it shows: the step's view, its canvases
// cell by cell, the text on screen.
//
// Environment: BITPLANES_EXPLORER, the built page; BITPLANES_ENGINE,
// chromium or firefox; BITPLANES_BROWSER, that browser's program.
import { pathToFileURL } from "node:url";
import { after, afterEach } from "node:test";
import { launchBrowser, newTab } from "../browsers.mjs";

const pageUrl = pathToFileURL(process.env.BITPLANES_EXPLORER).href;
export const engine = process.env.BITPLANES_ENGINE ?? "chromium";

export const PHONE = { width: 375, height: 667 };
export const DESKTOP = { width: 1280, height: 900 };

// One browser for the tests of a file (Firefox: one a colour scheme),
// launched when it first opens a page and closed after them. openPage
// opens a page in it at hash (options as open's); openTab opens one that is
// closed after the test that opened it, whether it passes or fails: Firefox
// runs no animation frame in a tab behind another, so that one left open
// would hold up every test after it. problems collects what every page it
// opened logged as an error.
export function browserForTests() {
  const browsers = {};
  const problems = [];
  const tabs = new Set();
  afterEach(async () => {
    for (const tab of tabs) {
      if (!tab.isClosed()) {
        await tab.close();
      }
    }
    tabs.clear();
  });
  after(async () => {
    for (const browser of Object.values(browsers)) {
      await (await browser).close();
    }
  });
  const openPage = async (hash = "", options = {}) => {
    const scheme = engine === "firefox" ? (options.colorScheme ?? "light") : "any";
    browsers[scheme] ??= launchBrowser(engine, process.env.BITPLANES_BROWSER, {
      colorScheme: options.colorScheme,
    });
    return open(await browsers[scheme], hash, { problems, ...options });
  };
  const openTab = async (hash, options) => {
    const tab = await openPage(hash, options);
    tabs.add(tab);
    return tab;
  };
  return { openPage, openTab, problems };
}

// Opens the page at hash; problems collects what it logs as an error.
// before: a function run in the page before its own script.
export async function open(
  browser,
  hash = "",
  { viewport = DESKTOP, colorScheme = "light", before, problems = [] } = {},
) {
  const page = await newTab(browser, engine, { viewport, colorScheme });
  if (before) {
    await page.evaluateOnNewDocument(before);
  }
  page.on("console", (message) => {
    if (message.type() === "error") {
      problems.push(`console: ${message.text()}`);
    }
  });
  page.on("pageerror", (error) => problems.push(`page error: ${error.message}`));
  await page.goto(`${pageUrl}${hash}`);
  await page.waitForFunction(
    () =>
      document.querySelector("#position").textContent !== "" || document.querySelector(".failed"),
  );
  await nextFrame(page);
  // The readers below, callable in the page.
  await page.evaluate(
    `window.readView = ${readView}; window.readMachine = ${readMachine}; ` +
      `window.readCanvas = ${readCanvas};`,
  );
  return page;
}

// The text of the element selector names.
export const textOf = (page, selector) => page.$eval(selector, (node) => node.textContent);

// An attribute of the element selector names.
export const attribute = (page, selector, name) =>
  page.$eval(selector, (node, n) => node.getAttribute(n), name);

// The value of a field set, as a paste sets it.
export const fill = (page, selector, value) =>
  page.$eval(
    selector,
    (node, v) => {
      node.value = v;
      node.dispatchEvent(new Event("input", { bubbles: true }));
    },
    value,
  );

// Once the page has drawn its next frame (and done what waits for it, such
// as scrolling the listing to the step's instruction).
export const nextFrame = (page) =>
  page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => resolve())));

// Once the page has written the address of the step it shows, which it does
// after the frame that draws the step.
export const addressWritten = (page) =>
  page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve))));

// The page's address, and what it shows (readView's arguments), once it has
// written the address.
export async function addressOf(page) {
  await addressWritten(page);
  return page.evaluate(() => location.hash);
}

export async function view(page, ...args) {
  await addressWritten(page);
  return page.evaluate((args) => window.readView(...args), args);
}

// Goes to an address, once the page has followed it (or refused): when its
// step's section is no longer busy and its address is written.
export async function goTo(page, hash) {
  // The address the page shows now, not one it has yet to write.
  await addressWritten(page);
  await page.evaluate(
    (h) =>
      new Promise((resolve) => {
        if (location.hash === h) {
          resolve();
          return;
        }
        const idle = () =>
          document.querySelector("[aria-busy='true']") ? requestAnimationFrame(idle) : resolve();
        // After the page's own listener, which was added first.
        addEventListener("hashchange", () => setTimeout(idle, 0), { once: true });
        location.hash = h;
      }),
    hash,
  );
  await addressWritten(page);
}

// What the page shows now, as plain data; the lines of the adds as drawn
// when lines is true, and the machine code when machine is (each takes a
// layout). Run in the page.
export function readView(lines = false, machine = true) {
  const text = (node) => node?.textContent ?? "";
  const byteOf = (cell) => {
    const box = cell.querySelector(".byte");
    const bits = box.querySelector(".bits");
    // A character a bit, bit 7 first; the marked bit in its own element.
    const tags = {};
    [...text(box.querySelector(".tags"))].forEach((lane, i) => {
      if (lane.trim() !== "") {
        tags[7 - i] = Number(lane);
      }
    });
    const marked = bits.querySelector(".next");
    return {
      value: text(box.querySelector(".value")),
      bits: text(bits),
      tags,
      note: text(box.querySelector(".note, .under")),
      marked: text(marked) === "" ? [] : [7 - text(marked.previousSibling).length],
    };
  };
  // The lines between two columns of lanes, as drawn: the lane of the row
  // where each end is, whether the line is dashed, and whether it runs from
  // one column to the other.
  const linesOf = (cell) => {
    if (getComputedStyle(cell.querySelector("svg")).visibility === "hidden") {
      return [];
    }
    const box = cell.getBoundingClientRect();
    const rows = [...cell.closest("tbody").rows].map((r) => r.getBoundingClientRect());
    const rowAt = (y) => rows.findIndex((r) => y >= r.top && y < r.bottom);
    return [...cell.querySelectorAll("line")].map((line) => {
      const matrix = line.getScreenCTM();
      const end = (x, y) => new DOMPoint(x.baseVal.value, y.baseVal.value).matrixTransform(matrix);
      const ends = [end(line.x1, line.y1), end(line.x2, line.y2)].sort((a, b) => a.x - b.x);
      return {
        from: rowAt(ends[0].y),
        to: rowAt(ends[1].y),
        repeat: getComputedStyle(line).strokeDasharray !== "none",
        spans: Math.abs(ends[0].x - box.left) < 2 && Math.abs(ends[1].x - box.right) < 2,
      };
    });
  };
  const view = document.querySelector("#figure .view:not([hidden])");
  const name = [...view.classList].find((c) => c.startsWith("view-")).slice(5);
  const shown = {
    view: name,
    position: text(document.querySelector("#position")),
    explanation: text(document.querySelector("#explanation")),
    caption: text(view.querySelector("caption")),
    trace: text(document.querySelector("#trace")),
    marked: text(document.querySelector("#trace mark")),
    dump: text(document.querySelector("#dump")),
    hash: location.hash,
    message: text(document.querySelector("#message")),
    inputNow: text(document.querySelector("#input-now")),
    here: [...document.querySelectorAll("#here li")].map(text),
    machine: machine ? readMachine() : null,
  };
  if (name === "gather") {
    shown.columns = {};
    for (const head of view.querySelectorAll("thead [class*='c-']")) {
      const key = head.className.match(/c-(\w+)/)[1];
      const cells = [...view.querySelectorAll(`tbody td.c-${key}`)];
      shown.columns[key] = {
        title: text(head),
        current: head.classList.contains("current"),
        // A cell still to come keeps its place, its byte hidden by its class
        // (read here: reading each cell's style would restyle the page at
        // every step of a walk; the screenshots show the byte hidden).
        lanes: key.startsWith("link")
          ? null
          : cells.map((c) => (c.classList.contains("pending") ? null : byteOf(c))),
        lines: key.startsWith("link") && lines ? linesOf(cells[0]) : null,
        pending: cells[0].classList.contains("pending"),
      };
    }
    shown.elements = [...view.querySelectorAll("tbody th.lane small")].map(text);
  }
  if (name === "load" || name === "vshr") {
    shown.heads = [...view.querySelectorAll("thead th")].slice(1).map(text);
    shown.rows = [...view.querySelectorAll("tbody tr")].map((tr) =>
      [...tr.querySelectorAll("td")].map(byteOf),
    );
  }
  if (name === "input" || name === "load") {
    shown.memory = [...view.querySelectorAll("ol.memory li")].map((li) => ({
      value: text(li.querySelector(".value")),
      half: li.className,
    }));
  }
  if (name === "store") {
    shown.rows = [...view.querySelectorAll("tbody tr")].map((tr) => {
      const cells = tr.querySelectorAll("td");
      return {
        from: text(tr.querySelector("th")),
        byte: byteOf(cells[0]),
        offset: Number(text(cells[1])),
        plane: Number(text(cells[2])),
        column: Number(text(cells[3])),
      };
    });
  }
  return shown;
}

// The machine code beside the step: the target and core chosen, the listing
// (each line's address and text, the marks drawn under its lines: the line
// each covers, its kind and its sign, and which lines are so marked as the
// step's and as its operands'), where its Tab stop is, the step's
// instructions as described, and the timeline: whether it is shown, and
// what of it is on the screen: its rows (the instruction of each, how
// marked, and the cycles its wait and its run span), the row and the cycle
// each end of each operand's line is drawn at, and the ready cycle it
// labels and draws. Run in the page, inside readView.
export function readMachine(listing = true) {
  const text = (node) => node?.textContent ?? "";
  // What a note says on the screen: nothing while it is hidden.
  const shown = (node) => (node?.checkVisibility() ? node.textContent : "");
  const lines = [...document.querySelectorAll("#listing li")];
  const boxes = lines.map((li) => li.getBoundingClientRect());
  // The lines a mark is drawn under: those at its top and as tall.
  const under = (mark) => {
    const b = mark.getBoundingClientRect();
    const near = (x, y) => Math.abs(x - y) < 0.1;
    return lines
      .filter((_, i) => near(boxes[i].top, b.top) && near(boxes[i].height, b.height))
      .map((li) => Number(li.dataset.index));
  };
  const marks = [...document.querySelectorAll("#listing-marks > *")].map((mark) => ({
    kind: mark.className,
    sign: text(mark),
    lines: under(mark),
  }));
  const marked = (kind) =>
    marks
      .filter((m) => m.kind === kind)
      .flatMap((m) => m.lines)
      .sort((a, b) => a - b);
  const box = document.querySelector("#listing").getBoundingClientRect();
  const current = marked("current");
  const first = current.length > 0 ? boxes[current[0]] : null;
  const timeline = document.querySelector("#timeline").checkVisibility();
  const inTimeline = (selector) =>
    timeline ? [...document.querySelectorAll(`#timeline ${selector}`)] : [];
  const rows = inTimeline(".rows li");
  const rowAt = (y) => {
    const found = rows.find((r) => {
      const b = r.getBoundingClientRect();
      return y >= b.top && y < b.bottom;
    });
    return found ? Number(found.dataset.index) : null;
  };
  // The cycle at a point across the chart, read off the axis's numbers (the
  // middle of each is its cycle), to a tenth of a cycle.
  const ticks = inTimeline(".axis span:not(.ready)").map((t) => {
    const b = t.getBoundingClientRect();
    return { x: b.left + b.width / 2, cycle: Number(t.textContent) };
  });
  const cycleAt = (x) => {
    const [a, b] = [ticks[0], ticks.at(-1)];
    return Math.round(10 * (a.cycle + ((x - a.x) * (b.cycle - a.cycle)) / (b.x - a.x))) / 10;
  };
  const lineEnds = (line) => {
    const matrix = line.getScreenCTM();
    const end = (x, y) => new DOMPoint(x.baseVal.value, y.baseVal.value).matrixTransform(matrix);
    return [end(line.x1, line.y1), end(line.x2, line.y2)];
  };
  const links = inTimeline("line.link").map((line) => {
    const ends = lineEnds(line);
    return {
      from: Number(line.dataset.from),
      to: Number(line.dataset.to),
      rows: ends.map((e) => rowAt(e.y)),
      cycles: ends.map((e) => cycleAt(e.x)),
    };
  });
  // A track's part, as the cycles it spans; one drawn a pixel wide (the
  // least a part is drawn) spans none.
  const spanOf = (part) => {
    const b = part.getBoundingClientRect();
    return [cycleAt(b.left), cycleAt(b.width > 1.01 ? b.right : b.left)];
  };
  return {
    target: document.querySelector("#target").value,
    core: document.querySelector("#core").value,
    listing: listing
      ? lines.map((li) => ({
          at: text(li.querySelector(".at")),
          text: text(li.querySelector("code")),
          what: text(li.querySelector(".what")),
          button: li.querySelector("button") !== null,
        }))
      : null,
    marks,
    current,
    operands: marked("operand"),
    tabStop: Number(document.querySelector("#listing [tabindex='0']")?.closest("li").dataset.index),
    inView: first ? first.top >= box.top && first.bottom <= box.bottom : null,
    cards: [...document.querySelectorAll("#instruction .card")].map((card) => ({
      asm: text(card.querySelector(".asm code")),
      registers: [...card.querySelectorAll("li")].map(text),
      cycles: text(card.querySelector(".cycles")),
      why: text(card.querySelector(".why")),
      lands: shown(card.querySelector(".lands")),
    })),
    note: shown(document.querySelector("#instruction > p:not(.differs)")),
    differs: shown(document.querySelector("#instruction > p.differs")),
    timeline,
    rows: rows.map((r) => ({
      index: Number(r.dataset.index),
      mark: r.classList.contains("current")
        ? "current"
        : r.classList.contains("operand")
          ? "operand"
          : "",
      wait: spanOf(r.querySelector(".wait")),
      run: spanOf(r.querySelector(".run")),
    })),
    links,
    ready: inTimeline(".axis .ready").map(text),
    readyLines: inTimeline("line.ready").map((line) => cycleAt(lineEnds(line)[0].x)),
  };
}

// A canvas of bits as it shows them: for each of its 16 planes, one "1" or
// "0" per cell, and the bytes it outlines (by the outline's colour in the
// pixel left of the byte's first cell), with the three colours' pixels. The canvas keeps
// its geometry in its data attributes. Run in the page.
export function readCanvas(id) {
  const canvas = document.getElementById(id);
  const d = Object.fromEntries(Object.entries(canvas.dataset).map(([k, v]) => [k, Number(v)]));
  const pixels = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
  const style = getComputedStyle(document.documentElement);
  const rgb = (name) => {
    const probe = document.createElement("canvas").getContext("2d");
    probe.fillStyle = style.getPropertyValue(name).trim();
    probe.fillRect(0, 0, 1, 1);
    return [...probe.getImageData(0, 0, 1, 1).data.slice(0, 3)];
  };
  const colours = { one: rgb("--bit-one"), zero: rgb("--bit-zero"), outline: rgb("--outline") };
  const at = (x, y) => {
    const i = 4 * (Math.floor(y * d.scale) * canvas.width + Math.floor(x * d.scale));
    return [pixels[i], pixels[i + 1], pixels[i + 2]];
  };
  const distance = (a, b) => a.reduce((sum, x, i) => sum + Math.abs(x - b[i]), 0);
  const nearest = (pixel) =>
    Object.entries(colours).sort((a, b) => distance(pixel, a[1]) - distance(pixel, b[1]))[0][0];
  // The overview: a cell per element; the zoom: the block's 16 elements.
  const zoom = "block" in d;
  const across = zoom ? d.pitch : d.cell;
  const cells = zoom ? 16 : 256;
  const height = zoom ? d.cell : d.height;
  const planes = [];
  const outlined = [];
  for (let p = 0; p < 16; p++) {
    const y = d.top + p * d.pitch + (p >= 8 ? d.gap : 0);
    let bits = "";
    for (let n = 0; n < cells; n++) {
      bits += nearest(at(d.left + n * across + d.cell / 2, y + height / 2)) === "one" ? "1" : "0";
    }
    planes.push(bits);
    for (let byte = 0; byte < cells / 8; byte++) {
      if (nearest(at(d.left + 8 * byte * across - 0.5, y + height / 2)) === "outline") {
        const column = zoom ? 2 * d.block + byte : byte;
        outlined.push(32 * p + column);
      }
    }
  }
  return { planes, outlined, colours };
}

// The text on screen: every piece of text at least partly inside the
// viewport and inside every box around it that scrolls, in document order.
// Run in the page.
export function visibleText() {
  const pieces = [];
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  const range = document.createRange();
  // The part of the screen an element's boxes that scroll leave in view.
  const viewOf = (element) => {
    const view = { top: 0, left: 0, bottom: innerHeight, right: innerWidth };
    for (let box = element; box; box = box.parentElement) {
      const style = getComputedStyle(box);
      if (style.overflowX !== "visible" || style.overflowY !== "visible") {
        const r = box.getBoundingClientRect();
        view.top = Math.max(view.top, r.top);
        view.left = Math.max(view.left, r.left);
        view.bottom = Math.min(view.bottom, r.bottom);
        view.right = Math.min(view.right, r.right);
      }
    }
    return view;
  };
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const words = node.textContent.trim();
    if (words === "" || !node.parentElement.checkVisibility({ visibilityProperty: true })) {
      continue;
    }
    range.selectNodeContents(node);
    const view = viewOf(node.parentElement);
    const seen = [...range.getClientRects()].some(
      (r) =>
        r.bottom > view.top && r.top < view.bottom && r.right > view.left && r.left < view.right,
    );
    if (seen) {
      pieces.push(words);
    }
  }
  return pieces.join(" ");
}
