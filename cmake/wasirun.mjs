// Runs a WASI program (a WebAssembly command module) under Node, with the
// arguments after it and this process's standard input, output and error;
// exits with the program's status.
//
// Usage: node --no-warnings wasirun.mjs PROGRAM [ARGUMENT...]
import { readFile } from "node:fs/promises";
import { argv, exit } from "node:process";
import { WASI } from "node:wasi";

const wasi = new WASI({ version: "preview1", args: argv.slice(2), env: {}, returnOnExit: true });
const module = await WebAssembly.compile(await readFile(argv[2]));
const instance = await WebAssembly.instantiate(module, wasi.getImportObject());
exit(wasi.start(instance));
