"""Every #include of the tree against ARCHITECTURE.md's table of layers: a file of a
folder in the table's second column includes only from its own folder and those of the
third. The table is the one statement of the rule; the build's include roots hold the
same, and this test says which line broke it. usage: layers_test.py SOURCE_DIR"""
import os
import re
import sys
import unittest

ROOT = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))

# Where an include's first part is found: the front ends' folders by their own names.
FOLDER_OF = {"shared": "app/shared/", "cli": "app/cli/", "window": "app/window/"}
PUBLIC = {"zorbaton.h", "zorbaton_version.h"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def table():
    """The rows of the table: (folders, folders they include from)."""
    with open(os.path.join(ROOT, "ARCHITECTURE.md"), encoding="utf-8") as f:
        text = f.read()
    rows = []
    start = text.index("| target | folder | includes from |")
    for line in text[start:].splitlines()[2:]:
        if not line.startswith("|"):
            break
        cells = line.strip("|").split("|")
        folders = re.findall(r"`([a-z/]+/)`", cells[1])
        rows.append((folders, set(re.findall(r"`([a-z/]+/)`", cells[2]))))
    return rows


def folder_of(name, own):
    """The folder an include names, relative to the root."""
    if name in PUBLIC:
        return "include/"
    first = name.split("/")[0]
    if "/" not in name:
        return own
    return FOLDER_OF.get(first, first + "/")


def files_of(folder):
    """The C and C++ files of a folder itself, not of its subfolders."""
    path = os.path.join(ROOT, folder)
    for entry in sorted(os.listdir(path)):
        if entry.endswith((".h", ".cpp", ".c")) and os.path.isfile(os.path.join(path, entry)):
            yield folder + entry


def includes():
    """Every include of the table's folders: (folder, folders it may include from, file,
    name included)."""
    for folders, allowed in table():
        for folder in folders:
            if not os.path.isdir(os.path.join(ROOT, folder)):
                continue
            files = files_of("lib/python/src/" if folder == "lib/python/" else folder)
            for path in files:
                with open(os.path.join(ROOT, path), encoding="utf-8") as f:
                    for name in INCLUDE.findall(f.read()):
                        yield folder, allowed, path, name


class Layers(unittest.TestCase):
    def test_the_table_names_every_folder_of_code(self):
        named = {f for folders, _ in table() for f in folders}
        for folder in ("base/", "core/", "bits/", "longnum/", "formats/", "lib/", "app/shared/", "app/cli/",
                       "app/window/", "lib/python/", "web/"):
            self.assertIn(folder, named)

    def test_every_include_follows_the_table(self):
        crossings = []
        for folder, allowed, path, name in includes():
            target = folder_of(name, folder)
            if target != folder and target not in allowed:
                crossings.append("%s includes %s (%s)" % (path, name, target))
        self.assertEqual(crossings, [])

    def test_the_switches_of_tests_are_reached_by_tests_alone(self):
        # A layer's test_switches.h: its own code defines them, tests turn them, and no
        # other code may lean on a switch.
        reached = ["%s includes %s" % (path, name) for folder, _, path, name in includes()
                   if name.endswith("test_switches.h") and folder_of(name, folder) != folder]
        self.assertEqual(reached, [])


if __name__ == "__main__":
    unittest.main()
