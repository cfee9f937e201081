// The kernel's WebAssembly module: decoded from the page, instantiated with
// the few WASI calls its C library makes, and run over 512 bytes. The
// module reports every instruction the kernel runs, prints the trace write
// by write, keeps the plane buffer as each pass's stores left it, and
// describes itself (see explorer.cpp's describe), the recipe its reports
// follow among it: this file reads all of that and works none of it out.

const WASI_ESPIPE = 70;

// The module of a layer, from the base64 the page's build put in it.
export function moduleBytes(layer) {
  const text = atob(document.getElementById(`module-${layer}`).textContent.trim());
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) {
    bytes[i] = text.charCodeAt(i);
  }
  return bytes;
}

// Its writes come to onwrite; everything else answers as a terminal would.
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

// The module's account of itself, with each kind of report found by its id
// and by its name; kinds: the names this page can show.
export function readDescription(text, kinds) {
  const description = JSON.parse(text);
  // The vectors' names, as the recipe numbers them.
  description.vectors = description.recipe.vectors;
  description.kindById = new Map(description.kinds.map((kind) => [kind.id, kind]));
  description.kindByName = new Map(description.kinds.map((kind) => [kind.name, kind]));
  // Where the gathered bits are: rows of a lane's eight bits, eight rows an
  // instruction, as [instruction][lane][bit].
  const rows = description.gathertags;
  description.gathertags = Array.from({ length: rows.length / 8 }, (_, i) =>
    rows.slice(8 * i, 8 * i + 8),
  );
  for (const kind of description.kinds) {
    if (!kinds.includes(kind.name)) {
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
export function readReports(bytes, description) {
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
      plane: bytes[at + record.plane],
      byte: bytes[at + record.byte],
      text: "",
    });
  }
  return reports;
}

// The kernel of a layer, ready to run: kinds as readDescription takes them.
export async function loadKernel(bytes, layer, kinds) {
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
  const decoder = new TextDecoder();
  const cstring = (address) => {
    const text = new Uint8Array(memory.buffer, address);
    return decoder.decode(text.subarray(0, text.indexOf(0)));
  };
  // Calls call, handing each piece of text it prints to standard output to
  // onprint; anything on standard error is an error.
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
  const description = readDescription(cstring(kernel.describe()), kinds);
  return {
    layer,
    description,
    testvector: new Uint8Array(memory.buffer, kernel.testvector(), 512).slice(),
    // Every report of a run over input, with the text printed after it and
    // before the next.
    run(input) {
      new Uint8Array(memory.buffer, kernel.input(), 512).set(input);
      const printed = [];
      const count = printing(
        () => kernel.run(),
        (text) => printed.push({ after: kernel.stepcount() - 1, text }),
      );
      const bytes = new Uint8Array(memory.buffer, kernel.steps(), description.record.size * count);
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
