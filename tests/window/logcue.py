"""Waits for a cue without spending the machine on it.

  logcue.py <log> <text> [<count>]   returns once <count> lines of the log
                                     (default 1) hold the text
  logcue.py --exists <path>          returns once the file exists

The window runs start several cue watchers beside the program they time. A
shell loop that runs grep over the whole log every 50 ms keeps a processor
busy with its forks and slows the very game it watches; this one process
reads only what the log gained since its last look, at the same 50 ms pace.
A log made anew (shorter than what was read) is read again from its start.
A watcher whose caller has gone (a test killing its cue jobs) ends at once:
it must not outlive the run and hold the test's output open.
"""
import os
import sys
import time

PACE = 0.05
CALLER = os.getppid()


def pause():
    time.sleep(PACE)
    if os.getppid() != CALLER:
        sys.exit(1)


def wait_exists(path):
    while not os.path.exists(path):
        pause()


def wait_lines(path, text, count):
    text = text.encode()
    read = 0          # bytes of the log taken so far
    partial = b""     # the last line, not yet ended
    found = 0         # ended lines holding the text
    while True:
        try:
            with open(path, "rb") as log:
                size = os.fstat(log.fileno()).st_size
                if size < read:
                    read, partial, found = 0, b"", 0
                log.seek(read)
                gained = log.read()
        except FileNotFoundError:
            read, partial, found, gained = 0, b"", 0, b""
        if gained:
            read += len(gained)
            lines = (partial + gained).split(b"\n")
            partial = lines.pop()
            found += sum(1 for line in lines if text in line)
        if found + (1 if text in partial else 0) >= count:
            return
        pause()


def main(arguments):
    if len(arguments) == 2 and arguments[0] == "--exists":
        wait_exists(arguments[1])
    elif len(arguments) in (2, 3):
        wait_lines(arguments[0], arguments[1], int(arguments[2]) if len(arguments) == 3 else 1)
    else:
        sys.exit("usage: logcue.py <log> <text> [<count>] | --exists <path>")


if __name__ == "__main__":
    main(sys.argv[1:])
