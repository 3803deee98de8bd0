#!/usr/bin/env python3
"""Checks a test-host output folder's frame list against its info.txt.

    check_frame_list.py OUT_DIR

frames.txt names each written frame with the sequence number its frame was published with:
the names are frame_0000.png, frame_0001.png, ... in order, the sequences rise, and the frames
written plus the frames info.txt counts as missed are the frames published (the newest
sequence). Prints "frames counted: W written, M missed of P published", or "FAIL" lines."""
import os
import sys


def read_info(path):
    info = {}
    with open(path, encoding='utf-8') as f:
        for line in f:
            key, _, value = line.rstrip('\n').partition('=')
            info[key] = value
    return info


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    out = argv[1]
    failures = []
    try:
        info = read_info(os.path.join(out, 'info.txt'))
        with open(os.path.join(out, 'frames.txt'), encoding='utf-8') as f:
            rows = [line.split() for line in f if line.strip()]
    except OSError as error:
        print(f'FAIL: {error}')
        return 1
    previous = 0
    for index, row in enumerate(rows):
        name, sequence = row[0], int(row[1])
        if name != f'frame_{index:04d}.png':
            failures.append(f'line {index + 1} names {name}')
        if not os.path.exists(os.path.join(out, name)):
            failures.append(f'{name} is not there')
        if sequence <= previous:
            failures.append(f'{name} has sequence {sequence} after {previous}')
        previous = sequence
    written = int(info.get('framesWritten', '-1'))
    missed = int(info.get('framesMissed', '-1'))
    published = int(info.get('frameSequence', info.get('framesPublished', '-1')))
    if written != len(rows):
        failures.append(f'info.txt says {written} written, frames.txt lists {len(rows)}')
    if written + missed != published:
        failures.append(f'{written} written and {missed} missed are not the {published} published')
    if rows and previous > published:
        failures.append(f'a written sequence {previous} is past the {published} published')
    for failure in failures:
        print(f'FAIL: {failure}')
    if failures:
        return 1
    print(f'frames counted: {written} written, {missed} missed of {published} published')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
