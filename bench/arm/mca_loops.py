#!/usr/bin/python3
"""Cycle estimates for the inner loops of the Arm build's sinc kernels, from
llvm-mca. scripts/arm-mca runs this on the Arm build's compile commands.

Each translation unit is compiled to assembly with the build's own command
(GCC, the build's flags, plus -S -g: -g changes no code, and gives each
instruction its source line). An inner loop is a backward branch to a label
of the same function with no other backward branch inside it; a loop is
kept when it multiplies doubles (the taps' products, or the weights'
interpolation). Nothing depends on file names or lines: a kernel found in a
new file is found the same way.

For each loop and core model it prints the simulated cycles per iteration,
per double product (one tap of one channel of one frame), and what bounds
the loop: issue width, the busiest resource, or a dependency chain.
"""
import argparse
import collections
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile

BRANCH = re.compile(r"^b(eq|ne|cs|cc|hs|lo|mi|pl|vs|vc|hi|ls|ge|lt|gt|le|al)?(\.w|\.n)?$")
PRODUCT = re.compile(r"^v(n?mla|n?mls|n?mul)\.f64$")


def assembly(entry, out_dir):
    """Compiles one translation unit to assembly with its own command."""
    args = shlex.split(entry["command"]) if "command" in entry else list(entry["arguments"])
    cmd, skip = [], False
    for a in args:
        if skip:
            skip = False
            continue
        if a == "-o":
            skip = True
            continue
        if a == "-c":
            continue
        cmd.append(a)
    asm = os.path.join(out_dir, os.path.basename(entry["file"]) + ".s")
    cmd = [c for c in cmd if c != entry["file"]] + ["-S", "-g", "-o", asm, entry["file"]]
    subprocess.run(cmd, cwd=entry.get("directory", "."), check=True)
    return asm


Line = collections.namedtuple("Line", "kind text loc")  # kind: label, insn


def functions(asm_path):
    """{symbol: [Line]} of every function in the assembly."""
    files, funcs, current, loc = {}, {}, None, None
    with open(asm_path) as f:
        for raw in f:
            line = raw.split("@", 1)[0].rstrip()
            s = line.strip()
            if not s:
                continue
            m = re.match(r'\.file\s+(\d+)\s+"([^"]+)"(?:\s+"([^"]+)")?', s)
            if m:
                files[m.group(1)] = m.group(3) or m.group(2)
                continue
            m = re.match(r"\.loc\s+(\d+)\s+(\d+)", s)
            if m:
                loc = (files.get(m.group(1), "?"), int(m.group(2)))
                continue
            m = re.match(r"\.type\s+([\w.$]+),\s*%function", s)
            if m:
                current = m.group(1)
                funcs[current] = []
                continue
            if current is None:
                continue
            if re.match(r"\.size\s+" + re.escape(current) + r"\b", s):
                current = None
                continue
            m = re.match(r"^([\w.$]+):$", s)
            if m:
                funcs[current].append(Line("label", m.group(1), loc))
            elif not s.startswith(".") and raw[:1] in ("\t", " "):
                funcs[current].append(Line("insn", s, loc))
    return funcs


def mnemonic(text):
    return text.split(None, 1)[0]


def branch_target(text):
    parts = text.split(None, 1)
    if len(parts) == 2 and BRANCH.match(parts[0]) and re.match(r"^[\w.$]+$", parts[1].strip()):
        return parts[1].strip()
    return None


def registers(operands):
    """The VFP registers named in an operand text, ranges expanded."""
    out = []
    for a, b, c in re.findall(r"\b([sd])(\d+)(?:-[sd](\d+))?\b", operands):
        out += ["%s%d" % (a, k) for k in range(int(b), int(c or b) + 1)]
    return out


def aliases(reg):
    """A register and the ones it overlaps (d<k> holds s<2k> and s<2k+1>)."""
    k = int(reg[1:])
    return [reg, "s%d" % (2 * k), "s%d" % (2 * k + 1)] if reg[0] == "d" else [reg, "d%d" % (k // 2)]


def products_by_kind(body):
    """(sample products, weight interpolations) of one iteration.

    A sample product multiplies a sample: a float that was loaded and
    converted to double, or a double loaded as it is (samples converted
    once, before the loop): one tap of one channel of one frame. A weight
    interpolation multiplies the converted difference of two table entries.
    Found by following, within the iteration, where each register's value
    came from."""
    origin, samples, weights = {}, 0, 0
    for l in body:
        parts = l.text.split(None, 1)
        op, rest = parts[0], parts[1] if len(parts) > 1 else ""
        regs = registers(rest)
        if PRODUCT.match(op) and len(regs) == 3:
            srcs = [origin.get(r) for r in regs[1:]]
            if "converted load" in srcs:
                samples += 1
            elif "converted difference" in srcs:
                weights += 1
            elif "double load" in srcs:
                samples += 1
        if re.match(r"^(vldr|vldm)", op) and op.endswith(".64"):
            kind, dests = "double load", regs
        elif re.match(r"^(vldr|vldm)", op):
            kind, dests = "load", regs
        elif op.startswith("vsub.f32"):
            kind, dests = "difference", regs[:1]
        elif op == "vcvt.f64.f32" and len(regs) == 2:
            src = origin.get(regs[1])
            kind = {"load": "converted load", "difference": "converted difference"}.get(src, "other")
            dests = regs[:1]
        elif re.match(r"^(vstr|vstm|vcmp|vpush)", op) or not op.startswith("v"):
            continue
        else:
            kind, dests = "other", regs[:1]
        for d in dests:
            for a in aliases(d):
                origin[a] = "other"
            origin[d] = kind
    return samples, weights


def ends_flow(text):
    """Whether control never falls through an instruction: an unconditional
    branch or a return."""
    op = mnemonic(text)
    return op in ("b", "b.w", "b.n", "bx") or (re.match(r"^(pop|ldm|vpop)", op) and "pc" in text)


def runs_round(lines, start, end):
    """Whether the backward branch at `end` can be reached from the label at
    `start` within the range, by falling through and by branches to labels
    inside it: else the range is no loop, only code that a block placed
    after it jumps back into."""
    inside = {l.text for l in lines[start:end + 1] if l.kind == "label"}
    reached, live = set(), True
    for l in lines[start + 1:end + 1]:
        if l.kind == "label":
            live = live or l.text in reached
            continue
        if not live:
            continue
        t = branch_target(l.text)
        if t in inside:
            reached.add(t)
        if l is lines[end]:
            return True
        if ends_flow(l.text):
            live = False
    return False


def inner_loops(lines):
    """[(start, end)] line ranges of the inner loops: label at start, branch at end."""
    at = {l.text: i for i, l in enumerate(lines) if l.kind == "label"}
    loops = []
    for i, l in enumerate(lines):
        if l.kind != "insn":
            continue
        t = branch_target(l.text)
        if t in at and at[t] < i and runs_round(lines, at[t], i):
            loops.append((at[t], i))
    return [(a, b) for a, b in loops
            if not any((c, d) != (a, b) and a <= c and d <= b for c, d in loops)]


def expand_multiple(text):
    """Load and store multiple as single loads and stores (writeback as an add
    or a subtract). Cortex-A9's model in llvm-mca cannot resolve the variants
    of these; the expansion keeps the accesses and their registers."""
    m = re.match(r"^(v?)(ldm|stm)(ia|ib|da|db)?(?:\.(?:32|64))?\s+(\w+)(!)?,\s*\{([^}]*)\}$", text)
    if not m:
        return [text]
    vfp, op, mode, base, wb, regs = m.groups()
    mode = mode or "ia"
    names = []
    for part in regs.split(","):
        part = part.strip()
        r = re.match(r"^([rds])(\d+)-[rds]?(\d+)$", part)
        names += ["%s%d" % (r.group(1), k) for k in range(int(r.group(2)), int(r.group(3)) + 1)] if r else [part]
    size = 8 if names[0].startswith("d") else 4
    single = ("v" if vfp else "") + ("ldr" if op == "ldm" else "str")
    total = size * len(names)
    first = {"ia": 0, "ib": size, "da": size - total, "db": -total}[mode]
    out = ["%s\t%s, [%s, #%d]" % (single, n, base, first + k * size) for k, n in enumerate(names)]
    if wb:
        out.append("%s\t%s, %s, #%d" % ("add" if mode in ("ia", "ib") else "sub", base, base, total))
    return out


def mca_input(lines, start, end, expand):
    """The loop's body as llvm-mca input. Labels that no branch of the loop
    names are dropped, branches out of the loop (its exits) go to its head,
    and loads from the literal pool read at the pc."""
    body = lines[start:end + 1]
    targets = {branch_target(l.text) for l in body if l.kind == "insn"}
    inside = {l.text for l in body if l.kind == "label"} & targets
    head = lines[start].text
    out = [head + ":"]
    for l in body[1:]:
        if l.kind == "label":
            if l.text in inside:
                out.append(l.text + ":")
            continue
        text = l.text
        t = branch_target(text)
        if t is not None:
            if t not in inside:
                text = "%s\t%s" % (mnemonic(text), head)
        else:
            text = re.sub(r"(?<=, )\.L\w+(?:\+(\d+))?$", lambda m: "[pc, #%s]" % (m.group(1) or "0"), text)
        out += expand_multiple(text) if expand else [text]
    return "\n".join(out) + "\n"


def units(reg):
    """The register units a register name covers: an s register is one, a d
    register two (d<k> holds s<2k> and s<2k+1>), a core register one."""
    reg = {"fp": "r11", "ip": "r12", "sp": "r13", "lr": "r14", "pc": "r15"}.get(reg, reg)
    if reg[0] == "d":
        k = int(reg[1:])
        return ["s%d" % (2 * k), "s%d" % (2 * k + 1)] if k < 16 else [reg]
    return [reg]


REG = r"\b(?:[rsd]\d+|fp|ip|sp|lr)\b"


def defs_and_uses(text):
    """Registers an instruction writes and reads (as units), roughly as the
    Arm instruction set has them, and which of the written ones are a base
    register's writeback; flags and the pc are left out."""
    parts = text.split(None, 1)
    op, rest = parts[0], parts[1] if len(parts) > 1 else ""
    if BRANCH.match(op) or op.startswith("vmrs"):
        return [], [], []
    u = lambda names: [x for n in names for x in units(n)]
    if re.match(r"^(v?ldm|v?stm|pop|vpop|push|vpush)", op):
        listed = re.findall(REG, rest[rest.find("{"):]) if "{" in rest else []
        base = re.findall(REG, rest[:rest.find("{")]) if "{" in rest else ["sp"]
        wb = u(base) if ("!" in rest or op in ("pop", "vpop", "push", "vpush")) else []
        if "ld" in op or "pop" in op:
            return u(listed) + wb, u(base), wb
        return wb, u(listed + base), wb
    wb = []
    m = re.search(r"\[(\w+)[^\]]*\]!|\[(\w+)\],", rest)
    if m:
        wb = u([m.group(1) or m.group(2)])
    plain = re.sub(r"\[[^\]]*\]!?", "", rest)
    inside = re.findall(REG, " ".join(re.findall(r"\[([^\]]*)\]", rest)))
    regs = re.findall(REG, plain)
    if re.match(r"^(v?str|cmp|cmn|tst|teq|vcmp)", op):
        return wb, u(regs + inside), wb
    if not regs:
        return wb, u(inside), wb
    dest, srcs = regs[:1], regs[1:]
    # Multiply-accumulates read their destination, and so does an
    # instruction that may not execute (a condition code).
    reads_dest = re.match(r"^vn?ml[as]", op) or re.match(
        r"^[a-z]+(eq|ne|cs|cc|hs|lo|mi|pl|vs|vc|hi|ls|ge|lt|gt|le)(\.|$)", op) or op.startswith("movt")
    return u(dest) + wb, u(srcs + inside + (dest if reads_dest else [])), wb


def carried_chain(insns, latency, accumulate):
    """The longest chain of latencies from a register's value at the top of
    an iteration to its new value at the bottom: the cycles an iteration
    takes at least, whatever the core's width. (latency, register, the
    instructions on the chain.) A multiply-accumulate passes its
    accumulator on after `accumulate` cycles (models forward it early).
    Dependencies through memory are not seen."""
    decoded = [defs_and_uses(t) for t in insns]
    written = {x for d, _, _ in decoded for x in d}
    best = (0, None, [])
    for reg in sorted(written):
        ready = {reg: (0, [])}
        for (d, uses, _), t, lat in zip(decoded, insns, latency):
            op = mnemonic(t)
            acc = set(d) if re.match(r"^vn?ml[as]\.f64", op) else set()
            times = [(ready[x][0], ready[x][1], x) for x in uses if x in ready]
            for x in d:
                ready.pop(x, None)
            for x in d:
                # Ready after the instruction's latency; a sum passed on
                # through the accumulator after the accumulate latency.
                cands = [(at + (accumulate if y in acc else lat), path) for at, path, y in times]
                if cands:
                    at, path = max(cands, key=lambda p: p[0])
                    ready[x] = (at, path + [op])
        if reg in ready and ready[reg][0] > best[0]:
            name = reg
            if reg[0] == "s" and ready[reg][1] and ready[reg][1][-1].endswith(".f64"):
                name = "d%d" % (int(reg[1:]) // 2)
            best = (ready[reg][0], name, ready[reg][1])
    return best


def accumulate_latency(llvm_mca, cpu):
    """Cycles from one multiply-accumulate to the next that adds to its sum."""
    r = subprocess.run([llvm_mca, "-mtriple=armv7a-linux-gnueabi", "-mcpu=" + cpu, "-iterations=1000"],
                       input="vmla.f64\td0, d1, d2\n", capture_output=True, text=True)
    m = re.search(r"Total Cycles:\s+(\d+)", r.stdout)
    return round(int(m.group(1)) / 1000) if m else None


def run_mca(llvm_mca, text, cpu, iterations, accumulate):
    with tempfile.NamedTemporaryFile("w", suffix=".s") as f:
        f.write(text)
        f.flush()
        p = subprocess.run([llvm_mca, "-mtriple=armv7a-linux-gnueabi", "-mcpu=" + cpu, "-iterations=%d" % iterations,
                            "-bottleneck-analysis", "-resource-pressure", "-instruction-info", f.name],
                           capture_output=True, text=True)
    if p.returncode != 0:
        errors = [l for l in p.stderr.splitlines() if l.startswith("error:")]
        return {"error": errors[0] if errors else "llvm-mca failed (exit %d)" % p.returncode}
    out = p.stdout
    num = lambda key: float(re.search(key + r":\s+([\d.]+)", out).group(1))
    r = {"iterations": num("Iterations"), "cycles": num("Total Cycles"), "uops": num("Total uOps"),
         "width": num("Dispatch Width"), "rthroughput": num("Block RThroughput")}
    # The busiest resource: the legend names them, the per-iteration row gives their load.
    legend = dict(re.findall(r"^\[(\d+(?:\.\d+)?)\]\s+-\s+(\S+)", out, re.M))
    m = re.search(r"Resource pressure per iteration:\n(.*)\n(.*)\n", out)
    if m:
        heads = re.findall(r"\[([\d.]+)\]", m.group(1))
        vals = m.group(2).split()
        loads = [(float(v), legend.get(h, h)) for h, v in zip(heads, vals) if v != "-"]
        r["busiest"] = max(loads) if loads else (0.0, "-")
    crit = re.search(r"Critical sequence based on the simulation:\n(.*?)(?:\n\n\n|\Z)", out, re.S)
    chain = []
    if crit:
        for l in crit.group(1).splitlines():
            if "## REGISTER dependency" in l or re.search(r"\+----<\s+\d+\.", l):
                mm = re.search(r"\d+\.\s+(\S+)", l)
                if mm:
                    chain.append(mm.group(1))
    r["chain"] = chain
    # Per-instruction latencies, in the order of the input.
    info = re.search(r"Instructions:\n(.*?)\n\n", out[out.find("Instruction Info:"):], re.S)
    insns = [l for l in text.splitlines() if l and not l.endswith(":")]
    lat = [int(m.group(1)) for m in re.finditer(r"^\s*\d+\s+(\d+)\s+[\d.]+", info.group(1), re.M)] if info else []
    r["carried"] = carried_chain(insns, lat, accumulate) if len(lat) == len(insns) else (0, None, [])
    r["register_deps"] = float((re.search(r"Register Dependencies\s+\[\s*([\d.]+)%", out) or [0, 0])[1])
    return r


def demangle(names):
    try:
        p = subprocess.run(["c++filt"], input="\n".join(names), capture_output=True, text=True, check=True)
        return dict(zip(names, p.stdout.splitlines()))
    except (OSError, subprocess.CalledProcessError):
        return {n: n for n in names}


def short_function(name):
    """The name without namespace, parameters or (for templates) return type."""
    name = re.sub(r"\(anonymous namespace\)::", "", name)
    name = re.sub(r"\(.*", "", name)
    return re.sub(r"^[\w:]+\s+(?=\S)", "", name)


def bound(r):
    """What bounds the loop on the model: the largest of its lower bounds
    (issue width, the busiest resource, the longest chain carried from one
    iteration to the next) when the simulation comes within 15 % of it;
    else the waits on dependencies within an iteration, which a core that
    issues in order cannot fill."""
    per = r["cycles"] / r["iterations"]
    issue = r["uops"] / r["iterations"] / r["width"]
    res, unit = r.get("busiest", (0.0, "-"))
    chain, reg, ops = r["carried"]
    best = max((issue, "issue width"), (res, "resource " + unit),
               (chain, "chain of %s, %d cycles (%s)" % (reg, chain, " ".join(ops))))
    if per > 1.15 * best[0]:
        return "waits within an iteration (%s)" % ", ".join(sorted(set(r["chain"]))) if r["chain"] else \
            "waits within an iteration"
    return best[1]


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--compile-commands", required=True)
    ap.add_argument("--source-root", required=True, help="the repository: sources are shown relative to it")
    ap.add_argument("--sources", default="sinc/", help="translation units under this folder of the repository")
    ap.add_argument("--functions", default=r"<[12]>|^[^<]*$",
                    help="regular expression on the demangled function names (default: mono, stereo "
                         "and non-template functions)")
    ap.add_argument("--cpus", default="cortex-a9,cortex-a57")
    ap.add_argument("--llvm-mca", default="llvm-mca-14")
    ap.add_argument("--iterations", type=int, default=300)
    ap.add_argument("--keep", help="folder for the assembly and each loop's llvm-mca input")
    args = ap.parse_args()
    root = os.path.realpath(args.source_root)
    entries = [e for e in json.load(open(args.compile_commands))
               if os.path.realpath(e["file"]).startswith(os.path.join(root, args.sources))]
    cpus = args.cpus.split(",")
    work = args.keep or tempfile.mkdtemp(prefix="arm-mca-")
    os.makedirs(work, exist_ok=True)

    # [function, source line of the loop's branch, lines, start, end, body,
    # products, copies]: identical loops of one function (the same code
    # inlined twice) are counted once.
    found, seen = [], {}
    for e in sorted(entries, key=lambda e: e["file"]):
        funcs = functions(assembly(e, work))
        names = demangle(list(funcs))
        for sym, lines in funcs.items():
            fname = short_function(names[sym])
            if not re.search(args.functions, fname):
                continue
            for start, end in inner_loops(lines):
                body = [l for l in lines[start:end + 1] if l.kind == "insn"]
                ops = [mnemonic(l.text) for l in body]
                products = sum(1 for o in ops if PRODUCT.match(o))
                # A kernel's loop multiplies samples or interpolates weights.
                if products == 0 or sum(products_by_kind(body)) == 0:
                    continue
                key = (fname, tuple(l.text for l in body))
                if key in seen:
                    seen[key][7] += 1
                    continue
                where = "?"
                if lines[end].loc:
                    path, line = lines[end].loc
                    path = os.path.relpath(os.path.realpath(os.path.join(e.get("directory", "."), path)), root)
                    where = "%s:%d" % (path, line)
                seen[key] = [fname, where, lines, start, end, body, products, 1]
                found.append(seen[key])

    print("Inner loops of the Arm build's sinc kernels that multiply doubles (GCC, the build's own "
          "flags), on llvm-mca's core models, %d iterations each. Taps: products of a converted sample "
          "(one tap of one channel of one frame); weights: interpolations of a table entry. Cycles per "
          "tap, or per weight in a loop without taps. Cortex-A9: load and store multiple modelled as "
          "single accesses. The models issue VFP instructions in order on Cortex-A9, out of order on "
          "Cortex-A57.\n" % args.iterations)
    accumulate = {cpu: accumulate_latency(args.llvm_mca, cpu) for cpu in cpus}
    print("| loop (function, source of its branch) | insns | taps | weights | " +
          " | ".join("%s cycles/iter | per tap | bound" % c for c in cpus) + " |")
    print("|---|---:|---:|---:|" + "---:|---:|---|" * len(cpus))
    for n, (fname, where, lines, start, end, body, products, copies) in enumerate(found):
        taps, weights = products_by_kind(body)
        cells = []
        for cpu in cpus:
            text = mca_input(lines, start, end, expand=(cpu == "cortex-a9"))
            if args.keep:
                with open(os.path.join(work, "loop%02d-%s.s" % (n, cpu)), "w") as f:
                    f.write(text)
            r = run_mca(args.llvm_mca, text, cpu, args.iterations, accumulate[cpu])
            if "error" in r:
                cells.append("- | - | %s" % r["error"])
                continue
            per = r["cycles"] / r["iterations"]
            unit = taps or weights
            cells.append("%.1f | %s | %s" % (per, "%.2f" % (per / unit) if unit else "-", bound(r)))
        print("| %s, %s%s | %d | %d | %d | %s |" % (fname, where, " (%d copies)" % copies if copies > 1 else "",
                                                len(body), taps, weights, " | ".join(cells)))
    if not found:
        sys.exit("arm-mca: no inner loop with double products found")


if __name__ == "__main__":
    main()
