#!/usr/bin/env python3
"""Fails when an include crosses the layers the wrong way.

Every quoted or angle-bracket include of a C++ file below runtime/ and
platform/ is resolved to the project's header it names; the header's target
must be the including file's own or one of a lower layer (docs/ARCHITECTURE.md).
Test files may include headers of their own folder and of tests/support only.
Prints one line per offending include; exit status 1 when there is any.
"""

import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Folder (relative to the root) -> (target, layer). The longest matching folder
# wins, so a target nested in another's folder is its own.
TARGETS = [
    ("platform/android", "qo_android", 0),
    ("runtime/include", "QoBase", 1),
    ("runtime/QoBase", "QoBase", 1),
    ("runtime/QoPackage", "QoPackage", 2),
    ("platform/engine", "qo_engine", 3),
    # The script engine and the Java bridge build on the core, never it on them.
    ("platform/engine/script", "qo_engine_script", 3.5),
    ("platform/engine/jni", "qo_engine_jni", 3.5),
    ("runtime/QoUtil", "QoUtil", 4),
    ("runtime/LuaModules", "LuaModules", 5),
    ("runtime/EnvConfig", "EnvConfig", 6),
    ("runtime/widgets/Movement", "QoMovement", 7),
    ("runtime/QoPackage/EngineDelegate", "EngineDelegate", 7),
    ("runtime/QoHttp", "QoHttp", 8),
    ("runtime/QoNet", "QoNet", 9),
    ("runtime/EnvShell", "EnvShell", 10),
    ("runtime/widgets", "widgets", 11),
    ("runtime/Classes", "Classes", 12),
]

INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]')
SOURCES = (".cpp", ".h", ".hpp", ".inl")


def target_of(rel):
    best = None
    for folder, name, layer in TARGETS:
        if rel == folder or rel.startswith(folder + "/"):
            if best is None or len(folder) > len(best[0]):
                best = (folder, name, layer)
    return best


def walk(top):
    for base, dirs, files in os.walk(os.path.join(ROOT, top)):
        dirs[:] = [d for d in dirs if d != "build" and not d.startswith(".")]
        for f in files:
            if f.endswith(SOURCES):
                yield os.path.relpath(os.path.join(base, f), ROOT)


def header_index(files):
    by_name = {}
    for rel in files:
        by_name.setdefault(os.path.basename(rel), []).append(rel)
    return by_name


def resolve(include, including, by_name):
    """The project headers `include` may name, nearest first."""
    here = os.path.normpath(os.path.join(os.path.dirname(including), include))
    if os.path.isfile(os.path.join(ROOT, here)):
        return [here]
    suffix = "/" + include
    return [c for c in by_name.get(os.path.basename(include), []) if ("/" + c).endswith(suffix)]


def main():
    code_files = list(walk("runtime")) + list(walk("platform"))
    test_files = list(walk("tests"))
    by_name = header_index(code_files)
    test_names = header_index(test_files)
    problems = []

    for rel in code_files:
        own = target_of(rel)
        if own is None:
            continue
        with open(os.path.join(ROOT, rel), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                candidates = resolve(m.group(1), rel, by_name)
                if not candidates:
                    continue
                # An include that could name a header of the file's own target
                # is taken as that one (the build looks there first).
                owners = [target_of(c) for c in candidates]
                if any(o and o[1] == own[1] for o in owners):
                    continue
                owner = min((o for o in owners if o), key=lambda o: o[2], default=None)
                if owner and owner[2] > own[2]:
                    problems.append(f"{rel}:{number}: {own[1]} includes {m.group(1)} of the higher {owner[1]}")

    for rel in test_files:
        folder = os.path.dirname(rel)
        with open(os.path.join(ROOT, rel), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                candidates = resolve(m.group(1), rel, test_names)
                if not candidates:
                    continue
                allowed = [c for c in candidates if os.path.dirname(c) == folder or c.startswith("tests/support/")]
                if not allowed:
                    problems.append(f"{rel}:{number}: includes {candidates[0]} of another test folder")

    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
