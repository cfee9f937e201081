// Runs a WASI program (a WebAssembly command module) under Node, with the
// arguments after it and this process's standard input, output and error;
// exits with the program's status.
//
// A native program that writes to a pipe nobody reads any more is ended by
// SIGPIPE, quietly, and its shell sees status 141. Node ignores that signal,
// so the program would see the error instead, go on and complain about it;
// here a write that fails so ends it the same way. Other failed writes, such
// as to a full disk, reach the program as before.
//
// Usage: node --no-warnings wasirun.mjs PROGRAM [ARGUMENT...]
import { readFile } from "node:fs/promises";
import { argv, exit } from "node:process";
import { WASI } from "node:wasi";

// WASI's errno for a broken pipe, and the status a shell gives a process
// ended by SIGPIPE (128 + 13).
const errnoPipe = 64;
const sigpipeStatus = 141;

const wasi = new WASI({ version: "preview1", args: argv.slice(2), env: {}, returnOnExit: true });
// wasiImport rather than getImportObject(), which Node 18 lacks.
const calls = { ...wasi.wasiImport };
calls.fd_write = (...args) => {
  const errno = wasi.wasiImport.fd_write(...args);
  if (errno === errnoPipe) {
    exit(sigpipeStatus);
  }
  return errno;
};
const module = await WebAssembly.compile(await readFile(argv[2]));
const instance = await WebAssembly.instantiate(module, { wasi_snapshot_preview1: calls });
exit(wasi.start(instance));
