#!/usr/bin/env python3
"""The untraced kernel's machine code as the compiler made it, mapped to the
recipe of a block: for every instruction of transposeblock16 in this build,
the step it carries out in one block, and when llvm-mca's models of the ARM
cores dispatch it, issue it, have its result ready, and have ready each
register it reads. The explorer shows it beside the steps; the ARM presets hold it to the
compiler's code.

print    Writes the mapping, as JSON, to standard output.
write    Writes it to JSON (cmake --build --preset armhf|aarch64 --target
         machinecode writes explorer/machinecode/<target>.json).
check    Makes it afresh and fails, showing the first difference, where it
         differs from JSON: the compiler's code, its flags or the tool
         changed, and the committed mapping no longer says what runs.
         Exits 77 (skipped) without llvm-mca.
verify   Checks what every mapping must hold, whoever wrote it (the page's
         build calls it on the committed files): each register read names
         the instruction that last wrote it, or the function's entry; each
         store's byte is where its address registers' values put it, and
         where the recipe puts that byte; on every core, every instruction is
         dispatched, then issued, then ready, and issues no earlier than the
         registers it reads are ready. print, write and check verify the
         mapping they make.

The recipe is the kernel's own, as the build writes it (RECIPE, its
recipe.json: see src/recipe.h): its steps, the vectors' names and where each
store puts its byte. The mapping follows the registers through the listing,
as the processor would: on entry they hold the block's address, j, the plane
buffer and the two constant vectors; the load's registers hold the four
vectors (which one each is follows from the load's form and address); and
every later instruction's result is named by what it computes from what its
operands hold (an AND of a vector shifted right by k with the ones is pass
k's vand of that vector, a vector shifted right by k + 1 is what pass k's
vshr leaves, and so on); a store is named by the gathered byte it writes,
and its address must be where the recipe puts that byte; scalar registers
hold sums of what came in (address arithmetic). An instruction that computes
anything else, a recipe step made twice or never, and a store to the wrong
place stop it with a message. The one thing the compiler may leave out is a
shift whose result no pass reads (those of the last pass): it is listed as
removed.

The JSON names the target, the function, the compiler, the flags that shape
the kernel's code, the disassembler, and what the registers hold on entry
("entry"). Then per instruction: "at" (its address in the function, hex),
"text" (objdump's, comments dropped), "step" (load, vand, vshl, vpadd, store,
vshr; or address, return), and for a recipe step "pass" (0-7), "vector" (0-3:
lo[0], lo[1], hi[0], hi[1]), "add" (which vpadd, 1-3), "offset" (where a store
writes, in bytes from the block's first, plane buffer byte 2j), "vectors" (for
the load, the vector each register it writes receives); "value" (what a
scalar register it writes holds); "writes" (registers); "reads" (each
register read, with the index of the instruction that wrote it, or what it
held on entry). "removed" lists the recipe steps without an instruction.

"timeline" holds, per core, one block run alone ("cycles", as llvm-mca
-iterations=1 -timeline reports), with each instruction's dispatch, issue and
ready cycle ("instructions", in the order "columns" names: the cycles of its
D, of its first e or E, and of its E), and beside it the figures of
kernelcycles.sh: a block among blocks run back to back, and the floor. Then
"reads": per instruction, each register it reads (the keys of its "reads", in
the same order) with the cycle that register is ready for it: the cycle from
which it could issue, as far as that register goes. An instruction's ready
cycle is its last result's; a load fills its registers at different cycles,
and a store with write-back has its address register ready long before the
store itself is done. So each read is timed on its own: llvm-mca runs the
instruction that wrote the register and the reader, alone, twice (as they are,
and with that register renamed in the reader so that it depends on nothing);
where the reader issues later as it is than renamed, the cycles from the
writer's issue to the reader's, as they are, added to the writer's issue
cycle in the block, are when the register is ready; where it does not, the
model makes it wait for nothing, and the register is ready at the writer's
issue cycle. A register read as it was on entry is ready at cycle 0.

Usage: kernelmap.py print|write|check armhf|aarch64 OBJDUMP LIBRARY LLVM-MCA COMPILER
                      COMPILE-COMMANDS RECIPE [JSON]
       kernelmap.py verify RECIPE JSON...
"""

import difflib
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
from types import SimpleNamespace

TARGETS = {
    "armhf": {
        "arch": "arm",
        "cores": ("cortex-a9", "cortex-a57"),
        "entry": {"r0": "block", "r1": "j", "r2": "planes", "d0": "onemask", "d1": "laneshift",
                  "lr": "return address"},
    },
    "aarch64": {
        "arch": "aarch64",
        "cores": ("cortex-a53", "cortex-a57"),
        "entry": {"x0": "block", "w1": "j", "x2": "planes", "v0": "onemask", "v1": "laneshift",
                  "x30": "return address"},
    },
}
# The machine-code checks' scripts, which read the listing and time it.
TESTS = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "tests")
# The recipe, once readrecipe has read it.
RECIPE = None


class Refusal(Exception):
    """Code, a listing or a mapping this tool will not call right, and why."""


def refuse(message):
    raise Refusal(message)


def readrecipe(path):
    """The recipe of a block from the build's recipe.json: the vectors' names,
    the passes, the steps before them and those of each pass ([name,
    [vector, ...]] each), the store offsets of block 0 by pass and vector, and
    how far on each block's stores are. The steps become the keys every
    mapping must make, as mapinstruction makes them: (name, vector) before
    the passes, (name, pass, vector, add) in them, add numbering a vector's
    vpadd instructions in its pass; the last of them leaves the gathered
    byte."""
    global RECIPE
    with open(path) as file:
        recipe = json.load(file)
    steps = [(name, vector) for name, vectors in recipe["before"] for vector in vectors]
    for pass_ in range(recipe["passes"]):
        adds = {}
        for name, vectors in recipe["pass"]:
            for vector in vectors:
                add = None
                if name == "vpadd":
                    add = adds[vector] = adds.get(vector, 0) + 1
                steps.append((name, pass_, vector, add))
    RECIPE = SimpleNamespace(vectors=tuple(recipe["vectors"]), passes=recipe["passes"],
                             steps=steps, adds=adds.get(0, 0), storeoffsets=recipe["storeoffsets"],
                             perblock=recipe["perblock"])


# What a register holds: ("vector", V, S) (vector V shifted right by S),
# ("and", V, P), ("shl", V, P) and ("add", V, P, N) (the gather of pass P of
# vector V after its vand, vshl, N-th vpadd), ("sum", B, J, P, C) (B times the
# block address plus J times j plus P times the plane buffer plus C), or one of
# ("onemask",), ("laneshift",), ("return",).
ONENTRY = {
    "block": ("sum", 1, 0, 0, 0),
    "j": ("sum", 0, 1, 0, 0),
    "planes": ("sum", 0, 0, 1, 0),
    "onemask": ("onemask",),
    "laneshift": ("laneshift",),
    "return address": ("return",),
}


def total(block=0, j=0, planes=0, constant=0):
    return ("sum", block, j, planes, constant)


def summands(value):
    if value[0] != "sum":
        refuse(f"reads {describe(value)} where it needs an address")
    return value[1:]


def plus(x, y, times=1):
    return total(*(a + times * b for a, b in zip(summands(x), summands(y))))


def sumtext(value):
    """A sum as text: "planes + 2j + 33"."""
    block, j, planes, constant = summands(value)
    terms = [("" if c == 1 else str(c)) + name
             for c, name in ((block, "block"), (planes, "planes"), (j, "j")) if c != 0]
    if constant != 0 or not terms:
        terms.append(str(constant))
    return " + ".join(terms)


def parsesum(text):
    """The sum a text of sumtext's names."""
    names = {"block": 0, "j": 1, "planes": 2}
    parts = [0, 0, 0, 0]
    for term in text.split(" + "):
        match = re.fullmatch(r"(-?\d*)(block|j|planes)|(-?\d+)", term)
        if not match:
            refuse(f"has the value {text}, which is no sum")
        if match[3] is not None:
            parts[3] += int(match[3])
        else:
            parts[names[match[2]]] += int(match[1] or 1)
    return total(*parts)


def describe(value):
    """A value as the messages name it: "lo[1] >> 2", "vpadd 3 of hi[0] in pass 5"."""
    kind = value[0]
    if kind == "vector":
        return RECIPE.vectors[value[1]] + (f" >> {value[2]}" if value[2] else "")
    if kind == "and":
        return f"the vand of {RECIPE.vectors[value[1]]} in pass {value[2]}"
    if kind == "shl":
        return f"the vshl of {RECIPE.vectors[value[1]]} in pass {value[2]}"
    if kind == "add":
        return f"vpadd {value[3]} of {RECIPE.vectors[value[1]]} in pass {value[2]}"
    if kind == "sum":
        return sumtext(value)
    return "the " + kind


# Registers and operands as the listing writes them.


def shown(register):
    """A register as the listing names it: the arrangement and lane dropped."""
    register = re.sub(r"\[[0-9]+\]$", "", register)
    return re.sub(r"\.[0-9]*[bhsdq]$", "", register)


def canonical(arch, register):
    """The register it is: one name for all that name it."""
    register = shown(register)
    if arch == "aarch64":
        if re.fullmatch(r"[bhsdqv][0-9]+", register):
            return "v" + register[1:]
        if re.fullmatch(r"[wx][0-9]+", register):
            return "x" + register[1:]
        return "x30" if register == "lr" else register
    return {"sb": "r9", "sl": "r10", "fp": "r11", "ip": "r12", "lr": "r14"}.get(register, register)


def isgeneral(arch, register):
    if arch == "aarch64":
        return re.fullmatch(r"[wx][0-9]+", register) is not None
    return re.fullmatch(r"r[0-9]+|sb|sl|fp|ip", register) is not None


def operands(text):
    """Operands split at the commas outside braces and brackets."""
    out, depth = [""], 0
    for c in text:
        depth += (c in "{[") - (c in "}]")
        if c == "," and depth == 0:
            out.append("")
        elif not (c == " " and out[-1] == ""):
            out[-1] += c
    return out if text else []


def registerlist(text):
    """The registers of a list, {d20-d23}, {d19[0]} or {v4.8b, v5.8b}, in order."""
    text = re.sub(r"\}.*$", "", re.sub(r"^\{", "", text))
    registers = []
    for item in re.split(r", *", text) if text else []:
        span = re.fullmatch(r"d([0-9]+)-d([0-9]+)", item)
        if span:
            registers += [f"d{n}" for n in range(int(span[1]), int(span[2]) + 1)]
        else:
            registers.append(item)
    return registers


def lane(text):
    """The lane of a single-lane list, {d19[0]} or {v19.b}[0]; -1 for none."""
    match = re.search(r"\[([0-9]+)\]", text)
    return int(match[1]) if match else -1


def number(text):
    """An immediate, "#12", "#0x100" or "12"."""
    text = text.removeprefix("#")
    try:
        return int(text[2:], 16) if text.startswith("0x") else int(text)
    except ValueError:
        refuse(f"has {text or 'nothing'} where it needs a number")


def storeaddress(operand):
    """A store's address operand, "[x2, w5, uxtw]": its base register, its
    offset (a register, an immediate or None) and the offset's shift."""
    inside = re.sub(r"\]!?$", "", operand.removeprefix("["))
    parts = re.split(r", *", inside)
    base = parts[0]
    offset = parts[1] if len(parts) > 1 else None
    extend = parts[2] if len(parts) > 2 else ""
    form = re.fullmatch(r"((uxtw|sxtw|lsl)( #([0-3]))?)?", extend)
    if not form:
        refuse("is an address form this mapping cannot follow")
    return base, offset, int(form[4] or 0)


def storeoffset(pass_, vector):
    """Where the recipe stores a gathered byte, from the block's first."""
    return RECIPE.storeoffsets[pass_][vector]


def recipeaddress(pass_, vector):
    """The address the recipe stores a gathered byte at: planes + Nj + its offset."""
    return total(j=RECIPE.perblock, planes=1, constant=storeoffset(pass_, vector))


# The data flow: each instruction named by what it computes.


def mapkernel(arch, entry, listing):
    """Every instruction of the listing, [(at, text)], mapped to its step, and
    the recipe's steps the compiler left out."""
    flow = {"holds": {}, "from": {}, "made": {}}
    for register, what in entry.items():
        flow["holds"][canonical(arch, register)] = ONENTRY[what]
        flow["from"][canonical(arch, register)] = what
    instructions = []
    for index, (at, text) in enumerate(listing):
        try:
            instructions.append(mapinstruction(arch, flow, index, at, text))
        except Refusal as refusal:
            raise Refusal(f"instruction {index} ({at}: {text}): {refusal}") from None
    return instructions, removedsteps(flow["made"])


def mapinstruction(arch, flow, index, at, text):
    """One instruction's step, named by what it computes from what its
    operands hold; what it writes goes into flow once it is named."""
    op, _, args = text.partition(" ")
    a = operands(args)
    it = SimpleNamespace(op=op, a=a + [""] * (4 - len(a)), n=len(a), made=flow["made"], index=index,
                         reads={}, writes=[], pending=[])

    def read(register):
        key = canonical(arch, register)
        if key not in flow["holds"]:
            refuse(f"reads {shown(register)}, which nothing has written")
        if key not in [canonical(arch, r) for r in it.reads]:
            it.reads[shown(register)] = flow["from"][key]
        return flow["holds"][key]

    def write(register, value):
        it.pending.append((canonical(arch, register), value))
        it.writes.append(shown(register))

    def addend(operand):
        return total(constant=number(operand)) if operand.startswith("#") else read(operand)

    def step(name, pass_, vector, add=None):
        key = (name, pass_, vector, add)
        if key in it.made:
            refuse(f"makes {name}{'' if add is None else f' {add}'} of {RECIPE.vectors[vector]} in "
                   f"pass {pass_}, which instruction {it.made[key]} made")
        it.made[key] = index
        return {"step": name, "pass": pass_, "vector": vector}

    it.read, it.write, it.addend, it.step = read, write, addend, step
    kind = instructionkind(arch, op, it.a, it.n)
    if kind in ("and", "shl", "padd") and it.n != 3:
        refuse(f"takes {it.n} operands, not three registers")
    mappers = {"and": mapand, "shl": mapshl, "padd": mappadd, "shr": mapshr, "load": mapload,
               "store": mapstore, "address": mapaddress, "return": mapreturn}
    if kind not in mappers:
        refuse("is an instruction this mapping cannot follow")
    fields = mappers[kind](it)
    for key, value in it.pending:
        flow["holds"][key] = value
        flow["from"][key] = index
    return {"at": at, "text": text, **fields, "writes": it.writes, "reads": it.reads}


def instructionkind(arch, op, a, n):
    """The same operations in both instruction sets."""
    if op in ("vand", "and"):
        return "and"
    if op in ("vshl.u8", "ushl"):
        return "shl"
    if op in ("vpadd.i8", "addp"):
        return "padd"
    if op in ("vshr.u8", "ushr"):
        return "shr"
    if op in ("vld2.8", "ld2"):
        return "load"
    if op in ("vst1.8", "st1") or (op == "str" and re.fullmatch(r"b[0-9]+", a[0])):
        return "store"
    if op in ("add", "adds", "add.w", "addw", "sub", "subs", "sub.w", "subw", "lsl", "lsls",
              "lsl.w") or (op in ("mov", "movs", "mov.w") and isgeneral(arch, a[0])):
        return "address"
    if (op == "bx" and a[0] == "lr") or (op == "ret" and n == 0):
        return "return"
    return None


# Each kind of instruction: what it reads must be what the recipe's step
# reads; it writes that step's result, and returns the step's fields.


def mapand(it):
    x, y = it.read(it.a[1]), it.read(it.a[2])
    if y == ("onemask",):
        x, y = y, x
    if x != ("onemask",) or y[0] != "vector" or y[2] >= RECIPE.passes:
        refuse(f"is an AND of {describe(x)} and {describe(y)}, not of a vector a pass reads with "
               "the ones")
    it.write(it.a[0], ("and", y[1], y[2]))
    return it.step("vand", y[2], y[1])


def mapshl(it):
    x, y = it.read(it.a[1]), it.read(it.a[2])
    if x[0] != "and" or y != ("laneshift",):
        refuse(f"shifts {describe(x)} by {describe(y)}, not a vand result by the lane shifts")
    it.write(it.a[0], ("shl", x[1], x[2]))
    return it.step("vshl", x[2], x[1])


def mappadd(it):
    x, y = it.read(it.a[1]), it.read(it.a[2])
    if x != y:
        refuse(f"adds the pairs of two different vectors, {describe(x)} and {describe(y)}")
    if x[0] == "shl":
        add = 1
    elif x[0] == "add" and x[3] < RECIPE.adds:
        add = x[3] + 1
    else:
        refuse(f"adds the pairs of {describe(x)}, which no gather adds")
    it.write(it.a[0], ("add", x[1], x[2], add))
    return {**it.step("vpadd", x[2], x[1], add), "add": add}


def mapshr(it):
    x, by = it.read(it.a[1]), number(it.a[2])
    if x[0] != "vector" or x[2] + by > RECIPE.passes:
        refuse(f"shifts {describe(x)} right by {by}, which no pass does")
    # Shifted right by s, a vector is what pass s - 1 leaves for pass s.
    shift = x[2] + by
    it.write(it.a[0], ("vector", x[1], shift))
    return it.step("vshr", shift - 1, x[1])


def mapload(it):
    # vld2.8 of n registers reads 8n bytes as two-byte elements: the low bytes
    # go to the first n/2 registers, the high bytes to the rest, 8 elements a
    # register. Elements 0-7 are lo, 8-15 hi.
    registers = registerlist(it.a[0])
    m = len(registers)
    if ".16b" in it.a[0] or m not in (2, 4):
        refuse("is a load this mapping cannot follow")
    base = re.sub(r"(:[0-9]+)?\]!?$", "", it.a[1].removeprefix("["))
    address = it.read(base)
    block, j, planes, constant = summands(address)
    if block != 1 or j != 0 or planes != 0 or constant % 16 != 0:
        refuse(f"loads from {sumtext(address)}, not from the block")
    vectors = []
    for i, register in enumerate(registers):
        half = constant // 16 + i % (m // 2)
        if half > 1:
            refuse("loads past the block")
        vector = i // (m // 2) + 2 * half
        if ("load", vector) in it.made:
            refuse(f"loads {RECIPE.vectors[vector]} again")
        it.made[("load", vector)] = it.index
        it.write(register, ("vector", vector, 0))
        vectors.append(vector)
    return writeback(it, base, address, total(constant=8 * m), {"step": "load", "vectors": vectors})


def mapstore(it):
    # vst1.8 {dN[0]}, [rB]{!| rM}; st1 {vN.b}[0], [xB]{, #i}; str bN, [xB{, #i}]{!}{, #i}.
    value = it.read(registerlist(it.a[0])[0])
    if lane(it.a[0]) > 0 or (it.op != "str" and lane(it.a[0]) != 0):
        refuse(f"stores lane {lane(it.a[0])}, where the gathered byte is in every lane and the "
               "recipe stores lane 0")
    if value[0] != "add" or value[3] != RECIPE.adds:
        refuse(f"stores {describe(value)}, which is no gathered byte")
    base, offset, shift = storeaddress(it.a[1])
    address = it.read(base)
    # An offset register may be extended from 32 bits (j is) and scaled.
    if offset is not None:
        address = plus(address, it.addend(offset), 2**shift)
    vector, pass_ = value[1], value[2]
    expected = recipeaddress(pass_, vector)
    if address != expected:
        refuse(f"stores {RECIPE.vectors[vector]} of pass {pass_} at {sumtext(address)}, where the "
               f"recipe puts it at {sumtext(expected)}")
    fields = {**it.step("store", pass_, vector), "offset": storeoffset(pass_, vector)}
    # A pre-indexed str writes back the address it stored at; vst1.8 the one after.
    return writeback(it, base, address, total(constant=0 if it.op == "str" else 1), fields)


def writeback(it, base, address, size, fields):
    """A load's or store's base register after it: moved on by size ("!"), or
    by the operand after the address."""
    if it.a[1].endswith("!"):
        after = plus(address, size)
    elif it.n == 3:
        after = plus(address, it.addend(it.a[2]))
    else:
        return fields
    it.write(base, after)
    return {**fields, "value": sumtext(after)}


def mapaddress(it):
    a = it.a
    if it.op.startswith("mov"):
        result = it.addend(a[1])
    elif it.op.startswith("lsl"):
        result = plus(total(), it.read(a[1]), 2 ** number(a[2]))
    else:
        times = -1 if it.op.startswith("sub") else 1
        x, y = (it.read(a[0]), it.addend(a[1])) if it.n == 2 else (it.read(a[1]), it.addend(a[2]))
        if it.n == 4:
            if not a[3].startswith("lsl #"):
                refuse("is an operand form this mapping cannot follow")
            times *= 2 ** number(a[3][4:])
        result = plus(x, y, times)
    it.write(a[0], result)
    return {"step": "address", "value": sumtext(result)}


def mapreturn(it):
    if it.n:
        it.read(it.a[0])
    return {"step": "return"}


def removedsteps(made):
    """Every step of the recipe but the shifts of the last pass must have an
    instruction; those shifts are the removed."""
    missing, removed = [], []
    for key in RECIPE.steps:
        if key in made:
            continue
        if len(key) == 2:
            missing.append(f"the {key[0]} of {RECIPE.vectors[key[1]]}")
            continue
        name, pass_, vector, add = key
        if name == "vshr" and pass_ == RECIPE.passes - 1:
            removed.append({"step": "vshr", "pass": pass_, "vector": vector})
            continue
        missing.append(f"{name}{'' if add is None else f' {add}'} of pass {pass_} of "
                       f"{RECIPE.vectors[vector]}")
    if missing:
        refuse("no instruction makes these steps of the recipe:" +
               "".join("\n  " + step for step in missing))
    return removed


# llvm-mca's timelines.


def readtimeline(core, report, mnemonics):
    """The cycles of a block and, for each instruction, its [dispatch, issue,
    ready] from the timeline of llvm-mca -iterations=1 -timeline: the cycles of
    D (dispatched), of the first e or E (issued) and of E (executed: its result
    can be read from then on)."""
    cycles, rows, timeline = None, [], False
    for line in report.splitlines():
        if line.startswith("Total Cycles:"):
            cycles = int(line.split()[2])
        elif line.startswith("Timeline view:"):
            timeline = True
        elif timeline and re.match(r"\[0,[0-9]+\]", line):
            index = int(line[3:line.index("]")])
            chart = line[10:]
            name = re.search(r"   [a-z]", chart)
            mnemonic = re.split(r"[ \t]", chart[name.start() + 3:])[0] if name else ""
            chart = chart[:name.start()] if name else chart
            wanted = mnemonics[len(rows)] if len(rows) < len(mnemonics) else "nothing"
            if index != len(rows) or mnemonic != wanted:
                refuse(f"{core}: llvm-mca timed {mnemonic} where the listing has {wanted}")
            issue = re.search(r"[eE]", chart)
            rows.append([chart.find("D"), issue.start() if issue else -1, chart.find("E")])
    if len(rows) != len(mnemonics):
        refuse(f"{core}: llvm-mca timed {len(rows)} instructions of {len(mnemonics)}")
    if cycles is None:
        refuse(f"{core}: llvm-mca gives no total of cycles")
    return cycles, rows


def runmca(mca, args, source):
    with tempfile.NamedTemporaryFile("w", suffix=".s") as file:
        file.write(source)
        file.flush()
        return subprocess.run([mca, *args, "-iterations=1", "-timeline", "-timeline-max-cycles=0",
                               file.name], capture_output=True, text=True, check=True).stdout


def renamed(arch, text, register, beside):
    """An instruction with a register, wherever it names it, renamed to one
    that neither it nor the instruction beside it in a probe names: the same
    instruction, depending on nothing there."""
    tokens = re.findall(r"\b(?:[a-z]+[0-9]+|ip|sb|sl|fp|lr)\b", text + " " + beside)
    used = {canonical(arch, token) for token in tokens}
    key = canonical(arch, register)

    def rename(match):
        token = match[0]
        if canonical(arch, token) != key:
            return token
        prefix = "r" if token in ("ip", "sb", "sl", "fp") else re.match(r"[a-z]+", token)[0]
        # On 32-bit ARM the low registers first: Thumb-2 has short forms for them alone.
        for n in [*range(7, -1, -1), *range(12, 7, -1)] if prefix == "r" else range(28, -1, -1):
            if canonical(arch, f"{prefix}{n}") not in used:
                return f"{prefix}{n}"
        refuse(f"has no register free to stand in for {register}")

    return re.sub(r"\b(?:[a-z]+[0-9]+|ip|sb|sl|fp|lr)\b", rename, text)


def readsready(arch, mca, args, core, source, instructions, rows):
    """For each instruction, each register it reads with the cycle it is ready
    for it (see the head of this file), from one llvm-mca run of a pair of
    probes per read: its writer and it, as it is and with the read renamed."""
    pairs = sorted({(writer, index, register) for index, instruction in enumerate(instructions)
                    for register, writer in instruction["reads"].items()
                    if isinstance(writer, int)})
    regions = []
    for n, (writer, index, register) in enumerate(pairs):
        alone = renamed(arch, source[index], register, source[writer])
        for kind, reader in (("d", source[index]), ("c", alone)):
            regions += [f"# LLVM-MCA-BEGIN {kind}{n}", source[writer], reader, "# LLVM-MCA-END"]
    report = runmca(mca, args, "\n".join(regions) + "\n")
    # The cycles the reader issues after its writer, in each region.
    after = {}
    for name, text in re.findall(r"^\[[0-9]+\] Code Region - (\S+)\n(.*?)(?=^\[[0-9]+\] Code "
                                 r"Region|\Z)", report, re.M | re.S):
        writer, index, _ = pairs[int(name[1:])]
        mnemonics = [source[i].split(" ")[0] for i in (writer, index)]
        pair = readtimeline(f"{core}, {name}", text, mnemonics)[1]
        after[name] = pair[1][1] - pair[0][1]
    if len(after) != 2 * len(pairs):
        refuse(f"{core}: llvm-mca timed {len(after)} probes of {2 * len(pairs)}")
    numbered = {pair: n for n, pair in enumerate(pairs)}
    ready = []
    for index, instruction in enumerate(instructions):
        cycles = {}
        for register, writer in instruction["reads"].items():
            if isinstance(writer, int):
                n = numbered[(writer, index, register)]
                wait = after[f"d{n}"] if after[f"d{n}"] > after[f"c{n}"] else 0
                cycles[register] = rows[writer][1] + wait
            else:
                cycles[register] = 0
        ready.append(cycles)
    return ready


def timecores(target, tools, listing, instructions, work):
    """Each core's timeline of one block, from the listing kernelcycles.sh
    hands llvm-mca (Thumb-2 detected, as it does): kernelcycles.sh runs through
    an llvm-mca that notes how it was called and what it read."""
    arch, cores = TARGETS[target]["arch"], TARGETS[target]["cores"]
    objdump, library, mca = tools["objdump"], tools["library"], shutil.which(tools["mca"])
    calls, source = os.path.join(work, "calls"), os.path.join(work, "source.s")
    noting = os.path.join(work, "mca")
    with open(noting, "w") as file:
        file.write("#!/usr/bin/env bash\n"
                   f"printf '%s\\t' \"$@\" >>{shlex.quote(calls)}; echo >>{shlex.quote(calls)}\n"
                   f"cp \"${{@: -1}}\" {shlex.quote(source)}\n"
                   f"exec {shlex.quote(mca)} \"$@\"\n")
    os.chmod(noting, 0o755)
    figures = subprocess.run([os.path.join(TESTS, "kernelcycles.sh"), arch, noting, objdump,
                              library, "kernel", *(f"{core}=1000000" for core in cores)],
                             stdout=subprocess.PIPE, text=True)
    if figures.returncode != 0:
        print(figures.stdout, end="", file=sys.stderr)
        sys.exit(figures.returncode)
    with open(source) as file:
        lines = file.read().splitlines()
    if len(lines) != len(listing):
        refuse(f"llvm-mca read {len(lines)} instructions, where the listing has {len(listing)}")
    with open(calls) as file:
        called = [line.rstrip("\t").split("\t") for line in file.read().splitlines()]
    mnemonics = [text.split(" ")[0] for _, text in listing]
    timed = {}
    for core in cores:
        figure = next((line.split() for line in figures.stdout.splitlines()
                       if line.split()[:1] == [core]), None)
        if figure is None:
            refuse(f"{core}: kernelcycles.sh gives no figures for it")
        args = next([arg for arg in call[:-1] if not arg.startswith("-iterations=")]
                    for call in called if f"-mcpu={core}" in call and "-iterations=100" in call)
        cycles, rows = readtimeline(core, runmca(mca, args, "\n".join(lines) + "\n"), mnemonics)
        timed[core] = {"cycles": cycles, "block": figure[1], "floor": figure[2], "rows": rows,
                       "reads": readsready(arch, mca, args, core, lines, instructions, rows)}
    return timed


# The JSON, one line per instruction and per row.


def mappingtext(header, instructions, removed, version, timed):
    lines = ["{"]
    lines += [f"  {json.dumps(key)}: {json.dumps(value)}," for key, value in header.items()]
    lines.append('  "instructions": [')
    lines += [f"    {json.dumps(ins)}," for ins in instructions]
    lines[-1] = lines[-1].rstrip(",")
    lines.append("  ],")
    if removed:
        lines.append('  "removed": [')
        lines += [f"    {json.dumps(step)}," for step in removed]
        lines[-1] = lines[-1].rstrip(",")
        lines.append("  ],")
    else:
        lines.append('  "removed": [],')
    lines += ['  "timeline": {', f'    "llvm-mca": {json.dumps(version)},',
              '    "columns": ["dispatch", "issue", "ready"],', '    "cores": {']
    for n, (core, time) in enumerate(timed.items()):
        lines.append(f'      {json.dumps(core)}: {{"cycles": {time["cycles"]}, '
                     f'"block": {time["block"]}, "floor": {time["floor"]},')
        lines.append('        "instructions": [')
        lines += [f"          {json.dumps(row)}," for row in time["rows"]]
        lines[-1] = lines[-1].rstrip(",")
        lines.append("        ],")
        lines.append('        "reads": [')
        lines += [f"          {json.dumps(cycles)}," for cycles in time["reads"]]
        lines[-1] = lines[-1].rstrip(",")
        lines.append("        ]")
        lines.append("      }" + ("," if n + 1 < len(timed) else ""))
    lines += ["    }", "  }", "}"]
    return "\n".join(lines) + "\n"


def compileflags(compilecommands):
    """The flags the kernel's file was compiled with that shape its code: the
    target, optimisation, code generation and language; not paths, macros or
    warnings."""
    with open(compilecommands) as file:
        commands = json.load(file)
    for command in commands:
        if re.search(r"/src/transpose\.cpp$", command["file"]):
            words, kept = iter(command["command"].split()), []
            for word in words:
                if re.match(r"-[mOf]|-std=|--target=", word):
                    kept.append(word)
                if word == "-mllvm":
                    kept.append(next(words, ""))
            return " ".join(kept)
    refuse(f"no command for src/transpose.cpp in {compilecommands}")


def output(command):
    return subprocess.run(command, capture_output=True, text=True, check=True).stdout


def readlisting(objdump, library):
    """The kernel's instructions, [(at, text)], as the machine-code checks read them."""
    return [tuple(line.split("\t", 1)) for line in output(
        [os.path.join(TESTS, "kernelcode.sh"), "list", objdump, library]).splitlines()]


def makemapping(target, tools):
    arch = TARGETS[target]["arch"]
    entry = TARGETS[target]["entry"]
    flags = compileflags(tools["compilecommands"])
    listing = readlisting(tools["objdump"], tools["library"])
    instructions, removed = mapkernel(arch, entry, listing)
    function = re.search(r"^[0-9a-f]+ <(void transposeblock16<\(tracemode\)1>\(.*\))>:$",
                         output([tools["objdump"], "-d", "-C", tools["library"]]), re.M)
    compiler = tools["compiler"]
    try:
        version = output([compiler, "-dumpfullversion"]).strip()
    except subprocess.CalledProcessError:
        version = output([compiler, "-dumpversion"]).strip()
    header = {
        "target": target,
        "function": function[1] if function else "",
        "compiler": f"{os.path.basename(compiler)} {version}",
        "flags": flags,
        "disassembler": f"{os.path.basename(tools['objdump'])} -d -C --no-show-raw-insn",
        "entry": entry,
    }
    mcaversion = re.search(r"LLVM version (\S+)", output([tools["mca"], "--version"]))
    with tempfile.TemporaryDirectory() as work:
        timed = timecores(target, tools, listing, instructions, work)
    return mappingtext(header, instructions, removed, mcaversion[1] if mcaversion else "", timed)


# What every mapping holds, whoever wrote it.


def verify(mapping):
    """Refuses a mapping that breaks what any true one holds, naming the first
    instruction, register or row that does."""
    arch = TARGETS[mapping["target"]]["arch"]
    entry = {canonical(arch, r): what for r, what in mapping["entry"].items()}
    instructions = mapping["instructions"]
    for index, instruction in enumerate(instructions):
        try:
            verifyreads(arch, entry, instructions, index)
            if instruction["step"] == "store":
                verifystore(instructions, index)
        except Refusal as refusal:
            raise Refusal(f"instruction {index} ({instruction['at']}: {instruction['text']}): "
                          f"{refusal}") from None
    for core, time in mapping["timeline"]["cores"].items():
        verifytimeline(core, time, instructions)


def verifyreads(arch, entry, instructions, index):
    """Each register read names the instruction that last wrote it before
    this one, or, where none did, what it held on entry."""
    for register, writer in instructions[index]["reads"].items():
        key = canonical(arch, register)
        last = next((i for i in range(index - 1, -1, -1)
                     if key in (canonical(arch, w) for w in instructions[i]["writes"])), None)
        truth = entry.get(key) if last is None else last
        if truth is None:
            refuse(f"reads {register}, which nothing before it writes and the entry does not hold")
        if writer != truth:
            said = f"instruction {writer}" if isinstance(writer, int) else f"the {writer} on entry"
            right = f"instruction {truth}" if last is not None else f"the {truth} on entry"
            refuse(f"reads {register} as written by {said}, where it holds what {right} left")


def valueof(instructions, index, register):
    """What a scalar register an instruction reads holds: its writer's value,
    or what it held on entry."""
    writer = instructions[index]["reads"].get(shown(register))
    if writer is None:
        refuse(f"reads {register} and does not say from where")
    if not isinstance(writer, int):
        return ONENTRY[writer]
    if "value" not in instructions[writer]:
        refuse(f"reads {register} from instruction {writer}, which says no value")
    return parsesum(instructions[writer]["value"])


def verifystore(instructions, index):
    """A store writes the block's byte (2j of the plane buffer) + offset, its
    address registers put it there, and the recipe puts its byte there."""
    instruction = instructions[index]
    op, _, args = instruction["text"].partition(" ")
    base, offset, shift = storeaddress(operands(args)[1])
    address = valueof(instructions, index, base)
    if offset is not None:
        scaled = (total(constant=number(offset)) if offset.startswith("#")
                  else valueof(instructions, index, offset))
        address = plus(address, scaled, 2**shift)
    said = instruction["offset"]
    vector, pass_ = instruction["vector"], instruction["pass"]
    block = sumtext(total(j=RECIPE.perblock))
    if plus(address, total(constant=-said)) != total(j=RECIPE.perblock, planes=1):
        refuse(f"stores at {sumtext(address)}, not at plane buffer byte {block} + {said} as it "
               "says")
    if said != storeoffset(pass_, vector):
        refuse(f"stores {RECIPE.vectors[vector]} of pass {pass_} at byte {block} + {said}, where "
               f"the recipe puts it at {block} + {storeoffset(pass_, vector)}")


def verifytimeline(core, time, instructions):
    """On a core, each instruction is dispatched, then issued, then ready; the
    registers it reads are ready no earlier than their writer issues, and it
    issues no earlier than they are ready."""
    rows, reads = time["instructions"], time.get("reads")
    if len(rows) != len(instructions) or reads is None or len(reads) != len(instructions):
        refuse(f"{core}: times {len(rows)} instructions and the reads of "
               f"{len(reads or [])}, not {len(instructions)}")
    for index, (row, ready, instruction) in enumerate(zip(rows, reads, instructions)):
        where = f"{core}: instruction {index} ({instruction['at']}: {instruction['text']})"
        if not 0 <= row[0] <= row[1] <= row[2]:
            refuse(f"{where} is dispatched at {row[0]}, issued at {row[1]} and ready at {row[2]}, "
                   "not in that order")
        if list(ready) != list(instruction["reads"]):
            refuse(f"{where} has ready cycles for {', '.join(ready) or 'nothing'}, where it reads "
                   f"{', '.join(instruction['reads']) or 'nothing'}")
        for register, writer in instruction["reads"].items():
            earliest = rows[writer][1] if isinstance(writer, int) else 0
            if ready[register] < earliest or (not isinstance(writer, int) and ready[register]):
                refuse(f"{where} has {register} ready at {ready[register]}, before its writer "
                       f"issues at {earliest}" if isinstance(writer, int) else
                       f"{where} has {register}, which it reads as it was on entry, ready at "
                       f"{ready[register]}, not 0")
            if row[1] < ready[register]:
                refuse(f"{where} issues at {row[1]}, before {register} is ready at "
                       f"{ready[register]}")


def main(argv):
    if len(argv) >= 3 and argv[0] == "verify":
        readrecipe(argv[1])
        for path in argv[2:]:
            with open(path) as file:
                mapping = json.load(file)
            try:
                verify(mapping)
            except Refusal as refusal:
                print(f"{path}: {refusal}", file=sys.stderr)
                return 1
        return 0
    if len(argv) not in (8, 9) or argv[0] not in ("print", "write", "check"):
        print(__doc__.split("\n\n")[-1].strip(), file=sys.stderr)
        return 2
    mode, target = argv[0], argv[1]
    if target not in TARGETS:
        print(f"unknown target: {target}", file=sys.stderr)
        return 2
    tools = dict(zip(("objdump", "library", "mca", "compiler", "compilecommands", "recipe"),
                     argv[2:8]))
    path = argv[8] if len(argv) == 9 else None
    readrecipe(tools["recipe"])
    if not shutil.which(tools["mca"]):
        print("SKIPPED: no llvm-mca (Debian's llvm package) to time the kernel's instructions with",
              file=sys.stderr)
        return 77
    try:
        text = makemapping(target, tools)
        verify(json.loads(text))
    except Refusal as refusal:
        print(refusal, file=sys.stderr)
        return 1
    if mode == "print":
        sys.stdout.write(text)
    elif mode == "write":
        with open(path, "w") as file:
            file.write(text)
    else:
        with open(path) as file:
            committed = file.read()
        if committed != text:
            diff = difflib.unified_diff(committed.splitlines(), text.splitlines(), path, "now",
                                        lineterm="")
            print("\n".join(list(diff)[:20]), file=sys.stderr)
            print(f"{path} differs from what the compiler makes of the kernel now: if the change "
                  f"is meant, write it anew with cmake --build --preset {target} --target "
                  "machinecode", file=sys.stderr)
            return 1
        count = len(json.loads(text)["instructions"])
        print(f"{path}: what the compiler makes of the kernel now, {count} instructions")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
