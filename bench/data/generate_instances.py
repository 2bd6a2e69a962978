#!/usr/bin/env python3
"""Writes the generated benchmark instances of this folder (see README.md): bins filled exactly by
construction, so the optimum is the number of bins and equals the bound. Seeded: the files are
the same on every run.

    python3 bench/data/generate_instances.py
"""

import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))


def split_exactly(rng, capacity, parts, low, high):
    """parts sizes in [low, high] summing to capacity, or None."""
    for _ in range(1000):
        sizes = [rng.randint(low, high) for _ in range(parts - 1)]
        last = capacity - sum(sizes)
        if low <= last <= high:
            return sizes + [last]
    return None


def instance(rng, name, capacity, bins, parts_of, low, high):
    sizes = []
    for b in range(bins):
        while True:
            split = split_exactly(rng, capacity, parts_of(rng, b), low, high)
            if split:
                break
        sizes += split
    rng.shuffle(sizes)
    return f"{name} {capacity} {bins}: " + " ".join(map(str, sizes))


def uniform(rng, name, capacity, items, low, high, optimum=0):
    """items sizes drawn uniformly from [low, high], as the class's own generator draws them."""
    sizes = [rng.randint(low, high) for _ in range(items)]
    return f"{name} {capacity} {optimum}: " + " ".join(map(str, sizes))


def write(file, header, lines):
    with open(os.path.join(HERE, file), "w", encoding="utf-8") as out:
        out.write(header)
        out.write("\n".join(lines) + "\n")


def main():
    rng = random.Random(2026)
    write("planted_like.txt",
          "# Planted exact covers in the Scholl class 3 range: bins of 100000, items from 20000 to\n"
          "# 35000, 200 items. Each of 56 bins is cut exactly into 3 or 4 items, so the optimum is\n"
          "# 56 and a plan of 56 bars is an exact cover by full bars (generate_instances.py).\n"
          "# name capacity optimum: item sizes\n",
          [instance(rng, f"planted_{k}", 100000, 56, lambda r, b: 3 if b % 7 < 3 else 4,
                    20000, 35000) for k in range(5)])
    write("ai_like.txt",
          "# Generated in the shape of the AI instances of Delorme, Iori and Martello (many item\n"
          "# sizes, bins filled exactly): bins of 2500, 3 to 4 items a bin, items from 250 to\n"
          "# 1250. Optimum = bin count by construction (generate_instances.py).\n"
          "# name capacity optimum: item sizes\n",
          [instance(rng, f"ai_{bins * 3}", 2500, bins, lambda r, b: 3 + (b % 4 == 0),
                    250, 1250) for bins in (67, 134, 200)])
    scholl = random.Random(3)
    write("scholl3_like.txt",
          "# Drawn as Scholl, Klein and Juergens's class 3 (\"hard\") is: bins of 100000, 200 items\n"
          "# uniform from 20000 to 35000 (generate_instances.py). The optimum is not known by\n"
          "# construction (0): a plan is at it when it meets the bound.\n"
          "# name capacity optimum: item sizes\n",
          [uniform(scholl, f"scholl3_{k}", 100000, 200, 20000, 35000) for k in range(5)])
    write("gi_like.txt",
          "# Generated in the shape of the Gschwind-Irnich instances: bins of 500000 or 1500000,\n"
          "# 1 to 7 pieces a bar, a few hundred bars, filled exactly by construction (optimum =\n"
          "# bin count; generate_instances.py).\n"
          "# name capacity optimum: item sizes\n",
          [instance(rng, f"gi_{capacity // 1000}k_{bins}", capacity, bins,
                    lambda r, b: r.randint(1, 7), capacity // 20, capacity)
           for capacity, bins in ((500000, 150), (1500000, 150), (500000, 400))])
    triplets = random.Random(60)
    write("triplets_like.txt",
          "# Drawn as Falkenauer's triplet classes t249 and t501 are: bins of 1000, each cut exactly\n"
          "# into three items, the first from 380 to 490, the second from 250 to half the rest, the\n"
          "# third the rest; optimum = bins (generate_instances.py).\n"
          "# name capacity optimum: item sizes\n",
          [triplet_instance(triplets, f"triplets_{items}", items // 3) for items in (249, 501)])


def triplet_instance(rng, name, bins):
    sizes = []
    for _ in range(bins):
        first = rng.randint(380, 490)
        second = rng.randint(250, (1000 - first) // 2)
        sizes += [first, second, 1000 - first - second]
    rng.shuffle(sizes)
    return f"{name} 1000 {bins}: " + " ".join(map(str, sizes))


if __name__ == "__main__":
    main()
