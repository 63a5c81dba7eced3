#!/usr/bin/env python3
"""scripts/librarygraph.py on small made-up source trees: a link cycle, a
header included from a folder above, and a tree that only calls down.
Usage: librarygraph_test.py <scripts folder>."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, sys.argv.pop(1))
import librarygraph  # noqa: E402


class Graph(unittest.TestCase):
    def check(self, files):
        with tempfile.TemporaryDirectory() as root:
            for path, text in files.items():
                os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(root, path), "w", encoding="utf-8") as handle:
                    handle.write(text)
            return librarygraph.check(root)

    # low <- mid <- top by links; each case adds one step.
    TREE = {
        "low/CMakeLists.txt": "vantorq_library(low SOURCES low.cpp)\n",
        "low/low.h": "",
        "low/low.cpp": '#include "low/low.h"\n',
        "mid/CMakeLists.txt": "# a comment that names (top)\nvantorq_library(mid SOURCES mid.cpp\n"
                              "  DEPS low\n  PRIVATE_DEPS fmt::fmt)\n",
        "mid/mid.h": '#include "low/low.h"\n',
        "mid/mid.cpp": '#include "mid/mid.h"\n',
        "top/CMakeLists.txt": "set(parts mid)\nvantorq_library(top SOURCES top.cpp DEPS ${parts})\n",
        "top/sub/top.h": '#include "mid/mid.h"\n',
        "top/top.cpp": '#include "top/sub/top.h"\n',
    }

    def test_cases(self):
        cases = [
            ("only down", {}, []),
            ("link cycle", {"low/CMakeLists.txt": "vantorq_library(low SOURCES low.cpp)\n"
                                                  "target_link_libraries(low PUBLIC top)\n"},
             ["library link cycle of 3: low, mid, top",
              "  for example: low -> top -> mid -> low"]),
            ("include from above", {"low/low.cpp": '#include "top/sub/top.h"\n'},
             ["folder cycle of 3: low, mid, top",
              "  for example: low -> top -> mid -> low",
              '    low -> top: low/low.cpp:1 includes "top/sub/top.h"',
              "    top -> mid: top/sub/top.h:1 includes \"mid/mid.h\"; top links mid",
              "    mid -> low: mid/mid.h:1 includes \"low/low.h\"; mid links low"]),
        ]
        for name, change, expected in cases:
            with self.subTest(name):
                lines = self.check(dict(self.TREE, **change))
                self.assertEqual(lines[:len(expected)], expected)
                self.assertEqual(bool(lines), bool(expected))


if __name__ == "__main__":
    unittest.main()
