"""Whole runs with --table, --summary and the rules that leave regions out, each held
to a second computation of its own: NumPy, SciPy's hole filling and the
library's connectedComponentsWithStats over the same pictures, with the
regions numbered in the scan order of their first pixels.

Every column of the table is checked: area, centre, box and colour exactly
(to the three decimals written); perimeter within 3.5 % of the true length
of discs and squares, and near scikit-image's estimate on other shapes;
circularity from area and perimeter; the mean, min, max and sum of the
value the level was applied to. The reports and the result pictures are
held to the same regions, and so is each picture's row of the summary.

The values are computed here as the options define them: a component, the
library's own cvtColor for grey, the largest component, a stain's amount
by colour deconvolution with scikit-image's matrix, and HSV ranges in
exact integer arithmetic. Pictures of 16 bits a channel (PNG and TIFF,
12-bit values among them) are held to the same computation in their own
units, Otsu's level over all 65536 values, and each to its 8-bit twin.

    python3 table.py OBJCOUNT SCRATCH_FOLDER
"""

import csv
import math
import os
import subprocess
import sys

import cv2
import numpy as np
import tifffile
from PIL import Image
from scipy import ndimage
from skimage import color, data, measure

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from checks import exit_if_failed, fail  # noqa: E402

OBJCOUNT, SCRATCH = sys.argv[1], sys.argv[2]
RNG = np.random.default_rng(40)


# Made-up pictures: each shape is drawn with a colour of its own and its
# true perimeter where it has one (None elsewhere; RAGGED where the regions
# are so ragged that no estimate of their perimeters is near another).
RAGGED = "ragged"


def disc(canvas, cx, cy, r, colour, shapes):
    rows, cols = np.mgrid[0:canvas.shape[0], 0:canvas.shape[1]]
    canvas[(cols - cx) ** 2 + (rows - cy) ** 2 <= r * r] = colour
    shapes.append((cx, cy, 2 * math.pi * r))


def square(canvas, left, top, side, colour, shapes):
    canvas[top:top + side, left:left + side] = colour
    shapes.append((left + (side - 1) / 2, top + (side - 1) / 2, 4 * side))


def ellipse(canvas, cx, cy, a, b, colour):
    rows, cols = np.mgrid[0:canvas.shape[0], 0:canvas.shape[1]]
    canvas[((cols - cx) / a) ** 2 + ((rows - cy) / b) ** 2 <= 1] = colour


def colour_of(k):
    return (60 + (37 * k) % 190, (91 * k) % 256, (53 * k) % 256)  # RGB


def discs_and_squares():
    """Discs of radius 10 to 34 centred on pixels and between them, and
    squares of 40 to 80, with their true perimeters; regions of the sizes
    the rules are set at."""
    canvas = np.zeros((700, 900, 3), np.uint8)
    shapes = []
    k = 0
    for row in range(4):
        for col in range(6):
            r = 10 + 4 * col + RNG.uniform(0, 1) * (row > 0)
            cx = 45 + 80 * col + (0 if row == 0 else RNG.uniform(0, 1))
            cy = 45 + 80 * row + (0 if row < 2 else RNG.uniform(0, 1))
            disc(canvas, cx, cy, r, colour_of(k), shapes)
            k += 1
    for n, side in enumerate((40, 47, 55, 64, 80)):
        square(canvas, 20 + 170 * n, 380 + 3 * n, side, colour_of(k), shapes)
        k += 1
    # At the sizes' edges: 3000 pixels (--max-area 3000 keeps it), 50
    # (erased) and 51 (kept).
    canvas[520:570, 20:80] = colour_of(k)
    canvas[520:525, 120:130] = colour_of(k + 1)
    canvas[520:523, 160:177] = colour_of(k + 2)
    return canvas, shapes


def mixed_shapes():
    """Ellipses, regions touching each border, a ring around a disc, a
    ring cut by the border, a ring open at a diagonal, specks."""
    canvas = np.zeros((300, 400, 3), np.uint8)
    ellipse(canvas, 80, 70, 40, 18, (200, 120, 30))
    ellipse(canvas, 200, 80, 15, 45, (90, 220, 140))
    canvas[0:20, 150:190] = (120, 40, 250)    # top
    canvas[280:300, 10:60] = (250, 250, 250)  # bottom
    canvas[120:170, 0:25] = (77, 66, 55)      # left
    canvas[200:260, 385:400] = (140, 0, 0)    # right
    rows, cols = np.mgrid[0:300, 0:400]
    d2 = (cols - 300) ** 2 + (rows - 180) ** 2
    canvas[(d2 <= 55 ** 2) & (d2 > 40 ** 2)] = (230, 100, 100)  # ring
    canvas[d2 <= 22 ** 2] = (100, 230, 60)                      # inside
    d2 = (cols - 40) ** 2 + (rows - 200) ** 2  # a ring cut by the border
    canvas[(d2 <= 45 ** 2) & (d2 > 30 ** 2)] = (180, 180, 40)
    for k in range(12):
        canvas[140 + 3 * k, 120 + 2 * k] = (255, 255, 255)
    # A square ring whose corner a diagonal line of background crosses: its
    # inside reaches the border 8-connected, so it is no hole.
    canvas[195:260, 110:175] = (60, 200, 200)
    canvas[201:254, 116:169] = 0
    for k in range(8):
        canvas[195 + k, 110 + k] = 0
    return canvas, None


def grey_picture():
    canvas = np.zeros((200, 260), np.uint8)
    for k, level in enumerate((41, 90, 160, 255)):
        square(canvas, 10 + 60 * k, 30 + 10 * k, 30 + 5 * k, level, [])
    ellipse(canvas, 130, 160, 60, 20, 77)
    return canvas, None


def one_channel_objects():
    """Discs in pure blue, squares in pure green, ellipses in red, and a
    grey ramp: each channel holds its own objects alone."""
    canvas = np.zeros((240, 320, 3), np.uint8)
    for k in range(4):
        disc(canvas, 30 + 70 * k, 40, 12 + 3 * k, (0, 0, 90 + 40 * k), [])
        square(canvas, 20 + 70 * k, 90, 25 + 4 * k, (0, 80 + 50 * k, 0), [])
        ellipse(canvas, 40 + 70 * k, 170, 20, 8 + 2 * k, (70 + 60 * k, 0, 0))
    canvas[215:235, :] = np.arange(320, dtype=np.uint8)[:, None] * 255 // 319
    return canvas, None


def hue_wheel():
    """Every hue at full and half saturation, bright and dim, with grey
    patches, which have no hue."""
    hsv = np.zeros((180, 360, 3), np.uint8)
    hsv[..., 0] = np.arange(360)[None, :] // 2  # the library's half degrees
    hsv[:90, :, 1] = 255
    hsv[90:, :, 1] = 128
    hsv[..., 2] = np.where((np.arange(180) // 45) % 2 == 0, 250, 120)[:, None]
    rgb = cv2.cvtColor(hsv, cv2.COLOR_HSV2RGB)
    rgb[60:120, 100:160] = (128, 128, 128)
    rgb[60:120, 200:260] = (255, 255, 255)
    return rgb, RAGGED


def stained_tissue():
    """scikit-image's immunohistochemistry picture: brown DAB among blue
    hematoxylin on a pale ground."""
    return data.immunohistochemistry(), RAGGED


def specks(columns, rows, step=2):
    canvas = np.zeros((rows * step, columns * step, 3), np.uint8)
    canvas[::step, ::step] = (220, 10, 10)
    return canvas, None


def widened(picture, bits):
    """An 8-bit picture in 16 bits: each value v as v * 257 (bits 16) or
    v * 16 (bits 12), plus noise that stays below the next step (and
    65535), so that a level L of the 8-bit twin is L * 257 or L * 16
    here."""
    pixels, shapes = picture
    step = 257 if bits == 16 else 16
    noise = RNG.integers(0, step, pixels.shape)
    wide = np.minimum(pixels.astype(np.int64) * step + noise, 65535)
    return wide.astype(np.uint16), shapes


def picture_name(n, pixels):
    """8-bit pictures are BMPs, 16-bit ones PNGs and TIFFs in turn."""
    if pixels.dtype == np.uint8:
        return f"Sample{n}.bmp"
    return f"Sample{n}.png" if n % 2 == 0 else f"Sample{n}.tif"


def save(folder, pictures):
    os.makedirs(folder, exist_ok=True)
    for n, (pixels, _) in enumerate(pictures):
        path = os.path.join(folder, picture_name(n, pixels))
        if pixels.dtype == np.uint8:
            Image.fromarray(pixels).save(path)
        elif path.endswith(".png"):
            cv2.imwrite(path, pixels if pixels.ndim == 2 else pixels[..., ::-1])
        else:
            tifffile.imwrite(path, pixels,
                             photometric="minisblack" if pixels.ndim == 2
                             else "rgb")


def run(folder, options, pictures=()):
    environment = {k: v for k, v in os.environ.items()
                   if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    names = [picture_name(n, pixels) for n, (pixels, _) in enumerate(pictures)]
    if all(name.endswith(".bmp") for name in names):
        names = []  # the four samples of the folder
    return subprocess.run([OBJCOUNT, *options, "--table", "objects.csv",
                           "--summary", "summary.csv", "--", *names],
                          cwd=folder, capture_output=True, text=True,
                          env=environment, stdin=subprocess.DEVNULL,
                          timeout=300)


# The second computation.

OPTICAL_DENSITY = np.array([-math.log10(max(v / 255, 1e-6))
                            for v in range(256)])
WIDE_OPTICAL_DENSITY = -np.log10(np.maximum(np.arange(65536) / 65535, 1e-6))
STAINS = ("hematoxylin", "eosin", "dab")


def as_rgb(pixels):
    if pixels.ndim == 2:
        pixels = np.stack([pixels] * 3, axis=2)
    return pixels.astype(np.int64)


def stain_amount(pixels, stain):
    """The stain's density c from the optical densities of red, green and
    blue times its column of hed_from_rgb, 0 where negative, shown as
    floor(255 (1 - 10^-c) + 0.5)."""
    k = STAINS.index(stain)
    rgb = as_rgb(pixels)
    m = color.hed_from_rgb
    wide = pixels.dtype == np.uint16
    density = WIDE_OPTICAL_DENSITY if wide else OPTICAL_DENSITY
    scale = 65535 if wide else 255
    c = (density[rgb[..., 0]] * m[0, k]
         + density[rgb[..., 1]] * m[1, k]
         + density[rgb[..., 2]] * m[2, k])
    c = np.maximum(c, 0)
    return np.floor(scale * (1 - 10.0 ** -c) + 0.5).astype(np.int64)


def channel_values(pixels, channel):
    rgb = as_rgb(pixels)
    if channel in ("red", "green", "blue"):
        return rgb[..., ("red", "green", "blue").index(channel)]
    if channel == "max":
        return rgb.max(axis=2)
    if channel == "grey":
        if pixels.ndim == 2:
            return pixels.astype(np.int64)
        return cv2.cvtColor(np.ascontiguousarray(pixels[:, :, ::-1]),
                            cv2.COLOR_BGR2GRAY).astype(np.int64)
    return stain_amount(pixels, channel)


def in_range(pixels, hue=None, saturation=None, brightness=None):
    """HSV's hexcone compared without dividing: h = numerator / spread."""
    rgb = as_rgb(pixels)
    r, g, b = rgb[..., 0], rgb[..., 1], rgb[..., 2]
    largest, least = rgb.max(axis=2), rgb.min(axis=2)
    spread = largest - least
    inside = np.ones(largest.shape, bool)
    if brightness:
        inside &= (largest >= brightness[0]) & (largest <= brightness[1])
    if saturation:
        scaled = 255 * spread
        inside &= np.where(largest == 0, saturation[0] == 0,
                           (scaled >= saturation[0] * largest)
                           & (scaled <= saturation[1] * largest))
    if hue:
        numerator = np.where(
            largest == r, 60 * (g - b) + np.where(g < b, 360 * spread, 0),
            np.where(largest == g, 60 * (b - r) + 120 * spread,
                     60 * (r - g) + 240 * spread))
        low, high = hue[0] * spread, hue[1] * spread
        within = ((numerator >= low) | (numerator <= high) if hue[0] > hue[1]
                  else (numerator >= low) & (numerator <= high))
        inside &= (spread > 0) & within
    return inside


def check_hue_against_scikit_image():
    """The exact hue of in_range is scikit-image's rgb2hsv hue wherever
    that has one (its hue is 0 where ours is none)."""
    rgb = as_rgb(hue_wheel()[0])
    r, g, b = rgb[..., 0], rgb[..., 1], rgb[..., 2]
    largest, spread = rgb.max(axis=2), np.ptp(rgb, axis=2)
    numerator = np.where(
        largest == r, 60 * (g - b) + np.where(g < b, 360 * spread, 0),
        np.where(largest == g, 60 * (b - r) + 120 * spread,
                 60 * (r - g) + 240 * spread))
    has_hue = spread > 0
    ours = numerator[has_hue] / spread[has_hue]
    theirs = color.rgb2hsv(hue_wheel()[0])[..., 0][has_hue] * 360
    if np.max(np.abs(ours - theirs)) > 1e-9:
        fail("the hue of the second computation is not scikit-image's")


def check_stains_against_scikit_image():
    """The density of stain_amount is six times scikit-image's rgb2hed on
    its immunohistochemistry picture, and the amounts agree but for a
    density that rounds the other way in the last bits."""
    pixels = stained_tissue()[0]
    theirs = color.rgb2hed(pixels) * 6
    for k, stain in enumerate(STAINS):
        ours = stain_amount(pixels, stain)
        from_theirs = np.floor(255 * (1 - 10.0 ** -theirs[..., k]) + 0.5)
        if np.count_nonzero(ours != from_theirs) > 0.0001 * ours.size:
            fail(f"{stain}: the second computation is not scikit-image's")


def wide_otsu_level(values):
    """Otsu's level over every 16-bit value, from whole sums: the smallest
    t of largest n0 n1 (s0 / n0 - s1 / n1)^2, and the level t + 1."""
    counts = np.bincount(values.ravel(), minlength=65536).astype(np.int64)
    if np.count_nonzero(counts) < 2:
        return None
    v = np.arange(65536, dtype=np.int64)
    n0, s0 = np.cumsum(counts)[:-1], np.cumsum(counts * v)[:-1]
    n1, s1 = counts.sum() - n0, (counts * v).sum() - s0
    apart = n0 > 0
    apart &= n1 > 0
    t = np.nonzero(apart)[0]
    between = s0[t] / n0[t] - s1[t] / n1[t]
    sigma = (n0[t] * n1[t]).astype(np.float64) * between * between
    return int(t[np.argmax(sigma)]) + 1


def level_of(pixels, channel="red", level=40, dark=False):
    """The level in force: Otsu's over the values where it is "auto"."""
    if level != "auto":
        return level
    return wide_otsu_level(channel_values(pixels, channel))


def object_mask(pixels, channel="red", level=40, dark=False, ranges=None):
    if ranges:
        return in_range(pixels, **ranges), as_rgb(pixels).max(axis=2)
    values = channel_values(pixels, channel)
    level = level_of(pixels, channel, level, dark)
    return (values < level) if dark else (values >= level), values


def expected_regions(pixels, min_area=50, max_area=None, edges=False,
                     fill=False, **value):
    mask, _ = object_mask(pixels, **value)
    if fill:
        mask = ndimage.binary_fill_holes(mask, structure=np.ones((3, 3)))
    count, labels, stats, _ = cv2.connectedComponentsWithStats(
        mask.astype(np.uint8), connectivity=4, ltype=cv2.CV_32S)
    present, at = np.unique(labels.ravel(), return_index=True)
    first = np.zeros(count, np.int64)
    first[present] = at
    height, width = mask.shape
    kept = []
    for c in range(1, count):
        left, top, w, h, area = stats[c]
        if area <= min_area or (max_area is not None and area > max_area):
            continue
        if edges and (left == 0 or top == 0 or left + w == width
                      or top + h == height):
            continue
        kept.append((first[c], c))
    kept.sort()
    return labels, stats, [c for _, c in kept]


def label_sums(pixels, labels, values):
    """Per label: the sums of columns, rows, each colour component and the
    values."""
    rows, cols = np.indices(labels.shape)
    flat = labels.ravel()
    colour = pixels.reshape(-1, 1 if pixels.ndim == 2 else 3)
    sums = {"x": np.bincount(flat, cols.ravel()),
            "y": np.bincount(flat, rows.ravel()),
            "mean": np.bincount(flat, values.ravel().astype(np.float64))}
    for k, name in enumerate(("red", "green", "blue")):
        component = colour[:, min(k, colour.shape[1] - 1)].astype(np.float64)
        sums[name] = np.bincount(flat, component)
    return sums


def value_extremes(labels, values, c):
    inside = values[labels == c]
    return int(inside.min()), int(inside.max()), int(inside.sum())


def expected_row(sums, stats, c, labels, values):
    left, top, w, h, area = stats[c]
    row = {"area": area, "left": left, "top": top, "width": w, "height": h}
    for name, total in sums.items():
        row[name] = total[c] / area
    row["min"], row["max"], row["sum"] = value_extremes(labels, values, c)
    return row


def region_mask(labels, stats, c):
    left, top, w, h, _ = stats[c]
    return labels[top:top + h, left:left + w] == c, left, top


def check_row(where, row, want):
    for column in ("area", "left", "top", "width", "height", "min", "max",
                   "sum"):
        if int(row[column]) != int(want[column]):
            fail(f"{where}: {column} {row[column]}, not {want[column]}")
    for column in ("x", "y", "red", "green", "blue", "mean"):
        if row[column] != f"{want[column]:.3f}":
            fail(f"{where}: {column} {row[column]}, not {want[column]:.3f}")
    area, perimeter = int(row["area"]), float(row["perimeter"])
    circularity = 1.0 if perimeter == 0 else min(
        1.0, 4 * math.pi * area / perimeter ** 2)
    if abs(float(row["circularity"]) - circularity) > 0.0006:
        fail(f"{where}: circularity {row['circularity']} for area {area}, "
             f"perimeter {perimeter}")


def check_perimeters(where, rows, labels, stats, order, shapes):
    """Against the true length of made-up shapes; against scikit-image's
    estimate of an outer boundary on others."""
    for row, c in zip(rows, order):
        truth = None
        for cx, cy, length in shapes or []:
            if labels[int(round(cy)), int(round(cx))] == c:
                truth = length
        perimeter = float(row["perimeter"])
        if truth is not None:
            if abs(perimeter / truth - 1) > 0.035:
                fail(f"{where}: label {row['label']}: perimeter {perimeter}, "
                     f"true {truth:.3f}")
            continue
        if int(row["area"]) == 1:
            if perimeter != 0:
                fail(f"{where}: a lone pixel's perimeter {perimeter}")
            continue
        region = np.pad(region_mask(labels, stats, c)[0], 1)
        outer = ndimage.binary_fill_holes(region, structure=np.ones((3, 3)))
        theirs = measure.perimeter(outer)
        if int(row["area"]) > 200 and abs(perimeter / theirs - 1) > 0.10:
            fail(f"{where}: label {row['label']}: perimeter {perimeter}, "
                 f"scikit-image {theirs:.3f}")


def check_reports(where, folder, n, name, sums, stats, order):
    text = open(os.path.join(folder, "result(gravity).txt")).read()
    blocks = text.split("\n\n")
    lines = blocks[n].strip().split("\n")
    if lines[0] != f"{name}, {len(order)}":
        fail(f"{where}: report head {lines[0]!r}, {len(order)} regions")
        return
    for line, c in zip(lines[2:], order):
        area = stats[c][cv2.CC_STAT_AREA]
        want = f"{int(sums['x'][c]) // area}, {int(sums['y'][c]) // area}"
        if line.split(", ", 1)[1] != want:
            fail(f"{where}: report line {line!r}, centre {want}")
            return


def check_result_picture(where, folder, n, labels, order):
    """Pure white only over counted regions, and over every counted region
    that its number and mark cannot cover."""
    result = np.array(Image.open(os.path.join(folder, f"Result{n}.bmp")))
    white = np.all(result == 255, axis=2)
    counted = np.isin(labels, order)
    if np.any(white & ~counted):
        fail(f"{where}: Result{n}.bmp white outside the counted regions")
    shown = set(np.unique(labels[white]).tolist())
    areas = np.bincount(labels.ravel())
    large = {c for c in order if areas[c] >= 200}
    if not large <= shown:
        fail(f"{where}: Result{n}.bmp shows regions {sorted(large - shown)} "
             "black")


def expected_summary(name, pixels, stats, order, rule):
    """The summary's row of Sample<n>.bmp, as its columns are defined."""
    areas = [int(stats[c][cv2.CC_STAT_AREA]) for c in order]
    total = sum(areas)
    ranges = rule.get("ranges")
    if ranges:
        channel = " ".join(f"{k} {v[0]}-{v[1]}" for k, v in ranges.items())
        level = ""
    else:
        channel = rule.get("channel", "red")
        level = str(level_of(pixels, channel, rule.get("level", 40)))
    height, width = pixels.shape[:2]
    mean = f"{total / len(areas):.3f}" if areas else ""
    return (f"{name},{len(areas)},{total},{mean},"
            f"{total / (width * height):.6f},{channel},{level},"
            f"{int(rule.get('dark', False))},{width},{height}")


def check_run(name, pictures, options, rule):
    folder = os.path.join(SCRATCH, name)
    save(folder, pictures)
    done = run(folder, options, pictures)
    if done.returncode != 0:
        fail(f"{name}: status {done.returncode}: {done.stdout} {done.stderr}")
        return
    with open(os.path.join(folder, "objects.csv"), newline="") as table:
        header = table.readline()
        rows = list(csv.DictReader(table, fieldnames=header.strip().split(",")))
    if header != ("picture,label,area,x,y,left,top,width,height,red,green,"
                  "blue,perimeter,circularity,mean,min,max,sum\n"):
        fail(f"{name}: header {header!r}")
    with open(os.path.join(folder, "summary.csv")) as summary:
        summary_rows = summary.read().split("\n")
    if summary_rows[0] != ("picture,count,total_area,mean_area,area_fraction,"
                           "channel,level,dark,width,height"):
        fail(f"{name}: summary header {summary_rows[0]!r}")
    changed = False
    for n, (pixels, shapes) in enumerate(pictures):
        picture = picture_name(n, pixels)
        where = f"{name}, {picture}"
        labels, stats, order = expected_regions(pixels, **rule)
        _, plain_stats, plain = expected_regions(pixels)
        changed = changed or [tuple(stats[c]) for c in order] != [
            tuple(plain_stats[c]) for c in plain]
        want = expected_summary(picture, pixels, stats, order, rule)
        if summary_rows[n + 1] != want:
            fail(f"{where}: summary {summary_rows[n + 1]!r}, not {want!r}")
        value = {k: v for k, v in rule.items()
                 if k in ("channel", "level", "dark", "ranges")}
        values = object_mask(pixels, **value)[1]
        sums = label_sums(pixels, labels, values)
        mine = [r for r in rows if r["picture"] == picture]
        if [int(r["label"]) for r in mine] != list(range(1, len(order) + 1)):
            fail(f"{where}: {len(mine)} rows, {len(order)} regions counted")
            continue
        for row, c in zip(mine, order):
            check_row(f"{where}: label {row['label']}", row,
                      expected_row(sums, stats, c, labels, values))
        if shapes != RAGGED:
            # The shapes are regions where red counts them as they are.
            truth = None if value else shapes
            check_perimeters(where, mine, labels, stats, order, truth)
        check_reports(where, folder, n, picture, sums, stats, order)
        check_result_picture(where, folder, n, labels, order)
    # Each rule leaves something out, or takes something in, on its
    # pictures.
    if rule and not changed:
        fail(f"{name}: the pictures count the same without the options")


def twin_files(folder):
    """The reports and the table, without the picture names and the
    columns of values, which differ in units."""
    reports = ""
    for report in ("result(number of samples).txt", "result(gravity).txt"):
        with open(os.path.join(folder, report)) as text:
            reports += text.read().replace(".png", "").replace(".tif", "") \
                .replace(".bmp", "")
    with open(os.path.join(folder, "objects.csv"), newline="") as table:
        rows = [{k: v for k, v in row.items()
                 if k not in ("red", "green", "blue", "mean", "min", "max",
                              "sum", "picture")}
                for row in csv.DictReader(table)]
    return reports, rows


def check_twins(name, pictures, bits, step, options, level):
    """A 16-bit picture at level L * step counts as its 8-bit twin does at
    L: the same reports, regions and result pictures."""
    folder = os.path.join(SCRATCH, "twins " + name)
    deep_folder = folder + " deep"
    deep = [widened(p, bits) for p in pictures]
    save(folder, pictures)
    save(deep_folder, deep)
    done = run(folder, options + ["--red", str(level)], pictures)
    deep_done = run(deep_folder, options + ["--red", str(level * step)], deep)
    if done.returncode != 0 or deep_done.returncode != 0:
        fail(f"{name}: status {done.returncode}, {deep_done.returncode}")
        return
    if twin_files(folder) != twin_files(deep_folder):
        fail(f"{name}: the 16-bit twins count otherwise")
    for n in range(len(pictures)):
        result = f"Result{n}.bmp"
        with open(os.path.join(folder, result), "rb") as a, \
                open(os.path.join(deep_folder, result), "rb") as b:
            if a.read() != b.read():
                fail(f"{name}: {result} differs from its 8-bit twin's")


def main():
    # A picture large enough to be analysed in strips comes first.
    big = np.zeros((1100, 1400, 3), np.uint8)
    big[:700, :900] = discs_and_squares()[0]
    big[800:1100, 1000:1400] = mixed_shapes()[0]
    standard = [discs_and_squares(), mixed_shapes(), grey_picture(),
                (big, None)]
    cases = [  # name, pictures, options, the rule for the second computation
        ("plain", standard, [], {}),
        ("max-area", standard, ["--max-area", "3000"], {"max_area": 3000}),
        ("exclude-edges", standard, ["--exclude-edges"], {"edges": True}),
        ("fill-holes", standard, ["--fill-holes"], {"fill": True}),
        ("fill, then sizes", standard,
         ["--fill-holes", "--max-area", "6000", "--min-area", "100"],
         {"fill": True, "max_area": 6000, "min_area": 100}),
        ("all rules", standard,
         ["--fill-holes", "--exclude-edges", "--max-area", "8000"],
         {"fill": True, "edges": True, "max_area": 8000}),
        ("300 specks", [specks(30, 10), specks(20, 15), specks(1, 1),
                        specks(25, 12, 3)],
         ["--no-limit", "--min-area", "0"], {"min_area": 0}),
        ("75000 specks", [specks(300, 250), specks(2, 2), specks(255, 1),
                          grey_picture()],
         ["--no-limit", "--min-area", "0"], {"min_area": 0}),
        ("specks, rules, no limit", [specks(40, 30), mixed_shapes(),
                                     specks(17, 16), grey_picture()],
         ["--no-limit", "--min-area", "0", "--exclude-edges"],
         {"min_area": 0, "edges": True}),
    ]
    coloured = [one_channel_objects(), discs_and_squares(), stained_tissue(),
                hue_wheel()]
    with_grey = coloured[:3] + [grey_picture()]
    cases += [  # the value the level is applied to
        ("green", with_grey, ["--channel", "green"], {"channel": "green"}),
        ("blue, dark", with_grey,
         ["--channel", "blue", "--level", "100", "--dark"],
         {"channel": "blue", "level": 100, "dark": True}),
        ("grey", with_grey, ["--channel", "grey", "--level", "90"],
         {"channel": "grey", "level": 90}),
        ("max", with_grey, ["--level", "120", "--channel", "max"],
         {"channel": "max", "level": 120}),
        ("red by --channel and --level", with_grey,
         ["--channel", "red", "--level", "100"], {"level": 100}),
        ("hematoxylin", coloured, ["--channel", "hematoxylin", "--level", "40"],
         {"channel": "hematoxylin", "level": 40}),
        ("eosin", coloured, ["--channel", "eosin", "--level", "30"],
         {"channel": "eosin", "level": 30}),
        ("dab", coloured, ["--channel", "dab", "--level", "25"],
         {"channel": "dab", "level": 25}),
        ("dab, dark, fill-holes", coloured,
         ["--channel", "dab", "--level", "200", "--dark", "--fill-holes"],
         {"channel": "dab", "level": 200, "dark": True, "fill": True}),
        ("reds, through 0",
         [hue_wheel(), one_channel_objects(), stained_tissue(), grey_picture()],
         ["--hue", "330-30", "--saturation", "80-255"],
         {"ranges": {"hue": (330, 30), "saturation": (80, 255)}}),
        ("greens, dim ones", coloured,
         ["--hue", "90-150", "--brightness", "100-200"],
         {"ranges": {"hue": (90, 150), "brightness": (100, 200)}}),
        ("brightness alone", with_grey, ["--brightness", "60-200"],
         {"ranges": {"brightness": (60, 200)}}),
        ("pale, no limit", [hue_wheel()] + with_grey[1:],
         ["--saturation", "0-40", "--no-limit", "--min-area", "0"],
         {"ranges": {"saturation": (0, 40)}, "min_area": 0}),
    ]
    wide = [widened(discs_and_squares(), 16), widened(grey_picture(), 12),
            widened(mixed_shapes(), 16), widened((big, None), 12)]
    wide_coloured = [widened(p, 16) for p in coloured]
    wide_with_grey = wide_coloured[:3] + [widened(grey_picture(), 12)]
    cases += [  # 16 bits a channel, in their own units
        ("16 bits, red 1200", wide, ["--red", "1200"], {"level": 1200}),
        ("16 bits, Otsu", wide, ["--red", "auto"], {"level": "auto"}),
        ("16 bits, green dark", wide_with_grey,
         ["--channel", "green", "--level", "30000", "--dark"],
         {"channel": "green", "level": 30000, "dark": True}),
        ("16 bits, grey Otsu", wide_with_grey,
         ["--channel", "grey", "--level", "auto"],
         {"channel": "grey", "level": "auto"}),
        ("16 bits, max", wide_with_grey, ["--channel", "max", "--level", "900"],
         {"channel": "max", "level": 900}),
        ("16 bits, dab", wide_coloured, ["--channel", "dab", "--level", "6000"],
         {"channel": "dab", "level": 6000}),
        ("16 bits, hematoxylin Otsu", wide_coloured,
         ["--channel", "hematoxylin", "--level", "auto"],
         {"channel": "hematoxylin", "level": "auto"}),
        ("16 bits, reds bright", wide_coloured,
         ["--hue", "330-30", "--saturation", "80-255", "--brightness",
          "20000-65535"],
         {"ranges": {"hue": (330, 30), "saturation": (80, 255),
                     "brightness": (20000, 65535)}}),
        ("16 bits, all rules", wide,
         ["--red", "1200", "--fill-holes", "--exclude-edges", "--max-area",
          "8000"],
         {"level": 1200, "fill": True, "edges": True, "max_area": 8000}),
        ("16 bits, specks", [widened(specks(300, 250), 16),
                             widened(specks(40, 30), 12)],
         ["--no-limit", "--min-area", "0", "--red", "1000"],
         {"min_area": 0, "level": 1000}),
    ]
    check_hue_against_scikit_image()
    check_stains_against_scikit_image()
    for name, pictures, options, rule in cases:
        check_run(name, pictures, options, rule)
    twins = [discs_and_squares(), mixed_shapes(), grey_picture(), (big, None)]
    for bits, step in ((16, 257), (12, 16)):
        for level in (40, 1, 255):
            check_twins(f"{bits} bits, level {level}", twins, bits, step,
                        ["--fill-holes"], level)
    exit_if_failed()
    print(f"{len(cases)} runs held to the second computation")


main()
