#!/usr/bin/env python3
"""Sets the LV2 scale points of every integer-index parameter or port to their plain values.

JUCE 7.0.5 writes a discrete parameter's scale points at normalised positions (0, 1/(n-1), ...) while
its lv2:minimum and lv2:maximum give the plain index range, so a host's menu sent 0.0816 for the
fifth choice, which plays the first. Point i of a range min..max with max - min + 1 points gets
min + i, in the order of their old values. The Turtle is read token by token, so layout, comments
and prefixes do not matter, and only the values' own characters change. Running it twice changes
nothing more.

Usage: fix-lv2-scale-points.py BUNDLE_FOLDER   (every .ttl file in it)
"""

import os
import re
import sys
import tempfile

LV2 = "http://lv2plug.in/ns/lv2core#"
RDF_VALUE = "http://www.w3.org/1999/02/22-rdf-syntax-ns#value"
SCALE_POINT = LV2 + "scalePoint"
MINIMUM = LV2 + "minimum"
MAXIMUM = LV2 + "maximum"

NUMBER = re.compile(r"[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$")
BARE_END = set(" \t\r\n[](),;<\"'#")


class Term:
    def __init__(self, text, start, end):
        self.text, self.start, self.end = text, start, end


class Node:
    def __init__(self, name):
        self.name = name
        self.props = {}


def tokens(text):
    """Yields (kind, text, start, end); kind is 'iri', 'string', 'punct' or 'bare'."""
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if c in " \t\r\n":
            i += 1
        elif c == "#":
            while i < n and text[i] not in "\r\n":
                i += 1
        elif c == "<":
            j = text.index(">", i)
            yield "iri", text[i + 1:j], i, j + 1
            i = j + 1
        elif c in "\"'":
            quote = c * 3 if text.startswith(c * 3, i) else c
            j = i + len(quote)
            while not text.startswith(quote, j):
                if j >= n:
                    raise ValueError("unterminated string at %d" % i)
                j += 2 if text[j] == "\\" else 1
            j += len(quote)
            if j < n and text[j] == "@":
                while j < n and text[j] not in BARE_END:
                    j += 1
            yield "string", text[i:j], i, j
            i = j
        elif c in "[](),;":
            yield "punct", c, i, i + 1
            i += 1
        elif c == "." and (i + 1 >= n or text[i + 1] in BARE_END or text[i + 1] == "."):
            yield "punct", c, i, i + 1
            i += 1
        else:
            j = i
            # A dot belongs to a name or number unless it ends the statement.
            while j < n and text[j] not in BARE_END and not (
                    text[j] == "." and (j + 1 >= n or text[j + 1] in BARE_END)):
                j += 1
            yield "bare", text[i:j], i, j
            i = j


class Turtle:
    """Just enough of a Turtle reader to see each subject's properties and where its values sit."""

    def __init__(self, text):
        self.toks = list(tokens(text))
        self.pos = 0
        self.prefixes = {}
        self.nodes = []
        self.subject = ""

    def peek(self):
        return self.toks[self.pos] if self.pos < len(self.toks) else ("eof", "", -1, -1)

    def take(self, expected=None):
        tok = self.peek()
        if tok[0] == "eof" or (expected is not None and tok[1] != expected):
            raise ValueError("expected %r at offset %d, found %r" % (expected, tok[2], tok[1]))
        self.pos += 1
        return tok

    def expand(self, tok):
        kind, text = tok[0], tok[1]
        if kind == "iri":
            return text
        if kind == "bare" and text == "a":
            return "http://www.w3.org/1999/02/22-rdf-syntax-ns#type"
        if kind == "bare" and ":" in text:
            prefix, local = text.split(":", 1)
            if prefix in self.prefixes:
                return self.prefixes[prefix] + local
        return text

    def read(self):
        while self.peek()[0] != "eof":
            kind, text = self.peek()[0], self.peek()[1]
            if kind == "bare" and text.lower() in ("@prefix", "prefix"):
                self.take()
                name = self.take()[1].rstrip(":")
                self.prefixes[name] = self.take()[1]
                if text.startswith("@"):
                    self.take(".")
            elif kind == "bare" and text.lower() in ("@base", "base"):
                self.take()
                self.take()
                if text.startswith("@"):
                    self.take(".")
            else:
                self.subject = self.expand(self.peek())
                subject = self.object()
                if not (self.peek()[1] == "." and self.peek()[0] == "punct"):
                    node = subject if isinstance(subject, Node) else self.new_node(self.subject)
                    self.properties(node)
                self.take(".")
        return self.nodes

    def new_node(self, name):
        node = Node(name)
        self.nodes.append(node)
        return node

    def properties(self, node):
        while True:
            tok = self.peek()
            if tok[0] == "punct" and tok[1] in ".]":
                return
            verb = self.expand(self.take())
            values = node.props.setdefault(verb, [])
            values.append(self.object())
            while self.peek()[:2] == ("punct", ","):
                self.take()
                values.append(self.object())
            if self.peek()[:2] != ("punct", ";"):
                return
            while self.peek()[:2] == ("punct", ";"):
                self.take()

    def object(self):
        kind, text, start, end = self.take()
        if (kind, text) == ("punct", "["):
            node = self.new_node("a blank node of " + self.subject)
            self.properties(node)
            self.take("]")
            return node
        if (kind, text) == ("punct", "("):
            items = []
            while self.peek()[:2] != ("punct", ")"):
                items.append(self.object())
            self.take(")")
            return items
        if kind == "string" and self.peek()[1].startswith("^^"):
            _, datatype, _, end = self.take()
            if datatype == "^^":
                end = self.take()[3]
            return Term(text, start, end)
        if kind == "iri":
            return Term("<" + text + ">", start, end)
        return Term(text, start, end)


def number_of(value):
    """The number a literal holds, or None: bare numbers and typed or plain quoted ones."""
    if not isinstance(value, Term):
        return None
    text = value.text
    if text[:1] in "\"'":
        text = text.strip("\"'").split("^^")[0].strip("\"'")
    return float(text) if NUMBER.match(text) else None


def single_number(node, prop):
    values = node.props.get(prop, [])
    return number_of(values[0]) if len(values) == 1 else None


def plain_values(nodes):
    """The (term, new text) edits for every scale point, or raises for points that can't be placed."""
    edits = []
    for node in nodes:
        points = node.props.get(SCALE_POINT)
        if not points:
            continue
        low, high = single_number(node, MINIMUM), single_number(node, MAXIMUM)
        if any(not isinstance(p, Node) or single_number(p, RDF_VALUE) is None for p in points):
            raise ValueError("%s: a scale point without a single numeric rdf:value" % node.name)
        if low is None or high is None or low != int(low) or high != int(high) or high - low + 1 != len(points):
            raise ValueError("%s: %d scale points over a range %s to %s that is no integer index"
                             % (node.name, len(points), low, high))
        ordered = sorted(points, key=lambda p: single_number(p, RDF_VALUE))
        for index, point in enumerate(ordered):
            edits.append((point.props[RDF_VALUE][0], str(int(low) + index)))
    return edits


def fix_file(path):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    edits = plain_values(Turtle(text).read())
    changed = [(term, new) for term, new in edits if term.text != new]
    for term, new in sorted(changed, key=lambda e: e[0].start, reverse=True):
        text = text[:term.start] + new + text[term.end:]
    if changed:
        folder = os.path.dirname(os.path.abspath(path))
        with tempfile.NamedTemporaryFile("w", encoding="utf-8", dir=folder, delete=False) as out:
            out.write(text)
        os.chmod(out.name, os.stat(path).st_mode)
        os.replace(out.name, path)
    return len(edits), len(changed)


def main(argv):
    if len(argv) != 2 or not os.path.isdir(argv[1]):
        sys.stderr.write("usage: fix-lv2-scale-points.py BUNDLE_FOLDER\n")
        return 2
    for name in sorted(os.listdir(argv[1])):
        if not name.endswith(".ttl"):
            continue
        path = os.path.join(argv[1], name)
        try:
            total, changed = fix_file(path)
        except ValueError as error:
            sys.stderr.write("%s: %s\n" % (path, error))
            return 1
        if total:
            print("%s: %d scale points at their plain values (%d changed)" % (path, total, changed))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
