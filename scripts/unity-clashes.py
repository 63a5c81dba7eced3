#!/usr/bin/env python3
"""Lists file-local names that two source files of one library share.

The engine's libraries are unity builds: the files of a library are compiled
as one, so what one file keeps to itself (anonymous namespaces, static
functions, namespace-scope constants, macros, using-directives) is seen by
the files after it. Equal names then fail to compile, or worse, compile: a
helper overloaded with other parameters in another file can be picked
silently. This lists such names per library so that they can be renamed.

Usage: scripts/unity-clashes.py <build dir with compile_commands.json>
Exits with 1 when a name is shared.
"""
import collections
import json
import os
import re
import sys

IDENT = re.compile(r"[A-Za-z_]\w*")
KEYWORDS = {
    "static", "inline", "constexpr", "consteval", "constinit", "const", "volatile", "extern",
    "template", "typename", "class", "struct", "enum", "union", "using", "namespace", "auto",
    "unsigned", "signed", "operator", "thread_local", "mutable", "noexcept", "decltype", "return",
    "if", "for", "while", "switch", "sizeof", "alignas", "std",
}


def strip_code(text):
    """Removes comments and the contents of string and character literals."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            i = n if j < 0 else j + 2
            out.append(" ")
        elif c == 'R' and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            m = re.match(r'R"([^(\s]*)\(', text[i:])
            if m:
                end = text.find(")" + m.group(1) + '"', i)
                i = n if end < 0 else end + len(m.group(1)) + 2
                out.append('""')
            else:
                out.append(c)
                i += 1
        elif c in "\"'":
            if c == "'" and i > 0 and text[i - 1].isalnum():  # digit separator 1'000
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def declared_name(decl):
    """The name a namespace-scope declaration introduces, or None."""
    decl = re.sub(r"\s+", " ", decl).strip()
    # Template heads and attributes say nothing about the name.
    while decl.startswith("template"):
        depth, k = 0, len("template")
        while k < len(decl):
            if decl[k] == "<":
                depth += 1
            elif decl[k] == ">":
                depth -= 1
                if depth == 0:
                    break
            k += 1
        decl = decl[k + 1:].strip()
    decl = re.sub(r"\[\[.*?\]\]", " ", decl).strip()
    m = re.match(r"(?:enum\s+(?:class|struct)\s+|struct\s+|class\s+|union\s+|enum\s+)(\w+)", decl)
    if m:
        return m.group(1), None
    m = re.match(r"using\s+(\w+)\s*=\s*(.*)", decl)
    if m:
        return m.group(1), m.group(2)
    if decl.startswith(("using ", "typedef ", "static_assert", "extern \"")):
        m = re.search(r"(\w+)\s*;?$", decl) if decl.startswith("typedef") else None
        return (m.group(1), None) if m else None
    if "operator" in decl:
        return None
    # The part before an initialiser; a function's name stands before its '('.
    head = re.split(r"=|\{", decl, maxsplit=1)[0]
    if "(" in head:
        head = head.split("(", 1)[0]
    else:
        head = head.split("[", 1)[0]
    names = [t for t in IDENT.findall(head) if t not in KEYWORDS]
    if not names:
        return None
    # A qualified name (Class::member) defines a member, not a local name.
    if re.search(r"::\s*~?\w+\s*$", head.strip()):
        return None
    return names[-1], None


def local_names(path):
    """File-local names of one source file: (kind, name) pairs."""
    with open(path, encoding="utf-8", errors="replace") as f:
        raw = f.read()
    found = set()
    for m in re.finditer(r"^\s*#\s*define\s+(\w+)(.*)$", raw, re.M):
        found.add(("macro", m.group(1), m.group(2).strip()))
    for m in re.finditer(r"^\s*using\s+namespace\s+([\w:]+)\s*;", raw, re.M):
        found.add(("using namespace", m.group(1), ""))
    code = strip_code(raw)
    code = re.sub(r"^\s*#.*?(?<!\\)$", " ", code, flags=re.M | re.S)
    # Scopes: 'anon', 'ns' (named namespace) or 'other'; the file is a 'ns'.
    # Names are compared within their enclosing named namespace: equal names
    # in different namespaces do not meet.
    stack = ["ns"]
    names = [""]
    start = 0
    paren = 0
    i = 0
    while i < len(code):
        c = code[i]
        if c == "(":
            paren += 1
        elif c == ")":
            paren -= 1
        elif paren == 0 and c in ";{}":
            decl = code[start:i].strip()
            scope = stack[-1]
            if c == "{":
                m = re.match(r"(?:inline\s+)?namespace\b\s*([\w:]*)", decl)
                if m and not decl.startswith("using"):
                    stack.append("ns" if m.group(1) else "anon")
                    names.append(m.group(1))
                else:
                    if scope in ("anon", "ns"):
                        record(found, decl, scope, "::".join(n for n in names if n))
                    stack.append("other")
                    # Skip the body (and a following initialiser list end).
                    depth = 1
                    i += 1
                    while i < len(code) and depth:
                        if code[i] == "{":
                            depth += 1
                        elif code[i] == "}":
                            depth -= 1
                        i += 1
                    stack.pop()
                    start = i
                    # "struct X {...} x;" or "T x{...};": the rest up to ';' belongs to it.
                    continue
            elif c == ";":
                if scope in ("anon", "ns") and decl:
                    record(found, decl, scope, "::".join(n for n in names if n))
            elif c == "}":
                if len(stack) > 1:
                    stack.pop()
                    names.pop()
            start = i + 1
        i += 1
    return found


def record(found, decl, scope, namespace):
    decl_flat = re.sub(r"\s+", " ", decl).strip()
    if not decl_flat or decl_flat.startswith(("using namespace", "friend")):
        return
    if scope == "ns":
        # At named namespace scope only internal-linkage things are local.
        if re.match(r"(template\s*<.*?>\s*)?static\b", decl_flat):
            pass
        elif re.search(r"\bconstexpr\b|^const\b", decl_flat) and "(" not in decl_flat.split("=")[0]:
            if "extern" in decl_flat:
                return
        else:
            return
    declared = declared_name(decl_flat)
    if not declared:
        return
    name, alias = declared
    qualified = f"{namespace}::{name}" if namespace else name
    # The same alias (or macro) given twice the same meaning does no harm.
    found.add(("alias", qualified, alias) if alias is not None else ("name", qualified, decl_flat))


def libraries(build):
    with open(os.path.join(build, "compile_commands.json")) as f:
        entries = json.load(f)
    libs = collections.defaultdict(set)
    for e in entries:
        out = e.get("output") or re.search(r"-o (\S+)", e["command"]).group(1)
        m = re.search(r"CMakeFiles/([^/]+)\.dir/", out)
        if not m:
            continue
        src = os.path.join(e["directory"], e["file"])
        if "/Unity/" in src:
            # A unity source: the library's files are the ones it includes.
            with open(src) as f:
                files = re.findall(r'^#include "([^"]+\.cpp)"', f.read(), re.M)
        else:
            files = [src]
        for path in files:
            if "/src/" in path and path.endswith(".cpp"):
                libs[m.group(1)].add(os.path.realpath(path))
    return libs


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[-2], file=sys.stderr)
        return 2
    commands = os.path.join(sys.argv[1], "compile_commands.json")
    if not os.path.isfile(commands):
        print(f"unity-clashes: {commands} is missing: configure that build first", file=sys.stderr)
        return 2
    clashes = 0
    for lib, sources in sorted(libraries(sys.argv[1]).items()):
        owners = collections.defaultdict(set)
        meanings = collections.defaultdict(set)
        for src in sorted(sources):
            for kind, name, meaning in local_names(src):
                owners[(kind, name)].add(src)
                meanings[(kind, name)].add(meaning)
        for (kind, name), files in sorted(owners.items()):
            harmless = kind in ("alias", "macro") and len(meanings[(kind, name)]) == 1
            if len(files) > 1 and not harmless:
                clashes += 1
                rel = sorted(os.path.relpath(p) for p in files)
                print(f"{lib}: {kind} {name}: {' '.join(rel)}")
    return 1 if clashes else 0


if __name__ == "__main__":
    sys.exit(main())
