"""Puts one benchmark's output into docs/figures.md under its command, in place of the
last of the same command, or at the end for one not there yet.
usage: record_figures.py FIGURES COMMAND STATUS < OUTPUT"""
import datetime
import os
import re
import sys

figures, command, status = sys.argv[1:4]
output = sys.stdin.read().rstrip("\n")
when = datetime.date.today().isoformat()
cores = len(os.sched_getaffinity(0))
note = "" if status == "0" else ", ended with status %s (a target missed)" % status
section = "## `%s`\n\n%s, %d cores%s\n\n```\n%s\n```\n" % (command, when, cores, note, output)

with open(figures, encoding="utf-8") as f:
    text = f.read()
heading = re.compile(r"^## `%s`\n.*?(?=^## |\Z)" % re.escape(command), re.M | re.S)
if heading.search(text):
    text = heading.sub(lambda _: section + "\n", text, count=1).rstrip("\n") + "\n"
else:
    text = text.rstrip("\n") + "\n\n" + section
with open(figures, "w", encoding="utf-8") as f:
    f.write(text)
print("recorded in docs/figures.md", file=sys.stderr)
