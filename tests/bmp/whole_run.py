"""Whole runs on scikit-image's photographs converted as the README says
(`convert photo.png SampleN.bmp`): ImageMagick writes the grey ones with
RLE8, at widths that are no multiple of 4, and a colour one with an OS/2
header. Each run must count what the uncompressed twins count, and what
scikit-image counts on the photographs' own pixels at the level the run
chose.

    python3 whole_run.py OBJCOUNT SCRATCH_FOLDER
"""

import os
import re
import subprocess
import sys

import numpy as np
from PIL import Image
from skimage import data, measure

OBJCOUNT, SCRATCH = sys.argv[1], sys.argv[2]
FAILURES = []


def fail(what):
    FAILURES.append(what)
    print("FAIL:", what, file=sys.stderr)


PHOTOGRAPHS = [  # name, pixels, ImageMagick's output type
    ("coins, 383 columns", data.coins()[:, :383], "BMP"),
    ("cell, 550 columns", data.cell(), "BMP"),
    ("microaneurysms, 102 columns", data.microaneurysms(), "BMP"),
    ("astronaut, OS/2", data.astronaut(), "BMP2"),
]


def make_folder(name, uncompressed):
    folder = os.path.join(SCRATCH, name)
    os.makedirs(folder, exist_ok=True)
    for n, (_, pixels, target) in enumerate(PHOTOGRAPHS):
        source = os.path.join(folder, f"photo{n}.png")
        Image.fromarray(pixels).save(source)
        options = ["-compress", "none"] if uncompressed else []
        target = "BMP3" if uncompressed else target
        subprocess.run(["convert", source, *options,
                        f"{target}:{folder}/Sample{n}.bmp"], check=True)
    return folder


def run(folder):
    environment = {k: v for k, v in os.environ.items()
                   if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    done = subprocess.run([OBJCOUNT, "--red", "auto"], cwd=folder,
                          capture_output=True, text=True, env=environment,
                          stdin=subprocess.DEVNULL, timeout=120)
    reports = {}
    for name in ("result(number of samples).txt", "result(gravity).txt"):
        path = os.path.join(folder, name)
        reports[name] = open(path).read() if os.path.exists(path) else ""
    return done, reports


def regions_by_skimage(pixels, level):
    """Counts and truncated centroids, in the scan order of the regions'
    first pixels: red (or grey) of `level` or more, 4-connected, over 50
    pixels."""
    red = pixels if pixels.ndim == 2 else pixels[:, :, 0]
    labels = measure.label(red >= level, connectivity=1)
    found = []
    for region in measure.regionprops(labels):
        if region.area <= 50:
            continue
        rows, columns = region.coords[:, 0], region.coords[:, 1]
        first = int((rows * red.shape[1] + columns).min())
        found.append((first, int(columns.mean()), int(rows.mean())))
    found.sort()
    return [(x, y) for _, x, y in found]


converted = make_folder("as-converted", uncompressed=False)
twins = make_folder("uncompressed", uncompressed=True)
done, reports = run(converted)
if done.returncode != 0:
    fail(f"the run on the converted photographs ended with {done.returncode}: "
         f"{done.stdout} {done.stderr}")
twin_done, twin_reports = run(twins)
if twin_done.returncode != 0 or twin_reports != reports:
    fail("the uncompressed twins are counted otherwise: "
         f"{twin_reports} against {reports}")
levels = [int(level) for level in
          re.findall(r"objects where red is (\d+) or more", done.stderr)]
if len(levels) != len(PHOTOGRAPHS):
    fail(f"levels told: {levels} in {done.stderr}")
else:
    blocks = reports["result(gravity).txt"].split("\n\n")
    for n, ((name, pixels, _), level) in enumerate(zip(PHOTOGRAPHS, levels)):
        expected = regions_by_skimage(pixels, level)
        lines = blocks[n].splitlines()
        counted = int(lines[0].split(", ")[1])
        centres = [tuple(int(v) for v in line.split(", ")[1:])
                   for line in lines[2:]]
        if counted != len(expected) or centres != expected:
            fail(f"{name} at {level}: {counted} regions counted, "
                 f"{len(expected)} by scikit-image; centres "
                 f"{centres[:5]}... against {expected[:5]}...")
        else:
            print(f"{name}: {counted} regions at red {level}, as scikit-image "
                  "counts them")

sys.exit(1 if FAILURES else 0)
