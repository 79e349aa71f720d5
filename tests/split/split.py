"""Whole runs with --split over made-up pictures whose true objects are
known (clumps.py), held to those truths, never to the program's output:

- clumps of two, three and four discs at several overlaps, each counted as
  its discs; lone discs and ellipses never split; a dumbbell with a thin
  neck is two, a ring is one;
- with --exclude-edges a disc cut by the border goes, its neighbour stays;
  --fill-holes parts the filled clump; --min-area judges each piece; past
  254 pieces the limit holds, and --no-limit counts them all;
- the table's pieces are numbered in scan order, their areas add up to the
  clump's less its lines;
- on sixteen generated pictures, at least 95 % of clumps and 99 % of lone
  objects counted right.

    python3 split.py OBJCOUNT SCRATCH_FOLDER
"""

import collections
import csv
import math
import os
import subprocess
import sys

import cv2
import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.dirname(HERE)]
import clumps  # noqa: E402
from checks import exit_if_failed, expect, fail  # noqa: E402

OBJCOUNT, SCRATCH = sys.argv[1], sys.argv[2]
GRAVITY_REPORT = "result(gravity).txt"
COUNT_REPORT = "result(number of samples).txt"


def run(folder, pictures, *options):
    env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    return subprocess.run([OBJCOUNT, *options, "--", *pictures], cwd=folder,
                          env=env, capture_output=True, text=True)


def centres_by_picture(folder):
    """The centres of each picture's regions, from the centroid report."""
    centres = collections.defaultdict(list)
    picture = None
    with open(os.path.join(folder, GRAVITY_REPORT)) as report:
        for line in report.read().splitlines():
            parts = [p.strip() for p in line.split(",")]
            if len(parts) == 2 and not parts[0].isdigit():
                picture = parts[0]
            elif len(parts) == 3 and parts[0].isdigit():
                centres[picture].append((float(parts[1]), float(parts[2])))
    return centres


def count_pieces(name, pic, options=(), code=0):
    """Runs objcount on `pic` alone; the pieces found in each clump."""
    folder = os.path.join(SCRATCH, name)
    os.makedirs(folder, exist_ok=True)
    cv2.imwrite(os.path.join(folder, "clumps.png"), pic.image)
    done = run(folder, ["clumps.png"], "--split", *options)
    expect(f"{name}: exit status", code, done.returncode)
    if done.returncode != 0:
        return None
    centres = centres_by_picture(folder)["clumps.png"]
    return clumps.pieces_per_clump(pic.clump_of, centres)


def drawn(clump_list, size):
    """A picture of the clumps as given, with their true counts."""
    width, height = size
    clump_of = np.zeros((height, width), np.int32)
    for k, clump in enumerate(clump_list, start=1):
        clumps.draw(clump, k, clump_of)
    image = np.zeros((height, width, 3), np.uint8)
    image[clump_of > 0] = clumps.OBJECT_BGR
    return clumps.Picture(image, clump_of, clump_list)


def chain(x, y, r, overlap, count, turn):
    """`count` discs of radius r, each `overlap` of the radii's sum from
    the one before, turning by `turn` radians at each."""
    discs = [clumps.Disc(x, y, r)]
    angle = 0.0
    while len(discs) < count:
        last = discs[-1]
        discs.append(clumps.Disc(last.x + overlap * 2 * r * math.cos(angle),
                                 last.y + overlap * 2 * r * math.sin(angle),
                                 r))
        angle += turn
    return clumps.Clump(discs, overlaps=[overlap] * (count - 1))


def in_a_grid(clump_list, cell):
    """The clumps placed one to a cell, left to right, top to bottom."""
    placed = []
    per_row = 8
    for k, clump in enumerate(clump_list):
        first = clump.discs[0]
        dx = cell * (k % per_row) + cell / 3 - first.x
        dy = cell * (k // per_row) + cell / 3 - first.y
        placed.append(clumps.shifted(clump, dx, dy))
    rows = (len(clump_list) + per_row - 1) // per_row
    return drawn(placed, (cell * per_row, cell * rows))


def check_each_clump(name, pic, options=()):
    counts = count_pieces(name, pic, options)
    if counts is None:
        return
    for k, clump in enumerate(pic.clumps, start=1):
        shape = (f"{len(clump.discs)} discs at {min(clump.overlaps):.2f}"
                 if clump.overlaps else "a lone object")
        expect(f"{name}: clump {k} ({shape})", clump.count, int(counts[k]))


def clumps_at_overlaps():
    shapes = []
    for overlap in (0.6, 0.75, 0.9):
        for r in (12, 24):
            shapes.append(chain(0, 0, r, overlap, 2, 0))
            shapes.append(chain(0, 0, r, overlap, 3, 0))            # a row
            shapes.append(chain(0, 0, r, overlap, 4, math.pi / 4))  # a bend
    # Three or four discs each touching two others meet in a hollow that
    # neither the distance nor the outline shows at heavy overlap: these
    # are parted where they overlap less.
    for r in (12, 24):
        shapes.append(chain(0, 0, r, 0.9, 3, 2 * math.pi / 3))  # a triangle
        shapes.append(chain(0, 0, r, 0.9, 4, math.pi / 2))      # a square
    check_each_clump("overlaps", in_a_grid(shapes, 200))


def lone_objects():
    shapes = [clumps.Clump([clumps.Disc(0, 0, r)]) for r in (9, 15, 23, 31)]
    for ratio in (1.3, 1.8, 2.5):
        for half_width in (9, 14, 20):
            for angle in (0.0, 0.5, 1.2):
                length = half_width * ratio
                shapes.append(clumps.Clump(
                    [clumps.Disc(0, 0, length)],
                    (0, 0, length, half_width, angle)))
    check_each_clump("lone objects", in_a_grid(shapes, 140))


def regions_found(name, image):
    """How many regions objcount --split counts in a picture."""
    folder = os.path.join(SCRATCH, name)
    os.makedirs(folder, exist_ok=True)
    cv2.imwrite(os.path.join(folder, "shape.png"), image)
    done = run(folder, ["shape.png"], "--split")
    expect(f"{name}: exit status", 0, done.returncode)
    return len(centres_by_picture(folder)["shape.png"])


def dumbbell_and_ring():
    red = clumps.OBJECT_BGR
    for neck in (2, 4):
        image = np.zeros((120, 240, 3), np.uint8)
        cv2.circle(image, (50, 60), 30, red, cv2.FILLED)
        cv2.circle(image, (170, 60), 30, red, cv2.FILLED)
        cv2.rectangle(image, (75, 60 - neck // 2), (145, 60 + neck // 2), red,
                      cv2.FILLED)
        expect(f"a dumbbell with a neck {neck + 1} px thick", 2,
               regions_found(f"dumbbell{neck}", image))
    for inner in (20, 38):
        image = np.zeros((140, 140, 3), np.uint8)
        cv2.circle(image, (70, 70), 60, red, cv2.FILLED)
        cv2.circle(image, (70, 70), inner, (0, 0, 0), cv2.FILLED)
        expect(f"a ring of radii {inner} and 60", 1,
               regions_found(f"ring{inner}", image))


def at_the_border():
    # A pair whose left disc is cut by the picture's left edge.
    pair = chain(8, 60, 20, 0.7, 2, 0)
    pic = drawn([pair], (120, 120))
    counts = count_pieces("border", pic, ["--exclude-edges"])
    if counts is not None:
        expect("--exclude-edges: the neighbour of a cut disc", 1,
               int(counts[1]))
        folder = os.path.join(SCRATCH, "border")
        (x, _), = centres_by_picture(folder)["clumps.png"]
        expect("--exclude-edges: the piece kept is the inner disc", True,
               x > 30)


def with_holes_and_sizes():
    # Two overlapping discs, one with a hole: filled, then parted in two,
    # each piece holding its disc's area.
    pair = chain(60, 60, 24, 0.7, 2, 0)
    pic = drawn([pair], (200, 120))
    cv2.circle(pic.image, (60, 60), 6, (0, 0, 0), cv2.FILLED)
    folder = os.path.join(SCRATCH, "holes")
    os.makedirs(folder, exist_ok=True)
    cv2.imwrite(os.path.join(folder, "holes.png"), pic.image)
    done = run(folder, ["holes.png"], "--split", "--fill-holes", "--table",
               "pieces.csv")
    expect("--fill-holes: exit status", 0, done.returncode)
    if done.returncode == 0:
        rows = list(csv.DictReader(open(os.path.join(folder, "pieces.csv"))))
        expect("--fill-holes: pieces", 2, len(rows))
        whole = int(np.count_nonzero(pic.clump_of))
        areas = sorted(int(row["area"]) for row in rows)
        expect("--fill-holes: the hole is part of its piece", True,
               all(a > math.pi * 24 ** 2 * 0.6 for a in areas))
        line = whole - sum(areas)
        expect("--fill-holes: the pieces are the clump less one line", True,
               0 < line <= 2 * 2 * 24)
    # A large disc and a small one: the small piece is judged alone.
    big = clumps.Disc(60, 60, 26)
    small = clumps.Disc(60 + 0.8 * (26 + 10), 60, 10)
    pic = drawn([clumps.Clump([big, small], overlaps=[0.8])], (200, 120))
    counts = count_pieces("sizes", pic, ["--min-area", "400"])
    if counts is not None:
        expect("--min-area: the small piece is not counted", 1,
               int(counts[1]))


def past_the_limit():
    pairs = [chain(0, 0, 10, 0.75, 2, 0) for _ in range(140)]  # 280 pieces
    pic = in_a_grid(pairs, 60)
    count_pieces("limit", pic, ["--limit"], code=1)
    counts = count_pieces("no limit", pic, [])
    if counts is not None:
        expect("--no-limit: pieces of 140 pairs", 280, int(counts[1:].sum()))


def table_order():
    # Pieces are numbered in the scan order of their first pixels: a row
    # of three discs comes out left to right, a column top to bottom.
    folder = os.path.join(SCRATCH, "order")
    os.makedirs(folder, exist_ok=True)
    pic = drawn([chain(30, 40, 15, 0.75, 3, 0),
                 chain(150, 30, 15, 0.75, 3, math.pi / 2)], (220, 140))
    cv2.imwrite(os.path.join(folder, "order.png"), pic.image)
    done = run(folder, ["order.png"], "--split", "--table", "order.csv")
    expect("order: exit status", 0, done.returncode)
    if done.returncode != 0:
        return
    rows = list(csv.DictReader(open(os.path.join(folder, "order.csv"))))
    got = [(int(r["top"]), int(r["left"])) for r in rows]
    expect("order: six pieces", 6, len(got))
    tops = [top for top, _ in got]
    expect("order: numbered by their first rows", sorted(tops), tops)


def generated_pictures():
    pictures = []
    for seed in (1, 2, 3, 4):
        pictures += clumps.pictures(seed, 4)
    folder = os.path.join(SCRATCH, "generated")
    os.makedirs(folder, exist_ok=True)
    names = []
    for i, pic in enumerate(pictures):
        names.append(f"clumps{i}.png")
        cv2.imwrite(os.path.join(folder, names[-1]), pic.image)
    done = run(folder, names, "--split", "--no-limit")
    expect("generated: exit status", 0, done.returncode)
    if done.returncode != 0:
        return
    centres = centres_by_picture(folder)
    total = clumps.Score()
    for name, pic in zip(names, pictures):
        total.add(clumps.score(pic, centres[name]))
    print("generated:", total.text())
    expect("generated: at least 95 % of clumps right", True,
           total.right >= 0.95 * total.clumps)
    expect("generated: at least 99 % of lone objects whole", True,
           total.lone_whole >= 0.99 * total.lone)


def count_of(folder, picture):
    with open(os.path.join(folder, COUNT_REPORT)) as report:
        for line in report.read().splitlines()[1:]:
            name, count = line.rsplit(", ", 1)
            if name == picture:
                return int(count)
    return None


def coins_region_by_region():
    """scikit-image's coins at --red auto, as README tells it: 101 regions
    under --split, 33 under --fill-holes --split; and each region (the
    library's 4-connected components of the same threshold) parted alone
    gives the same pieces as all of them side by side, some touching at
    corners."""
    from skimage import data
    folder = os.path.join(SCRATCH, "coins")
    os.makedirs(folder, exist_ok=True)
    coins = data.coins()
    cv2.imwrite(os.path.join(folder, "coins.png"), coins)
    for options, wanted in ((("--split",), 101),
                            (("--fill-holes", "--split"), 33)):
        done = run(folder, ["coins.png"], "--red", "auto", *options)
        expect(f"coins {' '.join(options)}: exit status", 0, done.returncode)
        expect(f"coins {' '.join(options)}: regions", wanted,
               count_of(folder, "coins.png"))
    level = int(done.stderr.split("red is ")[1].split(" ")[0])
    count, labels = cv2.connectedComponents((coins >= level).astype(np.uint8),
                                            connectivity=4)
    names = []
    for k in range(1, count):
        if (labels == k).sum() <= 50:  # no piece of it could count
            continue
        names.append(f"region{k}.png")
        cv2.imwrite(os.path.join(folder, names[-1]),
                    np.where(labels == k, 255, 0).astype(np.uint8))
    done = run(folder, names, "--split", "--no-limit")
    expect("coins region by region: exit status", 0, done.returncode)
    expect("coins region by region: pieces", 101,
           sum(count_of(folder, name) for name in names))


def main():
    for case in (clumps_at_overlaps, lone_objects, dumbbell_and_ring,
                 at_the_border, with_holes_and_sizes, past_the_limit,
                 table_order, generated_pictures, coins_region_by_region):
        case()
    exit_if_failed()
    print("all cases pass")


main()
