// Fails unless the WebAssembly module FILE imports exactly the WASI calls
// named after it, and nothing from elsewhere: what a WASI program has in
// place of the shared libraries an ELF program names.
//
// Usage: node wasmimports.mjs FILE CALL...
import { readFile } from "node:fs/promises";
import { argv, exit } from "node:process";

const [file, ...allowed] = argv.slice(2);
const imports = WebAssembly.Module.imports(new WebAssembly.Module(await readFile(file)));
const names = imports.map((i) => `${i.module}.${i.name}`).sort();
const wanted = allowed.map((call) => `wasi_snapshot_preview1.${call}`).sort();
console.log(`${file} imports ${names.join(" ")}`);
if (names.join(" ") !== wanted.join(" ")) {
  console.error(`expected ${wanted.join(" ")}`);
  exit(1);
}
