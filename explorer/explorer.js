// bitplanes explorer. The program's kernel, compiled to WebAssembly, runs
// once over the whole input and reports every instruction it runs, with the
// vector that instruction produced, while the text it prints arrives write
// by write. This script groups those reports into steps, then draws and
// formats them: it holds no copy of the transpose or of any instruction.
"use strict";

(() => {
  // The kernel's reports, in the order of its kernelstep enumeration.
  const KINDS = ["load", "vand", "vshl", "vpadd", "store", "vshr"];
  const VECTORS = ["lo[0]", "lo[1]", "hi[0]", "hi[1]"];
  const MEANINGS = [
    "low bytes of elements 0-7",
    "high bytes of elements 0-7",
    "low bytes of elements 8-15",
    "high bytes of elements 8-15",
  ];
  const INSTRUCTION = {
    input: "input",
    load: "vld2.8",
    vand: "vand",
    vshl: "vshl.u8",
    vpadd: "vpadd.i8",
    store: "vst1.8",
    vshr: "vshr.u8 #1",
  };
  const EXPLANATION = {
    input:
      "The block's 32 input bytes: 16 little-endian elements, each a low byte and then a high byte.",
    load:
      "One vld2.8 with four D registers reads the 32 bytes as 16 two-byte structures and " +
      "de-interleaves them into four eight-lane vectors.",
    vand: "AND with the one-mask vector: each lane keeps only its bit 0, the bit this pass gathers.",
    vshl:
      "Shift each lane left by its own amount, the lane-shift vector 0, 1, …, 7: lane i's bit " +
      "moves to bit i.",
    vpadd:
      "Pairwise add, with one register as both operands: lanes 0-3 are the sums of the lane " +
      "pairs (0,1), (2,3), (4,5), (6,7) above, lanes 4-7 the same sums again. The bits are " +
      "distinct, so the sums never carry.",
    store:
      "Store lane 0 of each gathered vector, one byte each, straight to its place in the plane " +
      "buffer.",
    vshr: "Shift every lane right by one, so that the next bit is bit 0 for the next pass.",
  };
  const WASI_ESPIPE = 70;
  const BITMAP = { left: 64, top: 6, cell: 3, height: 10, pitch: 12, gap: 6 };

  const $ = (id) => document.getElementById(id);
  const hex = (byte) => byte.toString(16);
  const hex2 = (byte) => byte.toString(16).padStart(2, "0");

  // ---- The kernel's modules ----------------------------------------------

  function moduleBytes(id) {
    const text = atob($(id).textContent.trim());
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; i++) {
      bytes[i] = text.charCodeAt(i);
    }
    return bytes;
  }

  // The few WASI calls the module's C library makes: its writes come to
  // onwrite, everything else answers as a terminal would.
  function wasiFor(memory, onwrite) {
    return {
      fd_write(fd, iovs, count, written) {
        const view = new DataView(memory().buffer);
        let total = 0;
        for (let i = 0; i < count; i++) {
          const start = view.getUint32(iovs + 8 * i, true);
          const length = view.getUint32(iovs + 8 * i + 4, true);
          onwrite(fd, new Uint8Array(memory().buffer, start, length).slice());
          total += length;
        }
        view.setUint32(written, total, true);
        return 0;
      },
      fd_fdstat_get(fd, stat) {
        new Uint8Array(memory().buffer, stat, 24).fill(0);
        new DataView(memory().buffer).setUint8(stat, 2); // a character device
        return 0;
      },
      fd_seek() {
        return WASI_ESPIPE;
      },
      fd_close() {
        return 0;
      },
    };
  }

  async function loadKernel(bytes) {
    let memory = null;
    let onwrite = () => {};
    const imports = {
      wasi_snapshot_preview1: wasiFor(
        () => memory,
        (fd, data) => onwrite(fd, data),
      ),
    };
    const { instance } = await WebAssembly.instantiate(bytes, imports);
    const kernel = instance.exports;
    memory = kernel.memory;
    kernel._initialize();
    const cstring = (address) => {
      const bytes = new Uint8Array(memory.buffer, address);
      return new TextDecoder().decode(bytes.subarray(0, bytes.indexOf(0)));
    };
    return {
      layer: cstring(kernel.layer()),
      testvector: new Uint8Array(memory.buffer, kernel.testvector(), 512).slice(),
      // Runs the kernel over input: every report, with the text printed
      // after it and before the next; the plane buffer; and the dump, all
      // that is printed after the last report.
      run(input) {
        new Uint8Array(memory.buffer, kernel.input(), 512).set(input);
        const decoder = new TextDecoder();
        const printed = [];
        const errors = [];
        onwrite = (fd, data) => {
          const text = decoder.decode(data);
          if (fd === 1) {
            printed.push({ after: kernel.stepcount() - 1, text });
          } else {
            errors.push(text);
          }
        };
        const count = kernel.run();
        onwrite = () => {};
        if (errors.length > 0) {
          throw new Error(`the kernel wrote to standard error: ${errors.join("")}`);
        }
        const raw = new Uint8Array(memory.buffer, kernel.steps(), 16 * count);
        const view = new DataView(raw.buffer, raw.byteOffset, raw.byteLength);
        const reports = [];
        for (let i = 0; i < count; i++) {
          const at = 16 * i;
          reports.push({
            kind: KINDS[raw[at]],
            block: raw[at + 1],
            pass: raw[at + 2],
            vector: raw[at + 3],
            lanes: Array.from(raw.subarray(at + 4, at + 12)),
            offset: view.getUint16(at + 12, true),
            text: "",
          });
        }
        let dump = "";
        for (const { after, text } of printed) {
          if (after === count - 1) {
            dump += text;
          } else {
            reports[after].text += text;
          }
        }
        const planes = new Uint8Array(memory.buffer, kernel.planes(), 512).slice();
        return { reports, planes, dump };
      },
    };
  }

  // ---- Steps ----------------------------------------------------------------

  // The reports as steps: each block starts with its input bytes; its four
  // loads are one step, as are each pass's four stores and four shifts; each
  // instruction of a gather is a step of its own.
  function stepsOf(reports) {
    const steps = [];
    for (const report of reports) {
      const last = steps.at(-1);
      const grouped = report.kind === "load" || report.kind === "store" || report.kind === "vshr";
      if (
        grouped &&
        last &&
        last.kind === report.kind &&
        last.block === report.block &&
        last.pass === report.pass
      ) {
        last.reports.push(report);
        continue;
      }
      if (report.kind === "load") {
        steps.push({ kind: "input", block: report.block, pass: 0, vector: 0, reports: [] });
      }
      steps.push({
        kind: report.kind,
        block: report.block,
        pass: report.pass,
        vector: report.vector,
        reports: [report],
      });
    }
    steps.forEach((step, index) => {
      step.index = index;
      step.text = step.reports.map((r) => r.text).join("");
    });
    return steps;
  }

  // ---- State ------------------------------------------------------------------

  const state = {
    kernels: {},
    layer: "simd128",
    input: null,
    inputName: "the test vector",
    run: null,
    steps: [],
    at: 0,
    timer: null,
  };

  const blockSteps = (block) => state.steps.filter((s) => s.block === block);
  const current = () => state.steps[state.at];

  function runInput(input, name) {
    const run = state.kernels[state.layer].run(input);
    state.input = input;
    state.inputName = name;
    state.run = run;
    state.steps = stepsOf(run.reports);
    state.at = Math.min(state.at, state.steps.length - 1);
  }

  // ---- Drawing ------------------------------------------------------------------

  function element(tag, attributes = {}, children = []) {
    const node = document.createElement(tag);
    for (const [name, value] of Object.entries(attributes)) {
      if (name === "text") {
        node.textContent = value;
      } else {
        node.setAttribute(name, value);
      }
    }
    for (const child of children) {
      node.append(child);
    }
    return node;
  }

  // A byte in binary, bit 7 first, with bit `mark` (or none) marked.
  function binary(byte, mark) {
    const code = element("code", { class: "bits" });
    for (let bit = 7; bit >= 0; bit--) {
      const digit = String((byte >> bit) & 1);
      code.append(bit === mark ? element("mark", { text: digit, title: `bit ${bit}` }) : digit);
    }
    return code;
  }

  // A table of vectors, one row each, lanes 0-7 across, each lane in binary
  // with the bit mark(row, lane) returns marked.
  function vectorTable(caption, rows, mark = () => -1) {
    const head = element("tr", {}, [element("th", { scope: "col", text: "vector" })]);
    for (let lane = 0; lane < 8; lane++) {
      head.append(element("th", { scope: "col", text: `lane ${lane}` }));
    }
    const table = element("table", { class: "lanes" }, [
      element("caption", { text: caption }),
      element("thead", {}, [head]),
    ]);
    const body = element("tbody");
    rows.forEach((row, r) => {
      const tr = element("tr", row.current ? { class: "current", "aria-current": "step" } : {});
      tr.append(element("th", { scope: "row", text: row.label }));
      for (let lane = 0; lane < 8; lane++) {
        const td = element("td");
        if (row.lanes) {
          td.append(binary(row.lanes[lane], mark(r, lane)));
          td.append(element("span", { class: "hex", text: ` ${hex2(row.lanes[lane])}` }));
        } else {
          td.append(element("span", { class: "pending", text: "not yet" }));
        }
        tr.append(td);
      }
      body.append(tr);
    });
    table.append(body);
    return element(
      "div",
      { class: "scroll", tabindex: "0", role: "region", "aria-label": caption },
      [table],
    );
  }

  // What the step's vector held when its gather began: what it was loaded
  // as, or what the last shift made of it.
  function sourceOf(step) {
    let lanes = null;
    for (const s of blockSteps(step.block)) {
      if (s.index >= step.index) {
        break;
      }
      for (const r of s.reports) {
        if ((r.kind === "load" || r.kind === "vshr") && r.vector === step.vector) {
          lanes = r.lanes;
        }
      }
    }
    return lanes;
  }

  function drawInput(step, view) {
    const bytes = state.input.subarray(32 * step.block, 32 * step.block + 32);
    const list = element("ol", {
      class: "bytes",
      start: "0",
      "aria-label": "Elements of the block",
    });
    for (let e = 0; e < 16; e++) {
      const element16 = 16 * step.block + e;
      list.append(
        element("li", {}, [
          element("span", { class: "index", text: `element ${element16}` }),
          element("span", { class: "byte low", text: hex2(bytes[2 * e]), title: "low byte" }),
          element("span", { class: "byte high", text: hex2(bytes[2 * e + 1]), title: "high byte" }),
        ]),
      );
    }
    view.append(list);
  }

  function drawLoad(step, view) {
    const rows = step.reports.map((r) => ({
      label: `${VECTORS[r.vector]}: ${MEANINGS[r.vector]}`,
      lanes: r.lanes,
    }));
    view.append(vectorTable("The four vectors as loaded, in binary", rows));
  }

  function drawGather(step, view) {
    const gather = state.steps.filter(
      (s) =>
        s.block === step.block &&
        s.pass === step.pass &&
        s.vector === step.vector &&
        (s.kind === "vand" || s.kind === "vshl" || s.kind === "vpadd"),
    );
    const name = VECTORS[step.vector];
    const rows = [
      {
        label: step.pass === 0 ? `${name} as loaded` : `${name} >> ${step.pass}`,
        lanes: sourceOf(step),
      },
    ];
    let adds = 0;
    for (const s of gather) {
      const label = s.kind === "vpadd" ? `vpadd.i8 (${++adds} of 3)` : INSTRUCTION[s.kind];
      rows.push({
        label,
        lanes: s.index <= step.index ? s.reports[0].lanes : null,
        current: s.index === step.index,
        kind: s.kind,
      });
    }
    // The bit that moves: bit 0 before the shift, bit i of lane i after it.
    const mark = (row, lane) => {
      const kind = rows[row].kind;
      if (row === 0 || kind === "vand") {
        return 0;
      }
      return kind === "vshl" ? lane : -1;
    };
    view.append(
      vectorTable(
        `Pass ${step.pass}, gathering bit 0 of every lane of ${VECTORS[step.vector]}`,
        rows,
        mark,
      ),
    );
  }

  function drawStore(step, view) {
    const head = element("tr", {}, [
      element("th", { scope: "col", text: "gathered from" }),
      element("th", { scope: "col", text: "byte (lane 0)" }),
      element("th", { scope: "col", text: "plane buffer offset" }),
      element("th", { scope: "col", text: "plane" }),
      element("th", { scope: "col", text: "byte of the plane" }),
    ]);
    const body = element("tbody");
    for (const r of step.reports) {
      const byte = r.lanes[0];
      body.append(
        element("tr", {}, [
          element("th", { scope: "row", text: VECTORS[r.vector] }),
          element("td", {}, [
            binary(byte, -1),
            element("span", { class: "hex", text: ` ${hex2(byte)}` }),
          ]),
          element("td", { text: String(r.offset) }),
          element("td", { text: String(r.offset >> 5) }),
          element("td", { text: String(r.offset & 31) }),
        ]),
      );
    }
    const table = element("table", { class: "lanes" }, [
      element("caption", { text: `Pass ${step.pass}: the four single-lane stores` }),
      element("thead", {}, [head]),
      body,
    ]);
    view.append(
      element("div", { class: "scroll", tabindex: "0", role: "region", "aria-label": "Stores" }, [
        table,
      ]),
    );
  }

  function drawShift(step, view) {
    const rows = step.reports.map((r) => ({ label: VECTORS[r.vector], lanes: r.lanes }));
    view.append(
      vectorTable(`After pass ${step.pass}: the four vectors shifted right by one`, rows, () => 0),
    );
  }

  function drawStep() {
    const step = current();
    const ofBlock = blockSteps(step.block);
    const number = step.index - ofBlock[0].index + 1;
    const what =
      step.kind === "input" || step.kind === "load"
        ? INSTRUCTION[step.kind]
        : step.kind === "store" || step.kind === "vshr"
          ? `pass ${step.pass}, ${INSTRUCTION[step.kind]}`
          : `pass ${step.pass}, ${VECTORS[step.vector]}, ${INSTRUCTION[step.kind]}`;
    $("position").textContent = `Block ${step.block}, step ${number} of ${ofBlock.length}: ${what}`;
    const view = $("step");
    view.replaceChildren(element("p", { class: "explanation", text: EXPLANATION[step.kind] }));
    const draw = {
      input: drawInput,
      load: drawLoad,
      vand: drawGather,
      vshl: drawGather,
      vpadd: drawGather,
      store: drawStore,
      vshr: drawShift,
    }[step.kind];
    draw(step, view);
  }

  function drawTrace() {
    const step = current();
    const trace = $("trace");
    trace.replaceChildren();
    for (const s of blockSteps(step.block)) {
      if (s.index > step.index) {
        break;
      }
      if (s.text !== "") {
        trace.append(s.index === step.index ? element("mark", { text: s.text }) : s.text);
      }
    }
  }

  // The plane buffer as the stores up to this step have left it.
  function planesNow() {
    const planes = new Uint8Array(512);
    for (let i = 0; i <= state.at; i++) {
      for (const r of state.steps[i].reports) {
        if (r.kind === "store") {
          planes[r.offset] = r.lanes[0];
        }
      }
    }
    return planes;
  }

  function drawPlanes() {
    const planes = planesNow();
    const canvas = $("bitmap");
    const { left, top, cell, height, pitch, gap } = BITMAP;
    const width = left + 256 * cell + 8;
    const tall = top + 16 * pitch + gap + 4;
    const scale = window.devicePixelRatio || 1;
    canvas.width = Math.round(width * scale);
    canvas.height = Math.round(tall * scale);
    canvas.style.width = `${width}px`;
    canvas.style.height = `${tall}px`;
    Object.assign(canvas.dataset, { left, top, cell, height, pitch, gap, scale });
    const style = getComputedStyle(document.documentElement);
    const colour = (name) => style.getPropertyValue(name).trim();
    const g = canvas.getContext("2d");
    g.setTransform(scale, 0, 0, scale, 0, 0);
    g.fillStyle = colour("--panel");
    g.fillRect(0, 0, width, tall);
    g.font = "11px ui-monospace, monospace";
    g.textBaseline = "middle";
    const stored = new Set(
      current()
        .reports.filter((r) => r.kind === "store")
        .map((r) => r.offset),
    );
    for (let p = 0; p < 16; p++) {
      const y = top + p * pitch + (p >= 8 ? gap : 0);
      g.fillStyle = colour("--text");
      g.fillText(`plane ${p}`, 2, y + height / 2);
      for (let n = 0; n < 256; n++) {
        const one = (planes[32 * p + (n >> 3)] >> (n & 7)) & 1;
        g.fillStyle = colour(one ? "--bit-one" : "--bit-zero");
        g.fillRect(left + n * cell, y, cell, height);
      }
      for (let byte = 0; byte < 32; byte++) {
        if (stored.has(32 * p + byte)) {
          g.strokeStyle = colour("--accent");
          g.lineWidth = 2;
          g.strokeRect(left + 8 * byte * cell - 1, y - 1, 8 * cell + 2, height + 2);
        }
      }
    }
    const step = current();
    canvas.setAttribute(
      "aria-label",
      `Bitmap of the 16 planes after block ${step.block}, step ${step.index - blockSteps(step.block)[0].index + 1}; ` +
        "the same bytes are written out below as the dump prints them",
    );
    const rows = [];
    for (let r = 0; r < 32; r++) {
      rows.push(Array.from(planes.subarray(16 * r, 16 * r + 16), hex).join(","));
    }
    $("dump").textContent = `${rows.join("\n")}\n`;
  }

  // ---- The address ---------------------------------------------------------------

  function stepFor(block, pass, within) {
    const candidates = blockSteps(block).filter((s) => s.pass === pass);
    return candidates[Math.min(within, candidates.length - 1)] ?? blockSteps(block)[0];
  }

  function writeAddress() {
    const step = current();
    const within = step.index - stepFor(step.block, step.pass, 0).index;
    const parts = [`block=${step.block}`, `pass=${step.pass}`];
    if (within > 0) {
      parts.push(`step=${within}`);
    }
    if (!sameBytes(state.input, state.kernels[state.layer].testvector)) {
      parts.push(`input=${Array.from(state.input, hex2).join("")}`);
    }
    if (state.layer !== defaultLayer()) {
      parts.push(`layer=${state.layer}`);
    }
    const hash = `#${parts.join("&")}`;
    if (location.hash !== hash) {
      history.replaceState(null, "", hash);
    }
  }

  function readAddress() {
    const fields = new URLSearchParams(location.hash.slice(1));
    const number = (name, limit) => {
      const value = Number.parseInt(fields.get(name) ?? "0", 10);
      return Number.isInteger(value) && value >= 0 && value < limit ? value : 0;
    };
    return {
      block: number("block", 16),
      pass: number("pass", 8),
      step: number("step", 1000),
      input: fields.get("input"),
      layer: fields.get("layer"),
    };
  }

  // ---- Input ----------------------------------------------------------------------

  function sameBytes(a, b) {
    return a.length === b.length && a.every((x, i) => x === b[i]);
  }

  // 512 bytes from text: 1,024 hexadecimal digits, or 512 values of one or
  // two digits separated by spaces, commas or new lines. Returns { bytes } or
  // { error }, a sentence that says what is wrong.
  function parseHex(text) {
    const trimmed = text.trim();
    if (trimmed === "") {
      return { error: "There are no bytes to use: paste 512 bytes in hexadecimal first." };
    }
    const tokens = /[\s,]/.test(trimmed) ? trimmed.split(/[\s,]+/) : trimmed.match(/.{1,2}/g);
    for (let i = 0; i < tokens.length; i++) {
      if (!/^[0-9a-fA-F]{1,2}$/.test(tokens[i])) {
        return {
          error: `"${tokens[i].slice(0, 12)}" (value ${i + 1}) is not a byte in hexadecimal: use 0-9 and a-f, one or two digits a byte.`,
        };
      }
    }
    if (!/[\s,]/.test(trimmed) && trimmed.length % 2 !== 0) {
      return {
        error: `${trimmed.length} hexadecimal digits make no whole number of bytes: 512 bytes are 1,024 digits.`,
      };
    }
    if (tokens.length !== 512) {
      return { error: `That is ${tokens.length} bytes; the explorer needs exactly 512.` };
    }
    return { bytes: Uint8Array.from(tokens, (t) => Number.parseInt(t, 16)) };
  }

  function useInput(bytes, name) {
    stop();
    const block = current()?.block ?? 0;
    const pass = current()?.pass ?? 0;
    runInput(bytes, name);
    state.at = stepFor(block, pass, 0).index;
    $("hex-message").textContent = "";
    render();
  }

  // ---- Stepping ---------------------------------------------------------------------

  function go(index) {
    state.at = Math.max(0, Math.min(state.steps.length - 1, index));
    render();
  }

  function stop() {
    if (state.timer !== null) {
      clearInterval(state.timer);
      state.timer = null;
    }
    $("play").textContent = "Play";
    $("play").setAttribute("aria-pressed", "false");
  }

  function play() {
    if (state.timer !== null) {
      stop();
      return;
    }
    $("play").textContent = "Pause";
    $("play").setAttribute("aria-pressed", "true");
    state.timer = setInterval(() => {
      if (state.at === state.steps.length - 1) {
        stop();
      } else {
        go(state.at + 1);
      }
    }, 700);
  }

  const blockStart = () => blockSteps(current().block)[0].index;
  const blockEnd = () => blockSteps(current().block).at(-1).index;

  function render() {
    const step = current();
    $("block").value = String(step.block);
    $("pass").value = String(step.pass);
    $("back").disabled = state.at === 0;
    $("forward").disabled = state.at === state.steps.length - 1;
    $("input-now").textContent = `Running on ${state.inputName}.`;
    drawStep();
    drawTrace();
    drawPlanes();
    writeAddress();
  }

  function defaultLayer() {
    return state.kernels.simd128 ? "simd128" : "portable";
  }

  function followAddress() {
    const address = readAddress();
    const layer =
      address.layer === "portable" || !state.kernels.simd128 ? "portable" : defaultLayer();
    const kernel = state.kernels[layer];
    let input = kernel.testvector;
    let name = "the test vector";
    if (address.input) {
      const parsed = parseHex(address.input);
      if (parsed.bytes) {
        input = parsed.bytes;
        name = "the bytes in the link";
      } else {
        $("hex-message").textContent = `The link's input is not used. ${parsed.error}`;
      }
    }
    if (layer !== state.layer || !state.input || !sameBytes(input, state.input)) {
      state.layer = layer;
      runInput(input, name);
    }
    state.at = stepFor(address.block, address.pass, address.step).index;
    describeLayer();
    render();
  }

  function describeLayer() {
    const simd = state.kernels.simd128 !== undefined;
    $("layer").textContent =
      state.layer === "simd128"
        ? "Running the kernel on its WebAssembly SIMD128 byte-vector layer."
        : simd
          ? "Running the kernel on its portable byte-vector layer, as asked in the link."
          : "This browser cannot run WebAssembly SIMD128, so the kernel runs on its portable " +
            "byte-vector layer, which does what each instruction does lane by lane.";
  }

  // ---- Start --------------------------------------------------------------------

  async function start() {
    const simd = moduleBytes("module-simd128");
    if (WebAssembly.validate(simd)) {
      state.kernels.simd128 = await loadKernel(simd);
    }
    state.kernels.portable = await loadKernel(moduleBytes("module-portable"));
    for (let j = 0; j < 16; j++) {
      $("block").append(element("option", { value: String(j), text: String(j) }));
    }
    for (let k = 0; k < 8; k++) {
      $("pass").append(element("option", { value: String(k), text: String(k) }));
    }
    $("block").addEventListener("change", () => go(stepFor(Number($("block").value), 0, 0).index));
    $("pass").addEventListener("change", () =>
      go(stepFor(current().block, Number($("pass").value), 0).index),
    );
    $("first").addEventListener("click", () => go(blockStart()));
    $("back").addEventListener("click", () => go(state.at - 1));
    $("forward").addEventListener("click", () => go(state.at + 1));
    $("last").addEventListener("click", () => go(blockEnd()));
    $("play").addEventListener("click", play);
    $("use-testvector").addEventListener("click", () =>
      useInput(state.kernels[state.layer].testvector, "the test vector"),
    );
    $("use-random").addEventListener("click", () =>
      useInput(crypto.getRandomValues(new Uint8Array(512)), "random bytes"),
    );
    $("use-hex").addEventListener("click", () => {
      const parsed = parseHex($("hex").value);
      if (parsed.error) {
        $("hex-message").textContent = parsed.error;
      } else {
        useInput(parsed.bytes, "your bytes");
      }
    });
    document.addEventListener("keydown", (event) => {
      const typing = event.target.closest("textarea, input, select");
      if (typing || event.altKey || event.ctrlKey || event.metaKey) {
        return;
      }
      const moves = {
        ArrowRight: () => state.at + 1,
        ArrowLeft: () => state.at - 1,
        Home: blockStart,
        End: blockEnd,
      };
      if (moves[event.key]) {
        event.preventDefault();
        stop();
        go(moves[event.key]());
      }
    });
    window.addEventListener("hashchange", followAddress);
    window
      .matchMedia("(prefers-color-scheme: dark)")
      .addEventListener("change", () => drawPlanes());
    followAddress();
  }

  start().catch((error) => {
    $("layer").textContent = `The kernel could not be started: ${error.message}`;
    throw error;
  });
})();
