#!/usr/bin/env python3
"""Fails when an include crosses the layers of src/.

The core (src/core) includes no Qt header and nothing from src/gui, src/cli or
src/app; src/gui and src/cli never include each other (nor the entries in
src/app); the command line includes no Qt header either. No two folders
include each other, directly or round a longer cycle. Within the core each
folder includes only the folders below it in CORE_ORDER, and every folder of
the core has its place there.

Usage: tools/check_layers.py [source root]   (default: src beside this script)
"""
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.MULTILINE)
QT_HEADER = re.compile(r'^(Q[A-Za-z]+|Qt[A-Za-z]*/.*|q[a-z]+\.h)$')

# The core's folders from the bottom up: each may include only those before
# it. The opener of the libraries loaded only when first needed is at the
# bottom: the headers, mail and desktop layers each open one. The run
# context (the waits' cancel flag, limit and idle routine) sits below the
# mail layer and the desktop's keyring and password command, which all wait;
# it needs the headers layer only for the type of its clock. The learned
# score reads header blocks and is read by the filters. The background
# checks (watch) drive whole sessions, so they sit on top.
CORE_ORDER = ['libraries', 'text', 'settings', 'headers', 'learn', 'filters', 'run', 'mail', 'desktop',
              'oauth', 'session', 'watch']

# What each top folder may not include: project folders, and whether Qt is barred.
FORBIDDEN = {
    'core': ({'gui', 'cli', 'app'}, True),
    'cli': ({'gui', 'app'}, True),
    'gui': ({'cli', 'app'}, False),
    'app': (set(), False),
}


def folder_of(relative_path):
    """The folder a file or include names: `core/mail`, `gui/window`, `cli`."""
    parts = pathlib.PurePosixPath(relative_path).parts[:-1]
    return '/'.join(parts[:2]) if parts and parts[0] in ('core', 'gui') else '/'.join(parts[:1])


def find_cycle(edges):
    """One cycle of the folder graph as a list of folders, or None."""
    state = {}
    stack = []

    def visit(node):
        state[node] = 'open'
        stack.append(node)
        for target in sorted(edges.get(node, ())):
            if state.get(target) == 'open':
                return stack[stack.index(target):] + [target]
            if target not in state:
                found = visit(target)
                if found:
                    return found
        stack.pop()
        state[node] = 'done'
        return None

    for node in sorted(edges):
        if node not in state:
            found = visit(node)
            if found:
                return found
    return None


def core_order_problems(folders, edges):
    """Every core folder missing from CORE_ORDER, and every include of one
    core folder by another that the order forbids."""
    problems = []
    rank = {'core/' + name: place for place, name in enumerate(CORE_ORDER)}
    for folder in sorted(f for f in folders if f.startswith('core/') and f not in rank):
        problems.append(f'src/{folder} has no place in CORE_ORDER')
    for source in sorted(edges):
        for target in sorted(edges[source]):
            if source in rank and target in rank and rank[target] > rank[source]:
                problems.append(f'src/{source} includes src/{target}, which is above it')
    return problems


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else
                        pathlib.Path(__file__).resolve().parent.parent / 'src')
    problems = []
    edges = {}
    folders = set()
    for path in sorted(root.rglob('*')):
        if path.suffix not in ('.cpp', '.h'):
            continue
        relative = path.relative_to(root).as_posix()
        layer = relative.split('/')[0]
        barred, no_qt = FORBIDDEN.get(layer, (set(), False))
        source = folder_of(relative)
        folders.add(source)
        for kind, target in INCLUDE.findall(path.read_text(errors='replace')):
            if kind == '<':
                if no_qt and QT_HEADER.match(target):
                    problems.append(f'{relative}: includes the Qt header <{target}>')
                continue
            target_layer = target.split('/')[0]
            if target_layer in barred:
                problems.append(f'{relative}: includes "{target}" from src/{target_layer}')
            if '/' in target and target_layer in FORBIDDEN:
                destination = folder_of(target)
                if destination != source:
                    edges.setdefault(source, set()).add(destination)
    problems.extend(core_order_problems(folders, edges))
    cycle = find_cycle(edges)
    if cycle:
        problems.append('folders include each other: ' + ' -> '.join(cycle))
    for problem in problems:
        print(problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
