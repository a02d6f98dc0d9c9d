#!/usr/bin/env python3
"""The words that reached a gpio-sim chip's lines, read from the kernel's gpio_value trace.

  gpiodecode.py TRACE strobe=N,d0=N,d5=N

TRACE holds a line "base B" (the chip's first global line number) and the tracepoint's lines
("... gpio_value: 515 set 1"). The lines carry what the board connector's pins would: pin 1
(strobe) the inverse of the clock, pin 2 (d0) the data, pin 7 (d5) the framing; a '!' before
N says the line is inverted. A word is the data bits taken at each rising clock edge while the
framing is high, ended by its falling edge.

Each line's first level must be the idle one (clock, data and framing low: strobe high, d0 and
d5 low, each the other way when inverted), since the words alone can't show an inversion;
otherwise this says so and exits 1. Prints one word a line, most significant bit first.
"""
import re
import sys

VALUE = re.compile(r"gpio_value: (\d+) set (\d+)")


def main():
    trace, spec = sys.argv[1], sys.argv[2]
    lines = {}
    for part in spec.split(","):
        name, offset = part.split("=")
        lines[name] = (int(offset.lstrip("!")), offset.startswith("!"))
    base = None
    events = []
    with open(trace, encoding="utf-8", errors="replace") as f:
        for text in f:
            if text.startswith("base "):
                base = int(text.split()[1])
            m = VALUE.search(text)
            if m:
                events.append((int(m.group(1)), m.group(2) != "0"))
    if base is None:
        sys.exit("gpiodecode: no chip base in the trace")
    by_number = {base + offset: (name, inverted) for name, (offset, inverted) in lines.items()}
    idle_pin = {"strobe": True, "d0": False, "d5": False}
    first = {}
    wire = {"clock": False, "data": False, "framing": False}
    words, bits = [], None
    for number, raw in events:
        if number not in by_number:
            continue
        name, inverted = by_number[number]
        if name not in first:
            first[name] = raw
            if raw != (idle_pin[name] != inverted):
                sys.exit("gpiodecode: line %s (%d%s) started at %d" % (
                    name, number - base, ", inverted" if inverted else "", int(raw)))
        pin = raw != inverted
        if name == "strobe":
            clock = not pin
            if clock and not wire["clock"] and wire["framing"] and bits is not None:
                bits.append("1" if wire["data"] else "0")
            wire["clock"] = clock
        elif name == "d0":
            wire["data"] = pin
        else:
            if pin and not wire["framing"]:
                bits = []
            elif wire["framing"] and not pin and bits is not None:
                words.append("".join(bits))
                bits = None
            wire["framing"] = pin
    for word in words:
        print(word)


if __name__ == "__main__":
    main()
