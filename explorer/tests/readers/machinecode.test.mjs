// The compact machine-code form in Node: the build writes it from the
// committed mappings and reads it back whole with the page's reader; cycles
// past any fixed width still fit, and a mapping the form cannot hold is
// refused, failing the build.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { describe, test } from "node:test";
import { readMachineCode } from "../../js/machine.js";

const script = new URL("../../machinecode.mjs", import.meta.url).pathname;
const mapping = (target) =>
  JSON.parse(readFileSync(new URL(`../../machinecode/${target}.json`, import.meta.url), "utf8"));
const dir = mkdtempSync(join(tmpdir(), "machinecode-"));

// The build's command on these mappings: the compact form, or its error.
function build(mappings) {
  const files = Object.entries(mappings).map(([name, m]) => {
    const file = join(dir, `${name}.json`);
    writeFileSync(file, JSON.stringify(m));
    return file;
  });
  const out = join(dir, "out.json");
  try {
    execFileSync(process.execPath, [script, out, ...files], { stdio: "pipe" });
    return { form: JSON.parse(readFileSync(out, "utf8")) };
  } catch (failed) {
    return { error: failed.stderr.toString() };
  }
}

describe("the compact machine-code form", () => {
  test("holds every cycle of the committed mappings, and cycles no fixed width would", () => {
    const late = mapping("armhf");
    const core = Object.values(late.timeline.cores)[0];
    // A block a thousand cycles later on one core: no count overflows.
    core.instructions = core.instructions.map((row) => row.map((cycle) => cycle + 1000));
    const { form, error } = build({ armhf: late, aarch64: mapping("aarch64") });
    assert.equal(error, undefined);
    const read = readMachineCode(form);
    const name = Object.keys(late.timeline.cores)[0];
    assert.deepEqual(
      read.armhf.cores[name].times.map((t) => [t.dispatch, t.issue, t.ready]),
      core.instructions,
    );
  });

  test("refuses a mapping whose cycles it cannot hold, and fails the build", () => {
    const cases = [
      ["issued before it is dispatched", (row) => [row[0], row[0] - 1, row[2]]],
      ["ready before it issues", (row) => [row[0], row[1], row[1] - 1]],
      ["a cycle that is not whole", (row) => [row[0], row[1] + 0.5, row[2] + 1]],
    ];
    for (const [what, change] of cases) {
      const bad = mapping("aarch64");
      const core = Object.values(bad.timeline.cores)[0];
      core.instructions[40] = change(core.instructions[40]);
      const { error } = build({ aarch64: bad });
      assert.match(error ?? "built", /instruction 40: dispatch .* are not whole cycles/, what);
    }
    // A register ready after the instruction that reads it issues.
    const bad = mapping("aarch64");
    const core = Object.values(bad.timeline.cores)[0];
    const [register] = Object.keys(core.reads[40]);
    core.reads[40][register] = core.instructions[40][1] + 1;
    assert.match(
      build({ aarch64: bad }).error ?? "built",
      new RegExp(
        `instruction 40: ${register} is ready at \\d+, not a whole cycle by its reader's issue`,
      ),
    );
  });
});
