#!/usr/bin/env python3
"""Linux side of the serial tests: two pseudo-terminals joined back to back.

Each pseudo-terminal stands behind a COM port of the Wine prefix (a symlink in
its dosdevices folder). Bytes written to one port arrive at the other, so a
Windows test can play the device on one port while the code under test reads
the other. Pseudo-terminals carry bytes only: no modem lines.

usage: pty_bridge.py <dosdevices-dir> <device-port> <peer-port> <ready-file>
The links are made before the ready file is written and removed at exit
(end of standard input, SIGTERM or SIGINT).
"""
import os
import select
import signal
import sys
import tty


def main():
    dosdevices, device_port, peer_port, ready_file = sys.argv[1:5]
    links = []
    masters = []
    slaves = []

    def cleanup(*_):
        for link in links:
            try:
                os.unlink(link)
            except OSError:
                pass
        sys.exit(0)

    signal.signal(signal.SIGTERM, cleanup)
    signal.signal(signal.SIGINT, cleanup)
    try:
        for port in (device_port, peer_port):
            master, slave = os.openpty()
            # Raw on both sides: no echo, no line editing, all eight bits through.
            tty.setraw(slave)
            tty.setraw(master)
            link = os.path.join(dosdevices, port.lower())
            if os.path.lexists(link):
                os.unlink(link)
            os.symlink(os.ttyname(slave), link)
            links.append(link)
            masters.append(master)
            slaves.append(slave)  # held open so the terminal outlives the Windows side
        with open(ready_file, "w") as f:
            f.write("ready\n")

        peer = {masters[0]: masters[1], masters[1]: masters[0]}
        watch = masters + [sys.stdin.fileno()]
        while True:
            readable, _, _ = select.select(watch, [], [])
            for fd in readable:
                if fd == sys.stdin.fileno():
                    if not os.read(fd, 4096):
                        cleanup()
                    continue
                try:
                    data = os.read(fd, 4096)
                except OSError:
                    continue
                if data:
                    os.write(peer[fd], data)
    finally:
        for link in links:
            try:
                os.unlink(link)
            except OSError:
                pass


if __name__ == "__main__":
    main()
