#!/usr/bin/env python3
"""Checks the project's includes against its layering.

Two rules, each offending include printed as `file:line: what is wrong`:

1. A file includes nothing from a layer above its own. The layers, bottom up: platform, core,
   game, editor, app, then the tools and benchmarks. A test may include its own layer and those below,
   and the test kit made for that layer.
2. The folders inside platform/ form no circle: when a file in platform/A includes from
   platform/B, nothing in platform/B may reach back to platform/A through other folders.

Exits 1 when anything is wrong, 0 otherwise. Takes the source root as its argument (default:
the folder above this script); `--graph` prints instead which platform/ folders include which.
No dependencies beyond Python 3.
"""

import os
import re
import sys

LAYERS = ["platform", "core", "game", "editor", "app", "tools"]
RANK = {name: i for i, name in enumerate(LAYERS)}
RANK["bench"] = RANK["tools"]

# Test folders: the layer each one tests, and which test kit folders it may use.
TEST_LAYER = {"platform": "platform", "core": "core", "game": "game", "editor": "editor", "app": "app",
              "e2e": "app", "tools": "tools"}
# The kits: the engine kit holds the fixtures for platform and core tests (its event-bus guard
# is the only part that reaches core); the game kit sits on the game.
KIT_LAYER = {"engine": "core", "game": "game"}
KIT_RANK = {"engine": 0, "game": 1}
TEST_KIT = {"platform": "engine", "core": "engine", "game": "game", "editor": "game", "app": "game",
            "e2e": "game", "tools": "game"}

SOURCE_DIRS = ["platform", "core", "game", "editor", "app", "tools", "bench", "tests"]
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')


def rel(root, path):
    return os.path.relpath(path, root).replace(os.sep, "/")


def sources(root):
    for top in SOURCE_DIRS:
        for dirpath, dirnames, filenames in os.walk(os.path.join(root, top)):
            dirnames.sort()
            for name in sorted(filenames):
                if name.endswith((".h", ".hpp", ".cpp", ".cc", ".inl")):
                    yield rel(root, os.path.join(dirpath, name))


def includes(root, path):
    """(line number, the included file as a path from the root) for each project include."""
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            name = m.group(2)
            # A quoted include is looked up beside the file first, as the compiler does.
            if m.group(1) == '"':
                beside = os.path.normpath(os.path.join(os.path.dirname(path), name)).replace(os.sep, "/")
                if os.path.isfile(os.path.join(root, beside)):
                    yield number, beside
                    continue
            first = name.split("/", 1)[0]
            if first in RANK or first == "testkit":
                target = "tests/" + name if first == "testkit" else name
                yield number, os.path.normpath(target).replace(os.sep, "/")


def layer_of(path):
    """(layer, kit the file may use or None) of a source file, or None outside the layers."""
    parts = path.split("/")
    if parts[0] == "bench":
        return "bench", "engine"  # the benchmarks share the engine kit's header-only helpers
    if parts[0] != "tests":
        return (parts[0], None) if parts[0] in RANK else None
    if len(parts) > 2 and parts[1] == "testkit":
        kit = parts[2] if len(parts) > 3 else None
        return (KIT_LAYER.get(kit, "tools"), kit)
    if parts[1] in TEST_LAYER:
        return TEST_LAYER[parts[1]], TEST_KIT[parts[1]]
    return None


def check_layers(root, files, problems):
    for path in files:
        own = layer_of(path)
        if own is None:
            continue
        layer, kit = own
        for number, target in includes(root, path):
            parts = target.split("/")
            if parts[0] == "tests":
                if len(parts) < 3 or parts[1] != "testkit":
                    continue
                used = parts[2] if len(parts) > 3 else None
                if kit is None or used not in KIT_RANK or KIT_RANK[used] > KIT_RANK[kit]:
                    allowed = f"the {kit} test kit" if kit else "no test kit"
                    problems.append(f"{path}:{number}: includes {target}, but may use {allowed}")
                continue
            if parts[0] not in RANK:
                continue
            if RANK[parts[0]] > RANK[layer]:
                problems.append(f"{path}:{number}: includes {target} from {parts[0]}/, a layer above {layer}/")


def platform_folder(path):
    parts = path.split("/")
    return parts[1] if parts[0] == "platform" and len(parts) > 2 else None


def circles(edges):
    """The strongly connected groups of more than one folder (Tarjan's algorithm)."""
    index, low, stack, on_stack, groups = {}, {}, [], set(), []
    counter = [0]

    def visit(node):
        index[node] = low[node] = counter[0]
        counter[0] += 1
        stack.append(node)
        on_stack.add(node)
        for nxt in sorted(edges.get(node, ())):
            if nxt not in index:
                visit(nxt)
                low[node] = min(low[node], low[nxt])
            elif nxt in on_stack:
                low[node] = min(low[node], index[nxt])
        if low[node] == index[node]:
            group = set()
            while True:
                top = stack.pop()
                on_stack.discard(top)
                group.add(top)
                if top == node:
                    break
            if len(group) > 1:
                groups.append(group)

    for node in sorted(edges):
        if node not in index:
            visit(node)
    return groups


def path_back(edges, start, goal, allowed):
    """The shortest folder path from start to goal inside `allowed`."""
    previous, frontier = {start: None}, [start]
    while frontier:
        nxt_frontier = []
        for node in frontier:
            for nxt in sorted(edges.get(node, ())):
                if nxt in allowed and nxt not in previous:
                    previous[nxt] = node
                    nxt_frontier.append(nxt)
        frontier = nxt_frontier
    if goal not in previous:
        return []
    chain, node = [], goal
    while node is not None:
        chain.append(node)
        node = previous[node]
    return list(reversed(chain))


def platform_edges(root, files):
    """Folder -> folders it includes from, and each such include."""
    edges, uses = {}, []
    for path in files:
        source = platform_folder(path)
        if source is None:
            continue
        for number, target in includes(root, path):
            folder = platform_folder(target)
            if folder is not None and folder != source:
                edges.setdefault(source, set()).add(folder)
                uses.append((path, number, source, folder, target))
    return edges, uses


def check_platform_circles(root, files, problems):
    edges, uses = platform_edges(root, files)
    for group in circles(edges):
        for path, number, source, folder, target in uses:
            if source in group and folder in group:
                back = path_back(edges, folder, source, group)
                circle = " -> ".join([source] + back)
                problems.append(f"{path}:{number}: includes {target}, a circle between "
                                f"platform/ folders ({circle})")


def main(argv):
    args = argv[1:]
    graph = "--graph" in args
    args = [a for a in args if a != "--graph"]
    root = os.path.abspath(args[0] if args else os.path.join(os.path.dirname(__file__), ".."))
    files = list(sources(root))
    if graph:
        edges, _ = platform_edges(root, files)
        for folder in sorted(edges):
            print(f"{folder} -> {', '.join(sorted(edges[folder]))}")
        return 0
    problems = []
    check_layers(root, files, problems)
    check_platform_circles(root, files, problems)
    for line in problems:
        print(line)
    if problems:
        print(f"{len(problems)} include(s) break the layering", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
