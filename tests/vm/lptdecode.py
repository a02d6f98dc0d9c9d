#!/usr/bin/env python3
"""The words that reached QEMU's emulated parallel port, read from its trace.

QEMU writes one line for each write to the port's registers when the trace event
parallel_ioport_write is on ("parallel_ioport_write write [SW] addr 0x00 val 0x21"). The
wires are the demo board's: the clock on the control register's bit 0, the data on the data
register's bit 0, the framing (latch enable) on the data register's bit 5. A word is the data
bits taken at each rising clock edge while the framing is high, ended by its falling edge.

Only what follows the test machine's last mark counts: the data register written 0xA5, 0x5A,
0xA5 in a row (values the program never writes), which the guest writes just before it runs
the program, so the kernel's probe of the port is left out. Without a mark, nothing counts.

Prints one word a line, its bits most significant first (the first bit clocked in).
"""
import re
import sys

WRITE = re.compile(r"parallel_ioport_write\b.*?\baddr 0x([0-9a-fA-F]+) val 0x([0-9a-fA-F]+)")
MARK = [0xA5, 0x5A, 0xA5]


def writes(lines):
    for line in lines:
        m = WRITE.search(line)
        if m:
            yield int(m.group(1), 16) & 7, int(m.group(2), 16)


def decode(events):
    # From the last mark on; the clock level before it is kept, since the mark writes the data
    # register only.
    start = None
    recent = []
    for i, (reg, val) in enumerate(events):
        if reg == 0:
            recent = (recent + [val])[-3:]
            if recent == MARK:
                start = i + 1
    if start is None:
        return []
    clock = False
    for reg, val in events[:start]:
        if reg == 2:
            clock = bool(val & 0x01)
    data = framing = False
    words, bits = [], None
    for reg, val in events[start:]:
        if reg == 0:
            new_framing = bool(val & 0x20)
            data = bool(val & 0x01)
            if new_framing and not framing:
                bits = []
            elif framing and not new_framing and bits is not None:
                words.append("".join(bits))
                bits = None
            framing = new_framing
        elif reg == 2:
            new_clock = bool(val & 0x01)
            if new_clock and not clock and framing and bits is not None:
                bits.append("1" if data else "0")
            clock = new_clock
    return words


def main():
    with open(sys.argv[1], encoding="utf-8", errors="replace") as f:
        for word in decode(list(writes(f))):
            print(word)


if __name__ == "__main__":
    main()
