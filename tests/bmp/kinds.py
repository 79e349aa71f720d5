"""BMPs of every kind, read as a run reads a sample, held to a second
decoder: Pillow where it reads the kind, the library's own reader where it
reads the kind right (there the channels must match too), and otherwise the
pixels the file was made from. Broken files must be refused, with their
reason, never read.

    python3 kinds.py READ_SAMPLE SCRATCH_FOLDER
"""

import io
import os
import subprocess
import sys

import cv2
import numpy as np
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bmp_files import (bmp, expected_fields, pack_fields, pack_indices,  # noqa: E402
                       pack_rgb, rle4_rows, rle8_rows, through_palette)

READ_SAMPLE, SCRATCH = sys.argv[1], sys.argv[2]
FAILURES = []
# Every case is written first and read by one run of the tool: name, the
# bytes, and what to check of the reading.
PIXEL_CASES = []
REFUSED_CASES = []


def fail(what):
    FAILURES.append(what)
    print("FAIL:", what, file=sys.stderr)


def read_all_by_objcount(files, env=None):
    """What objcount reads from each file: the picture, or its reason."""
    arguments = []
    for k, data in enumerate(files):
        path = os.path.join(SCRATCH, f"case{k}.bmp")
        with open(path, "wb") as f:
            f.write(data)
        arguments += [path, os.path.join(SCRATCH, f"case{k}.png")]
    done = subprocess.run([READ_SAMPLE, *arguments], capture_output=True,
                          text=True, env=env)
    lines = done.stdout.splitlines()
    if len(lines) != len(files):
        fail(f"read_sample said {len(lines)} lines for {len(files)} files: "
             f"{done.stderr}")
        return [(None, "")] * len(files)
    readings = []
    for k, line in enumerate(lines):
        if line == "read":
            readings.append((cv2.imread(os.path.join(SCRATCH, f"case{k}.png"),
                                        cv2.IMREAD_UNCHANGED), ""))
        else:
            readings.append((None, line.removeprefix("refused: ")))
    return readings


def as_bgr(picture):
    return picture if picture.ndim == 3 else np.dstack([picture] * 3)


def expect_pixels(name, data, expected, channels=None):
    """expected: blue, green, red (H x W x 3)."""
    PIXEL_CASES.append((name, data, expected, channels))


def expect_refused(name, data, reason, env=None):
    REFUSED_CASES.append((name, data, reason, env))


def check_pixels():
    readings = read_all_by_objcount([case[1] for case in PIXEL_CASES])
    for (name, _, expected, channels), (read, why) in zip(PIXEL_CASES,
                                                          readings):
        if read is None:
            fail(f"{name}: refused ({why})")
            continue
        read_channels = 1 if read.ndim == 2 else read.shape[2]
        if channels is not None and read_channels != channels:
            fail(f"{name}: {read.shape} read, {channels} channels expected")
        if read.shape[:2] != expected.shape[:2]:
            fail(f"{name}: {read.shape[:2]} read, {expected.shape[:2]} "
                 "expected")
            continue
        wrong = int((as_bgr(read) != expected).any(axis=2).sum())
        if wrong:
            fail(f"{name}: {wrong} pixels differ")


def check_refusals():
    for name, data, reason, env in REFUSED_CASES:
        settings = dict(os.environ, **env) if env else None
        (read, why), = read_all_by_objcount([data], settings)
        if read is not None:
            fail(f"{name}: read as {read.shape}, refusal expected")
        elif why != reason:
            fail(f"{name}: refused with [{why}], [{reason}] expected")


def pillow(data):
    return np.asarray(Image.open(io.BytesIO(data)).convert("RGB"))[:, :, ::-1]


def library(data):
    return cv2.imdecode(np.frombuffer(data, np.uint8),
                        cv2.IMREAD_ANYDEPTH | cv2.IMREAD_ANYCOLOR)


def convert(source, options, target="BMP"):
    """ImageMagick's BMP of the source picture (blue, green, red)."""
    src = os.path.join(SCRATCH, "source.png")
    out = os.path.join(SCRATCH, "magick.bmp")
    cv2.imwrite(src, source)
    subprocess.run(["convert", src, *options, f"{target}:{out}"], check=True)
    with open(out, "rb") as f:
        return f.read()


def fields_by_numpy(data, width, height, masks):
    """Blue, green, red of a bottom-up 16-bit bit-field file, each field
    of n bits scaled as floor(v * 255 / (2^n - 1))."""
    offset = int.from_bytes(data[10:14], "little")
    stride = (width * 16 + 31) // 32 * 4
    rows = np.frombuffer(data[offset:offset + stride * height], np.uint8)
    words = rows.reshape(height, stride)[:, :2 * width].copy().view("<u2")
    words = words[::-1].astype(np.int64)
    out = np.zeros((height, width, 3), np.uint8)
    for channel, mask in zip((2, 1, 0), masks):
        shift = (mask & -mask).bit_length() - 1
        bits = bin(mask).count("1")
        out[:, :, channel] = ((words & mask) >> shift) * 255 // ((1 << bits) - 1)
    return out


rng = np.random.default_rng(2026)

# Widths that vary the rows' padding at every depth: modulo 32 at 1 bit,
# 8 at 4, 4 at 8 and 24, 2 at 16; heights of 1 and more.
WIDTHS = [1, 2, 3, 4, 5, 6, 7, 8, 9, 31, 32, 33]
HEIGHTS = [1, 3]

MAGICK_KINDS = [
    # name, options, target, second decoder
    ("grey (RLE8)", [], "BMP", "pillow"),
    ("colour (24 bits)", [], "BMP", "pillow"),
    ("16 colours", ["-colors", "16"], "BMP", "pillow"),
    ("two greys", ["-type", "Bilevel"], "BMP3", "pillow"),
    ("200 colours, RLE8", ["-colors", "200", "-compress", "RLE"], "BMP3",
     "pillow"),
    ("OS/2, 24 bits", [], "BMP2", "pillow"),
    ("OS/2, 16 colours", ["-colors", "16"], "BMP2", "pillow"),
    ("RGB565", ["-define", "bmp:subtype=RGB565"], "BMP", "pillow"),
    ("RGB555", ["-define", "bmp:subtype=RGB555"], "BMP", "pillow"),
    ("ARGB4444", ["-alpha", "on", "-define", "bmp:subtype=ARGB4444"], "BMP",
     "numpy"),
    ("32 bits with alpha", ["-alpha", "on"], "BMP", "pillow"),
]


def channels_of(data):
    """One channel for a palette of greys only, three otherwise, as the
    library reads a BMP."""
    header = int.from_bytes(data[14:18], "little")
    bits = int.from_bytes(data[24:26] if header == 12 else data[28:30],
                          "little")
    if bits > 8:
        return 3
    entry = 3 if header == 12 else 4
    count = 0 if header <= 16 else int.from_bytes(data[46:50], "little")
    count = count or 1 << bits
    if header <= 16:
        offset = int.from_bytes(data[10:14], "little")
        count = min(count, (offset - 14 - header) // entry)
    start = 14 + header
    entries = [data[start + entry * k:start + entry * k + 3]
               for k in range(count)]
    return 1 if all(e[0] == e[1] == e[2] for e in entries) else 3


def kind_of(data):
    """Header size, bits per pixel and compression."""
    header = int.from_bytes(data[14:18], "little")
    if header == 12:
        return 12, int.from_bytes(data[24:26], "little"), 0
    return (header, int.from_bytes(data[28:30], "little"),
            int.from_bytes(data[30:34], "little"))


KINDS_MADE = {}
for name, options, target, decoder in MAGICK_KINDS:
    for width in WIDTHS:
        for height in HEIGHTS:
            # A grey picture for the grey kinds, as a grey photograph is.
            grey = name.startswith(("grey", "two greys"))
            source = rng.integers(0, 256, (height, width, 3), np.uint8)
            # Runs for the RLE, and colours enough for a colour palette.
            source[:, :width // 2] = source[:, :1]
            source[:, 0] = (0, 128, 255)
            if grey:
                source = source[:, :, 1]
            data = convert(source, options, target)
            what = f"ImageMagick {name}, {width} x {height}"
            KINDS_MADE.setdefault(name, set()).add(kind_of(data))
            if decoder == "pillow":
                expected = pillow(data)
            else:
                expected = fields_by_numpy(data, width, height,
                                           (0x0F00, 0x00F0, 0x000F))
            expect_pixels(what, data, expected, channels_of(data))

# What no tool writes, made here byte by byte.
GREY = [(k, k, k) for k in range(256)]
COLOURS = [tuple(int(c) for c in rng.integers(0, 256, 3)) for _ in range(256)]

for width in WIDTHS:
    for height in HEIGHTS:
        picture = rng.integers(0, 256, (height, width, 3), np.uint8)
        indices = rng.integers(0, 256, (height, width), np.uint8)
        size = f"{width} x {height}"
        for bits in (1, 4, 8):
            some = indices % (1 << bits)
            rows = [pack_indices(row, bits) for row in some]
            grey = [(k * 255 // ((1 << bits) - 1),) * 3 for k in range(1 << bits)]
            for palette, kind, channels in ((grey, "grey", 1),
                                            (COLOURS[:1 << bits], "colour", 3)):
                for header in (40, 108, 124):
                    for top_down in (False, True):
                        data = bmp(width, height, bits, rows, header=header,
                                   palette=palette, top_down=top_down)
                        what = (f"{bits} bits, {kind} palette, {header}-byte "
                                f"header{', top-down' if top_down else ''}, {size}")
                        # The library reads these right: its pixels and
                        # channels stand.
                        from_library = library(data)
                        expect_pixels(what, data, as_bgr(from_library),
                                      1 if from_library.ndim == 2 else 3)
                        expect_pixels(what + " (its pixels)", data,
                                      through_palette(some, palette), channels)
                for header in (12, 16, 64):
                    data = bmp(width, height, bits, rows, header=header,
                               palette=palette)
                    expect_pixels(f"{bits} bits, {kind} palette, OS/2 "
                                  f"{header}-byte header, {size}", data,
                                  through_palette(some, palette), channels)
        for bits in (24, 32):
            for header in (12, 16, 40, 64, 124):
                if bits == 32 and header == 12:
                    continue
                for top_down in (False, True) if header != 12 else (False,):
                    data = bmp(width, height, bits, pack_rgb(picture, bits),
                               header=header, top_down=top_down)
                    what = (f"{bits} bits, {header}-byte header"
                            f"{', top-down' if top_down else ''}, {size}")
                    expect_pixels(what, data, picture, 3)
                    if header in (40, 124):
                        expect_pixels(what + " (the library)", data,
                                      as_bgr(library(data)), 3)
        for masks, header in (((0x7C00, 0x03E0, 0x001F), 40),
                              ((0xF800, 0x07E0, 0x001F), 52),
                              ((0x0F00, 0x00F0, 0x000F, 0xF000), 56),
                              ((0x000F, 0x0FF0, 0xF000), 108),
                              ((0x3FF00000, 0x000FFC00, 0x000003FF), 124),
                              ((0x00FF0000, 0x0000FF00, 0x000000FF), 40),
                              ((0x7FFFF000, 0x00000FFE, 0x00000001), 124)):
            bits = 16 if max(masks) < 0x10000 else 32
            data = bmp(width, height, bits, pack_fields(picture, bits, masks),
                       header=header, compression=3, masks=masks,
                       masks_after_header=header == 40)
            expect_pixels(f"{bits} bits, fields {[hex(m) for m in masks]}, "
                          f"{header}-byte header, {size}", data,
                          expected_fields(picture, masks), 3)
        plain_16 = bmp(width, height, 16,
                       pack_fields(picture, 16, (0x7C00, 0x03E0, 0x001F)))
        expect_pixels(f"16 bits without fields (5-5-5), {size}", plain_16,
                      pillow(plain_16), 3)
        for palette, kind in ((GREY, "grey"), (COLOURS, "colour")):
            data = bmp(width, height, 8, rle8_rows(indices), compression=1,
                       palette=palette)
            expect_pixels(f"RLE8, {kind}, {size}", data,
                          through_palette(indices, palette),
                          1 if kind == "grey" else 3)
            four = indices % 16
            data = bmp(width, height, 4, rle4_rows(four), compression=2,
                       palette=palette[:16])
            expect_pixels(f"RLE4, {kind}, {size}", data,
                          through_palette(four, palette[:16]),
                          1 if kind == "grey" else 3)
            data = bmp(width, height, 8, rle8_rows(indices, top_down=True),
                       compression=1, palette=palette, top_down=True)
            expect_pixels(f"RLE8, {kind}, top-down, {size}", data,
                          through_palette(indices, palette))

# A short palette: indices past it are black, whatever the compression;
# a palette of greys is still grey.
indices = np.array([[0, 1, 2, 3, 200, 255, 4, 5, 6]], np.uint8).repeat(4, 0)
short = [(10, 20, 30), (40, 50, 60), (70, 80, 90), (1, 2, 3)]
for name, data in (
        ("8 bits", bmp(9, 4, 8, [pack_indices(r, 8) for r in indices],
                       palette=short)),
        ("RLE8", bmp(9, 4, 8, rle8_rows(indices), compression=1, palette=short)),
        ("4 bits", bmp(9, 4, 4, [pack_indices(r % 16, 4) for r in indices],
                       palette=short)),
        ("RLE4", bmp(9, 4, 4, rle4_rows(indices % 16), compression=2,
                     palette=short)),
        ("OS/2 8 bits", bmp(9, 4, 8, [pack_indices(r, 8) for r in indices],
                            header=12, palette=short))):
    some = indices % 16 if "4" in name else indices
    expect_pixels(f"a palette of 4 entries, {name}", data,
                  through_palette(some, short), 3)
data = bmp(9, 4, 8, [pack_indices(r, 8) for r in indices],
           palette=[(9, 9, 9), (100, 100, 100)])
expect_pixels("a grey palette of 2 entries", data,
              through_palette(indices, [(9, 9, 9), (100, 100, 100)]), 1)

# A header's count of colours is taken at its word, as the library and
# Pillow take it, even where the pixels start among the entries; OS/2's
# headers, without a count, have the palette that lies before the pixels.
for offset_short_by in (1, 4, 9):
    rows = [pack_indices(r, 8) for r in indices]
    data = bmp(9, 4, 8, rows, palette=COLOURS)
    offset = int.from_bytes(data[10:14], "little") - offset_short_by
    data = data[:10] + offset.to_bytes(4, "little") + data[14:offset] + \
        b"".join(rows[::-1])
    expect_pixels(f"pixels {offset_short_by} bytes into the palette", data,
                  as_bgr(library(data)), 3)
    expect_pixels(f"pixels {offset_short_by} bytes into the palette (Pillow)",
                  data, pillow(data), 3)

# RLE escapes: deltas, an early end of the picture; what they skip is
# index 0.
# In the file's order of rows, bottom first: a run, a delta of nothing, an
# end of line, a delta, an absolute run with its padding, a run, and the
# end of the picture two rows early.
stream = bytes([3, 7,               # row 0: x 0..2 = 7
                0, 2, 0, 0,         # a delta of nothing
                0, 0,               # end of line: row 1
                0, 2, 1, 0,         # delta: x 1
                0, 3, 1, 2, 3, 0,   # absolute: x 1..3 = 1 2 3, padded
                1, 9,               # x 4 = 9
                0, 1])              # end of the picture: rows 2 and 3 unset
expected = np.zeros((4, 6), np.uint8)
expected[0, 0:3] = 7
expected[1, 1:4] = [1, 2, 3]
expected[1, 4] = 9
for palette, kind in ((COLOURS, "colour"), (GREY, "grey")):
    data = bmp(6, 4, 8, [bytes(stream)], compression=1, palette=palette)
    expect_pixels(f"RLE8 deltas and an early end ({kind})", data,
                  through_palette(expected[::-1], palette))
stream4 = bytes([4, 0x12,                # x 0..3 = 1 2 1 2
                 0, 2, 1, 1,             # delta: x 5, row 1
                 0, 3, 0x34, 0x50,       # absolute: x 5..7 = 3 4 5
                 0, 1])
expected4 = np.zeros((3, 8), np.uint8)
expected4[0, 0:4] = [1, 2, 1, 2]
expected4[1, 5:8] = [3, 4, 5]
data = bmp(8, 3, 4, [stream4], compression=2, palette=COLOURS[:16])
expect_pixels("RLE4 deltas and an early end", data,
              through_palette(expected4[::-1], COLOURS[:16]))

# Broken files: refused with the reason, never read in part.
good_rle = bytes(rle8_rows(rng.integers(0, 256, (4, 9), np.uint8))[0])
bad = [
    ("RLE8 data cut short", bmp(9, 4, 8, [good_rle[:-2]], compression=1,
                                palette=GREY),
     "RLE data that ends before its end-of-picture"),
    ("RLE8 cut inside an absolute run",
     bmp(9, 4, 8, [bytes([0, 5, 1, 2])], compression=1, palette=GREY),
     "RLE data that ends before its end-of-picture"),
    ("RLE8 without an end of the picture",
     bmp(9, 4, 8, [good_rle[:-2] + b"\x00\x00"], compression=1, palette=GREY),
     "RLE data that ends before its end-of-picture"),
    ("RLE8 run past its row (and its padding)",
     bmp(9, 4, 8, [bytes([13, 1, 0, 1])], compression=1, palette=GREY),
     "an RLE run past the end of its row"),
    ("RLE8 absolute run past its row",
     bmp(9, 4, 8, [bytes([8, 1, 0, 5, 1, 2, 3, 4, 5, 0, 0, 1])],
         compression=1, palette=GREY),
     "an RLE run past the end of its row"),
    ("RLE8 run past the picture",
     bmp(9, 2, 8, [bytes([0, 0, 0, 0, 3, 1, 0, 1])], compression=1,
         palette=GREY),
     "an RLE run past the end of the picture"),
    ("RLE8 delta past the picture",
     bmp(9, 2, 8, [bytes([0, 2, 0, 5, 0, 1])], compression=1, palette=GREY),
     "an RLE delta past the end of the picture"),
    ("RLE4 run past its row",
     bmp(9, 2, 4, [bytes([17, 0x11, 0, 1])], compression=2, palette=GREY[:16]),
     "an RLE run past the end of its row"),
    ("RLE4 cut short", bmp(9, 2, 4, [bytes([4, 0x11])], compression=2,
                           palette=GREY[:16]),
     "RLE data that ends before its end-of-picture"),
    ("a bit field of zero width",
     bmp(3, 2, 16, [bytes(8)] * 2, compression=3, masks=(0x7C00, 0, 0x1F),
         masks_after_header=True),
     "a BMP with a bit field of zero width"),
    ("a bit field past 16 bits",
     bmp(3, 2, 16, [bytes(8)] * 2, compression=3,
         masks=(0x7C0000, 0x3E0, 0x1F), masks_after_header=True),
     "a BMP with a bit field past its pixels' 16 bits"),
    ("a bit field in two runs",
     bmp(3, 2, 16, [bytes(8)] * 2, compression=3, masks=(0x7C01, 0x3E0, 0x1E),
         masks_after_header=True),
     "a BMP with a bit field that is not one run of bits"),
    ("OS/2 Huffman 1D", bmp(8, 2, 1, [bytes(4)] * 2, header=64, compression=3,
                            palette=GREY[:2]),
     "an OS/2 BMP compressed with Huffman 1D"),
    ("OS/2 RLE24", bmp(8, 2, 24, [bytes(24)] * 2, header=64, compression=4),
     "an OS/2 BMP compressed with RLE24"),
    ("RLE8 at 4 bits", bmp(8, 2, 4, [b"\x00\x01"], compression=1,
                           palette=GREY[:16]),
     "a BMP of 4 bits per pixel compressed in a way only other depths are"),
    ("2 bits per pixel", bmp(8, 2, 2, [bytes(4)] * 2, palette=GREY[:4]),
     "a BMP of 2 bits per pixel, which this reader does not know"),
    ("a side that overflows with its bits",
     bmp(0x7FFFFFFF, 1, 32, [bytes(16)], header=40),
     "a picture of 2147483647 x 1 pixels, beyond the size limits of the reader"),
    ("both sides at their largest",
     bmp(0x7FFFFFFF, 0x7FFFFFFF, 24, [bytes(16)], header=40),
     "a picture of 2147483647 x 2147483647 pixels, beyond the size limits "
     "of the reader"),
    ("a negative width", bmp(-5, 2, 24, [bytes(16)], header=40),
     "a BMP of -5 x 2 pixels"),
    ("the smallest height", bmp(5, -2**31 + 0, 24, [bytes(16)], header=40,
                                top_down=False),
     "a BMP of 5 x -2147483648 pixels"),
    ("24 bits cut short",
     bmp(5, 3, 24, pack_rgb(np.zeros((3, 5, 3), np.uint8), 24))[:-1],
     "a BMP cut short: the file ends before its last row"),
]
for name, data, reason in bad:
    expect_refused(name, data, reason)

# Limits raised past any picture: the sizes are worked out without
# overflow, and the file is found too short, or the picture more than the
# 2^31 - 1 pixels the analysis counts in 32 bits.
RAISED = {"OPENCV_IO_MAX_IMAGE_WIDTH": "4294967295",
          "OPENCV_IO_MAX_IMAGE_HEIGHT": "4294967295",
          "OPENCV_IO_MAX_IMAGE_PIXELS": "4611686018427387904"}
for width, height, bits in ((0x7FFFFFFF, 0x7FFFFFFF, 32),
                            (0x7FFFFFFF, 1, 1), (1, 0x7FFFFFFF, 24)):
    expect_refused(f"{width} x {height} at {bits} bits, limits raised",
                   bmp(width, height, bits, [bytes(16)], header=40,
                       palette=GREY[:2] if bits == 1 else None),
                   "a BMP cut short: the file ends before its last row"
                   if width * height <= 0x7FFFFFFF else
                   f"a picture of {width} x {height} pixels, more than the "
                   "2147483647 pixels objcount counts",
                   RAISED)

# Each of ImageMagick's kinds is what it is named for, at least at some
# sizes (a picture of few colours may take fewer bits).
KIND_MEANT = {
    "grey (RLE8)": (108, 8, 1), "colour (24 bits)": (124, 24, 0),
    "16 colours": (124, 4, 0), "two greys": (40, 1, 0),
    "200 colours, RLE8": (40, 8, 1), "OS/2, 24 bits": (12, 24, 0),
    "OS/2, 16 colours": (12, 4, 0), "RGB565": (124, 16, 3),
    "RGB555": (124, 16, 3), "ARGB4444": (124, 16, 3),
    "32 bits with alpha": (124, 32, 3),
}
for name, meant in KIND_MEANT.items():
    if meant not in KINDS_MADE.get(name, ()):
        fail(f"ImageMagick's {name} never came out as {meant}: "
             f"{sorted(KINDS_MADE.get(name, ()))}")

check_pixels()
check_refusals()
print(f"{len(PIXEL_CASES) + len(REFUSED_CASES)} files checked, "
      f"{len(FAILURES)} checks failed")
sys.exit(1 if FAILURES else 0)
