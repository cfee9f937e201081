#!/usr/bin/env python3
"""Tries kernelmap.py on this build's kernel listing changed in known ways,
and on the mapping it makes changed in known ways.

The mapper must follow the registers, not the order of the instructions: two
independent neighbours exchanged keep their steps, which move with them. It
must refuse code that does not carry out the recipe, saying what is wrong:
lo[0] and lo[1] exchanged after the load (each store then writes the other's
byte), a shift by two where the recipe shifts by one (a pass off by one), a
store lost, an AND that masks nothing; and every other refusal it has, each
reached by the smallest change to the listing that calls for it. It must
follow the recipe the build gives it: with one whose stores, passes or
gathers differ, the same listing is refused.

What every mapping holds must be checked on the mapping, whoever wrote it: a
mapper that names each operand's producer one instruction early, cycles read
from the wrong letter of llvm-mca's timeline, a ready cycle that is the
writer's last result rather than the register's, a store's byte that does not
follow from its address registers; each is refused. The check mode must
refuse a committed mapping that differs in one field, and llvm-mca's
timelines must be read letter by letter as a hand-counted one says.

Exits 77 (skipped) without llvm-mca.
Usage: kernelmapcases.py armhf|aarch64 OBJDUMP LIBRARY LLVM-MCA COMPILER COMPILE-COMMANDS RECIPE
"""

import contextlib
import io
import json
import os
import re
import shutil
import sys
import tempfile
from types import SimpleNamespace

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import kernelmap  # noqa: E402

# The few words that differ between the two instruction sets.
WORDS = {
    "armhf": SimpleNamespace(vector="d{}", onemask="d0", laneshift="d1", j="r1", link="lr",
                             move="vmov d5, {}", skip="adds r0, r0, #32", byte="{{d{}[{}]}}"),
    "aarch64": SimpleNamespace(vector="v{}.8b", onemask="v0.8b", laneshift="v1.8b", j="w1",
                               link="x30", move="mov v5.16b, {}.16b", skip="add x0, x0, #32",
                               byte="{{v{}.b}}[{}]"),
}


# Listings changed in one place.


def parts(text):
    op, _, args = text.partition(" ")
    return op, kernelmap.operands(args)


def joined(op, ops):
    return f"{op} {', '.join(ops)}" if ops else op


def first(arch, listing, kind, where=lambda text: True):
    """The index of the first instruction of a kind (as the mapper sorts them)."""
    for index, (_, text) in enumerate(listing):
        op, ops = parts(text)
        if kernelmap.instructionkind(arch, op, ops + [""] * 4, len(ops)) == kind and where(text):
            return index
    raise LookupError(f"no {kind} instruction in the listing")


def changed(listing, index, text):
    return listing[:index] + [(listing[index][0], text)] + listing[index + 1:]


def inserted(listing, index, text):
    return listing[:index] + [(listing[index][0], text)] + listing[index:]


def withoperand(arch, listing, kind, n, operand):
    """The first instruction of a kind with operand n replaced."""
    index = first(arch, listing, kind)
    op, ops = parts(listing[index][1])
    ops[n] = operand(ops) if callable(operand) else operand
    return changed(listing, index, joined(op, ops))


def loadedvectors(listing):
    """lo[0] and lo[1] as the first load names them: d20 and d22 of
    {d20-d23}, v4 and v5 of {v4.8b, v5.8b}."""
    registers = kernelmap.registerlist(parts(listing[0][1])[1][0])
    named = [kernelmap.shown(r) for r in registers]
    return (named[0], named[2]) if len(named) == 4 else (named[0], named[1])


def exchanged(target, listing):
    """Everything after the load reads lo[1] where it read lo[0], and back."""
    lo0, lo1 = (int(r[1:]) for r in loadedvectors(listing))
    swap = {lo0: lo1, lo1: lo0}
    letters = "d" if target == "armhf" else "vbd"

    def swapped(match):
        n = int(match[2])
        return match[1] + str(swap.get(n, n))

    return listing[:1] + [(at, re.sub(rf"\b([{letters}])([0-9]+)\b", swapped, text))
                          for at, text in listing[1:]]


def storewithoutwriteback(text):
    return not text.endswith("!") and len(parts(text)[1]) == 2


def loadagain(listing):
    """The first load, without its write-back, made once more before it."""
    op, ops = parts(listing[0][1])
    return inserted(listing, 0, joined(op, [ops[0], ops[1].rstrip("!")]))


def lanestore(words, listing, arch):
    """The first store, as a single-lane store of lane 1."""
    index = first(arch, listing, "store")
    op, ops = parts(listing[index][1])
    register = re.search(r"[0-9]+", ops[0])[0]
    store = "vst1.8" if op == "vst1.8" else "st1"
    return changed(listing, index, joined(store, [words.byte.format(register, 1), *ops[1:]]))


def mappercases(target, words):
    """(what, the listing changed, the refusal expected), each the smallest
    change that calls for one refusal of the mapper."""
    arch = kernelmap.TARGETS[target]["arch"]
    vector = words.vector.format
    return [
        ("lo[0] and lo[1] exchanged after the load", lambda ls: exchanged(target, ls),
         r"stores lo\[[01]\] of pass 0 at .*, where the recipe puts it"),
        ("a pass off by one: a shift by two",
         lambda ls: withoperand(arch, ls, "shr", 2, "#2"),
         r"which instruction [0-9]+ made|no pass|where the recipe puts it"),
        ("a store lost",
         lambda ls: (lambda i: ls[:i] + ls[i + 1:])(
             first(arch, ls, "store", storewithoutwriteback if target == "armhf" else bool)),
         r"no instruction makes these steps of the recipe:\n  store of pass"),
        ("an AND of a vector with itself",
         lambda ls: withoperand(arch, ls, "and", 1, lambda ops: ops[2]),
         r"is an AND of (lo|hi)"),
        ("a register read that nothing wrote",
         lambda ls: withoperand(arch, ls, "and", 2, vector(31)),
         r"reads [dv]31, which nothing has written"),
        ("a vand made twice",
         lambda ls: (lambda i: inserted(ls, i + 1, ls[i][1]))(first(arch, ls, "and")),
         r"makes vand of (lo|hi)\[[01]\] in pass 0, which instruction [0-9]+ made"),
        ("a vand of two operands",
         lambda ls: (lambda i: changed(ls, i, joined(parts(ls[i][1])[0], parts(ls[i][1])[1][:2])))(
             first(arch, ls, "and")),
         r"takes 2 operands, not three registers"),
        ("a vector moved between registers",
         lambda ls: inserted(ls, 1, words.move.format(loadedvectors(ls)[0])),
         r"is an instruction this mapping cannot follow"),
        ("a vshl by the ones rather than the lane shifts",
         lambda ls: withoperand(arch, ls, "shl", 2, words.onemask),
         r"shifts the vand of .* by the onemask, not a vand result by the lane shifts"),
        ("a vpadd of two different registers",
         lambda ls: withoperand(arch, ls, "padd", 2, words.laneshift),
         r"adds the pairs of two different vectors, the vshl of .* and the laneshift"),
        ("a vpadd of what no gather adds",
         lambda ls: withoperand(arch, withoperand(arch, ls, "padd", 1, words.onemask), "padd", 2,
                                words.onemask),
         r"adds the pairs of the onemask, which no gather adds"),
        ("a vshr of what no pass shifts", lambda ls: withoperand(arch, ls, "shr", 1, words.onemask),
         r"shifts the onemask right by 1, which no pass does"),
        ("a vshr by a register", lambda ls: withoperand(arch, ls, "shr", 2, words.j),
         rf"has {words.j} where it needs a number"),
        ("a load of one register",
         lambda ls: withoperand(arch, ls, "load", 0, lambda ops: "{" + vector(20) + "}"),
         r"is a load this mapping cannot follow"),
        ("a load from the plane buffer",
         lambda ls: withoperand(arch, ls, "load", 1, lambda ops: re.sub(
             r"\[[a-z]+0", "[" + ("r2" if target == "armhf" else "x2"), ops[1])),
         r"loads from planes, not from the block"),
        ("a vector loaded twice", loadagain, r"loads lo\[0\] again"),
        ("a load past the block", lambda ls: inserted(ls, 0, words.skip), r"loads past the block"),
        ("a store of lane 1", lambda ls: lanestore(words, ls, arch),
         r"stores lane 1, where the gathered byte is in every lane"),
        ("a store of the ones",
         lambda ls: withoperand(arch, ls, "store", 0, lambda ops: re.sub(r"[0-9]+", "0", ops[0],
                                                                          count=1)),
         r"stores the onemask, which is no gathered byte"),
        ("a store's address shifted right",
         lambda ls: withoperand(arch, ls, "store", 1,
                                lambda ops: f"[{ops[1][1:].split(',')[0].rstrip(']!')}, "
                                            f"{words.j}, asr #1]"),
         r"is an address form this mapping cannot follow"),
        ("an address added shifted right",
         lambda ls: (lambda i: changed(ls, i, ls[i][1] + ", asr #1"))(
             first(arch, ls, "address", lambda t: re.fullmatch(r"adds? \w+, \w+, \w+", t))),
         r"is an operand form this mapping cannot follow"),
        ("an address formed from the return address",
         lambda ls: withoperand(arch, ls, "address", 1, words.link),
         r"reads the return where it needs an address"),
    ]


def stepsof(instruction):
    return {k: v for k, v in instruction.items() if k not in ("at", "text", "writes", "reads")}


def neighbours(arch, listing):
    """The first two neighbouring ANDs exchanged, each keeping its address:
    the listing, and the index of the first."""
    for i in range(len(listing) - 1):
        if all(parts(listing[k][1])[0] in ("vand", "and") for k in (i, i + 1)):
            return changed(changed(listing, i, listing[i + 1][1]), i + 1, listing[i][1]), i
    raise LookupError("no two neighbouring ANDs")


# Mappings changed in one place, each as a mapper with that fault would
# write it: verify must refuse it.


def everyread(mapping, change):
    for index, instruction in enumerate(mapping["instructions"]):
        instruction["reads"] = {register: change(index, writer)
                                for register, writer in instruction["reads"].items()}


def firstwhere(mapping, test):
    return next(ins for ins in mapping["instructions"] if test(ins))


def cores(mapping):
    return mapping["timeline"]["cores"].values()


def verifycases():
    def lastresult(mapping):
        for core in cores(mapping):
            core["reads"] = [{r: core["instructions"][w][2] if isinstance(w, int) else 0
                              for r, w in ins["reads"].items()}
                             for ins in mapping["instructions"]]

    def firstread(mapping, test):
        for core in cores(mapping):
            for index, instruction in enumerate(mapping["instructions"]):
                for register, writer in instruction["reads"].items():
                    if test(writer):
                        return core, index, register
        raise LookupError("no such read")

    def setread(mapping, test, value):
        core, index, register = firstread(mapping, test)
        core["reads"][index][register] = value(core, index, register)

    def storeof(mapping):
        return firstwhere(mapping, lambda ins: ins["step"] == "store")

    def basewriter(mapping):
        store = storeof(mapping)
        writer = next(w for r, w in store["reads"].items() if isinstance(w, int) and
                      "value" in mapping["instructions"][w])
        return mapping["instructions"][writer]

    return [
        ("an entry register read as another", lambda m: everyread(
            m, lambda i, w: "laneshift" if w == "onemask" else w),
         r"reads [dv]0 as written by the laneshift on entry, where it holds what the onemask"),
        ("a store's offset one further than its address", lambda m: storeof(m).update(
            offset=storeof(m)["offset"] + 1),
         r"stores at planes \+ 2j( \+ [0-9]+)?, not at plane buffer byte 2j \+ [0-9]+ as it says"),
        ("a store's address register holding one more",
         lambda m: basewriter(m).update(value=basewriter(m)["value"] + " + 1"),
         r"stores at planes \+ 2j \+ [0-9]+, not at plane buffer byte 2j \+ [0-9]+ as it says"),
        ("a store named by another vector than the recipe's",
         lambda m: storeof(m).update(vector=storeof(m)["vector"] ^ 2),
         r"stores (lo|hi)\[[01]\] of pass 0 at byte 2j \+ [0-9]+, where the recipe puts it"),
        ("a store's address register written with no value",
         lambda m: basewriter(m).pop("value"), r"reads [a-z0-9]+ from instruction [0-9]+, which "
                                                r"says no value"),
        ("a register read that nothing wrote and the entry did not hold",
         lambda m: firstwhere(m, lambda ins: ins["step"] == "vand")["reads"].update(q9=0),
         r"reads q9, which nothing before it writes and the entry does not hold"),
        ("a core's timeline a row short",
         lambda m: [core["instructions"].pop() for core in cores(m)],
         r"times [0-9]+ instructions and the reads of [0-9]+, not [0-9]+"),
        ("issue and ready read from each other's letters",
         lambda m: [row.__setitem__(slice(1, 3), row[2:0:-1]) for core in cores(m)
                    for row in core["instructions"]],
         r"is dispatched at [0-9]+, issued at [0-9]+ and ready at [0-9]+, not in that order"),
        ("each register ready when its writer's last result is", lastresult,
         r"cortex-a57: instruction [0-9]+ .* issues at [0-9]+, before [dv][0-9]+ is ready at "
         r"[0-9]+"),
        ("a register ready before its writer issues",
         lambda m: setread(m, lambda w: isinstance(w, int) and w > 0, lambda *where: 0),
         r"has [a-z0-9]+ ready at 0, before its writer issues at [1-9]"),
        ("a register read on entry ready later",
         lambda m: setread(m, lambda w: isinstance(w, str), lambda *where: 1),
         r"which it reads as it was on entry, ready at 1, not 0"),
        ("a read without its ready cycle",
         lambda m: [core["reads"][1].clear() for core in cores(m)],
         r"has ready cycles for nothing, where it reads"),
    ]


# llvm-mca's timeline of three instructions, as the cores' models print it,
# counted by hand: [dispatch (D), issue (first e or E), ready (E)].
CANNED = """\
Total Cycles:      14

Timeline view:
                    0123
Index     0123456789

[0,0]     DeeeeeeeeER  .   vld2.8\t{d20, d21, d22, d23}, [r0]
[0,1]     . D======eeeER   vand\td16, d0, d20
[0,2]     .    .  DE  .    bx\tlr
"""
CANNEDROWS = [[0, 1, 9], [2, 9, 12], [8, 9, 9]]

# A pair of probes per read as llvm-mca prints them: the reader waits for
# the register (d0), and, renamed, does not (c0).
PROBES = """\
[0] Code Region - d0
Total Cycles:      14
Timeline view:
[0,0]     DeeeeeeeeER  .   vld2.8\t{d20, d21, d22, d23}, [r0]
[0,1]     D========eeeER   vand\td16, d0, d20
[1] Code Region - c0
Total Cycles:      11
Timeline view:
[0,0]     DeeeeeeeeER   vld2.8\t{d20, d21, d22, d23}, [r0]
[0,1]     DeeeE-----R   vand\td16, d0, d28
"""


def timelinecases():
    mnemonics = ["vld2.8", "vand", "bx"]
    source = ["vld2.8 {d20, d21, d22, d23}, [r0]", "vand d16, d0, d20"]
    instructions = [{"reads": {"r0": "block"}}, {"reads": {"d0": "onemask", "d20": 0}}]

    def probed(report):
        with standin("runmca", lambda mca, args, text: report):
            return kernelmap.readsready("arm", "llvm-mca", [], "cortex-a57", source,
                                        instructions, [[0, 3, 11], [1, 12, 15]])

    # The reader a cycle after its writer either way (dispatched a cycle
    # later), the register renamed or not: the register makes it wait for
    # nothing.
    same = re.sub(r"\[0,1\]     D\S*", "[0,1]     .DeeeE----R", PROBES)
    return [
        ("a timeline read letter by letter", lambda: kernelmap.readtimeline(
            "core", CANNED, mnemonics), (14, CANNEDROWS)),
        ("a row of another instruction than the listing's", lambda: kernelmap.readtimeline(
            "core", CANNED, ["vld2.8", "vshr.u8", "bx"]),
         r"core: llvm-mca timed vand where the listing has vshr.u8"),
        ("a timeline a row short", lambda: kernelmap.readtimeline(
            "core", CANNED.replace("[0,2]", "(0,2)"), mnemonics),
         r"core: llvm-mca timed 2 instructions of 3"),
        ("a register the reader waits 8 cycles for", lambda: probed(PROBES),
         [{"r0": 0}, {"d0": 0, "d20": 3 + 8}]),
        ("a register the reader waits no longer for than without it", lambda: probed(same),
         [{"r0": 0}, {"d0": 0, "d20": 3}]),
    ]


# Recipes changed in one place: the mapper must follow the recipe the build
# gives it, not one of its own.


def recipecases():
    """(what, the change to the recipe, the refusal expected)."""

    def exchanged(recipe):
        for offsets in recipe["storeoffsets"]:
            offsets[0], offsets[2] = offsets[2], offsets[0]

    def fouradds(recipe):
        steps = recipe["pass"]
        last = [i for i, (name, _) in enumerate(steps) if name == "vpadd" and
                (i + 1 == len(steps) or steps[i + 1][0] != "vpadd")]
        for i in reversed(last):
            steps.insert(i + 1, list(steps[i]))

    return [
        ("a recipe that stores lo[0] where hi[0] goes, and back", exchanged,
         r"stores (lo|hi)\[0\] of pass 0 at .*, where the recipe puts it"),
        ("a recipe of seven passes", lambda recipe: recipe.update(passes=7),
         r"not of a vector a pass reads|which no pass does"),
        ("a recipe whose gathers add four times", fouradds,
         r"stores vpadd 3 of (lo|hi)\[[01]\] in pass 0, which is no gathered byte"),
    ]


def withrecipe(recipe, run):
    """What run gives with the mapper reading recipe, and then the build's again."""
    built = kernelmap.RECIPE
    with tempfile.NamedTemporaryFile("w", suffix=".json") as file:
        json.dump(recipe, file)
        file.flush()
        kernelmap.readrecipe(file.name)
    try:
        return run()
    finally:
        kernelmap.RECIPE = built


# The verdicts.


def outcome(run):
    """What running a case gives: its value, its refusal, or the error that
    stopped it."""
    try:
        return run()
    except kernelmap.Refusal as refusal:
        return refusal
    except Exception as error:  # a fault in the tool: the case fails, the others still run
        return error


def judge(what, got, expected):
    """ok when got is expected (a value), or is a refusal matching it (a
    pattern); prints the verdict."""
    if isinstance(expected, str):
        good = isinstance(got, kernelmap.Refusal) and re.search(expected, str(got))
    else:
        good = not isinstance(got, kernelmap.Refusal) and got == expected
    print(f"{'ok' if good else 'FAIL':4} {what}")
    if isinstance(got, kernelmap.Refusal):
        print("     " + str(got).replace("\n", "\n     "))
    if not good:
        wanted = f"a refusal matching {expected!r}" if isinstance(expected, str) else repr(expected)
        said = "a refusal" if isinstance(got, kernelmap.Refusal) else repr(got)[:300]
        print(f"  expected {wanted}, got {said}", file=sys.stderr)
    return bool(good)


def main(argv):
    target, objdump, library, mca, compiler, compilecommands, recipe = argv
    if not shutil.which(mca):
        print("SKIPPED: no llvm-mca (Debian's llvm package) to time the kernel's instructions with",
              file=sys.stderr)
        return 77
    tools = dict(objdump=objdump, library=library, mca=mca, compiler=compiler,
                 compilecommands=compilecommands, recipe=recipe)
    kernelmap.readrecipe(recipe)
    arch, entry = kernelmap.TARGETS[target]["arch"], kernelmap.TARGETS[target]["entry"]
    words = WORDS[target]
    listing = kernelmap.readlisting(objdump, library)
    good = []

    def mapped(changedlisting):
        return kernelmap.mapkernel(arch, entry, changedlisting)[0]

    built = outcome(lambda: mapped(listing))
    good.append(judge("as built", isinstance(built, list), True))
    swapped, i = neighbours(arch, listing)
    remapped = outcome(lambda: mapped(swapped))
    good.append(judge(f"two neighbouring ANDs exchanged keep their steps: {stepsof(built[i])}",
                      [stepsof(ins) for ins in remapped[i:i + 2]]
                      if isinstance(remapped, list) else remapped,
                      [stepsof(built[i + 1]), stepsof(built[i])]))
    for what, change, pattern in mappercases(target, words):
        good.append(judge(what, outcome(lambda: mapped(change(listing))), pattern))
    for what, change, pattern in recipecases():
        with open(recipe) as file:
            changedrecipe = json.load(file)
        change(changedrecipe)
        good.append(judge(what, outcome(lambda: withrecipe(changedrecipe, lambda: mapped(listing))),
                          pattern))
    with tempfile.NamedTemporaryFile("w", suffix=".json") as file:
        json.dump([{"file": "/elsewhere/src/steps.cpp", "command": "g++ -O3"}], file)
        file.flush()
        good.append(judge("no command for the kernel's file",
                          outcome(lambda: kernelmap.compileflags(file.name)),
                          r"no command for src/transpose.cpp in"))

    # The whole mapping, once, as the check mode makes it; then changed.
    text = kernelmap.makemapping(target, tools)
    good.append(judge("the mapping as made holds what every mapping holds",
                      outcome(lambda: kernelmap.verify(json.loads(text))), None))
    for what, change, pattern in verifycases():
        mapping = json.loads(text)
        change(mapping)
        good.append(judge(what, outcome(lambda: kernelmap.verify(mapping)), pattern))
    good.append(judge("the check mode on a mapping changed in one field",
                      checked(target, tools, text), (0, 1)))
    good.append(judge("a mapper that names each operand's producer one instruction early",
                      faultymapper(target, tools),
                      r"reads [a-z0-9]+ as written by instruction -?[0-9]+, where it holds "
                      r"what instruction [0-9]+ left"))
    for what, run, expected in timelinecases():
        good.append(judge(what, outcome(run), expected))
    return 0 if all(good) else 1


@contextlib.contextmanager
def standin(name, function):
    """kernelmap's function of that name replaced while inside."""
    real = getattr(kernelmap, name)
    setattr(kernelmap, name, function)
    try:
        yield real
    finally:
        setattr(kernelmap, name, real)


def quietly(run):
    """What run returns, and what it wrote to standard error."""
    said = io.StringIO()
    with contextlib.redirect_stdout(io.StringIO()), contextlib.redirect_stderr(said):
        return run(), said.getvalue().strip()


def checked(target, tools, text):
    """The check mode's exit status on the mapping as made, and on it with one
    cycle changed."""
    statuses = []
    with standin("makemapping", lambda *args: text):
        for committed in (text, text.replace('"cycles": ', '"cycles": 1', 1)):
            with tempfile.NamedTemporaryFile("w", suffix=".json") as file:
                file.write(committed)
                file.flush()
                statuses.append(quietly(lambda: kernelmap.main(
                    ["check", target, *tools.values(), file.name]))[0])
    return tuple(statuses)


def faultymapper(target, tools):
    """The print mode's refusal, with the mapper's fault in: every producer
    taken from the instruction before the right one, the mapping made anew."""
    mapkernel = kernelmap.mapkernel

    def early(*args):
        instructions, removed = mapkernel(*args)
        everyread({"instructions": instructions},
                  lambda index, writer: writer - 1 if isinstance(writer, int) else writer)
        return instructions, removed

    with standin("mapkernel", early):
        status, said = quietly(lambda: kernelmap.main(["print", target, *tools.values()]))
    return kernelmap.Refusal(said) if status == 1 else status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
