// Writes the explorer page: index.html with its style sheet and its script
// (the ES modules of js/, from main.js on) bundled and minified by esbuild,
// the ARM kernel's mapping in its compact form (JSON) and the two
// WebAssembly modules (in base64) inside it, so that the one file works
// opened from disk as well as served.
//
// Usage: node bundle.mjs OUT HTML CSS SCRIPT MACHINECODE SIMD128 PORTABLE
import { readFileSync, writeFileSync } from "node:fs";
import { argv } from "node:process";
import { build } from "esbuild";

const [out, html, css, script, machinecode, simd128, portable] = argv.slice(2);

// The file bundled and minified; esbuild writes "</script" and "</style"
// in a string as escapes, which this checks, so that the text cannot end
// the element it is put in early.
async function minified(entry, loader) {
  const result = await build({
    entryPoints: [entry],
    bundle: true,
    minify: true,
    write: false,
    format: loader === "css" ? undefined : "iife",
    target: ["es2022"],
    legalComments: "none",
    logLevel: "silent",
  });
  const text = result.outputFiles[0].text.trim();
  if (/<\/(script|style)/i.test(text)) {
    throw new Error(`${entry} bundled holds a "</script" or "</style"`);
  }
  return text;
}

// JSON that cannot end its element: every "<" as the escape JSON reads.
const inElement = (text) => text.replaceAll("<", "\\u003c");

let page = readFileSync(html, "utf8");
// Replaces what with by in the page, failing if the page does not hold it.
function put(what, by) {
  if (!page.includes(what)) {
    throw new Error(`${html} holds no ${what}`);
  }
  page = page.replace(what, () => by);
}

put(
  '<link rel="stylesheet" href="explorer.css" />',
  `<style>${await minified(css, "css")}</style>`,
);
put(
  '<script type="module" src="js/main.js"></script>',
  `<script>${await minified(script, "js")}</script>`,
);
put(
  '<script id="machinecode" type="application/json"></script>',
  `<script id="machinecode" type="application/json">${inElement(readFileSync(machinecode, "utf8"))}</script>`,
);
for (const [name, file] of [
  ["simd128", simd128],
  ["portable", portable],
]) {
  put(
    `<script id="module-${name}" type="application/wasm"></script>`,
    `<script id="module-${name}" type="application/wasm">${readFileSync(file).toString("base64")}</script>`,
  );
}
writeFileSync(out, page);
