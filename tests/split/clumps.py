"""Pictures of clumps of touching discs on a dark background, with the
true number of objects in each clump.

A clump is one to four discs; a clump of one is a disc or, half the time,
an ellipse up to 2.5 times as long as wide. Radii are 9 to 31 pixels, near
a common size within a clump. Each further disc touches one placed before
it, their centres 0.55 to 0.9 of their radii's sum apart, and lies more
than 0.55 of the radii's sum from every other disc of the clump.

    pictures(seed, count, size)  -> list of Picture
    Picture.image                   BGR, objects red 200 on black
    Picture.clump_of                int32 image: the clump of each object
                                    pixel (1 ..), 0 for background
    Picture.clumps                  list of Clump (index k is clump k + 1)
"""

import dataclasses
import math

import numpy as np

OBJECT_BGR = (60, 60, 200)
SMALLEST_RADIUS = 9
LARGEST_RADIUS = 31
NEAREST = 0.55
FARTHEST = 0.9
GAP = 4  # pixels of background at least between two clumps


@dataclasses.dataclass
class Disc:
    x: float
    y: float
    r: float


@dataclasses.dataclass
class Clump:
    discs: list  # of Disc
    ellipse: tuple = None  # (x, y, half length, half width, angle)
    # The overlap of each further disc with the one it touches: centre
    # distance over the radii's sum.
    overlaps: list = dataclasses.field(default_factory=list)

    @property
    def count(self):
        return 1 if self.ellipse else len(self.discs)


def radius_near(rng, common):
    return float(np.clip(common * rng.uniform(0.85, 1.15),
                         SMALLEST_RADIUS, LARGEST_RADIUS))


def clump_at_origin(rng, discs_wanted):
    common = rng.uniform(SMALLEST_RADIUS, LARGEST_RADIUS)
    if discs_wanted == 1 and rng.random() < 0.5:
        half_width = rng.uniform(SMALLEST_RADIUS, LARGEST_RADIUS / 1.5)
        half_length = half_width * rng.uniform(1.0, 2.5)
        return Clump([Disc(0.0, 0.0, half_length)],
                     (0.0, 0.0, half_length, half_width,
                      rng.uniform(0, math.pi)))
    clump = Clump([Disc(0.0, 0.0, radius_near(rng, common))])
    while len(clump.discs) < discs_wanted:
        r = radius_near(rng, common)
        touched = clump.discs[rng.integers(len(clump.discs))]
        overlap = rng.uniform(NEAREST, FARTHEST)
        apart = overlap * (r + touched.r)
        angle = rng.uniform(0, 2 * math.pi)
        disc = Disc(touched.x + apart * math.cos(angle),
                    touched.y + apart * math.sin(angle), r)
        if all(d is touched or
               math.hypot(d.x - disc.x, d.y - disc.y) > NEAREST * (d.r + r)
               for d in clump.discs):
            clump.discs.append(disc)
            clump.overlaps.append(overlap)
    return clump


def bounds(clump):
    """The clump's enclosing circle about its first disc's centre."""
    first = clump.discs[0]
    return max(math.hypot(d.x - first.x, d.y - first.y) + d.r
               for d in clump.discs)


def shifted(clump, dx, dy):
    discs = [Disc(d.x + dx, d.y + dy, d.r) for d in clump.discs]
    ellipse = None
    if clump.ellipse:
        x, y, a, b, t = clump.ellipse
        ellipse = (x + dx, y + dy, a, b, t)
    return Clump(discs, ellipse, clump.overlaps)


def clump_mask(clump, xs, ys):
    if clump.ellipse:
        x, y, a, b, t = clump.ellipse
        u = (xs - x) * math.cos(t) + (ys - y) * math.sin(t)
        v = -(xs - x) * math.sin(t) + (ys - y) * math.cos(t)
        return (u / a) ** 2 + (v / b) ** 2 <= 1.0
    inside = np.zeros(xs.shape, bool)
    for d in clump.discs:
        inside |= (xs - d.x) ** 2 + (ys - d.y) ** 2 <= d.r ** 2
    return inside


def draw(clump, k, clump_of):
    reach = int(math.ceil(bounds(clump))) + 1
    cx, cy = int(clump.discs[0].x), int(clump.discs[0].y)
    top, left = max(cy - reach, 0), max(cx - reach, 0)
    bottom = min(cy + reach + 1, clump_of.shape[0])
    right = min(cx + reach + 1, clump_of.shape[1])
    ys, xs = np.mgrid[top:bottom, left:right].astype(float)
    window = clump_of[top:bottom, left:right]
    window[clump_mask(clump, xs, ys)] = k


@dataclasses.dataclass
class Picture:
    image: np.ndarray
    clump_of: np.ndarray
    clumps: list


def picture(rng, size=(1600, 1200), margin=2, tries=3000):
    width, height = size
    placed = []  # (x, y, reach)
    clumps = []
    for _ in range(tries):
        clump = clump_at_origin(rng, int(rng.integers(1, 5)))
        reach = bounds(clump)
        x = rng.uniform(reach + margin, width - reach - margin - 1)
        y = rng.uniform(reach + margin, height - reach - margin - 1)
        if any(math.hypot(x - px, y - py) < reach + pr + GAP
               for px, py, pr in placed):
            continue
        placed.append((x, y, reach))
        clumps.append(shifted(clump, x, y))
    clump_of = np.zeros((height, width), np.int32)
    for k, clump in enumerate(clumps, start=1):
        draw(clump, k, clump_of)
    image = np.zeros((height, width, 3), np.uint8)
    image[clump_of > 0] = OBJECT_BGR
    return Picture(image, clump_of, clumps)


def pictures(seed, count, size=(1600, 1200)):
    rng = np.random.default_rng(seed)
    return [picture(rng, size) for _ in range(count)]


def pieces_per_clump(clump_of, centres):
    """How many pieces, by their centres (x, y), fall in each clump; a
    centre off every clump's pixels goes to the nearest clump pixel within
    three pixels, or to none."""
    counts = np.zeros(clump_of.max() + 1, np.int64)
    h, w = clump_of.shape
    for x, y in centres:
        xi, yi = int(round(x)), int(round(y))
        found = 0
        for reach in range(0, 4):
            window = clump_of[max(yi - reach, 0):min(yi + reach + 1, h),
                              max(xi - reach, 0):min(xi + reach + 1, w)]
            ids = window[window > 0]
            if ids.size:
                found = int(np.bincount(ids).argmax())
                break
        counts[found] += 1
    return counts


@dataclasses.dataclass
class Score:
    clumps: int = 0
    right: int = 0
    lone: int = 0
    lone_whole: int = 0
    # (discs, smallest overlap) of each clump of several discs counted
    # wrong, with the count found
    misses: list = dataclasses.field(default_factory=list)

    def add(self, other):
        self.clumps += other.clumps
        self.right += other.right
        self.lone += other.lone
        self.lone_whole += other.lone_whole
        self.misses += other.misses

    def text(self):
        return (f"{self.right} of {self.clumps} clumps right "
                f"({100.0 * self.right / max(self.clumps, 1):.1f} %), "
                f"{self.lone_whole} of {self.lone} lone objects whole "
                f"({100.0 * self.lone_whole / max(self.lone, 1):.1f} %)")


def score(pic, centres):
    counts = pieces_per_clump(pic.clump_of, centres)
    s = Score()
    for k, clump in enumerate(pic.clumps, start=1):
        s.clumps += 1
        found = int(counts[k])
        if found == clump.count:
            s.right += 1
        else:
            s.misses.append((clump.count, min(clump.overlaps, default=1.0),
                             found))
        if clump.count == 1:
            s.lone += 1
            s.lone_whole += found == 1
    return s
