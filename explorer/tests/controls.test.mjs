// The explorer's controls in a real browser (Debian's Chromium or Firefox ESR, driven
// by puppeteer-core): keys and buttons, focus, the listing of the ARM kernel, links
// good and bad, bytes pasted in every form and refused, and the page without
// SIMD128 or WebAssembly.
//
// Environment: as steps.test.mjs.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { before, describe, test } from "node:test";
import * as model from "./model.mjs";
import {
  DESKTOP,
  PHONE,
  addressOf,
  attribute,
  browserForTests,
  fill,
  goTo,
  textOf,
  view,
} from "./page.mjs";
import { resize } from "../browsers.mjs";
import { printed, program } from "./program.mjs";

const hex2 = (x) => x.toString(16).padStart(2, "0");
const aarch64 = JSON.parse(
  readFileSync(new URL("../machinecode/aarch64.json", import.meta.url), "utf8"),
);

const { openPage, openTab, problems } = browserForTests();
let page;
before(async () => {
  page = await openPage();
});

describe("the explorer's controls", () => {
  test("steps by keys and buttons; keys in a field or a scroll box are theirs; focus stays", async () => {
    const position = () => textOf(page, "#position");
    await goTo(page, "#block=0&step=1");
    await page.focus("#first");
    await page.keyboard.press("ArrowRight");
    assert.match(await position(), /^Block 0, step 2 of 178: vld2\.8/);
    await page.click("#forward");
    assert.match(await position(), /step 3 of 178, pass 0, lo\[0\]: vand/);
    await page.click("#back");
    assert.match(await position(), /step 2 of 178/);
    await page.keyboard.press("End");
    assert.match(await position(), /step 178 of 178, pass 7: vshr\.u8 #1/);
    assert.equal(await addressOf(page), "#block=0&pass=7&step=178");
    await page.keyboard.press("ArrowRight");
    assert.match(await position(), /^Block 1, step 1 of 178/);
    await page.keyboard.press("Home");
    await page.keyboard.press("ArrowLeft");
    assert.match(await position(), /^Block 0, step 178 of 178/);
    // First and Last keep to the block.
    await page.click("#first");
    assert.match(await position(), /^Block 0, step 1 of 178/);
    await page.click("#last");
    assert.match(await position(), /^Block 0, step 178 of 178/);
    await page.select("#block", "9");
    assert.match(await position(), /^Block 9, step 1 of 178/);
    await page.select("#pass", "4");
    assert.match(await position(), /^Block 9, step 91 of 178, pass 4, lo\[0\]: vand/);
    assert.equal(await addressOf(page), "#block=9&pass=4&step=91");

    // In the field and in a box that scrolls, the keys are theirs.
    await page.focus("#hex");
    await page.keyboard.press("ArrowRight");
    await page.keyboard.press("End");
    assert.match(await position(), /^Block 9, step 91 of 178/);
    await resize(page, PHONE);
    for (const box of ["#dump"]) {
      // Once the narrower page is laid out and the box can scroll: a key
      // pressed before would find nothing to scroll.
      await page.waitForFunction(
        (b) => document.querySelector(b).scrollWidth > document.querySelector(b).clientWidth,
        {},
        box,
      );
      await page.focus(box);
      await page.keyboard.press("ArrowRight");
      await page.keyboard.press("ArrowRight");
      // The browser may scroll smoothly: wait for it.
      await page.waitForFunction((b) => document.querySelector(b).scrollLeft > 0, {}, box);
      assert.match(await position(), /^Block 9, step 91 of 178/);
    }
    await resize(page, DESKTOP);

    // Focus stays on a button that leads nowhere, and where the view changes.
    await goTo(page, "#block=15&step=177");
    await page.focus("#forward");
    await page.keyboard.press("Enter");
    await page.keyboard.press("Enter");
    assert.match(await position(), /^Block 15, step 178 of 178/);
    assert.equal(await attribute(page, "#forward", "aria-disabled"), "true");
    assert.equal(await page.evaluate(() => document.activeElement.id), "forward");
    await goTo(page, "#block=0&step=22");
    await page.focus("#forward");
    await page.keyboard.press("Enter");
    assert.match(await position(), /vst1\.8/);
    assert.equal(await page.evaluate(() => document.activeElement.id), "forward");
    // Steps taken faster than frames: the address is the last one's.
    await page.evaluate(() => {
      for (let i = 0; i < 5; i++) {
        document.body.dispatchEvent(
          new KeyboardEvent("keydown", { key: "ArrowRight", bubbles: true }),
        );
      }
    });
    assert.equal(await addressOf(page), "#block=0&pass=1&step=28");
    // A link followed after a step's frame, before its address is written:
    // the page goes to the link, which stays.
    await page.evaluate(() => {
      document.body.dispatchEvent(
        new KeyboardEvent("keydown", { key: "ArrowRight", bubbles: true }),
      );
      requestAnimationFrame(() => (location.hash = "#block=3&step=5"));
    });
    await page.waitForFunction(
      () => document.querySelector("#position").textContent.startsWith("Block 3, step 5 "),
      { timeout: 5000 },
    );
    assert.equal(await addressOf(page), "#block=3&pass=0&step=5");
  });

  test("plays a step at a time until paused, stepped by hand or at the last step", async () => {
    const position = () => textOf(page, "#position");
    const playing = async () => [
      await textOf(page, "#play"),
      await attribute(page, "#play", "aria-pressed"),
    ];
    const stepAfter = (before) =>
      page.waitForFunction(
        (text) => document.querySelector("#position").textContent !== text,
        { timeout: 5000 },
        before,
      );
    // Longer than a step of Play takes.
    const aWhile = () => new Promise((done) => setTimeout(done, 1500));
    for (const [how, pause] of [
      ["Pause", () => page.click("#play")],
      ["a key", () => page.keyboard.press("ArrowLeft")],
      ["a button", () => page.click("#back")],
    ]) {
      await goTo(page, "#block=2&step=1");
      await page.click("#play");
      assert.deepEqual(await playing(), ["Pause", "true"], how);
      await stepAfter(await position());
      // One step, or two where the test was slow to look.
      assert.match(await position(), /^Block 2, step [23] of 178/, how);
      await pause();
      const paused = await position();
      assert.deepEqual(await playing(), ["Play", "false"], how);
      await aWhile();
      assert.equal(await position(), paused, `${how}: no step after it`);
    }
    await goTo(page, "#block=15&step=177");
    await page.click("#play");
    await stepAfter(await position());
    assert.match(await position(), /^Block 15, step 178 of 178/);
    await page.waitForFunction(() => document.querySelector("#play").textContent === "Play", {
      timeout: 5000,
    });
    assert.deepEqual(await playing(), ["Play", "false"]);
  });

  test("never leaves the focused control under the controls that stay at the top", async () => {
    const phone = await openTab("#block=2&pass=1&step=28", { viewport: PHONE });
    // Whether the focus is in view below the sticky controls (or one of
    // them, or nowhere), and where it is.
    const clear = () =>
      phone.evaluate(() => {
        const focused = document.activeElement;
        const controls = document.querySelector(".controls").getBoundingClientRect();
        const top = focused.getBoundingClientRect().top;
        const own = focused === document.body || focused.closest(".controls") !== null;
        const where = `${focused.outerHTML.slice(0, 60)} at ${top}, controls to ${controls.bottom}`;
        return [own || (top >= controls.bottom - 1 && top < innerHeight), where];
      });
    // Each control Tab reaches, reached by Tab and by Shift+Tab with the page
    // scrolled so that the control sits just under the controls, where a
    // browser that knows nothing of them takes it for in view.
    // The controls Tab reaches below the sticky ones, in order.
    await phone.evaluate(() => {
      window.focusables = () =>
        [...document.querySelectorAll("button, select, textarea, [tabindex='0']")].filter(
          (c) => c.tabIndex >= 0 && c.closest(".controls") === null && c.checkVisibility(),
        );
    });
    const count = await phone.evaluate(() => window.focusables().length);
    assert.ok(count > 5, `${count} controls`);
    // Scrolled down to the machine code, the controls are still at the top.
    const controlsTop = await phone.evaluate(() => {
      document.querySelector("#machine").scrollIntoView();
      return document.querySelector(".controls").getBoundingClientRect().top;
    });
    assert.ok(Math.abs(controlsTop) < 1, `the controls at ${controlsTop}`);
    // Once the focus is on control at (or on none of them, at -1) and the
    // page has scrolled as far as it will, or after 2 s of frames, for the
    // check to say what is wrong: a browser under load may move the focus,
    // and scroll to it, after the key's command has returned.
    const settled = (at) =>
      phone.evaluate(
        (at) =>
          new Promise((resolve) => {
            let [y, still, frames] = [scrollY, 0, 0];
            const frame = () => {
              const there = at < 0 || document.activeElement === window.focusables()[at];
              still = there && scrollY === y ? still + 1 : 0;
              y = scrollY;
              frames += 1;
              if (still >= 2 || frames > 120) {
                resolve();
              } else {
                requestAnimationFrame(frame);
              }
            };
            requestAnimationFrame(frame);
          }),
        at,
      );
    for (const [press, from] of [
      [["Tab"], -1],
      [["Shift", "Tab"], 1],
    ]) {
      for (let i = 1; i < count - 1; i++) {
        await settled(-1);
        await phone.evaluate(
          (at, next) => {
            const all = window.focusables();
            const target = all[at];
            const controls = document.querySelector(".controls").getBoundingClientRect();
            window.scrollBy(0, target.getBoundingClientRect().top - controls.bottom + 4);
            all[next].focus({ preventScroll: true });
            window.scrollBy(0, target.getBoundingClientRect().top - controls.bottom + 4);
          },
          i,
          i + from,
        );
        if (press.length === 2) {
          await phone.keyboard.down("Shift");
          await phone.keyboard.press("Tab");
          await phone.keyboard.up("Shift");
        } else {
          await phone.keyboard.press("Tab");
        }
        await settled(i);
        const [ok, where] = await clear();
        assert.ok(ok, `${press.join("+")} to control ${i}: ${where}, under the controls`);
      }
    }
    await phone.close();
  });

  test("goes to the step of an instruction chosen in the listing, by pointer or by keys", async () => {
    // Instructions of aarch64's listing, and the step of the block each
    // carries out: its number, as the model numbers a block's steps, and
    // what the page calls it.
    const find = (fields) =>
      aarch64.instructions.findIndex((ins) =>
        Object.entries(fields).every(([key, value]) => ins[key] === value),
      );
    const numbered = (step) =>
      model.BLOCK_STEPS.findIndex((s) =>
        ["kind", "key", "pass", "vector"].every((field) => s[field] === step[field]),
      ) + 1;
    const chosen = [
      [
        find({ step: "vpadd", pass: 4, vector: 3, add: 2 }),
        numbered({ kind: "gather", key: "add2", pass: 4, vector: 3 }),
        "pass 4, hi[1]: vpadd.i8, add 2 of 3",
      ],
      [
        find({ step: "vand", pass: 0, vector: 0 }),
        numbered({ kind: "gather", key: "vand", pass: 0, vector: 0 }),
        "pass 0, lo[0]: vand",
      ],
      [
        find({ step: "vshl", pass: 6, vector: 2 }),
        numbered({ kind: "gather", key: "vshl", pass: 6, vector: 2 }),
        "pass 6, hi[0]: vshl.u8",
      ],
      [
        find({ step: "store", pass: 6, vector: 3 }),
        numbered({ kind: "store", pass: 6 }),
        "pass 6: vst1.8",
      ],
      [
        find({ step: "vshr", pass: 1, vector: 1 }),
        numbered({ kind: "vshr", pass: 1 }),
        "pass 1: vshr.u8 #1",
      ],
      [find({ step: "load" }), numbered({ kind: "load" }), "vld2.8"],
    ];
    await goTo(page, "#block=9&step=1&target=aarch64");
    for (const [index, number, name] of chosen) {
      await page.click(`#listing li[data-index="${index}"] button`);
      const shown = await view(page);
      assert.ok(shown.position.startsWith(`Block 9, step ${number} of 178`), shown.position);
      assert.ok(shown.position.endsWith(name), shown.position);
      assert.match(shown.hash, new RegExp(`^#block=9&.*step=${number}&target=aarch64$`));
      assert.ok(shown.machine.current.includes(index), `${name}: marked`);
    }
    // Address arithmetic and the return carry out no step: no button.
    const scalar = aarch64.instructions.findIndex((ins) => ins.step === "address");
    assert.equal(await page.$(`#listing li[data-index="${scalar}"] button`), null);

    // By keys: Tab reaches the step's instruction; ↓ and ↑ move from
    // instruction to instruction, skipping the others; Enter goes to its step
    // and keeps the focus; ← and → are the listing's, and step nothing.
    const start = numbered({ kind: "gather", key: "vshl", pass: 1, vector: 1 });
    await goTo(page, `#block=9&step=${start}&target=aarch64`);
    const focused = () =>
      page.evaluate(() => Number(document.activeElement.closest("#listing li")?.dataset.index));
    await page.focus("#core");
    await page.keyboard.press("Tab");
    const at = find({ step: "vshl", pass: 1, vector: 1 });
    assert.equal(await focused(), at);
    const buttons = aarch64.instructions.flatMap((ins, i) =>
      ["address", "return"].includes(ins.step) ? [] : [i],
    );
    const next = buttons[buttons.indexOf(at) + 3];
    for (const key of ["ArrowDown", "ArrowDown", "ArrowUp", "ArrowDown", "ArrowDown"]) {
      await page.keyboard.press(key);
    }
    assert.equal(await focused(), next);
    await page.keyboard.press("ArrowRight");
    assert.ok((await textOf(page, "#position")).startsWith(`Block 9, step ${start} of 178`));
    await page.keyboard.press("Enter");
    const shown = await view(page);
    assert.deepEqual(shown.machine.current.includes(next), true, shown.position);
    assert.equal(await focused(), next);
    // PageDown and PageUp move eight instructions at a time, Home and End to
    // the first and the last, and none past them.
    const from = buttons.indexOf(next);
    for (const key of ["PageDown", "PageDown", "PageUp"]) {
      await page.keyboard.press(key);
    }
    assert.equal(await focused(), buttons[from + 8]);
    await page.keyboard.press("PageUp");
    assert.equal(await focused(), buttons[from]);
    await page.keyboard.press("End");
    assert.equal(await focused(), buttons.at(-1));
    await page.keyboard.press("PageDown");
    assert.equal(await focused(), buttons.at(-1));
    await page.keyboard.press("Home");
    assert.equal(await focused(), buttons[0]);
    await page.keyboard.press("PageUp");
    assert.equal(await focused(), buttons[0]);
    await goTo(page, "#block=0&step=1");
  });

  test("takes a target and a core from its choices and from a link", async () => {
    await goTo(page, "#block=2&pass=3&step=70");
    await page.select("#target", "aarch64");
    let shown = await view(page);
    assert.deepEqual([shown.machine.target, shown.machine.core], ["aarch64", "cortex-a53"]);
    assert.equal(shown.hash, "#block=2&pass=3&step=70&target=aarch64");
    await page.select("#core", "cortex-a57");
    await page.select("#target", "armhf");
    shown = await view(page);
    assert.deepEqual([shown.machine.target, shown.machine.core], ["armhf", "cortex-a57"]);
    assert.equal(shown.hash, "#block=2&pass=3&step=70&core=cortex-a57");
    await goTo(page, "#block=2&pass=3&step=70&target=aarch64&core=cortex-a57");
    shown = await view(page);
    assert.deepEqual([shown.machine.target, shown.machine.core], ["aarch64", "cortex-a57"]);
    assert.equal(shown.machine.listing[0].text, aarch64.instructions[0].text);
    await goTo(page, "#block=0&step=1");
  });

  test("refuses a bad link, keeping the step and the reader's own bytes, and says why", async () => {
    const own = model.seededBytes(7);
    const ownHash = `#block=6&pass=2&step=55&input=${model.hexOf(own)}&target=aarch64&core=cortex-a57`;
    await goTo(page, ownHash);
    const kept = await view(page);
    assert.match(kept.inputNow, /bytes in the link/);
    const bad = [
      ["block=1e3", /block=1e3 .*block is a whole number from 0 to 15/],
      ["block=3abc", /block is a whole number from 0 to 15/],
      ["block=2.9", /block is a whole number from 0 to 15/],
      ["block=", /block is a whole number from 0 to 15/],
      ["block=16&pass=8", /block is a whole number from 0 to 15/],
      ["pass=-1", /pass=-1 .*pass is a whole number from 0 to 7/],
      ["pass=NaN", /pass is a whole number from 0 to 7/],
      ["step=0", /step is a whole number from 1 to 178/],
      ["step=179", /step is a whole number from 1 to 178/],
      ["block=2&pass=3&step=5", /step=5 is not in pass 3: pass 3 is steps 69 to 90/],
      ["block=1&block=2", /block is given twice/],
      [
        "colour=red",
        /“colour” is not a key the explorer reads: it reads block, pass, step, input, layer, target, core\./,
      ],
      ["layer=neon", /layer is simd128 or portable/],
      ["target=x86", /target=x86 is not a target: target is armhf or aarch64\./],
      [
        "target=aarch64&core=cortex-a9",
        /core=cortex-a9 .*for target=aarch64, core is cortex-a53 or cortex-a57\./,
      ],
      ["core=cortex-a53", /core=cortex-a53 .*for target=armhf, core is cortex-a9 or cortex-a57\./],
      ["target=armhf&target=aarch64", /target is given twice/],
      [
        "input=zz",
        /^[^.]*\. Its input= is not bytes in hexadecimal\. Character 1 of input=: “zz” is not hexadecimal/,
      ],
      ["input=00zz", /Character 3 of input=: “00zz” is not hexadecimal/],
      ["input=%zz", /input= cannot be read: a “%” in it starts no whole escape/],
      ["input=%E0%A4%A", /input= cannot be read/],
      [`input=${model.hexOf(own)}ab`, /input= is not 512 bytes.*513 bytes/],
    ];
    for (const [hash, message] of bad) {
      await goTo(page, `#${hash}`);
      const now = await view(page);
      assert.match(now.message, message, hash);
      assert.match(now.message, /^The link is not followed/, hash);
      for (const field of ["position", "hash", "inputNow", "trace", "dump"]) {
        assert.equal(now[field], kept[field], `${hash}: ${field} kept`);
      }
      assert.deepEqual(now.machine, kept.machine, `${hash}: the machine code kept`);
    }
    // The message sits with the controls, and is announced.
    assert.equal(await page.$eval("#message", (m) => m.closest(".controls") !== null), true);
    assert.equal(await attribute(page, "#message", "aria-live"), "polite");
    await goTo(page, "#block=2&pass=3&step=70");
    assert.equal(await textOf(page, "#message"), "");
    assert.match(await textOf(page, "#position"), /^Block 2, step 70 of 178/);
    assert.match(await textOf(page, "#input-now"), /the test vector/);
    // Opened at a bad link, the page shows the block's first step and says why.
    // A layer the refused link asks for is not taken either.
    const opened = await openTab("#block=99&layer=portable");
    assert.match(await textOf(opened, "#position"), /^Block 0, step 1 of 178/);
    assert.match(await textOf(opened, "#message"), /block=99 is not a block/);
    assert.match(await textOf(opened, "#layer"), /runs here on its WebAssembly SIMD128 layer/);
    assert.doesNotMatch(await addressOf(opened), /layer=/);
    await opened.close();
  });

  test("reads bytes as hex tools and the program print them", async () => {
    const input = model.seededBytes(99);
    const digits = model.hexOf(input);
    const lines = (text, width) => text.match(new RegExp(`.{1,${width}}`, "g")).join("\n");
    const sixteens = (make) =>
      Array.from({ length: 32 }, (_, r) => make(16 * r, input.subarray(16 * r, 16 * r + 16))).join(
        "\n",
      );
    const forms = [
      ["xxd -p", lines(digits, 60)],
      ["digits in one run", digits],
      ["bytes with spaces and new lines", lines(Array.from(input, hex2).join(" "), 48)],
      ["0x and commas", lines(Array.from(input, (x) => `0x${hex2(x)},`).join(" "), 72)],
      ["one-digit values and commas, 16 a line", model.rowsOf(input).join("\n")],
      ["od -An -tx1", sixteens((o, b) => ` ${Array.from(b, hex2).join(" ")}`)],
      [
        "xxd",
        sixteens((o, b) => {
          const groups = model.hexOf(b).match(/.{4}/g).join(" ");
          const ascii = Array.from(b, (x) => (x > 32 && x < 127 ? String.fromCharCode(x) : "."));
          return `${o.toString(16).padStart(8, "0")}: ${groups}  ${ascii.join("")}`;
        }),
      ],
      [
        "hexdump -C",
        sixteens((o, b) => {
          const hex = Array.from(b, hex2);
          const halves = `${hex.slice(0, 8).join(" ")}  ${hex.slice(8).join(" ")}`;
          return `${o.toString(16).padStart(8, "0")}  ${halves}  |${"........".repeat(2)}|`;
        }),
      ],
    ];
    for (const [form, text] of forms) {
      await fill(page, "#hex", text);
      await page.click("#use-hex");
      assert.match(await textOf(page, "#hex-message"), /^(Read as .*)?$/, form);
      assert.ok((await addressOf(page)).includes(`input=${digits}`), form);
    }
    // The program's own output: its load lines put back in input order.
    await fill(page, "#hex", printed.join("\n"));
    await page.click("#use-hex");
    assert.match(await textOf(page, "#hex-message"), /Read as the program's output/);
    assert.match(await textOf(page, "#input-now"), /your bytes/);
    assert.ok(!(await addressOf(page)).includes("input="), "the test vector again");
  });

  test("refuses text that is not 512 bytes, saying where, and keeps the bytes it had", async () => {
    await goTo(page, "#block=4&step=30");
    await fill(page, "#hex", model.hexOf(model.seededBytes(5)));
    await page.click("#use-hex");
    const kept = await view(page);
    assert.match(kept.inputNow, /your bytes/);
    const bytes = (n) => Array.from({ length: n }, (_, i) => hex2(i & 255));
    const cases = [
      ["", /There are no bytes to use/],
      [`${bytes(300).join(" ")}\ncb ff zz 79`, /^Line 2, column 7: “zz” is not hexadecimal/],
      [`, ${bytes(512).join(", ")}`, /^Line 1, column 1: a comma with no value before it/],
      [
        `${bytes(10).join(",")},,${bytes(502).join(",")}`,
        /^Line 1, column 31: a comma with no value/,
      ],
      [
        bytes(513).join(" "),
        /That is 513 bytes \(byte 513 starts at line 1, column 1537\); the explorer needs exactly 512/,
      ],
      [bytes(511).join("\n"), /That is 511 bytes; the explorer needs exactly 512/],
      [
        `${bytes(512).join("")}a`,
        /“.*” has 1,025 digits; where values run together, each byte is two digits/,
      ],
      [
        "ab".repeat(512 * 1024),
        /That is 1,048,576 characters: more than any form of 512 bytes takes/,
      ],
      [
        printed.slice(0, 37).join("\n"),
        /the input de-interleaved: the 16 blocks take 64 of them .* there are 4\./,
      ],
      [`${printed.slice(0, 5).join("\n")}\nhello`, /Line 6 is not a line the program prints/],
    ];
    for (const [text, message] of cases) {
      await page.evaluate((t) => (document.querySelector("#hex").value = t), text);
      await page.click("#use-hex");
      assert.match(await textOf(page, "#hex-message"), message, text.slice(0, 40));
      const now = await view(page, false, false);
      for (const field of ["position", "hash", "inputNow", "trace", "dump"]) {
        assert.equal(now[field], kept[field], `${text.slice(0, 40)}: ${field} kept`);
      }
    }
    await page.click("#use-testvector");
    assert.equal(await textOf(page, "#hex-message"), "");
  });

  test("instantiates only the module it runs", async () => {
    const counting = () => {
      window.instantiated = 0;
      const instantiate = WebAssembly.instantiate;
      WebAssembly.instantiate = (...args) => {
        window.instantiated += 1;
        return instantiate(...args);
      };
    };
    for (const hash of ["", "#layer=portable"]) {
      const tab = await openTab(hash, { before: counting });
      assert.equal(await tab.evaluate(() => window.instantiated), 1, hash);
      await tab.close();
    }
  });

  test("runs on the portable layer, and says so, where SIMD128 is missing", async () => {
    const tab = await openTab("#block=5&pass=3&step=81", {
      before: () => {
        // As a browser without SIMD128: no module that uses it is valid.
        WebAssembly.validate = () => false;
      },
    });
    assert.match(await textOf(tab, "#layer"), /cannot run WebAssembly SIMD128/);
    assert.equal(await textOf(tab, "#trace"), model.traceAt(program, 5, 81));
    await tab.close();
  });

  test("turns its controls off and says why without WebAssembly", async () => {
    const tab = await openTab("", {
      before: () => {
        delete window.WebAssembly;
      },
    });
    assert.match(await textOf(tab, "#layer"), /runs no WebAssembly/);
    const enabled = await tab.$$eval("button, select, textarea", (controls) =>
      controls.filter((c) => !c.disabled).map((c) => c.id),
    );
    assert.deepEqual(enabled, []);
    await tab.close();
  });

  test("logs no error", () => {
    assert.deepEqual(problems, []);
  });
});
