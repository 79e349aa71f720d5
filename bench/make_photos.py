"""Writes COUNT camera-sized photographs (12 MP JPEGs, 4000 x 3000) into
FOLDER: scikit-image's photographs enlarged, each shifted and mirrored a
little differently, and one of many small bright blobs that --red auto
finds over 254 regions in.

    /usr/bin/python3 make_photos.py FOLDER [COUNT]
"""

import os
import sys

import numpy as np
from PIL import Image, ImageOps
from skimage import data

FOLDER = sys.argv[1]
COUNT = int(sys.argv[2]) if len(sys.argv) > 2 else 32
SIZE = (4000, 3000)

sources = [data.coins(), data.rocket(), data.coffee(), data.chelsea(),
           data.astronaut(), data.hubble_deep_field(), data.immunohistochemistry()]
rng = np.random.default_rng(12)


def blobs():
    """Some 600 bright discs on a dark ground, at 12 MP."""
    picture = np.full((SIZE[1], SIZE[0], 3), 20, np.uint8)
    rows, cols = np.mgrid[0:80, 0:80]
    for _ in range(600):
        y, x = rng.integers(0, SIZE[1] - 80), rng.integers(0, SIZE[0] - 80)
        r = rng.uniform(10, 35)
        disc = (rows - 40) ** 2 + (cols - 40) ** 2 <= r * r
        picture[y:y + 80, x:x + 80][disc] = (200, 180, 160)
    picture += rng.integers(0, 15, picture.shape, dtype=np.uint8)
    return Image.fromarray(picture)


os.makedirs(FOLDER, exist_ok=True)
for n in range(COUNT):
    if n == COUNT // 2:
        photo = blobs()
    else:
        source = Image.fromarray(sources[n % len(sources)]).convert("RGB")
        photo = source.resize((SIZE[0] + 40 * (n % 5), SIZE[1] + 30 * (n % 5)),
                              Image.BICUBIC)
        photo = photo.crop((20 * (n % 5), 15 * (n % 5),
                            20 * (n % 5) + SIZE[0], 15 * (n % 5) + SIZE[1]))
        if n % 2:
            photo = ImageOps.mirror(photo)
    photo.save(os.path.join(FOLDER, f"photo{n:02d}.jpg"), quality=92)
