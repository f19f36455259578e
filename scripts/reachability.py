#!/usr/bin/env python3
"""The system functions that no path from main() reaches.

`list` links the application's objects, compiled for the check with -ffunction-sections and
without inlining (so that each call in the source is a call in the objects), into a throw-away
program with --gc-sections, so that the linker drops every function section that nothing
reachable from main(), the static initialisers or a kept virtual table refers to, and writes the
dropped out-of-line functions of KavriStudio/ (name, then source file) to a file.
`check` compares that file with the reviewed list of functions kept without a caller on purpose,
each with its reason (a test seam, a tool's seam, a reference kernel of comparisons, a library's
callback, or not yet reviewed), and fails on any other and on a listed one without a reason.
"""

import argparse
import os
import re
import subprocess
import sys

MOLD_LINE = re.compile(r"removing unused section (\S+):\((\S+)\)")
BFD_LINE = re.compile(r"removing unused section '([^']+)' in file '([^']+)'")
# Sections of one function, as GCC names them with -ffunction-sections.
TEXT_SECTION = re.compile(r"^\.text\.(?:(?:unlikely|hot|startup|exit)\.)?(.+)$")
# Parts and clones GCC splits off a function: they go with the function itself.
CLONE_SUFFIX = re.compile(r"\.(?:cold|part|isra|constprop|lto_priv)(?:\.\d+)*.*$")
NM_LINE = re.compile(r"^(.+\.o):[0-9a-f]*\s+(\w)\s+(\S+)$")
SOURCE_OF_OBJECT = re.compile(r"/(KavriStudio/.+?)\.o$")


def removed_sections(linker_output):
    for line in linker_output.splitlines():
        m = MOLD_LINE.search(line)
        if m:
            yield m.group(1), m.group(2)
            continue
        m = BFD_LINE.search(line)
        if m:
            yield m.group(2), m.group(1)


def strong_functions(objects):
    """(object, symbol) of the global functions each object defines, inline ones left out."""
    found = set()
    if not objects:
        return found
    out = subprocess.run(["nm", "--defined-only", "--print-file-name", *sorted(objects)],
                         capture_output=True, text=True, check=True).stdout
    for line in out.splitlines():
        m = NM_LINE.match(line)
        if m and m.group(2) == "T":
            found.add((m.group(1), m.group(3)))
    return found


def demangled(symbols):
    if not symbols:
        return {}
    out = subprocess.run(["c++filt"], input="\n".join(symbols) + "\n", capture_output=True, text=True,
                         check=True).stdout.splitlines()
    return dict(zip(symbols, out))


def list_unreached(args):
    with open(args.objects, encoding="utf-8") as f:
        # The list may name precompiled headers beside the objects.
        objects = [line.strip() for line in f if line.strip().endswith(".o")]
    os.makedirs(os.path.dirname(os.path.abspath(args.output)), exist_ok=True)
    program = args.output + ".program"
    response = args.output + ".objects"
    with open(response, "w", encoding="utf-8") as f:
        f.write("\n".join(objects) + "\n")
    command = [args.compiler, *args.link_flag, "-o", program, "@" + response, "-Wl,--gc-sections",
               "-Wl,--print-gc-sections", "-Wl,--unresolved-symbols=ignore-all"]
    linked = subprocess.run(command, capture_output=True, text=True, errors="replace")
    for path in (program, response):
        if os.path.exists(path):
            os.remove(path)
    if linked.returncode != 0:
        sys.stderr.write(linked.stdout + linked.stderr)
        sys.exit("reachability: the check's link of the application failed")

    candidates = {}
    for obj, section in removed_sections(linked.stdout + linked.stderr):
        source = SOURCE_OF_OBJECT.search(obj)
        m = TEXT_SECTION.match(section)
        if not source or not m or "_autogen/" in obj:
            continue
        candidates.setdefault(obj, set()).add(CLONE_SUFFIX.sub("", m.group(1)))
    strong = strong_functions(candidates.keys())
    rows = {(symbol, SOURCE_OF_OBJECT.search(obj).group(1))
            for obj, symbols in candidates.items() for symbol in symbols if (obj, symbol) in strong}
    names = demangled(sorted({symbol for symbol, _ in rows}))
    lines = sorted({f"{names[symbol]}\t{source}" for symbol, source in rows})
    with open(args.output, "w", encoding="utf-8") as f:
        f.write("".join(line + "\n" for line in lines))


# Why a function may stay without a caller; each listed line names one after its signature.
# A library's callback is called by a library the application links, not by the application's own
# code (the thread pool functions XNNPACK's kernels call).
REASONS = ("test seam", "tool's seam", "reference kernel", "library's callback")


def read_allowed(path):
    """{signature: reason} of the listed functions, and the lines that give no known reason."""
    allowed, unexplained = {}, []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            name, _, reason = line.partition("#")
            name, reason = name.strip(), reason.strip()
            if not name:
                continue
            if reason not in REASONS:
                unexplained.append(f"{number}: {line.rstrip()}")
            allowed[name] = reason
    return allowed, unexplained


def check(args):
    with open(args.list, encoding="utf-8") as f:
        rows = [line.rstrip("\n").split("\t") for line in f if line.strip()]
    sources = {row[0]: row[1] if len(row) > 1 else "" for row in rows}
    allowed, unexplained = read_allowed(args.allowed)
    new = sorted(set(sources) - set(allowed))
    stale = sorted(set(allowed) - set(sources))
    listed = os.path.relpath(args.allowed, args.root)
    print(f"functions of the system no path from main() reaches: {len(sources)} "
          f"({len(sources) - len(new)} on {listed})")
    for reason in REASONS:
        count = sum(1 for name, why in allowed.items() if why == reason and name in sources)
        print(f"  {reason}: {count}")
    if stale:
        print("listed but now reached or gone (take them off the list):")
        for name in stale:
            print(f"  {name}")
    if unexplained:
        print(f"listed without one of the reasons ({', '.join(REASONS)}) after a '#':")
        for line in unexplained:
            print(f"  {listed}:{line}")
    if new:
        print("not on the list: call them from the application, delete them, or list a test seam,")
        print("a tool's seam, a reference kernel or a library's callback with the reason:")
        for name in new:
            print(f"  {name}    ({sources[name]})")
    if new or unexplained:
        sys.exit(1)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    commands = parser.add_subparsers(dest="command", required=True)
    listing = commands.add_parser("list")
    listing.add_argument("--objects", required=True, help="file naming the application's objects, one a line")
    listing.add_argument("--compiler", required=True)
    listing.add_argument("--link-flag", action="append", default=[])
    listing.add_argument("--output", required=True)
    checking = commands.add_parser("check")
    checking.add_argument("--list", required=True)
    checking.add_argument("--allowed", required=True)
    checking.add_argument("--root", default=".")
    args = parser.parse_args()
    (list_unreached if args.command == "list" else check)(args)


if __name__ == "__main__":
    main()
