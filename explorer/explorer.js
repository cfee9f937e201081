// bitplanes explorer. The program's kernel, compiled to WebAssembly, runs
// once over the whole input and reports every instruction it runs, with the
// vector that instruction produced, while the text it prints arrives write
// by write; the module also keeps the plane buffer as each pass's stores
// left it and prints it as the program's dump does. The module describes
// itself: the layout of a report, the name of each instruction, the code that
// runs it on its layer, its two constant vectors and which lanes a pairwise
// add sums. This script groups the reports into steps, then draws and
// formats them: it holds no copy of the transpose or of any instruction.
"use strict";

(() => {
  const VECTORS = ["lo[0]", "lo[1]", "hi[0]", "hi[1]"];
  // Which elements of the block a vector's lanes hold, and which byte of them.
  const VECTOR_ELEMENTS = [0, 0, 8, 8];
  const VECTOR_BYTE = ["low", "high", "low", "high"];
  // What each kind of step does, in words; the kinds are the module's.
  const EXPLANATION = {
    input:
      "The block's 32 bytes in memory: 16 little-endian elements, each a low byte and then a " +
      "high byte.",
    load:
      "One vld2.8 with four D registers reads the 32 bytes as 16 two-byte structures and splits " +
      "them: the low bytes (even addresses) go to lo[0] and hi[0], the high bytes (odd " +
      "addresses) to lo[1] and hi[1]. Lane i of a vector holds a byte of element i (lo) or " +
      "8 + i (hi).",
    vand:
      "AND with the one-mask vector (1 in every lane): each lane keeps only its bit 0, which " +
      "holds bit {k} of the loaded byte. Each such bit is tagged with the lane it came from.",
    vshl:
      "Shift each lane left by its own amount, the lane-shift vector's lane: 0, 1, …, 7. Lane " +
      "i's bit moves to bit i, so no two lanes now have a bit in the same place.",
    vpadd:
      "Pairwise add, with one register as both operands. Lanes 0-3 are the sums of the lane " +
      "pairs (0,1), (2,3), (4,5), (6,7) of the first operand, lanes 4-7 the same sums of the " +
      "second, which is the same register: a repeat. The lines show the pairs. The bits sit in " +
      "different places, so a sum never carries: it collects its lanes' bits.",
    store:
      "Store lane 0 of each gathered vector, one byte each, straight to its place in the plane " +
      "buffer: bit i of the byte is element i's bit, the order a plane keeps.",
    vshr: "Shift every lane right by one, so that bit {next} of the loaded bytes is in bit 0 for pass {next}.",
    lastvshr:
      "Shift every lane right by one. This was the last pass: the block is done and these " +
      "vectors are not used again.",
  };
  const WASI_ESPIPE = 70;
  const PASTE_LIMIT = 65536;
  // The whole buffer, and the current block's share of it, as bitmaps.
  const OVERVIEW = { left: 56, top: 4, height: 9, pitch: 11, gap: 6, largest: 3 };
  const ZOOM = {
    left: 64,
    top: 22,
    cell: 14,
    pitch: 15,
    gap: 8,
    narrow: 480,
    small: { left: 54, top: 18, cell: 9, pitch: 10, gap: 5 },
  };

  const $ = (id) => document.getElementById(id);
  const hex2 = (byte) => byte.toString(16).padStart(2, "0");
  const bitsOf = (byte) => [0, 1, 2, 3, 4, 5, 6, 7].filter((bit) => (byte >> bit) & 1);
  // 1234567 as 1,234,567 (without Intl, whose first use is slow).
  const thousands = (n) => String(n).replace(/\B(?=(\d{3})+$)/g, ",");
  const plural = (n, one, many) => `${thousands(n)} ${n === 1 ? one : many}`;

  // ---- The kernel's modules ----------------------------------------------

  const decoded = {};
  function moduleBytes(layer) {
    if (!decoded[layer]) {
      const text = atob($(`module-${layer}`).textContent.trim());
      decoded[layer] = new Uint8Array(text.length);
      for (let i = 0; i < text.length; i++) {
        decoded[layer][i] = text.charCodeAt(i);
      }
    }
    return decoded[layer];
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
          onwrite(fd, new Uint8Array(memory().buffer, start, length));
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

  // The module's own account of itself (see explorer.cpp's describe), with
  // each kind of report found by its id.
  function readDescription(text) {
    const description = JSON.parse(text);
    description.kindById = new Map(description.kinds.map((kind) => [kind.id, kind]));
    description.kindByName = new Map(description.kinds.map((kind) => [kind.name, kind]));
    for (const kind of description.kinds) {
      if (!(kind.name in EXPLANATION)) {
        throw new Error(`the kernel reports a ${kind.name} step, which this page cannot show`);
      }
    }
    return description;
  }

  // Eight lanes from bytes at start, as a plain array (the cheapest to make
  // three thousand times a run).
  const lanesAt = (bytes, start) => [
    bytes[start],
    bytes[start + 1],
    bytes[start + 2],
    bytes[start + 3],
    bytes[start + 4],
    bytes[start + 5],
    bytes[start + 6],
    bytes[start + 7],
  ];

  // The reports of a run, as the module's record layout places them.
  function readReports(bytes, description) {
    const { record, kindById } = description;
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    const reports = [];
    for (let at = 0; at < bytes.length; at += record.size) {
      const kind = kindById.get(bytes[at + record.what]);
      if (!kind) {
        throw new Error(
          `the kernel reported a step (${bytes[at + record.what]}) it does not describe`,
        );
      }
      reports.push({
        index: reports.length,
        kind: kind.name,
        block: bytes[at + record.block],
        pass: bytes[at + record.pass],
        vector: bytes[at + record.vector],
        lanes: lanesAt(bytes, at + record.lanes),
        offset: view.getUint16(at + record.offset, true),
        text: "",
      });
    }
    return reports;
  }

  async function loadKernel(layer) {
    let memory = null;
    let onwrite = () => {};
    const imports = {
      wasi_snapshot_preview1: wasiFor(
        () => memory,
        (fd, data) => onwrite(fd, data),
      ),
    };
    const { instance } = await WebAssembly.instantiate(moduleBytes(layer), imports);
    const kernel = instance.exports;
    memory = kernel.memory;
    kernel._initialize();
    const decoder = new TextDecoder();
    const cstring = (address) => {
      const bytes = new Uint8Array(memory.buffer, address);
      return decoder.decode(bytes.subarray(0, bytes.indexOf(0)));
    };
    // Calls call, handing each piece of text it prints to standard output
    // to onprint; anything on standard error is an error.
    const printing = (call, onprint) => {
      const errors = [];
      onwrite = (fd, data) =>
        fd === 1 ? onprint(decoder.decode(data)) : errors.push(decoder.decode(data));
      let result;
      try {
        result = call();
      } finally {
        onwrite = () => {};
      }
      if (errors.length > 0) {
        throw new Error(`the kernel wrote to standard error: ${errors.join("")}`);
      }
      return result;
    };
    const description = readDescription(cstring(kernel.describe()));
    return {
      layer,
      description,
      testvector: new Uint8Array(memory.buffer, kernel.testvector(), 512).slice(),
      // Runs the kernel over input: every report, with the text printed
      // after it and before the next.
      run(input) {
        new Uint8Array(memory.buffer, kernel.input(), 512).set(input);
        const printed = [];
        const count = printing(
          () => kernel.run(),
          (text) => printed.push({ after: kernel.stepcount() - 1, text }),
        );
        const bytes = new Uint8Array(
          memory.buffer,
          kernel.steps(),
          description.record.size * count,
        );
        const reports = readReports(bytes, description);
        for (const { after, text } of printed) {
          reports[after].text += text;
        }
        return reports;
      },
      // The plane buffer once the first count reports were made, and where
      // the module keeps it (the same place means the same bytes).
      planesAt(count) {
        const address = kernel.planesat(count);
        return { address, bytes: new Uint8Array(memory.buffer, address, 512) };
      },
      // The same, as the program's dump prints it.
      dumpAt(count) {
        let text = "";
        printing(
          () => kernel.printplanes(count),
          (piece) => (text += piece),
        );
        return text;
      },
    };
  }

  // ---- Steps ----------------------------------------------------------------

  // The reports as steps, numbered 1 on within each block: the block's input
  // bytes, its four loads as one step, each instruction of a gather as a
  // step of its own, and each pass's four stores and four shifts as one
  // step each. A gather step also knows its whole gather: the vector it
  // started from and its five instructions.
  function stepsOf(reports) {
    const steps = [];
    let vectors = [];
    let gather = null;
    let last = null;
    for (const report of reports) {
      const { kind, block, pass, vector } = report;
      const more = last?.kind === kind && last.block === block && last.pass === pass;
      if (GROUPED.has(kind) && more) {
        last.reports.push(report);
        last.text += report.text;
        last.done = report.index + 1;
      } else {
        if (kind === "load") {
          steps.push(newStep("input", report, []));
          vectors = [];
        }
        last = newStep(kind, report, [report]);
        steps.push(last);
      }
      if (kind === "vand") {
        gather = { source: vectors[vector], steps: [] };
      }
      if (GATHERED.has(kind)) {
        gather.steps.push(last);
        last.gather = gather;
        last.add = kind === "vpadd" ? gather.steps.length - 2 : 0;
      }
      if (kind === "load" || kind === "vshr") {
        vectors[vector] = report.lanes;
      }
    }
    steps.forEach((step, index) => {
      step.index = index;
      step.number = steps[index - 1]?.block === step.block ? steps[index - 1].number + 1 : 1;
    });
    return steps;
  }

  const GROUPED = new Set(["load", "store", "vshr"]);
  const GATHERED = new Set(["vand", "vshl", "vpadd"]);

  // A step of one kind from its first report; done is the count of reports
  // made once it has run (none of its own for the input).
  function newStep(kind, report, reports) {
    const done = reports.length > 0 ? report.index + 1 : report.index;
    const text = reports.length > 0 ? report.text : "";
    const { block, pass, vector } = report;
    return {
      kind,
      block,
      pass,
      vector,
      reports,
      done,
      text,
      index: 0,
      number: 0,
      gather: null,
      add: 0,
    };
  }

  // Where each block and each pass starts, and how many steps a block has.
  function indexSteps(steps) {
    const blocks = [];
    for (const step of steps) {
      const block = (blocks[step.block] ??= { first: step.index, passes: [] });
      block.last = step.index;
      if (step.kind !== "input" && step.kind !== "load") {
        const pass = (block.passes[step.pass] ??= { first: step.index });
        pass.last = step.index;
      }
    }
    return blocks;
  }

  // ---- State ------------------------------------------------------------------

  const state = {
    kernels: {}, // by layer, each loaded when first needed
    simd: false, // whether this browser runs SIMD128
    layer: null,
    input: null,
    inputName: "",
    steps: [],
    blocks: [],
    at: 0,
    timer: null,
    onTestVector: true,
    room: 0, // the width the whole buffer's bitmap may take
    // What the figure, the canvases, the dump and the machine code last showed.
    drawn: { marked: [] },
    firstDrawn: false,
    machine: {}, // each ARM target's machine code, by name
    target: null,
    core: null,
  };

  const kernel = () => state.kernels[state.layer];
  const current = () => state.steps[state.at];
  const stepsPerBlock = () => state.blocks[0].last - state.blocks[0].first + 1;
  const passCount = () => state.blocks[0].passes.length;
  const blockCount = () => state.blocks.length;

  function runInput(input, name) {
    const reports = kernel().run(input);
    state.input = input;
    state.inputName = name;
    state.onTestVector = sameBytes(input, kernel().testvector);
    state.steps = stepsOf(reports);
    state.blocks = indexSteps(state.steps);
    // The same steps and addresses now hold other values.
    Object.assign(state.drawn, { source: null, planes: null, dump: null });
  }

  // The step at number (1 on) of block.
  const stepAt = (block, number) => state.steps[state.blocks[block].first + number - 1];

  // ---- Drawing helpers ------------------------------------------------------------

  function h(tag, attributes = {}, ...children) {
    const node = document.createElement(tag);
    for (const [name, value] of Object.entries(attributes)) {
      if (name === "class") {
        node.className = value;
      } else if (value !== undefined && value !== false) {
        node.setAttribute(name, value === true ? "" : value);
      }
    }
    node.append(...children.flat());
    return node;
  }

  const SVG = "http://www.w3.org/2000/svg";
  function svg(tag, attributes = {}, ...children) {
    const node = document.createElementNS(SVG, tag);
    for (const [name, value] of Object.entries(attributes)) {
      node.setAttribute(name, value);
    }
    node.append(...children);
    return node;
  }

  // A byte as a table shows it: its value in hexadecimal and its eight bits,
  // bit 7 first, side by side; under the value an optional note, under the
  // bits the lane each gathered bit was loaded in. Stacked, narrower: the
  // value and a line of text above the bits. The parts are made once
  // (byteSlots) and filled for each byte shown (fillByte).
  function byteSlots({ stacked = false } = {}) {
    const slot = () => h("span");
    const slots = {
      value: h("span", { class: "value" }),
      bits: Array.from({ length: 8 }, slot),
      lanes: stacked ? [] : Array.from({ length: 8 }, slot),
      note: h("span", { class: stacked ? "under" : "note" }),
    };
    slots.bitsBox = h("span", { class: "bits" }, slots.bits);
    slots.lanesBox = stacked ? "" : h("span", { class: "tags" }, slots.lanes);
    slots.node = h(
      "div",
      { class: stacked ? "byte stacked" : "byte" },
      slots.value,
      slots.bitsBox,
      slots.note,
      slots.lanesBox,
    );
    return slots;
  }

  // Fills a byte's parts: tags maps a bit to the lane it was loaded in,
  // note is the text beside the value, mark a bit to mark (or -1).
  function fillByte(slots, byte, { tags = NO_TAGS, note = "", mark = -1 } = {}) {
    setText(slots.value, hex2(byte));
    setText(slots.note, note);
    for (let i = 0; i < 8; i++) {
      const bit = 7 - i;
      const lane = tags.get(bit);
      const cls = lane === undefined ? (bit === mark ? "next" : "") : `l${lane}`;
      setText(slots.bits[i], String((byte >> bit) & 1));
      setClass(slots.bits[i], cls);
      if (slots.lanes.length > 0) {
        setText(slots.lanes[i], lane === undefined ? "\u00a0" : String(lane));
        setClass(slots.lanes[i], cls);
      }
    }
    setTitle(slots.bitsBox, `binary ${byteBinary(byte)}`);
    if (slots.lanesBox) {
      setTitle(slots.lanesBox, tagWords(tags));
    }
  }

  // Changes a node's text or class only where it differs: most of a view
  // stays the same from one step to the next.
  function setText(node, text) {
    if (node.firstChild === null) {
      node.textContent = text;
    } else if (node.firstChild.data !== text) {
      node.firstChild.data = text;
    }
  }

  function setClass(node, cls) {
    if (node.className !== cls) {
      node.className = cls;
    }
  }

  function setTitle(node, title) {
    if (node.title !== title) {
      node.title = title;
    }
  }

  const NO_TAGS = new Map();
  const byteBinary = (byte) => byte.toString(2).padStart(8, "0");
  const tagWords = (tags) =>
    tags.size === 0
      ? "no gathered bit"
      : `bits ${[...tags.keys()].join(", ")} from lanes ${[...tags.values()].join(", ")}`;

  // ---- Step views ---------------------------------------------------------------

  // Each kind of step has its view: made once (make), filled with a step's
  // values (fill) and, for a gather, marked for each of its five steps
  // (mark). The views not in use are hidden.

  // The block's 32 bytes in address order, low and high bytes told apart.
  function makeMemory(cls = "") {
    const cells = Array.from({ length: 32 }, (_, at) => {
      const parts = [h("small", {}, String(at)), h("span", { class: "value" }), h("small")];
      return { node: h("li", { class: at & 1 ? "high" : "low" }, parts), parts };
    });
    const list = h(
      "ol",
      { class: `memory ${cls}`, start: "0", "aria-label": "The block's bytes in memory" },
      cells.map((c) => c.node),
    );
    const fill = (step) => {
      const bytes = state.input.subarray(32 * step.block, 32 * step.block + 32);
      cells.forEach(({ node, parts }, at) => {
        const element = 16 * step.block + (at >> 1);
        const half = at & 1 ? "high" : "low";
        parts[1].textContent = hex2(bytes[at]);
        parts[2].textContent = `e${element}`;
        node.title = `byte ${at}: the ${half} byte of element ${element}`;
      });
    };
    return { node: list, fill };
  }

  function makeInput() {
    const memory = makeMemory();
    const legend = h(
      "p",
      { class: "legend" },
      "Each element is two bytes, ",
      h("span", { class: "swatch low" }, "low"),
      " (solid) then ",
      h("span", { class: "swatch high" }, "high"),
      " (dashed); top: the address in the block, bottom: the element.",
    );
    return { nodes: [memory.node, legend], fill: memory.fill };
  }

  // A table of four vectors, lanes as rows, each byte stacked: its value,
  // a line of text, its bits.
  function makeVectors(cls, columnClasses = []) {
    const caption = h("caption");
    const titles = [0, 1, 2, 3].map(() => [h("span"), h("small")]);
    const head = h(
      "tr",
      {},
      h("th", { scope: "col", class: "lane" }, "lane"),
      titles.map((title, v) => h("th", { scope: "col", class: columnClasses[v] ?? "" }, title)),
    );
    const slots = [];
    const rows = [];
    for (let lane = 0; lane < 8; lane++) {
      slots.push([0, 1, 2, 3].map(() => byteSlots({ stacked: true })));
      rows.push(
        h(
          "tr",
          {},
          h("th", { scope: "row", class: "lane" }, String(lane)),
          slots[lane].map((s, v) => h("td", { class: columnClasses[v] ?? "" }, s.node)),
        ),
      );
    }
    const table = h(
      "table",
      { class: `lanes ${cls}` },
      caption,
      h("thead", {}, head),
      h("tbody", {}, rows),
    );
    return { table, caption, titles, slots };
  }

  // The four vectors as loaded: lane i of each, with the input byte it came
  // from; low bytes and high bytes drawn apart.
  function makeLoad() {
    const memory = makeMemory("wide-only");
    const vectors = makeVectors(
      "load",
      [0, 1, 2, 3].map((v) => VECTOR_BYTE[v]),
    );
    vectors.caption.textContent =
      "The four vectors as loaded: lane i holds byte 2i or 2i + 1 of its half";
    const fill = (step) => {
      memory.fill(step);
      step.reports.forEach((r, column) => {
        vectors.titles[column][0].textContent = VECTORS[r.vector];
        vectors.titles[column][1].textContent = `${VECTOR_BYTE[r.vector]} bytes`;
        r.lanes.forEach((byte, lane) => {
          const at = 2 * (VECTOR_ELEMENTS[r.vector] + lane) + (r.vector & 1);
          fillByte(vectors.slots[lane][column], byte, { note: `byte ${at}` });
        });
      });
    };
    return { nodes: [memory.node, vectors.table], fill };
  }

  // The four vectors after the pass's shift, bit 0 marked as the next
  // pass's bit unless there is none.
  function makeShift() {
    const vectors = makeVectors("shift");
    const fill = (step) => {
      const last = step.pass === passCount() - 1;
      vectors.caption.textContent = last
        ? `After pass ${step.pass}, the last: the four vectors shifted right by one, not used again`
        : `After pass ${step.pass}: the four vectors shifted right by one; bit 0 is now bit ` +
          `${step.pass + 1} of the loaded bytes`;
      step.reports.forEach((r, column) => {
        vectors.titles[column][0].textContent = `${VECTORS[r.vector]} >> ${step.pass + 1}`;
        vectors.titles[column][1].textContent = `${VECTOR_BYTE[r.vector]} bytes`;
        r.lanes.forEach((byte, lane) => {
          fillByte(vectors.slots[lane][column], byte, { mark: last ? -1 : 0 });
        });
      });
    };
    return { nodes: [vectors.table], fill };
  }

  // The four single-lane stores: which byte went where, and, beside them,
  // the block's share of the planes with the stored bytes outlined.
  function makeStore() {
    const caption = h("caption");
    const head = h(
      "tr",
      {},
      ["from", "lane 0", "offset", "plane", "its byte"].map((t) => h("th", { scope: "col" }, t)),
    );
    const rows = [0, 1, 2, 3].map(() => ({
      from: h("th", { scope: "row" }),
      byte: byteSlots(),
      cells: [
        h("td", { class: "offset" }),
        h("td", { class: "plane" }),
        h("td", { class: "column" }),
      ],
    }));
    const table = h(
      "table",
      { class: "lanes store" },
      caption,
      h("thead", {}, head),
      h(
        "tbody",
        {},
        rows.map((r) => h("tr", {}, r.from, h("td", {}, r.byte.node), r.cells)),
      ),
    );
    // Bit i of a stored byte is lane i's: so the plane keeps element order.
    const allBits = new Map([0, 1, 2, 3, 4, 5, 6, 7].map((bit) => [bit, bit]));
    const fill = (step) => {
      caption.textContent =
        `Pass ${step.pass}: the four single-lane stores into planes ${step.pass} and ` +
        `${step.pass + 8}`;
      step.reports.forEach((r, i) => {
        rows[i].from.textContent = VECTORS[r.vector];
        fillByte(rows[i].byte, r.lanes[0], { tags: allBits });
        const [offset, plane, column] = rows[i].cells;
        offset.textContent = String(r.offset);
        plane.textContent = String(r.offset >> 5);
        column.textContent = String(r.offset & 31);
      });
    };
    return { nodes: [table], fill, show: () => table.after($("blockmap-box")) };
  }

  // Which lanes of the operand a pairwise add sums into each result lane,
  // from the module's probes: lane i of the probed operand held bit i.
  function addPairs() {
    const { addfirst, addsecond } = kernel().description;
    return addfirst.map((first, lane) => ({
      lanes: [...bitsOf(first), ...bitsOf(addsecond[lane])],
      repeat: addsecond[lane] !== 0,
    }));
  }

  // Which gathered bit sits where, lane by lane, after each instruction of a
  // gather: a map of bit position to the lane the bit was loaded in. Bit 0
  // of every lane to start with; the shift moves it by the lane's amount;
  // an add collects its lanes' bits.
  function gatherTags(pairs) {
    const { laneshift } = kernel().description;
    const start = Array.from({ length: 8 }, (_, lane) => new Map([[0, lane]]));
    const shifted = start.map((tags, lane) => new Map([[laneshift[lane], lane]]));
    const tags = { source: start, vand: start, vshl: shifted };
    let before = shifted;
    for (let add = 1; add <= 3; add++) {
      before = pairs.map(({ lanes }) => new Map(lanes.flatMap((l) => [...before[l]])));
      tags[`add${add}`] = before;
    }
    return tags;
  }

  // The lines of one pairwise add: from each operand lane to the result
  // lanes that sum it, dashed for the repeat.
  function addLines(pairs, add) {
    const lines = pairs.flatMap(({ lanes, repeat }, to) =>
      lanes.map((from) =>
        svg("line", {
          x1: 0,
          y1: 10 * from + 5,
          x2: 40,
          y2: 10 * to + 5,
          class: repeat ? "repeat" : "first",
          "vector-effect": "non-scaling-stroke",
        }),
      ),
    );
    return svg(
      "svg",
      { viewBox: "0 0 40 80", preserveAspectRatio: "none", "aria-hidden": "true", "data-add": add },
      ...lines,
    );
  }

  // The columns of a gather, in order: the vector it starts from, the AND
  // with its operand, the shift with its operand, and the three adds, each
  // after the lines of its pairs. near: the columns a narrow screen keeps
  // for each instruction, its operands and its result.
  const GATHER_COLUMNS = [
    { key: "source" },
    { key: "mask", operand: true },
    { key: "vand", near: ["source", "mask", "vand"] },
    { key: "shift", operand: true },
    { key: "vshl", near: ["vand", "shift", "vshl"] },
    ...[1, 2, 3].flatMap((add) => [
      { key: `link${add}`, link: add },
      {
        key: `add${add}`,
        add,
        near: [add === 1 ? "vshl" : `add${add - 1}`, `link${add}`, `add${add}`],
      },
    ]),
  ];

  // What each column of a gather shows for a step of it: a title (an
  // instruction's as the module names it), a line under it, and the vector,
  // as lanes or as the step that made it.
  function gatherValues(step) {
    const { onemask, laneshift, kindByName } = kernel().description;
    const neon = (kind) => kindByName.get(kind).neon;
    const [vand, vshl, ...adds] = step.gather.steps;
    const name = VECTORS[step.vector];
    const k = step.pass;
    return {
      source: {
        title: k === 0 ? `${name} as loaded` : `${name} >> ${k}`,
        detail: `bit ${k} in bit 0`,
        lanes: step.gather.source,
      },
      mask: { title: "one-mask", detail: "AND", lanes: onemask },
      vand: { title: neon("vand"), detail: "", step: vand },
      shift: { title: "lane-shift", detail: "shift by", lanes: laneshift },
      vshl: { title: neon("vshl"), detail: "", step: vshl },
      ...Object.fromEntries(
        adds.map((add, a) => [
          `add${a + 1}`,
          { title: neon("vpadd"), detail: `add ${a + 1} of 3`, step: add },
        ]),
      ),
    };
  }

  // The gather's column titles, each a title and a detail under it.
  function gatherHead(cell) {
    const titles = {};
    const head = h("tr", {}, h("th", { scope: "col", class: "lane" }, "lane"));
    for (const c of GATHER_COLUMNS) {
      titles[c.key] = [h("span"), h("small")];
      head.append(
        c.link
          ? cell("td", c, { class: "link" })
          : cell("th", c, { scope: "col", class: c.operand ? "operand" : "" }, titles[c.key]),
      );
    }
    return { head, titles };
  }

  // A lane's row: its number and element, a byte in every column, and on
  // lane 0 the lines of each add, drawn across all eight rows.
  function gatherRow(lane, cell, pairs, slots) {
    const element = h("small");
    const row = h("tr", {}, h("th", { scope: "row", class: "lane" }, String(lane), element));
    for (const c of GATHER_COLUMNS) {
      if (c.link && lane === 0) {
        row.append(cell("td", c, { class: "link", rowspan: 8 }, addLines(pairs, c.link)));
      } else if (!c.link) {
        const byte = byteSlots();
        (slots[c.key] ??= []).push(byte);
        const repeat = c.add && pairs[lane].repeat;
        const classes = [c.operand ? "operand" : "", repeat ? "repeat" : ""].join(" ");
        row.append(cell("td", c, { class: classes }, byte.node));
      }
    }
    return { row, element };
  }

  function gatherLegend() {
    return h(
      "p",
      { class: "legend" },
      "Under each bit: the lane it was loaded in, also by colour. ",
      h("span", { class: "swatch" }, "="),
      " a sum of the first operand's lanes, ",
      h("span", { class: "swatch repeat" }, "↻"),
      " the same sum of the second operand, the same register: a repeat (hatched, dashed lines).",
    );
  }

  function makeGather() {
    // Every cell, with its column, for mark to set.
    const marked = [];
    const cell = (tag, column, attributes, ...children) => {
      const node = h(
        tag,
        { ...attributes, class: `c-${column.key} ${attributes.class ?? ""}` },
        ...children,
      );
      marked.push({ node, column, body: tag === "td" && !column.link });
      return node;
    };
    const { head, titles } = gatherHead(cell);
    const pairs = addPairs();
    const tags = gatherTags(pairs);
    const slots = {};
    const lanes = Array.from({ length: 8 }, (_, lane) => gatherRow(lane, cell, pairs, slots));
    const elements = lanes.map((l) => l.element);
    const caption = h("caption");
    const table = h(
      "table",
      { class: "lanes gather" },
      caption,
      h("thead", {}, head),
      h(
        "tbody",
        {},
        lanes.map((l) => l.row),
      ),
    );

    // A gather's values: the vector it starts from, the operands, each
    // instruction's result, and where each gathered bit is.
    let values = null;
    const fill = (step) => {
      values = gatherValues(step);
      const first = 16 * step.block + VECTOR_ELEMENTS[step.vector];
      caption.textContent =
        `Pass ${step.pass}: bit ${step.pass} of the loaded bytes, gathered from ` +
        `${VECTORS[step.vector]} (the ${VECTOR_BYTE[step.vector]} bytes of elements ` +
        `${first}-${first + 7}) into one byte`;
      elements.forEach((small, lane) => (small.textContent = `e${first + lane}`));
      for (const [key, { title, detail, lanes, step: made }] of Object.entries(values)) {
        titles[key][0].textContent = title;
        titles[key][1].textContent = detail;
        const bytes = lanes ?? made.reports[0].lanes;
        slots[key].forEach((byte, lane) => {
          const pair = key.startsWith("add") ? pairs[lane] : null;
          const note = pair ? `${pair.repeat ? "↻" : "="}${pair.lanes.join("+")}` : "";
          fillByte(byte, bytes[lane], { tags: tags[key]?.[lane], note });
        });
      }
    };

    // This step's column, the columns still to come (their values hidden),
    // and the columns a narrow screen leaves out.
    const mark = (step) => {
      const here = GATHER_COLUMNS.find((c) => values[c.key]?.step === step);
      const near = new Set(here.near);
      for (const { node, column, body } of marked) {
        const made = values[column.key]?.step;
        const current = column === here;
        node.classList.toggle("current", current);
        node.classList.toggle("far", !near.has(column.key));
        node.classList.toggle("pending", body && made !== undefined && made.index > step.index);
        if (current && body) {
          node.setAttribute("aria-current", "step");
        } else {
          node.removeAttribute("aria-current");
        }
      }
    };
    return { nodes: [table, gatherLegend()], fill, mark };
  }

  // The view of each kind of step, and what it is filled from: a gather's
  // view is filled once for its five steps.
  const VIEWS = {
    input: { make: makeInput },
    load: { make: makeLoad },
    vand: { make: makeGather, shared: "gather" },
    vshl: { make: makeGather, shared: "gather" },
    vpadd: { make: makeGather, shared: "gather" },
    store: { make: makeStore },
    vshr: { make: makeShift },
  };
  const madeViews = {};

  // The view for a kind of step, made and put in the figure the first time.
  function viewFor(kind) {
    const name = VIEWS[kind].shared ?? kind;
    if (!madeViews[name]) {
      const view = VIEWS[kind].make();
      view.box = h("div", { class: `view view-${name}`, hidden: true }, view.nodes);
      $("figure").append(view.box);
      madeViews[name] = view;
    }
    return madeViews[name];
  }

  // The step in words: where it is, and which instruction.
  function describeStep(step) {
    const kind = kernel().description.kindByName.get(step.kind);
    const where = [`Block ${step.block}`, `step ${step.number} of ${stepsPerBlock()}`];
    if (step.kind === "input") {
      return { where, what: "the input bytes", kind };
    }
    if (step.kind !== "load") {
      where.push(`pass ${step.pass}`);
    }
    if (step.gather) {
      where.push(VECTORS[step.vector]);
    }
    const nth = step.kind === "vpadd" ? `, add ${step.add} of 3` : "";
    return { where, what: `${kind.neon}${nth}`, kind };
  }

  function explanation(step) {
    const last = step.kind === "vshr" && step.pass === passCount() - 1;
    return EXPLANATION[last ? "lastvshr" : step.kind]
      .replaceAll("{k}", String(step.pass))
      .replaceAll("{next}", String(step.pass + 1));
  }

  // What runs the instruction in this page: the layer's operation and its
  // code, as the module gives them.
  function drawHere(kind, step) {
    if (!kind) {
      return [h("p", {}, "Nothing runs yet: the load comes next.")];
    }
    const times = step.reports.length;
    const layerName = state.layer === "simd128" ? "WebAssembly SIMD128" : "portable";
    return [
      h(
        "p",
        {},
        h("code", {}, kind.neon),
        " is an ARM NEON instruction, which the kernel is written for. Here the ",
        layerName,
        " layer's ",
        h("code", {}, kind.operation),
        times > 1 ? ` runs it, ${times} times (once a vector), as:` : " runs it as:",
      ),
      h(
        "ul",
        { class: "code" },
        kind.here.map(([code, count, what]) =>
          h("li", {}, h("code", {}, code), count > 1 ? ` ×${count}` : "", `: ${what}`),
        ),
      ),
    ];
  }

  function drawStep() {
    const step = current();
    const { where, what, kind } = describeStep(step);
    $("position").textContent = `${where.join(", ")}: ${what}`;
    $("explanation").textContent = explanation(step);
    if (state.drawn.here !== kind) {
      $("here").replaceChildren(...drawHere(step.kind === "input" ? null : kind, step));
      state.drawn.here = kind;
    }
    const view = viewFor(step.kind);
    const source = step.gather ?? step;
    if (state.drawn.view !== view) {
      state.drawn.view?.box.setAttribute("hidden", "");
      view.box.removeAttribute("hidden");
      // The block's share of the planes goes home unless the view shows it.
      $("blockmap-home").after($("blockmap-box"));
      view.show?.();
      state.drawn.view = view;
    }
    if (state.drawn.source !== source) {
      view.fill(step);
      state.drawn.source = source;
    }
    view.mark?.(step);
  }

  function drawTrace() {
    const step = current();
    const block = state.blocks[step.block];
    const pieces = [];
    for (let i = block.first; i < step.index; i++) {
      pieces.push(state.steps[i].text);
    }
    const trace = $("trace");
    trace.replaceChildren(pieces.join(""));
    if (step.text !== "") {
      trace.append(h("mark", {}, step.text));
    }
  }

  // ---- The plane buffer ---------------------------------------------------------

  // The colours of the scheme in use, read once per scheme.
  function palette() {
    const dark = matchMedia("(prefers-color-scheme: dark)").matches;
    if (state.drawn.palette?.dark !== dark) {
      const style = getComputedStyle(document.documentElement);
      const read = (name) => style.getPropertyValue(name).trim();
      state.drawn.palette = {
        dark,
        one: read("--bit-one"),
        zero: read("--bit-zero"),
        panel: read("--panel"),
        text: read("--text"),
        outline: read("--outline"),
      };
      state.drawn.palette.onePixel = pixelOf(state.drawn.palette.one);
      state.drawn.palette.zeroPixel = pixelOf(state.drawn.palette.zero);
    }
    return state.drawn.palette;
  }

  // A canvas sized for width × tall CSS pixels on this screen (resized only
  // when that changes, which costs a new backing store), with its geometry
  // in its data attributes.
  function sizeCanvas(canvas, width, tall, geometry) {
    const scale = window.devicePixelRatio || 1;
    const [pixelsWide, pixelsTall] = [Math.round(width * scale), Math.round(tall * scale)];
    const g = canvas.getContext("2d");
    if (canvas.width !== pixelsWide || canvas.height !== pixelsTall) {
      delete canvas.dataset.labelled;
      canvas.width = pixelsWide;
      canvas.height = pixelsTall;
      canvas.style.width = `${width}px`;
      canvas.style.height = `${tall}px`;
      // Set once: a font is slow to set, and a canvas keeps it until resized.
      g.font = "10px monospace";
      g.textBaseline = "middle";
      g.imageSmoothingEnabled = false;
    }
    Object.assign(canvas.dataset, geometry, { scale });
    g.setTransform(scale, 0, 0, scale, 0, 0);
    return g;
  }

  // A colour as the 32-bit pixel an ImageData holds (bytes R, G, B, A).
  function pixelOf(colour) {
    const probe = document.createElement("canvas").getContext("2d", { willReadFrequently: true });
    probe.fillStyle = colour;
    probe.fillRect(0, 0, 1, 1);
    return new Uint32Array(probe.getImageData(0, 0, 1, 1).data.buffer)[0];
  }

  // Every bit of the buffer, one cell each: plane p at row p, element n at
  // column n; the bytes this step stores outlined. The bits are put in a
  // 256 × 16 image, one pixel a bit, and each plane's row drawn from it
  // cell-sized.
  function drawOverview(planes, stored, colours) {
    const canvas = $("bitmap");
    const room = state.room - OVERVIEW.left - 4;
    const cell = Math.max(1, Math.min(OVERVIEW.largest, Math.floor(room / 256)));
    const { left, top, height, pitch, gap } = OVERVIEW;
    const width = left + 256 * cell + 4;
    const tall = top + 16 * pitch + gap + 2;
    const g = sizeCanvas(canvas, width, tall, { left, top, cell, height, pitch, gap });
    const bits = new ImageData(256, 16);
    const pixels = new Uint32Array(bits.data.buffer);
    for (let p = 0; p < 16; p++) {
      for (let n = 0; n < 256; n++) {
        const one = (planes[32 * p + (n >> 3)] >> (n & 7)) & 1;
        pixels[256 * p + n] = one ? colours.onePixel : colours.zeroPixel;
      }
    }
    const image = (state.drawn.bitImage ??= h("canvas", { width: 256, height: 16 }));
    image.getContext("2d").putImageData(bits, 0, 0);
    // The labels only when the canvas is new or the colours changed: text
    // is slow to draw, and the bits are drawn right of it.
    if (canvas.dataset.labelled !== String(colours.dark)) {
      g.fillStyle = colours.panel;
      g.fillRect(0, 0, width, tall);
      g.fillStyle = colours.text;
      for (let p = 0; p < 16; p++) {
        g.fillText(`plane ${p}`, 2, top + p * pitch + (p >= 8 ? gap : 0) + height / 2);
      }
      canvas.dataset.labelled = String(colours.dark);
    }
    g.fillStyle = colours.panel;
    g.fillRect(left - 2, 0, width - left + 2, tall);
    for (let p = 0; p < 16; p++) {
      const y = top + p * pitch + (p >= 8 ? gap : 0);
      g.drawImage(image, 0, p, 256, 1, left, y, 256 * cell, height);
    }
    // A stored byte's outline: bars in the gaps above and below its row,
    // and one pixel either side, so that it hides none of its own cells.
    g.fillStyle = colours.outline;
    for (const offset of stored) {
      const p = offset >> 5;
      const [x, y, wide] = [
        left + 8 * (offset & 31) * cell,
        top + p * pitch + (p >= 8 ? gap : 0),
        8 * cell,
      ];
      g.fillRect(x - 1, y - 2, wide + 2, 2);
      g.fillRect(x - 1, y + height, wide + 2, 2);
      g.fillRect(x - 1, y, 1, height);
      g.fillRect(x + wide, y, 1, height);
    }
  }

  // The current block's two bytes of every plane, cell by cell: the 16
  // elements of the block across, the 16 planes down.
  function drawZoom(planes, stored, block, colours) {
    const canvas = $("blockmap");
    // Smaller cells on a phone, so that a store step's table and its
    // planes share the screen.
    const { left, top, cell, pitch, gap } = state.room < ZOOM.narrow ? ZOOM.small : ZOOM;
    const width = left + 16 * pitch + 2;
    const tall = top + 16 * pitch + gap + 2;
    const g = sizeCanvas(canvas, width, tall, { left, top, cell, pitch, gap, block });
    // The labels only when the canvas, the colours or the block changed:
    // text is slow to draw.
    const labels = `${colours.dark} ${block}`;
    if (canvas.dataset.labelled !== labels) {
      g.fillStyle = colours.panel;
      g.fillRect(0, 0, width, tall);
      g.fillStyle = colours.text;
      for (let e = 0; e < 16; e += 4) {
        g.fillText(`e${16 * block + e}`, left + e * pitch, top / 2);
      }
      for (let p = 0; p < 16; p++) {
        g.fillText(`plane ${p}`, 2, top + p * pitch + (p >= 8 ? gap : 0) + cell / 2);
      }
      canvas.dataset.labelled = labels;
    }
    g.fillStyle = colours.panel;
    g.fillRect(left - 2, top - 2, width - left + 2, tall - top + 2);
    for (let p = 0; p < 16; p++) {
      const y = top + p * pitch + (p >= 8 ? gap : 0);
      for (let e = 0; e < 16; e++) {
        const byte = planes[32 * p + 2 * block + (e >> 3)];
        g.fillStyle = (byte >> (e & 7)) & 1 ? colours.one : colours.zero;
        g.fillRect(left + e * pitch, y, cell, cell);
      }
    }
    // A stored byte's outline, two pixels wide around its eight cells.
    g.fillStyle = colours.outline;
    for (const offset of stored) {
      const p = offset >> 5;
      const [x, y, wide] = [
        left + 8 * (offset & 1) * pitch,
        top + p * pitch + (p >= 8 ? gap : 0),
        8 * pitch,
      ];
      g.fillRect(x - 2, y - 2, wide + 3, 2);
      g.fillRect(x - 2, y + cell, wide + 3, 2);
      g.fillRect(x - 2, y, 2, cell);
      g.fillRect(x + wide - 1, y, 2, cell);
    }
  }

  // The plane buffer as the module holds it after this step: as bitmaps,
  // and as the program's dump prints it. Drawn again only when it changed.
  function drawPlanes() {
    const step = current();
    const { address, bytes } = kernel().planesAt(step.done);
    const stored = step.kind === "store" ? step.reports.map((r) => r.offset) : [];
    const colours = palette();
    const key = [address, stored.join(), step.block, colours.dark, state.room].join("|");
    if (state.drawn.planes !== key) {
      drawOverview(bytes, stored, colours);
      drawZoom(bytes, stored, step.block, colours);
      state.drawn.planes = key;
    }
    if (state.drawn.dump !== address) {
      $("dump").textContent = kernel().dumpAt(step.done);
      state.drawn.dump = address;
    }
    const label = `after block ${step.block}, step ${step.number}`;
    $("bitmap").setAttribute(
      "aria-label",
      `The 16 planes as bitmaps, ${label}; the dump below has the same bytes`,
    );
    $("blockmap").setAttribute(
      "aria-label",
      `Block ${step.block}'s bytes of the 16 planes, ${label}`,
    );
  }

  // ---- The ARM machine code ------------------------------------------------------

  // GCC's untraced kernel for each ARM target, as the build embeds its
  // mapping (explorer/machinecode.mjs): every instruction of the listing,
  // the recipe step it carries out, the registers it writes and reads (each
  // read with the instruction that wrote it), and its dispatch, issue and
  // ready cycle on each core model. The page reads and draws these; it works
  // none of them out.
  const TARGET_NAMES = { armhf: "ARMv7-A", aarch64: "AArch64" };
  // What the registers hold on entry, in words.
  const ENTRY_WORDS = {
    block: "the block's address",
    j: "the block's number j",
    planes: "the plane buffer's address",
    onemask: "the one-mask",
    laneshift: "the lane-shift vector",
    "return address": "the return address",
  };
  // The fields that name the step an instruction carries out in a block,
  // as the page's steps name it too. The input bytes are no instruction.
  const STEP_FIELDS = {
    load: [],
    vand: ["pass", "vector"],
    vshl: ["pass", "vector"],
    vpadd: ["pass", "vector", "add"],
    store: ["pass"],
    vshr: ["pass"],
  };
  const stepKey = (kind, fields) =>
    STEP_FIELDS[kind] ? [kind, ...STEP_FIELDS[kind].map((f) => fields[f])].join(" ") : null;
  // What an instruction does, in a few words: one of a pass's to a vector,
  // or one of the others.
  const DOES = {
    vand: () => "AND",
    vshl: () => "shift left",
    vpadd: (ins) => `add ${ins.add}`,
    store: () => "store",
    vshr: () => "shift right",
  };
  const OTHERS = {
    load: () => "the load",
    address: (ins) => ins.value,
    return: () => "the return",
  };
  const TIMES = ["dispatch", "issue", "ready"];
  // The timeline: the block's cycles across 400 units, a row of `pitch`
  // for each instruction in listing order, the cycles' axis under them.
  const CHART = { width: 400, margin: 10, pitch: 0.8, axis: 14, every: 50 };

  // One target's mapping, from its compact form: its instructions, those
  // of each step, and each core's cycles for each instruction.
  function readTarget(name, data) {
    if (!TIMES.every((t) => data.columns.includes(t))) {
      throw new Error(
        `the ${name} timeline has ${data.columns.join(", ")}, not ${TIMES.join(", ")}`,
      );
    }
    const [at, kinds, writes, reads] = [
      data.at.split(" "),
      data.step.split(" "),
      data.writes.split(";"),
      data.reads.split(";"),
    ];
    const words = (text) => (text === "" ? [] : text.split(" "));
    const digit = (column, index) => (column[index] === "-" ? undefined : Number(column[index]));
    const instructions = data.text.split("\n").map((text, index) => {
      const kind = kinds[index];
      if (!(kind in DOES || kind in OTHERS)) {
        throw new Error(
          `the ${name} listing has a ${kind} instruction, which this page cannot show`,
        );
      }
      const ins = {
        index,
        at: at[index],
        text,
        kind,
        pass: digit(data.pass, index),
        vector: digit(data.vector, index),
        add: digit(data.add, index),
        writes: words(writes[index]),
        reads: words(reads[index]).map((read) => {
          const [register, from] = read.split("=");
          return { register, from: from === undefined ? null : Number(from) };
        }),
        value: data.values[index],
        vectors: data.vectors[index],
      };
      ins.key = stepKey(kind, ins);
      return ins;
    });
    const byStep = new Map();
    for (const ins of instructions.filter((i) => i.key !== null)) {
      byStep.set(ins.key, [...(byStep.get(ins.key) ?? []), ins]);
    }
    const cores = {};
    for (const [core, { timeline, ...figures }] of Object.entries(data.cores)) {
      const cycle = (index, column) => {
        const at = 2 * (data.columns.length * index + column);
        return Number.parseInt(timeline.slice(at, at + 2), 16);
      };
      const times = instructions.map((_, index) =>
        Object.fromEntries(TIMES.map((t) => [t, cycle(index, data.columns.indexOf(t))])),
      );
      cores[core] = { ...figures, name: core, times };
    }
    return { ...data, name, instructions, byStep, cores };
  }

  function readMachineCode() {
    const data = JSON.parse($("machinecode").textContent);
    return Object.fromEntries(Object.entries(data).map(([name, t]) => [name, readTarget(name, t)]));
  }

  const machine = () => state.machine[state.target];
  const coreName = (core) => core.replace(/^cortex-a/, "Cortex-A");
  const firstKey = (object) => Object.keys(object)[0];

  // What an instruction computes, in words.
  const resultOf = (ins) =>
    ins.kind in DOES
      ? `pass ${ins.pass}'s ${DOES[ins.kind](ins)} of ${VECTORS[ins.vector]}`
      : OTHERS[ins.kind](ins);

  // What an instruction leaves in a register it writes: a loaded vector, an
  // address, or its result.
  function written(ins, register) {
    const at = ins.writes.indexOf(register);
    if (ins.vectors && at >= 0 && at < ins.vectors.length) {
      return `${VECTORS[ins.vectors[at]]} as loaded`;
    }
    return ins.value ?? resultOf(ins);
  }

  // What a register an instruction reads holds: what it held on entry, or
  // what the instruction that wrote it left there.
  function readWords(read, target) {
    if (read.from === null) {
      const held = target.entry[read.register];
      return `${ENTRY_WORDS[held] ?? held}, on entry`;
    }
    const by = target.instructions[read.from];
    return `${written(by, read.register)}, from ${by.at}`;
  }

  // What a line of the listing says an instruction does: its step, or the
  // address it forms, or the load or the return.
  function listingLabel(ins) {
    if (ins.kind in DOES) {
      return `pass ${ins.pass} ${VECTORS[ins.vector]} ${DOES[ins.kind](ins)}`;
    }
    return ins.kind === "address" ? `= ${ins.value}` : OTHERS[ins.kind](ins);
  }

  // The listing, one line an instruction: its address, its text and what it
  // does; an instruction of the recipe is a button that goes to its step.
  function makeListing(target) {
    const lines = target.instructions.map((ins) => {
      const parts = [
        h("span", { class: "mark" }),
        h("span", { class: "at" }, ins.at),
        h("code", {}, ins.text),
        h("span", { class: "what" }, listingLabel(ins)),
      ];
      const line =
        ins.key === null
          ? h("span", { class: "line" }, parts)
          : h("button", { type: "button", class: "line", tabindex: "-1" }, parts);
      return h("li", { "data-index": String(ins.index) }, line);
    });
    $("listing").replaceChildren(...lines);
    $("listing").querySelector("button").tabIndex = 0;
    $("listing-heading").textContent =
      `transposeblock16 for ${TARGET_NAMES[target.name]} (${target.name})`;
    $("compiled").textContent =
      `The listing: ${target.compiler} ${target.flags}, as ${target.disassembler} prints it. ` +
      "Address arithmetic and the return are no step of the recipe.";
  }

  // The block's timeline on one core: each instruction's wait to issue and
  // its run from issue to ready, in listing order; the marks of a step are
  // drawn over it (markChart).
  function makeChart(target, core) {
    const x = (cycle) => ((cycle * CHART.width) / core.cycles).toFixed(1);
    const y = (index) => ((index + 0.5) * CHART.pitch).toFixed(2);
    const bottom = target.instructions.length * CHART.pitch;
    const span = (from, to) =>
      core.times.map((t, i) => `M${x(t[from])} ${y(i)}H${x(t[to])}`).join("");
    const axis = [];
    for (let cycle = 0; cycle <= core.cycles; cycle += CHART.every) {
      axis.push(
        svg("line", { class: "tick", x1: x(cycle), x2: x(cycle), y1: 0, y2: bottom }),
        svg("text", { class: "tick", x: x(cycle), y: bottom + CHART.axis - 3 }, String(cycle)),
      );
    }
    // The step's marks: its rows under the lines, the rest over them.
    const [under, over] = [svg("g", {}), svg("g", {})];
    const { margin, width, axis: below } = CHART;
    $("timeline")
      .querySelector(".chart")
      .replaceChildren(
        svg(
          "svg",
          {
            viewBox: `${-margin} ${-margin} ${width + 2 * margin} ${bottom + margin + below}`,
            "aria-hidden": "true",
          },
          ...axis,
          under,
          svg("path", { class: "wait", d: span("dispatch", "issue") }),
          svg("path", { class: "run", d: span("issue", "ready") }),
          over,
        ),
      );
    $("timeline").querySelector("figcaption").textContent =
      `${coreName(core.name)} as llvm-mca ${target.mca} models it: a block run alone takes ` +
      `${core.cycles} cycles (${core.block} among others; floor ${core.floor}). A line an ` +
      "instruction, in listing order: thin while it waits to issue, thick until its result is " +
      "ready. This step's is marked, joined to those whose results it reads.";
    return { target, core, x, y, bottom, under, over };
  }

  // A step's instructions on the timeline: their rows, waits and runs, the
  // cycle each result is ready (a line down the chart, labelled when the
  // step has one instruction), and lines from the runs of the instructions
  // they read.
  function markChart(chart, instructions) {
    const { core, x, y, bottom } = chart;
    const { margin, width } = CHART;
    const [rows, marks] = [[], []];
    for (const ins of instructions) {
      const t = core.times[ins.index];
      const row = y(ins.index);
      for (const { from } of ins.reads.filter((r) => r.from !== null)) {
        const by = core.times[from];
        marks.push(
          svg("path", { class: "operand", d: `M${x(by.issue)} ${y(from)}H${x(by.ready)}` }),
          svg("path", { class: "link", d: `M${x(by.ready)} ${y(from)}L${x(t.issue)} ${row}` }),
        );
      }
      rows.push(svg("path", { class: "row", d: `M${-margin} ${row}H${width + margin}` }));
      marks.push(
        svg("path", { class: "ready", d: `M${x(t.ready)} 0V${bottom}` }),
        svg("path", { class: "current wait", d: `M${x(t.dispatch)} ${row}H${x(t.issue)}` }),
        svg("path", { class: "current", d: `M${x(t.issue)} ${row}H${x(t.ready)}` }),
      );
      if (instructions.length === 1) {
        // Left of the line where the label would run off the chart.
        const side = t.ready > 0.75 * core.cycles ? "ready left" : "ready";
        marks.push(svg("text", { class: side, x: x(t.ready), y: row }, `ready ${t.ready}`));
      }
    }
    chart.under.replaceChildren(...rows);
    chart.over.replaceChildren(...marks);
  }

  // A step's instructions in the listing: marked, and their operands'
  // instructions too; the first of them is where Tab enters the listing,
  // and the listing scrolls to it once laid out.
  function markListing(instructions) {
    const lines = $("listing").children;
    for (const line of state.drawn.marked) {
      line.classList.remove("current", "operand");
      line.firstChild.removeAttribute("aria-current");
    }
    const operands = instructions.flatMap((ins) =>
      ins.reads.filter((r) => r.from !== null).map((r) => lines[r.from]),
    );
    const mine = instructions.map((ins) => lines[ins.index]);
    operands.forEach((line) => line.classList.add("operand"));
    mine.forEach((line) => {
      line.classList.add("current");
      line.firstChild.setAttribute("aria-current", "step");
    });
    state.drawn.marked = [...operands, ...mine];
    if (mine.length > 0) {
      $("listing").querySelector("[tabindex='0']").tabIndex = -1;
      mine[0].firstChild.tabIndex = 0;
      state.drawn.scrollTo = mine[0];
      requestAnimationFrame(scrollListing);
    }
  }

  function scrollListing() {
    const line = state.drawn.scrollTo;
    const listing = $("listing");
    listing.scrollTop = line.offsetTop - (listing.clientHeight - line.offsetHeight) / 2;
  }

  // Beside the step: each of its instructions with the registers it writes
  // and reads and its cycles on the core; or why the step has none.
  function instructionCard(ins, target, core) {
    const t = core.times[ins.index];
    const ready = (read) =>
      read.from === null ? "" : `, ready at cycle ${core.times[read.from].ready}`;
    return h(
      "div",
      { class: "card" },
      h("p", { class: "asm" }, h("code", {}, ins.text), ` at ${ins.at}`),
      h(
        "ul",
        { class: "registers" },
        ins.writes.map((r) => h("li", {}, "writes ", h("code", {}, r), `: ${written(ins, r)}`)),
        ins.reads.map((read) =>
          h(
            "li",
            {},
            "reads ",
            h("code", {}, read.register),
            `: ${readWords(read, target)}${ready(read)}`,
          ),
        ),
      ),
      h(
        "p",
        { class: "cycles" },
        `${coreName(core.name)}: dispatched at cycle ${t.dispatch}, issued at ${t.issue}, ` +
          `ready at ${t.ready}.`,
      ),
    );
  }

  function noInstruction(step, target) {
    if (step.kind === "input") {
      const held = Object.entries(target.entry).map(
        ([register, what]) => `${register} holds ${ENTRY_WORDS[what] ?? what}`,
      );
      return h(
        "p",
        {},
        "No instruction: these are the bytes in memory that the load reads. On entry to " +
          `transposeblock16, ${held.join(", ")}.`,
      );
    }
    const key = stepKey(step.kind, step);
    const removed = target.removed.filter((r) => stepKey(r.step, r) === key);
    if (removed.length === 0) {
      return h("p", {}, "The mapping names no instruction for this step.");
    }
    const what = removed.map((r) => resultOf({ ...r, kind: r.step }));
    return h(
      "p",
      {},
      `No instruction: GCC left this step out. The mapping lists as removed ${what.join(", ")}: ` +
        `nothing reads their results, since pass ${step.pass} is the last.`,
    );
  }

  // The machine code beside the step: the listing and the timeline made
  // again only for another target or core, the step's marks for another
  // step.
  function drawMachine() {
    const step = current();
    const target = machine();
    const core = target.cores[state.core];
    if (state.drawn.listing !== target) {
      makeListing(target);
      Object.assign(state.drawn, { listing: target, marked: [], machine: null });
    }
    if (state.drawn.chart?.core !== core) {
      state.drawn.chart = makeChart(target, core);
      state.drawn.machine = null;
    }
    const key = stepKey(step.kind, step) ?? step.kind;
    if (state.drawn.machine === key) {
      return;
    }
    state.drawn.machine = key;
    const instructions = target.byStep.get(key) ?? [];
    $("instruction").replaceChildren(
      ...(instructions.length > 0
        ? instructions.map((ins) => instructionCard(ins, target, core))
        : [noInstruction(step, target)]),
    );
    markListing(instructions);
    markChart(state.drawn.chart, instructions);
  }

  // The step of the current block that an instruction of the listing
  // carries out.
  function goToInstruction(index) {
    const { key } = machine().instructions[index];
    const { first, last } = state.blocks[current().block];
    const step = state.steps.slice(first, last + 1).find((s) => stepKey(s.kind, s) === key);
    go(step.index);
  }

  // In the listing, ↑ ↓ PageUp PageDown Home End move from instruction to
  // instruction; Enter (or a click) goes to one's step; Tab leaves.
  const LISTING_KEYS = {
    ArrowDown: (at) => at + 1,
    ArrowUp: (at) => at - 1,
    PageDown: (at) => at + 8,
    PageUp: (at) => at - 8,
    Home: () => 0,
    End: (at, count) => count - 1,
  };

  function onListingKey(event) {
    const buttons = [...$("listing").querySelectorAll("button")];
    const at = buttons.indexOf(document.activeElement);
    if (at < 0 || !LISTING_KEYS[event.key]) {
      return;
    }
    event.preventDefault();
    const to = Math.max(
      0,
      Math.min(buttons.length - 1, LISTING_KEYS[event.key](at, buttons.length)),
    );
    buttons[at].tabIndex = -1;
    buttons[to].tabIndex = 0;
    buttons[to].focus();
  }

  function fillCores() {
    $("core").replaceChildren(
      ...Object.keys(machine().cores).map((core) => h("option", { value: core }, coreName(core))),
    );
    $("core").value = state.core;
  }

  // ---- The address ---------------------------------------------------------------

  const ADDRESS_KEYS = ["block", "pass", "step", "input", "layer", "target", "core"];
  const LAYERS = ["simd128", "portable"];

  function addressOf(step) {
    const parts = [`block=${step.block}`];
    if (step.kind !== "input" && step.kind !== "load") {
      parts.push(`pass=${step.pass}`);
    }
    parts.push(`step=${step.number}`);
    if (!state.onTestVector) {
      parts.push(`input=${Array.from(state.input, hex2).join("")}`);
    }
    if (state.layer !== defaultLayer()) {
      parts.push(`layer=${state.layer}`);
    }
    if (state.target !== firstKey(state.machine)) {
      parts.push(`target=${state.target}`);
    }
    if (state.core !== firstKey(machine().cores)) {
      parts.push(`core=${state.core}`);
    }
    return `#${parts.join("&")}`;
  }

  function writeAddress() {
    const hash = addressOf(current());
    if (location.hash !== hash) {
      history.replaceState(null, "", hash);
    }
  }

  // A whole decimal number from low to high, or null.
  function wholeNumber(text, low, high) {
    if (!/^[0-9]{1,4}$/.test(text)) {
      return null;
    }
    const value = Number(text);
    return value >= low && value <= high ? value : null;
  }

  // The address as { fields } or { error }: each key at most once, none
  // unknown, every number whole and in range, step inside pass when both
  // are given. Each reader takes one part of it.
  function readAddress(hash) {
    const keys = readKeys(hash);
    if (keys.error) {
      return keys;
    }
    const found = {};
    for (const read of [readPlace, readLayer, readInputField, readMachineFields]) {
      const part = read(keys.fields);
      if (part.error) {
        return part;
      }
      Object.assign(found, part);
    }
    return { fields: found };
  }

  // The address's keys and their text, as { fields } or { error }.
  function readKeys(hash) {
    const fields = {};
    const parts = hash
      .replace(/^#/, "")
      .split("&")
      .filter((p) => p !== "");
    for (const part of parts) {
      const at = part.indexOf("=");
      const key = at < 0 ? part : part.slice(0, at);
      if (!ADDRESS_KEYS.includes(key)) {
        return {
          error: `“${key.slice(0, 20)}” is not a key the explorer reads: it reads ${ADDRESS_KEYS.join(", ")}.`,
        };
      }
      if (key in fields) {
        return { error: `${key} is given twice; a link gives each key once.` };
      }
      fields[key] = at < 0 ? "" : part.slice(at + 1);
    }
    return { fields };
  }

  // The block and the step's number (the pass's first where only the pass
  // is given).
  function readPlace(fields) {
    const ranges = {
      block: [0, blockCount() - 1],
      pass: [0, passCount() - 1],
      step: [1, stepsPerBlock()],
    };
    const numbers = {};
    for (const [key, [low, high]] of Object.entries(ranges)) {
      if (key in fields) {
        numbers[key] = wholeNumber(fields[key], low, high);
        if (numbers[key] === null) {
          return {
            error: `${key}=${fields[key].slice(0, 20)} is not a ${key}: ${key} is a whole number from ${low} to ${high}.`,
          };
        }
      }
    }
    const block = numbers.block ?? 0;
    if (numbers.pass === undefined) {
      return { block, number: numbers.step ?? 1 };
    }
    const { first, last } = state.blocks[block].passes[numbers.pass];
    const [low, high] = [first, last].map((i) => state.steps[i].number);
    const number = numbers.step ?? low;
    if (number < low || number > high) {
      return {
        error: `step=${number} is not in pass ${numbers.pass}: pass ${numbers.pass} is steps ${low} to ${high}.`,
      };
    }
    return { block, number };
  }

  function readLayer(fields) {
    if ("layer" in fields && !LAYERS.includes(fields.layer)) {
      return {
        error: `layer=${fields.layer.slice(0, 20)} is not a layer: layer is ${LAYERS.join(" or ")}.`,
      };
    }
    return { layer: fields.layer };
  }

  // The link's own bytes, or null where it gives none.
  function readInputField(fields) {
    if (!("input" in fields)) {
      return { input: null };
    }
    let text;
    try {
      text = decodeURIComponent(fields.input);
    } catch {
      return {
        error:
          "Its input= cannot be read: a “%” in it starts no whole escape (such as %20 for a space).",
      };
    }
    const parsed = parseBytes(text);
    return parsed.error
      ? { error: `Its input= is not 512 bytes. ${parsed.error}` }
      : { input: parsed.bytes };
  }

  // The target and the core of an address, each the first where absent; the
  // core one of the target's.
  function readMachineFields(fields) {
    const targets = Object.keys(state.machine);
    if ("target" in fields && !targets.includes(fields.target)) {
      return {
        error: `target=${fields.target.slice(0, 20)} is not a target: target is ${targets.join(" or ")}.`,
      };
    }
    const target = fields.target ?? targets[0];
    const cores = Object.keys(state.machine[target].cores);
    if ("core" in fields && !cores.includes(fields.core)) {
      return {
        error: `core=${fields.core.slice(0, 20)} is not a core model of ${target}: for target=${target}, core is ${cores.join(" or ")}.`,
      };
    }
    return { target, core: fields.core ?? cores[0] };
  }

  // ---- Input ----------------------------------------------------------------------

  function sameBytes(a, b) {
    return a.length === b.length && a.every((x, i) => x === b[i]);
  }

  // The lines the program prints: an eight-value line (a vector as loaded),
  // one with a label (a gathered vector) and a row of the dump.
  const EIGHT_VALUES = /^[0-9a-f]{1,2}(?:,[0-9a-f]{1,2}){7}$/;
  const LABELLED = /^(?:lo|hi)\[[01]\] = [0-9a-f]{1,2}(?:,[0-9a-f]{1,2}){7}$/;
  const SIXTEEN_VALUES = /^[0-9a-f]{1,2}(?:,[0-9a-f]{1,2}){15}$/;

  // Offsets and text columns of common hex dumps: only the hexadecimal
  // part of each line is read.
  const DUMPS = [
    // xxd: "00000000: cbff f179 …  ascii"
    { name: "xxd", line: /^[0-9a-f]{8}: /, from: 10, to: 49 },
    // hexdump -C: "00000000  cb ff f1 79 … 7a 86  |ascii|"
    { name: "hexdump -C", line: /^[0-9a-f]{8} {2}[0-9a-f]{2} /, from: 10, to: 59 },
  ];

  // The values of text as tokens with their line and column (1 on), and
  // the separators between them; a comma with no value before it is an
  // error.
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
          return {
            error: `Line ${at.line}, column ${at.column}: a comma with no value before it.`,
          };
        }
      }
    }
    return { tokens };
  }

  // Bytes from tokens: each token one byte (one or two digits, with or
  // without 0x), or, where a token is longer, all digits read two a byte
  // (xxd -p, digit runs). Each byte keeps the place it starts at.
  function bytesOfTokens(tokens) {
    const bytes = [];
    const long = tokens.some((t) => t.text.replace(/^0x/i, "").length > 2);
    for (const t of tokens) {
      const digits = t.text.replace(/^0x/i, "");
      const bad = digits.search(/[^0-9a-fA-F]/);
      if (bad >= 0 || digits === "") {
        const column = t.column + (bad >= 0 ? t.text.length - digits.length + bad : 0);
        return {
          error: `Line ${t.line}, column ${column}: “${t.text.slice(0, 16)}” is not hexadecimal (use 0-9 and a-f, with or without 0x).`,
        };
      }
      if (long && digits.length % 2 !== 0) {
        return {
          error: `Line ${t.line}, column ${t.column}: “${t.text.slice(0, 16)}” has ${plural(digits.length, "digit", "digits")}; where values run together, each byte is two digits.`,
        };
      }
      if (long && digits !== t.text) {
        return {
          error: `Line ${t.line}, column ${t.column}: “${t.text.slice(0, 16)}” is more than one byte after its 0x.`,
        };
      }
      const size = long ? 2 : digits.length;
      for (let i = 0; i < digits.length; i += size) {
        bytes.push({
          value: Number.parseInt(digits.slice(i, i + size), 16),
          line: t.line,
          column: t.column + i,
        });
      }
    }
    return { bytes };
  }

  // The text's lines, each with its number and first column; in a known
  // hex dump, only each line's hexadecimal part.
  function linesOf(text) {
    const lines = text.split(/\r?\n|\r/).map((line, i) => ({ text: line, line: i + 1, column: 1 }));
    const first = lines.find((l) => l.text.trim() !== "");
    const dump = first && DUMPS.find((d) => d.line.test(first.text));
    if (!dump) {
      return { lines };
    }
    return {
      lines: lines.map((l) => ({
        ...l,
        text: l.text.slice(dump.from, dump.to),
        column: dump.from + 1,
      })),
      note: `Read as ${dump.name} prints it: offsets and text left out.`,
    };
  }

  // The program's own output: its load lines, four a block, which hold the
  // input de-interleaved; put back in address order.
  function bytesOfLoadLines(lines) {
    const loads = [];
    for (const { text, line } of lines) {
      if (EIGHT_VALUES.test(text)) {
        loads.push(text.split(",").map((x) => Number.parseInt(x, 16)));
      } else if (!(text === "" || LABELLED.test(text) || SIXTEEN_VALUES.test(text))) {
        return {
          error: `Line ${line} is not a line the program prints, and the lines before it are: paste the program's output alone, or bytes alone.`,
        };
      }
    }
    if (loads.length !== 64) {
      return {
        error: `These are the program's lines, whose eight-value lines are its loaded vectors, the input de-interleaved: the 16 blocks take 64 of them (lo[0], lo[1], hi[0], hi[1] each), and there are ${loads.length}.`,
      };
    }
    const bytes = new Uint8Array(512);
    loads.forEach((lanes, n) => {
      const base = 32 * (n >> 2) + 16 * ((n >> 1) & 1) + (n & 1);
      lanes.forEach((value, lane) => (bytes[base + 2 * lane] = value));
    });
    return {
      bytes,
      note: "Read as the program's output: each block's four loaded vectors (lo[0], lo[1], hi[0], hi[1]) put back in the order of the input bytes.",
    };
  }

  function tooLong(length) {
    return {
      error: `That is ${plural(length, "character", "characters")}: more than any form of 512 bytes takes (the explorer reads up to ${thousands(PASTE_LIMIT)}).`,
    };
  }

  // 512 bytes from text, as { bytes, note } or { error }: a sentence that
  // says what is wrong and where.
  function parseBytes(text) {
    if (text.length > PASTE_LIMIT) {
      return tooLong(text.length);
    }
    if (text.trim() === "") {
      return { error: "There are no bytes to use: paste 512 bytes in hexadecimal first." };
    }
    const { lines, note } = linesOf(text);
    const trimmed = lines.map((l) => ({ ...l, text: l.text.trim() }));
    if (!note && trimmed.some((l) => EIGHT_VALUES.test(l.text) || LABELLED.test(l.text))) {
      return bytesOfLoadLines(trimmed);
    }
    const tokens = tokensOf(lines);
    if (tokens.error) {
      return tokens;
    }
    const read = bytesOfTokens(tokens.tokens);
    if (read.error) {
      return read;
    }
    const count = read.bytes.length;
    if (count !== 512) {
      const extra = read.bytes[512];
      const where = extra ? ` (byte 513 starts at line ${extra.line}, column ${extra.column})` : "";
      return {
        error: `That is ${plural(count, "byte", "bytes")}${where}; the explorer needs exactly 512.`,
      };
    }
    return { bytes: Uint8Array.from(read.bytes, (b) => b.value), note };
  }

  // ---- Messages ----------------------------------------------------------------

  // A message beside the controls it is about; any other is cleared.
  function say(where, text) {
    for (const id of ["message", "hex-message"]) {
      $(id).textContent = id === where ? text : "";
    }
  }

  // ---- Stepping ---------------------------------------------------------------------

  function useInput(bytes, name, note = "") {
    stop();
    const step = current();
    runInput(bytes, name);
    state.at = stepAt(step.block, step.number).index;
    say("hex-message", note);
    render();
  }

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

  const blockStart = () => state.blocks[current().block].first;
  const blockEnd = () => state.blocks[current().block].last;

  // Buttons that lead nowhere say so, but keep their focus.
  function enable(id, on) {
    $(id).setAttribute("aria-disabled", String(!on));
  }

  function render() {
    const step = current();
    // The address first: the browser's work for a new address costs least
    // while the page is as it last laid it out.
    writeAddress();
    $("block").value = String(step.block);
    $("pass").value = step.kind === "input" || step.kind === "load" ? "" : String(step.pass);
    enable("first", state.at !== blockStart());
    enable("back", state.at > 0);
    enable("forward", state.at < state.steps.length - 1);
    enable("last", state.at !== blockEnd());
    $("input-now").textContent = `Running on ${state.inputName}.`;
    drawStep();
    drawMachine();
    drawTrace();
    drawPlanes();
    if (!state.firstDrawn) {
      state.firstDrawn = true;
      performance.mark("explorer-first-step");
    }
  }

  function defaultLayer() {
    return state.simd ? "simd128" : "portable";
  }

  async function useLayer(layer) {
    state.kernels[layer] ??= await loadKernel(layer);
    state.layer = layer;
  }

  // Follows the address, or, when it cannot, keeps everything as it was and
  // says why. The step's section is busy meanwhile (a module may load).
  async function followAddress() {
    const road = $("figure").closest("section");
    road.setAttribute("aria-busy", "true");
    try {
      await follow(readAddress(location.hash));
    } finally {
      road.removeAttribute("aria-busy");
    }
  }

  async function follow(address) {
    if (address.error) {
      say("message", `The link is not followed. ${address.error}`);
      // The step and layer the reader had: on opening the page, the first
      // step on the page's own layer, whatever layer the link asked for.
      if (!state.firstDrawn && state.layer !== defaultLayer()) {
        await useLayer(defaultLayer());
        runInput(kernel().testvector, "the test vector");
      }
      describeLayer();
      render();
      return;
    }
    const { block, number, input, layer, target, core } = address.fields;
    const wanted = layer === "simd128" && !state.simd ? "portable" : (layer ?? defaultLayer());
    const changed = wanted !== state.layer;
    await useLayer(wanted);
    const bytes = input ?? kernel().testvector;
    if (changed || !sameBytes(bytes, state.input)) {
      runInput(bytes, input ? "the bytes in the link" : "the test vector");
    }
    state.at = stepAt(block, number).index;
    Object.assign(state, { target, core });
    $("target").value = target;
    fillCores();
    say(
      "message",
      wanted === (layer ?? wanted)
        ? ""
        : "This browser cannot run SIMD128: the link's layer=simd128 is run on the portable layer.",
    );
    describeLayer();
    render();
  }

  function describeLayer() {
    const text = {
      simd128: "The kernel runs here on its WebAssembly SIMD128 layer.",
      portable: state.simd
        ? "The kernel runs here on its portable byte-vector layer, as the link asks."
        : "This browser cannot run WebAssembly SIMD128, so the kernel runs here on its " +
          "portable byte-vector layer, which does what each instruction does lane by lane.",
    };
    $("layer").textContent = text[state.layer];
  }

  // ---- Keys ---------------------------------------------------------------------------

  const KEYS = {
    ArrowRight: () => state.at + 1,
    ArrowLeft: () => state.at - 1,
    Home: blockStart,
    End: blockEnd,
  };

  // Keys step the kernel, except where focus is in something that needs
  // them: a field, a list or a box that scrolls.
  function onKey(event) {
    const needsKeys = event.target.closest?.("textarea, input, select, .scroll, pre");
    if (needsKeys || event.altKey || event.ctrlKey || event.metaKey || !KEYS[event.key]) {
      return;
    }
    event.preventDefault();
    stop();
    go(KEYS[event.key]());
  }

  // ---- Start --------------------------------------------------------------------

  function pressed(id, action) {
    $(id).addEventListener("click", () => {
      if ($(id).getAttribute("aria-disabled") !== "true") {
        action();
      }
    });
  }

  function wireControls() {
    for (let j = 0; j < blockCount(); j++) {
      $("block").append(h("option", { value: String(j) }, String(j)));
    }
    $("pass").append(h("option", { value: "", disabled: true }, "–"));
    for (let k = 0; k < passCount(); k++) {
      $("pass").append(h("option", { value: String(k) }, String(k)));
    }
    $("block").addEventListener("change", () => {
      stop();
      go(state.blocks[Number($("block").value)].first);
    });
    $("pass").addEventListener("change", () => {
      stop();
      go(state.blocks[current().block].passes[Number($("pass").value)].first);
    });
    pressed("first", () => (stop(), go(blockStart())));
    pressed("back", () => (stop(), go(state.at - 1)));
    pressed("forward", () => (stop(), go(state.at + 1)));
    pressed("last", () => (stop(), go(blockEnd())));
    $("play").addEventListener("click", play);
    for (const name of Object.keys(state.machine)) {
      $("target").append(h("option", { value: name }, TARGET_NAMES[name] ?? name));
    }
    fillCores();
    $("target").addEventListener("change", () => {
      state.target = $("target").value;
      state.core = state.core in machine().cores ? state.core : firstKey(machine().cores);
      fillCores();
      render();
    });
    $("core").addEventListener("change", () => {
      state.core = $("core").value;
      render();
    });
    $("listing").addEventListener("click", (event) => {
      const line = event.target.closest("button");
      if (line) {
        stop();
        goToInstruction(Number(line.parentElement.dataset.index));
      }
    });
    $("listing").addEventListener("keydown", onListingKey);
    $("use-testvector").addEventListener("click", () =>
      useInput(kernel().testvector, "the test vector"),
    );
    $("use-random").addEventListener("click", () =>
      useInput(crypto.getRandomValues(new Uint8Array(512)), "random bytes"),
    );
    $("use-hex").addEventListener("click", () => {
      // A paste too long to read is refused by its length, which the
      // browser knows without copying the text out.
      const field = $("hex");
      const parsed =
        field.textLength > PASTE_LIMIT ? tooLong(field.textLength) : parseBytes(field.value);
      if (parsed.error) {
        say("hex-message", parsed.error);
      } else {
        useInput(parsed.bytes, "your bytes", parsed.note);
      }
    });
    document.addEventListener("keydown", onKey);
    window.addEventListener("hashchange", () => followAddress().catch(fail));
    matchMedia("(prefers-color-scheme: dark)").addEventListener("change", () => drawPlanes());
    // The bitmap as wide as its box allows, measured when the box changes
    // rather than on every step.
    new ResizeObserver(([entry]) => {
      state.room = entry.contentRect.width;
      drawPlanes();
    }).observe($("bitmap").parentElement);
  }

  // Without WebAssembly nothing can run: every control is off, and the page
  // says why.
  function fail(error) {
    stop();
    for (const control of document.querySelectorAll("button, select, textarea")) {
      control.disabled = true;
    }
    $("layer").textContent =
      typeof WebAssembly === "undefined"
        ? "This browser runs no WebAssembly, which the explorer needs: the kernel runs in it. The controls are off."
        : `The kernel could not be started, so the controls are off: ${error.message}`;
    $("layer").classList.add("failed");
  }

  async function start() {
    if (typeof WebAssembly === "undefined") {
      fail();
      return;
    }
    state.simd = WebAssembly.validate(moduleBytes("simd128"));
    const asked = new URLSearchParams(location.hash.slice(1)).get("layer");
    await useLayer(asked === "portable" || !state.simd ? "portable" : "simd128");
    runInput(kernel().testvector, "the test vector");
    state.machine = readMachineCode();
    state.target = firstKey(state.machine);
    state.core = firstKey(machine().cores);
    wireControls();
    state.room = $("bitmap").parentElement.clientWidth;
    await followAddress();
  }

  start().catch((error) => {
    fail(error);
    throw error;
  });
})();
