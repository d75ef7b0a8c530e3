#!/usr/bin/python3
"""Reference divisors for the factor tests, from an independent implementation
of Brent's rho search in Python integers. Only the random draws come from GMP
(through gmpy2, Debian's python3-gmpy2): GMP's default generator seeded with 41,
drawn with mpz_urandomm, which is the stream the search starts its attempts from.

Usage: /usr/bin/python3 tests/data/make_factor_cases.py > tests/data/factor_cases.txt
"""
import random
import sys

import gmpy2

C, M, SEED = 1, 7, 41


def brent(n, m=M):
    """Returns (divisor, attempts, backtracks) for the magnitude of n > 1,
    with m steps between two gcds."""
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
                for _ in range(min(m, r - k)):
                    y = f(y)
                    q = q * abs(x - y) % n
                g = gmpy2.gcd(q, n)
                k += m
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


def first_detection_batch(x0, p, limit=400):
    """The batch after which p first divides the running product q, following
    the search's schedule on residues mod p; None if not within limit batches."""
    f = lambda v: (v * v - C) % p
    r, q, y, batch = 1, 1, x0 % p, 0
    while batch < limit:
        x = y
        for _ in range(r):
            y = f(y)
        k = 0
        while k < r:
            for _ in range(min(M, r - k)):
                y = f(y)
                q = q * abs(x - y) % p
            batch += 1
            if q == 0:
                return batch
            k += M
        r *= 2
    return None


def long_divisor_case():
    """A 127-digit n = P * Q whose search returns the 112-digit composite P.
    For one bit length the first draw, and so x0, is the same for every n, so
    the batch at which each prime shows up can be found prime by prime; P is
    the product of primes that all show up in the same batch, none earlier."""
    base = 3 * 10**126
    x0 = (int(gmpy2.mpz_random(gmpy2.random_state(SEED), base)) + 1) % base
    batches = {}
    p = 1000
    while p < 300000:
        p = int(gmpy2.next_prime(p))
        batch = first_detection_batch(x0, p)
        if batch:
            batches.setdefault(batch, []).append(p)
    crowded = max(batches, key=lambda b: len(batches[b]))
    product = 1
    for p in batches[crowded]:
        if len(str(product * p)) > 112:
            break
        product *= p
    q = int(gmpy2.next_prime(base // product))
    while True:
        n = product * q
        if len(str(n)) == 127 and n.bit_length() == base.bit_length() and brent(n)[0] == product:
            return n
        q = int(gmpy2.next_prime(q))


def batch_size_cases(count=6):
    """Composites of a few random primes (Python's generator, seed 1) whose
    divisor would differ with 6 or 8 steps between two gcds."""
    rng = random.Random(1)
    found = []
    while len(found) < count:
        n = 1
        for _ in range(rng.choice([2, 3, 4])):
            n *= int(gmpy2.next_prime(rng.randrange(10, 10 ** rng.choice([2, 3, 4, 5]))))
        g = brent(n)[0]
        if n >= 4 and g != brent(n, 6)[0] and g != brent(n, 8)[0]:
            found.append(n)
    return found


def main():
    small = [n for n in range(4, 400) if not gmpy2.is_prime(n)]
    found = [(n,) + brent(n) for n in small]
    sections = [
        ("named", [4, 15, 12345, 28156293808444714733245429, 1000000016000000063,
                   10**126 * 3 + 3]),  # the last one has 127 digits
        ("more than one attempt", [row[0] for row in found if row[2] > 1][:6]),
        ("backtrack in the successful attempt",
         [row[0] for row in found if row[2] == 1 and row[3] > 0][:6]),
        ("6 or 8 steps per gcd would give another divisor", batch_size_cases()),
        ("127 digits with a 112-digit divisor", [long_divisor_case()]),
    ]
    print("# number divisor")
    print("# made by tests/data/make_factor_cases.py (see its docstring)")
    for label, numbers in sections:
        print(f"# {label}")
        for n in numbers:
            g = brent(n)[0]
            assert n % g == 0 and 1 < g < n
            print(n, g)


if __name__ == "__main__":
    sys.exit(main())
