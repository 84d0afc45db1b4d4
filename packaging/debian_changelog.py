"""usage: debian_changelog.py CHANGELOG.md VERSION DATE OUT
Writes CHANGELOG.md as a Debian changelog, newest first, one entry for each release: its
paragraphs and items as the entry's items, wrapped to 76 columns, with no Markdown marks.
"Unreleased" is VERSION, of DATE (YYYY-MM-DD), as the release being built."""
import datetime
import re
import sys
import textwrap

MAINTAINER = "zorbaton developers <zorbaton@users.noreply.github.com>"


def releases(text, version, date):
    """(version, date, [item text]) for each release, in the file's order."""
    out = []
    for block in re.split(r"^## ", text, flags=re.M)[1:]:
        heading, _, body = block.partition("\n")
        if heading.strip() == "Unreleased":
            number, day = version, date
        else:
            number, day = (part.strip() for part in heading.split("—"))
        items, current = [], []
        for line in body.splitlines():
            if line.startswith("- ") or not line.strip():
                if current:
                    items.append(" ".join(current))
                current = [line[2:].strip()] if line.startswith("- ") else []
            else:
                current.append(line.strip())
        if current:
            items.append(" ".join(current))
        out.append((number, day, [plain(i) for i in items]))
    return out


def plain(item):
    return item.replace("**", "").replace("`", "")


def entry(number, day, items):
    when = datetime.datetime.strptime(day, "%Y-%m-%d").replace(hour=12, tzinfo=datetime.timezone.utc)
    lines = ["zorbaton (%s) unstable; urgency=medium" % number, ""]
    for item in items:
        lines += textwrap.wrap(item, 76, initial_indent="  * ", subsequent_indent="    ", break_on_hyphens=False)
    lines += ["", " -- %s  %s" % (MAINTAINER, when.strftime("%a, %d %b %Y %H:%M:%S +0000")), ""]
    return "\n".join(lines)


def main():
    source, version, date, target = sys.argv[1:]
    with open(source, encoding="utf-8") as f:
        text = f.read()
    with open(target, "w", encoding="utf-8") as f:
        f.write("\n".join(entry(*r) for r in releases(text, version, date)))


if __name__ == "__main__":
    main()
