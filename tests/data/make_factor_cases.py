#!/usr/bin/python3
"""Reference divisors for the factor tests, from an independent implementation
of Brent's rho search in Python integers. Only the random draws come from GMP
(through gmpy2, Debian's python3-gmpy2): GMP's default generator seeded with 41,
drawn with mpz_urandomm, which is the stream the search starts its attempts from.

Usage: /usr/bin/python3 tests/data/make_factor_cases.py > tests/data/factor_cases.txt
"""
import sys

import gmpy2

C, M, SEED = 1, 7, 41


def brent(n):
    """Returns (divisor, attempts, backtracks) for the magnitude of n > 1."""
    state = gmpy2.random_state(SEED)
    f = lambda v: (v * v - C) % n
    x0, attempts, backtracks = 1, 0, 0
    while True:
        attempts += 1
        x0 = (int(gmpy2.mpz_random(state, n)) + x0) % n
        r, q, y, g = 1, 1, x0, 0
        while True:
            x = y
            for _ in range(r):
                y = f(y)
            k = 0
            while True:
                ys = y
                for _ in range(min(M, r - k)):
                    y = f(y)
                    q = q * abs(x - y) % n
                g = gmpy2.gcd(q, n)
                k += M
                if not (k < r and g <= 1):
                    break
            r *= 2
            if g != 1:
                break
        if g == n:
            backtracks += 1
            while True:
                ys = f(ys)
                g = gmpy2.gcd(abs(x - ys), n)
                if g > 1:
                    break
        if g != n:
            return int(g), attempts, backtracks


def main():
    small = [n for n in range(4, 400) if not gmpy2.is_prime(n)]
    found = [(n,) + brent(n) for n in small]
    multi = [row for row in found if row[2] > 1][:6]
    backtracked = [row for row in found if row[2] == 1 and row[3] > 0][:6]
    named = [4, 15, 12345, 28156293808444714733245429, 1000000016000000063,
             10**126 * 3 + 3]  # the last one has 127 digits
    print("# number divisor attempts backtracks")
    print("# made by tests/data/make_factor_cases.py (see its docstring)")
    for label, rows in (("named", [(n,) + brent(n) for n in named]),
                        ("more than one attempt", multi),
                        ("backtrack in the successful attempt", backtracked)):
        print(f"# {label}")
        for n, g, attempts, backtracks in rows:
            assert n % g == 0 and 1 < g < n
            print(n, g, attempts, backtracks)


if __name__ == "__main__":
    sys.exit(main())
