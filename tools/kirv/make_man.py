#!/usr/bin/env python3
"""Writes the manual page kirv.1 from docs/kirv.md, so that both say the same.

usage: make_man.py KIRV.md KIRV.1

The document's own few forms of Markdown become man(7) requests: the title line the NAME
section, "##" headings sections, "###" headings sub-sections, lines indented by four blanks
literal displays, "- " lines list items, blank lines paragraphs; `code` and **strong** words
bold, [text](target) the text alone."""
import re
import sys


def escape(text):
    text = text.replace("\\", "\\e").replace("-", "\\-")
    # Letters outside ASCII as roff names them, whatever the reader's input encoding.
    return "".join(c if ord(c) < 128 else "\\[u%04X]" % ord(c) for c in text)


def inline(text):
    text = escape(text)
    text = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", text)
    text = re.sub(r"`([^`]*)`", r"\\fB\1\\fR", text)
    text = re.sub(r"\*\*([^*]*)\*\*", r"\\fB\1\\fR", text)
    return text


def line_out(text):
    # A line that begins with a period or an apostrophe would be taken for a request.
    return "\\&" + text if text[:1] in (".", "'") else text


def convert(markdown):
    lines = markdown.split("\n")
    title = lines[0].lstrip("# ").strip()
    name, _, summary = title.partition("\u2014")
    out = ['.TH KIRV 1 "" "kirv 1.0" "User Commands"', ".SH NAME",
           "%s \\- %s" % (escape(name.strip()), inline(summary.strip() or name.strip()))]
    words = []  # the lines of the paragraph or list item being read
    display = False

    def flush():
        if words:
            out.append(line_out(inline(" ".join(words))))
            words.clear()

    for raw in lines[1:]:
        line = raw.rstrip()
        if raw.startswith("    ") and not words:
            if not display:
                out += [".PP", ".nf", ".RS 4"]
                display = True
            out.append(line_out(escape(raw[4:])))
            continue
        if display and line:
            out += [".RE", ".fi"]
            display = False
        if not line:
            flush()
            continue
        if line.startswith("### "):
            flush()
            out.append(".SS " + inline(line[4:]))
        elif line.startswith("## "):
            flush()
            out.append(".SH " + inline(line[3:]).upper())
        elif line.startswith("- "):
            flush()
            out.append(".IP \\(bu 2")
            words.append(line[2:])
        elif words:
            words.append(line.strip())
        else:
            out.append(".PP")
            words.append(line)
    flush()
    if display:
        out += [".RE", ".fi"]
    return "\n".join(out) + "\n"


def main(argv):
    with open(argv[1], encoding="utf-8") as f:
        page = convert(f.read())
    with open(argv[2], "w", encoding="utf-8") as f:
        f.write(page)


if __name__ == "__main__":
    main(sys.argv)
