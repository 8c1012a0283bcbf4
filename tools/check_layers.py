#!/usr/bin/env python3
"""Fails when an include crosses the layers of src/.

The core (src/core) includes no Qt header and nothing from src/gui, src/cli or
src/app; src/gui and src/cli never include each other (nor the entries in
src/app); the command line includes no Qt header either. No two folders
include each other, directly or round a longer cycle.

Usage: tools/check_layers.py [source root]   (default: src beside this script)
"""
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.MULTILINE)
QT_HEADER = re.compile(r'^(Q[A-Za-z]+|Qt[A-Za-z]*/.*|q[a-z]+\.h)$')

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


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else
                        pathlib.Path(__file__).resolve().parent.parent / 'src')
    problems = []
    edges = {}
    for path in sorted(root.rglob('*')):
        if path.suffix not in ('.cpp', '.h'):
            continue
        relative = path.relative_to(root).as_posix()
        layer = relative.split('/')[0]
        barred, no_qt = FORBIDDEN.get(layer, (set(), False))
        source = folder_of(relative)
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
    cycle = find_cycle(edges)
    if cycle:
        problems.append('folders include each other: ' + ' -> '.join(cycle))
    for problem in problems:
        print(problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
