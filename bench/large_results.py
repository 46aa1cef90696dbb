#!/usr/bin/env python3
"""Writes the large results file of the reader benchmark, the same bytes on every run.

An L50_5_11 experiment (eleven five-level factors, mean response) and its results sheet as a
simulation study writes one: 50 runs of 20,000 replicates each, values about 40 with five or
six decimals, about 9.6 MB of CSV. The replicates' spread gives the default analysis its
within-run error.

Usage: bench/large_results.py FOLDER   (writes FOLDER/exp.toml and FOLDER/res.csv)
"""
import os
import random
import sys

RUNS = 50
REPLICATES = 20000


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    factors = "".join(f'[[factors]]\nname = "X{c}"\ncolumn = {c}\nlevels = [1, 2, 3, 4, 5]\n' for c in range(1, 12))
    with open(os.path.join(folder, "exp.toml"), "w", newline="\n") as f:
        f.write('title = "Simulation study, 20,000 replicates per run"\narray = "L50_5_11"\nresponse = "mean"\n'
                + factors)
    rng = random.Random(REPLICATES)  # random.Random's Mersenne twister and gauss are fixed by seed
    with open(os.path.join(folder, "res.csv"), "w", newline="\n") as f:
        f.write("run," + ",".join(f"y{r}" for r in range(1, REPLICATES + 1)) + "\n")
        for run in range(1, RUNS + 1):
            centre = 40 + run % 7
            f.write(str(run) + "," + ",".join(f"{rng.gauss(centre, 3):.{5 + r % 2}f}" for r in range(REPLICATES))
                    + "\n")


if __name__ == "__main__":
    main()
