#!/usr/bin/env python3
"""The first byte of the first file after the preparation's reply, from one captured download.

Reads `tcpdump -tt -n -r CAPTURE` on standard input; the argument is the round trip in ms. The
capture is taken on lo as packets are sent, before the emulated delay, so both the end of the
preparation's reply and the first byte of the file reach the client one one-way delay later:
their distance at the client is their distance here. The file is the first run of server
packets longer than 100 kB; the preparation's reply is the server's run before the request of it.
"""
import re
import sys

rtt = float(sys.argv[1])
line_pattern = re.compile(
    r"^(\d+\.\d+) IP 127\.0\.0\.1\.(\d+) > 127\.0\.0\.1\.(\d+): Flags \[[^\]]*\].*length (\d+)")
runs = []  # [sender, first send time, last send time, bytes], sender "S" (server) or "C" (client)
for line in sys.stdin:
    match = line_pattern.match(line)
    if not match or int(match[4]) == 0:
        continue
    time, source, target, length = float(match[1]) * 1000, int(match[2]), int(match[3]), int(match[4])
    sender = "S" if source < target else "C"
    if runs and runs[-1][0] == sender:
        runs[-1][2] = time
        runs[-1][3] += length
    else:
        runs.append([sender, time, time, length])
for index, run in enumerate(runs):
    if run[0] == "S" and run[3] > 100000 and index >= 2 and runs[index - 2][0] == "S":
        gap = run[1] - runs[index - 2][2]
        print(f"{gap:.1f} ms = {gap / rtt:.2f} round trips")
        break
else:
    print("no file found in the capture")
