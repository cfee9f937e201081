// The plane buffer as bitmaps: every bit of it, one cell each (plane p at
// row p, element n at column n), and the current block's two bytes of every
// plane cell by cell; the bytes a store step writes outlined. The bytes are
// the module's, as its stores left them. Each canvas keeps its geometry in
// its data attributes, for the tests that read it.
import { $, h } from "./dom.js";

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

const rowTop = (g, p) => g.top + p * g.pitch + (p >= 8 ? g.gap : 0);

// A colour as the 32-bit pixel an ImageData holds (bytes R, G, B, A).
function pixelOf(colour) {
  const probe = document.createElement("canvas").getContext("2d", { willReadFrequently: true });
  probe.fillStyle = colour;
  probe.fillRect(0, 0, 1, 1);
  return new Uint32Array(probe.getImageData(0, 0, 1, 1).data.buffer)[0];
}

// The colours of the scheme in use, read once per scheme into cache.
function palette(cache) {
  const dark = matchMedia("(prefers-color-scheme: dark)").matches;
  if (cache.palette?.dark !== dark) {
    const style = getComputedStyle(document.documentElement);
    const read = (name) => style.getPropertyValue(name).trim();
    const colours = {
      dark,
      one: read("--bit-one"),
      zero: read("--bit-zero"),
      panel: read("--panel"),
      text: read("--text"),
      outline: read("--outline"),
    };
    cache.palette = {
      ...colours,
      onePixel: pixelOf(colours.one),
      zeroPixel: pixelOf(colours.zero),
    };
  }
  return cache.palette;
}

// A canvas sized for width × tall CSS pixels on this screen (resized only
// when that changes, which costs a new backing store), with its geometry in
// its data attributes.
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

// The whole buffer: the bits are put in a 256 × 16 image, one pixel a bit,
// and each plane's row drawn from it cell-sized.
function drawOverview(planes, stored, colours, room, cache) {
  const canvas = $("bitmap");
  const cell = Math.max(
    1,
    Math.min(OVERVIEW.largest, Math.floor((room - OVERVIEW.left - 4) / 256)),
  );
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
  const image = (cache.bitImage ??= h("canvas", { width: 256, height: 16 }));
  image.getContext("2d").putImageData(bits, 0, 0);
  // The labels only when the canvas is new or the colours changed: text is
  // slow to draw, and the bits are drawn right of it.
  if (canvas.dataset.labelled !== String(colours.dark)) {
    g.fillStyle = colours.panel;
    g.fillRect(0, 0, width, tall);
    g.fillStyle = colours.text;
    for (let p = 0; p < 16; p++) {
      g.fillText(`plane ${p}`, 2, rowTop(OVERVIEW, p) + height / 2);
    }
    canvas.dataset.labelled = String(colours.dark);
  }
  g.fillStyle = colours.panel;
  g.fillRect(left - 2, 0, width - left + 2, tall);
  for (let p = 0; p < 16; p++) {
    g.drawImage(image, 0, p, 256, 1, left, rowTop(OVERVIEW, p), 256 * cell, height);
  }
  // A stored byte's outline: bars in the gaps above and below its row, and
  // one pixel either side, so that it hides none of its own cells.
  g.fillStyle = colours.outline;
  for (const { plane, byte } of stored) {
    const [x, y, wide] = [left + 8 * byte * cell, rowTop(OVERVIEW, plane), 8 * cell];
    g.fillRect(x - 1, y - 2, wide + 2, 2);
    g.fillRect(x - 1, y + height, wide + 2, 2);
    g.fillRect(x - 1, y, 1, height);
    g.fillRect(x + wide, y, 1, height);
  }
}

// The current block's two bytes of every plane: its 16 elements across,
// the 16 planes down; smaller cells on a phone, so that a store step's
// table and its planes share the screen.
function drawZoom(planes, stored, block, colours, room) {
  const canvas = $("blockmap");
  const geometry = room < ZOOM.narrow ? ZOOM.small : ZOOM;
  const { left, top, cell, pitch, gap } = geometry;
  const width = left + 16 * pitch + 2;
  const tall = top + 16 * pitch + gap + 2;
  const g = sizeCanvas(canvas, width, tall, { left, top, cell, pitch, gap, block });
  const labels = `${colours.dark} ${block}`;
  if (canvas.dataset.labelled !== labels) {
    g.fillStyle = colours.panel;
    g.fillRect(0, 0, width, tall);
    g.fillStyle = colours.text;
    for (let e = 0; e < 16; e += 4) {
      g.fillText(`e${16 * block + e}`, left + e * pitch, top / 2);
    }
    for (let p = 0; p < 16; p++) {
      g.fillText(`plane ${p}`, 2, rowTop(geometry, p) + cell / 2);
    }
    canvas.dataset.labelled = labels;
  }
  g.fillStyle = colours.panel;
  g.fillRect(left - 2, top - 2, width - left + 2, tall - top + 2);
  for (let p = 0; p < 16; p++) {
    const y = rowTop(geometry, p);
    for (let e = 0; e < 16; e++) {
      const byte = planes[32 * p + 2 * block + (e >> 3)];
      g.fillStyle = (byte >> (e & 7)) & 1 ? colours.one : colours.zero;
      g.fillRect(left + e * pitch, y, cell, cell);
    }
  }
  // A stored byte's outline, two pixels wide around its eight cells.
  g.fillStyle = colours.outline;
  for (const { plane, byte } of stored) {
    const [x, y, wide] = [left + 8 * (byte & 1) * pitch, rowTop(geometry, plane), 8 * pitch];
    g.fillRect(x - 2, y - 2, wide + 3, 2);
    g.fillRect(x - 2, y + cell, wide + 3, 2);
    g.fillRect(x - 2, y, 2, cell);
    g.fillRect(x + wide - 1, y, 2, cell);
  }
}

// The plane buffer as the module holds it once the step has run: as
// bitmaps, and as the program's dump prints it; each drawn again only when
// it changed. room: the width the whole buffer's bitmap may take; cache:
// what was drawn last.
export function drawPlanes(kernel, step, room, cache) {
  const { address, bytes } = kernel.planesAt(step.done);
  const stored = step.kind === "store" ? step.reports : [];
  const colours = palette(cache);
  const key = [address, stored.map((r) => r.offset).join(), step.block, colours.dark, room].join(
    "|",
  );
  if (cache.planes !== key) {
    drawOverview(bytes, stored, colours, room, cache);
    drawZoom(bytes, stored, step.block, colours, room);
    cache.planes = key;
  }
  if (cache.dump !== address) {
    $("dump").textContent = kernel.dumpAt(step.done);
    cache.dump = address;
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
