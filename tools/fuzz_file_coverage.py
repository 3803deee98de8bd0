#!/usr/bin/env python3
"""Sums what libFuzzer's -print_coverage=1 prints (one COVERED_FUNC or UNCOVERED_FUNC line per
instrumented function, with its edges covered out of its edges and its source file) into edges
covered per source file, for the files named (by the end of their path).
  build-fuzz/tests/fuzz/fuzz_X CORPUS... -runs=0 -print_coverage=1 2>&1 | \\
      tools/fuzz_file_coverage.py scene3d/items/effects/s3d_glow_effect_serializer.cpp ..."""
import re
import sys

wanted = sys.argv[1:]
edges = {name: [0, 0] for name in wanted}
pattern = re.compile(r'(UN)?COVERED_FUNC: hits: \d+ edges: (\d+)/(\d+) .* (\S+):\d+\s*$')
for line in sys.stdin:
    m = pattern.search(line)
    if not m:
        continue
    for name in wanted:
        if m.group(4).endswith(name):
            edges[name][0] += int(m.group(2))
            edges[name][1] += int(m.group(3))
for name in wanted:
    covered, total = edges[name]
    share = 100.0 * covered / total if total else 0.0
    print('%-70s %5d / %5d edges  %5.1f%%' % (name, covered, total, share))
