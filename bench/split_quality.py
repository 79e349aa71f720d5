"""Touching objects parted on generated clumps (tests/split/clumps.py),
objcount --split beside scikit-image's recipe (distance_transform_edt,
peak_local_max with min_distance, watershed) at several min_distance, and
a flood from the true centres: clumps counted right, lone objects left
whole, and each one's time for four 1600 x 1200 pictures (objcount's a
whole run, decoding and writing included, and what --split adds to it;
the recipe's its computation alone, the pictures already in memory).

    /usr/bin/python3 bench/split_quality.py OBJCOUNT [SEEDS]
"""

import collections
import os
import subprocess
import sys
import tempfile
import time

import cv2
import numpy as np
from scipy import ndimage as ndi
from skimage.feature import peak_local_max
from skimage.measure import regionprops
from skimage.segmentation import watershed

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "split"))
import clumps  # noqa: E402

OBJCOUNT = os.path.abspath(sys.argv[1])
SEEDS = [int(s) for s in (sys.argv[2] if len(sys.argv) > 2 else "1,2,3,4")
         .split(",")]


def centres_of(labels):
    return [(r.centroid[1], r.centroid[0]) for r in regionprops(labels)
            if r.area > 50]


def recipe(min_distance):
    def parted(pic):
        mask = pic.clump_of > 0
        distance = ndi.distance_transform_edt(mask)
        regions, _ = ndi.label(mask)
        peaks = peak_local_max(distance, min_distance=min_distance,
                               labels=regions)
        markers = np.zeros(mask.shape, np.int32)
        markers[tuple(peaks.T)] = np.arange(1, len(peaks) + 1)
        return watershed(-distance, markers, mask=mask)
    return parted


def true_centres(pic):
    mask = pic.clump_of > 0
    markers = np.zeros(mask.shape, np.int32)
    n = 0
    for clump in pic.clumps:
        for d in ([clump.discs[0]] if clump.ellipse else clump.discs):
            n += 1
            markers[int(round(d.y)), int(round(d.x))] = n
    return watershed(-ndi.distance_transform_edt(mask), markers, mask=mask,
                     watershed_line=True)


def timed_run(folder, names, *options):
    env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    subprocess.run(["sync"])
    start = time.perf_counter()
    subprocess.run([OBJCOUNT, *options, "--no-limit", *names],
                   cwd=folder, env=env, capture_output=True, check=True)
    return time.perf_counter() - start


def objcount_run(pictures):
    """The centres found under --split, and the seconds of a whole run with
    it and of one without it on the same pictures, in turn."""
    with tempfile.TemporaryDirectory() as folder:
        names = []
        for i, pic in enumerate(pictures):
            # BMP, as the program's own samples are: a PNG's decoding and
            # its result's encoding would outweigh the counting.
            names.append(f"clumps{i}.bmp")
            cv2.imwrite(os.path.join(folder, names[-1]), pic.image)
        without = timed_run(folder, names)
        seconds = timed_run(folder, names, "--split")
        centres = collections.defaultdict(list)
        name = None
        for line in open(os.path.join(folder, "result(gravity).txt")):
            parts = [p.strip() for p in line.split(",")]
            if len(parts) == 2 and not parts[0].isdigit():
                name = parts[0]
            elif len(parts) == 3 and parts[0].isdigit():
                centres[name].append((float(parts[1]), float(parts[2])))
        return [centres[n] for n in names], seconds, without


def line(what, score, seconds):
    misses = collections.Counter((m[0], m[2]) for m in score.misses)
    print(f"{what:28} {score.text()}   {seconds:.3f} s for four")
    print(f"{'':28} misses (objects, found): "
          + ", ".join(f"{k[0]}->{k[1]}: {v}" for k, v in sorted(misses.items())))


def main():
    sets = [clumps.pictures(seed, 4) for seed in SEEDS]
    total, times, added = clumps.Score(), [], []
    for pictures in sets:
        found, seconds, without = objcount_run(pictures)
        times.append(seconds)
        added.append(seconds - without)
        for pic, centres in zip(pictures, found):
            total.add(clumps.score(pic, centres))
    line("objcount --split", total, float(np.median(times)))
    by_overlap = collections.Counter(
        (m[0], f"{m[1]:.2f}"[:3]) for m in total.misses if m[0] > 1)
    print(f"{'':28} misses (discs, smallest overlap to 0.1): "
          + ", ".join(f"{k[0]} at {k[1]}: {v}"
                      for k, v in sorted(by_overlap.items())))
    print(f"{'':28} of its time, what --split adds (the run less one "
          f"without it): {float(np.median(added)):.3f} s")
    for name, parted in [("flood from the true centres", true_centres)] + [
            (f"recipe min_distance={m}", recipe(m)) for m in (5, 7, 9, 11)]:
        total, times = clumps.Score(), []
        for pictures in sets:
            start = time.perf_counter()
            labels = [parted(pic) for pic in pictures]
            times.append(time.perf_counter() - start)
            for pic, lab in zip(pictures, labels):
                total.add(clumps.score(pic, centres_of(lab)))
        line(name, total, float(np.median(times)))


main()
