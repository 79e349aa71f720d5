"""What the end-to-end checks in Python share: each failure said on
standard error as it is found, and a run that ends failed where any was.

    sys.path.insert(0, <the tests folder>)
    from checks import expect, fail, exit_if_failed
"""

import sys

FAILURES = []


def fail(what):
    FAILURES.append(what)
    print("FAIL:", what, file=sys.stderr)


def expect(what, wanted, got):
    if wanted != got:
        fail(f"{what}: expected {wanted!r}, got {got!r}")


def exit_if_failed():
    if FAILURES:
        print(f"{len(FAILURES)} check(s) failed", file=sys.stderr)
        sys.exit(1)
