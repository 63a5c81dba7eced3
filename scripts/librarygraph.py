#!/usr/bin/env python3
"""Checks that the engine's libraries only call down.

Reads the library declarations of every CMakeLists.txt under the source
folder (vantorq_library, add_library, target_link_libraries) and the quoted
includes of every source file, then fails when
  - the libraries' links form a cycle, or
  - a folder includes a header of a folder above it: one that, by links or
    includes, already depends on the includer (the folders' graph has a cycle).
A folder is one with a CMakeLists.txt; it owns the files below it that no
deeper such folder owns. Each cycle is printed with the link or the include
behind every step. Usage: librarygraph.py <source folder>. Exit status 1 on
a cycle."""
import os
import re
import sys

KEYWORDS = {"PUBLIC", "PRIVATE", "INTERFACE", "STATIC", "SHARED", "OBJECT", "MODULE",
            "SOURCES", "DEPS", "PRIVATE_DEPS", "EXCLUDE_FROM_ALL", "LINK_PUBLIC", "LINK_PRIVATE"}
SOURCE_SUFFIXES = (".cpp", ".cc", ".c", ".h", ".hpp", ".inl")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def commands(text):
    """The (name, arguments) of each command call of a CMake file."""
    text = re.sub(r'#[^\n]*', "", text)
    for match in re.finditer(r'\b([A-Za-z_][A-Za-z0-9_]*)\s*\(', text):
        depth, index = 1, match.end()
        while index < len(text) and depth:
            depth += {"(": 1, ")": -1}.get(text[index], 0)
            index += 1
        body = text[match.end():index - 1]
        yield match.group(1).lower(), re.findall(r'"[^"]*"|[^\s"]+', body)


class Tree:
    def __init__(self, root):
        self.root = os.path.abspath(root)
        self.libraries = {}  # name -> folder (relative to root, "." for the root)
        self.links = {}  # name -> set of linked library names (ours only, after reading)
        self.sources = {}  # file (relative) -> library
        for folder, _, files in sorted(os.walk(self.root)):
            if "CMakeLists.txt" in files:
                self.read_list(folder)
        # A link line may name a target of another folder (or its parts).
        links, self.links = self.links, {name: set() for name in self.libraries}
        for name, deps in links.items():
            if self.own(name):
                self.links[self.own(name)] |= {self.own(dep) for dep in deps} - {None, self.own(name)}

    def own(self, item):
        """The library a link item names, or None for a library not ours."""
        item = item.strip('"')
        return item if item in self.libraries else None

    def read_list(self, folder):
        relative = os.path.relpath(folder, self.root)
        with open(os.path.join(folder, "CMakeLists.txt"), encoding="utf-8") as handle:
            text = handle.read()
        variables = {}

        def expand(args):
            out = []
            for arg in args:
                found = re.fullmatch(r'\$\{(\w+)\}', arg)
                out.extend(variables.get(found.group(1), []) if found else [arg])
            return out

        def add_sources(name, items):
            for item in items:
                if item.endswith(SOURCE_SUFFIXES) and "$" not in item:
                    path = os.path.normpath(os.path.join(relative, item))
                    self.sources[path] = name

        for command, args in commands(text):
            args = expand(args)
            if not args:
                continue
            if command == "set":
                variables[args[0]] = args[1:]
            elif command in ("vantorq_library", "add_library", "add_executable"):
                name = args[0]
                self.libraries[name] = relative
                self.links.setdefault(name, set())
                part = None if command == "vantorq_library" else "SOURCES"
                for arg in args[1:]:
                    if arg in ("SOURCES", "DEPS", "PRIVATE_DEPS"):
                        part = arg
                    elif part == "SOURCES":
                        add_sources(name, [arg])
                    elif part in ("DEPS", "PRIVATE_DEPS"):
                        self.links[name].add(arg)
            elif command == "target_link_libraries":
                self.links.setdefault(args[0], set()).update(
                    arg for arg in args[1:] if arg not in KEYWORDS)
            elif command == "target_sources":
                add_sources(args[0], [arg for arg in args[1:] if arg not in KEYWORDS])

    def folder_of(self, path):
        """The folder with a CMakeLists.txt that owns a file (relative path)."""
        folder = os.path.dirname(path)
        while folder and not os.path.exists(os.path.join(self.root, folder, "CMakeLists.txt")):
            folder = os.path.dirname(folder)
        return folder or "."


def find_cycles(nodes, edges):
    """The strongly connected components of more than one node, each as a
    list of nodes, sorted."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for succ in sorted(edges.get(node, ())):
            if succ not in index:
                visit(succ)
                low[node] = min(low[node], low[succ])
            elif succ in on_stack:
                low[node] = min(low[node], index[succ])
        if low[node] == index[node]:
            component = []
            while True:
                top = stack.pop()
                on_stack.discard(top)
                component.append(top)
                if top == node:
                    break
            if len(component) > 1:
                found.append(sorted(component))

    sys.setrecursionlimit(max(1000, 4 * len(nodes)))
    for node in sorted(nodes):
        if node not in index:
            visit(node)
    return sorted(found, key=lambda c: (-len(c), c))


def shortest_cycle(component, edges):
    """A shortest cycle through the first node of a component, as a node list
    that starts and ends there."""
    start, members = component[0], set(component)
    previous, frontier = {start: None}, [start]
    while frontier:
        following = []
        for node in frontier:
            for succ in sorted(edges.get(node, ())):
                if succ == start:
                    path = [node]
                    while previous[path[-1]] is not None:
                        path.append(previous[path[-1]])
                    return [start] + path[::-1][1:] + [start] if node != start else [start, start]
                if succ in members and succ not in previous:
                    previous[succ] = node
                    following.append(succ)
        frontier = following
    return [start]


def report(kind, component, edges, reason):
    cycle = shortest_cycle(component, edges)
    lines = [f"{kind} cycle of {len(component)}: {', '.join(component)}",
             f"  for example: {' -> '.join(cycle)}"]
    for a, b in zip(cycle, cycle[1:]):
        lines.append(f"    {a} -> {b}: {reason(a, b)}")
    return lines


def check(root):
    """The lines that name each cycle (none when the graph only goes down)."""
    tree = Tree(root)
    lines = []
    for component in find_cycles(tree.libraries, tree.links):
        lines += report("library link", component, tree.links, lambda a, b: "links")

    # The folders' graph: every library's links, and every include of a
    # header in another folder.
    folder_edges, why = {}, {}
    for name, deps in tree.links.items():
        source = tree.libraries[name]
        for dep in deps:
            target = tree.libraries[dep]
            if target != source:
                folder_edges.setdefault(source, set()).add(target)
                why.setdefault((source, target), {}).setdefault("link", f"{name} links {dep}")
    for folder, _, files in sorted(os.walk(tree.root)):
        for file in sorted(files):
            if not file.endswith(SOURCE_SUFFIXES):
                continue
            path = os.path.relpath(os.path.join(folder, file), tree.root)
            with open(os.path.join(folder, file), encoding="utf-8", errors="replace") as handle:
                text = handle.read()
            for match in INCLUDE.finditer(text):
                header = os.path.normpath(match.group(1))
                if not os.path.isfile(os.path.join(tree.root, header)):
                    header = os.path.normpath(os.path.join(os.path.dirname(path), match.group(1)))
                    if not os.path.isfile(os.path.join(tree.root, header)):
                        continue
                source, target = tree.folder_of(path), tree.folder_of(header)
                if source != target:
                    folder_edges.setdefault(source, set()).add(target)
                    line = text.count("\n", 0, match.start()) + 1
                    why.setdefault((source, target), {}).setdefault(
                        "include", f'{path}:{line} includes "{match.group(1)}"')
    folders = set(tree.libraries.values()) | set(folder_edges)
    for component in find_cycles(folders, folder_edges):
        lines += report("folder", component, folder_edges,
                        lambda a, b: "; ".join(why[(a, b)][k] for k in ("include", "link")
                                               if k in why[(a, b)]))
    return lines


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    lines = check(argv[1])
    for line in lines:
        print(line)
    if lines:
        print("The libraries and folders must only call down: break each cycle above.")
        return 1
    print("librarygraph: no cycle among the libraries' links or the folders' includes")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
