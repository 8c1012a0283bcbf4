#!/usr/bin/env python3
"""The poplib part of scripts/bench-listing.

Logs in with USER/PASS, sends STAT, then LIST n and TOP n 0 for every message,
and QUIT. Prints the wall time from the connection to the end of QUIT, in
seconds, and the number of messages listed.

    bench-listing.py HOST PORT USER PASSWORD [LIMIT [tls]]

With LIMIT it lists only the first LIMIT messages (all when LIMIT is 0 or
more than there are); with "tls" it speaks TLS from the first byte (pop3s)
and trusts any certificate.

With --slices it lists only when told to, so that the benchmark can
interleave it with another client: it logs in and sends STAT, then reads
lines from standard input, "FIRST LAST" to list those messages and "quit" to
send QUIT and end. After the login and after each line it prints the seconds
that step took.

    bench-listing.py --slices HOST PORT USER PASSWORD
"""
import poplib
import ssl
import sys
import time


def list_messages(pop, first, last):
    for n in range(first, last + 1):
        pop.list(n)
        pop.top(n, 0)


def log_in(host, port, user, password, tls=False):
    if tls:
        context = ssl.create_default_context()
        context.check_hostname = False
        context.verify_mode = ssl.CERT_NONE
        pop = poplib.POP3_SSL(host, int(port), context=context)
    else:
        pop = poplib.POP3(host, int(port))
    pop.user(user)
    pop.pass_(password)
    return pop


def whole_listing(host, port, user, password, limit="0", tls=""):
    start = time.perf_counter()
    pop = log_in(host, port, user, password, tls == "tls")
    count, _ = pop.stat()
    if 0 < int(limit) < count:
        count = int(limit)
    list_messages(pop, 1, count)
    pop.quit()
    print(f"{time.perf_counter() - start:.6f} {count}")


def report(start):
    print(f"{time.perf_counter() - start:.6f}", flush=True)


def slices(host, port, user, password):
    start = time.perf_counter()
    pop = log_in(host, port, user, password)
    pop.stat()
    report(start)
    for line in sys.stdin:
        start = time.perf_counter()
        if line.strip() == "quit":
            pop.quit()
            report(start)
            return
        first, last = (int(word) for word in line.split())
        list_messages(pop, first, last)
        report(start)


def main():
    if sys.argv[1] == "--slices":
        slices(*sys.argv[2:6])
    else:
        whole_listing(*sys.argv[1:7])


if __name__ == "__main__":
    main()
