"""python3 -m zorbaton: zorbaton's command line itself, zorbaton(1), run in this process's
place, so that its bytes, messages, exit statuses and rules for files are the program's
own. It comes with the package of the command line (Debian: zorbaton-cli)."""

import os
import signal
import sys

from ._program import PROGRAM


def main() -> None:
    if not os.access(PROGRAM, os.X_OK):
        print("zorbaton: python3 -m zorbaton runs the command line, %s, which is not installed "
              "(it comes with the package zorbaton-cli)" % PROGRAM, file=sys.stderr)
        sys.exit(1)
    # Python ignores these for itself; the program gets them as a shell would give them,
    # as subprocess gives them to a child.
    for name in ("SIGPIPE", "SIGXFSZ"):
        signal.signal(getattr(signal, name), signal.SIG_DFL)
    os.execv(PROGRAM, [PROGRAM] + sys.argv[1:])


if __name__ == "__main__":
    main()
