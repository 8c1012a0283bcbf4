#!/usr/bin/env python3
"""The poplib part of scripts/bench-listing.

Logs in with USER/PASS, sends STAT, then LIST n and TOP n 0 for every message,
and QUIT. Prints the wall time from the connection to the end of QUIT, in
seconds, and the number of messages listed.

    bench-listing.py HOST PORT USER PASSWORD
"""
import poplib
import sys
import time


def main():
    host, port, user, password = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
    start = time.perf_counter()
    pop = poplib.POP3(host, port)
    pop.user(user)
    pop.pass_(password)
    count, _ = pop.stat()
    for n in range(1, count + 1):
        pop.list(n)
        pop.top(n, 0)
    pop.quit()
    print(f"{time.perf_counter() - start:.6f} {count}")


if __name__ == "__main__":
    main()
