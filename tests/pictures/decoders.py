"""JPEG, PNG and TIFF files of every kind, read as a run reads a sample, held to
the library's own reader pixel for pixel (channels and depth included),
and 16-bit TIFFs the library reads otherwise (in planes, grey with
alpha) to tifffile's pixels;
then the same files cut short and with bytes flipped, each either refused
with its format's reason or read to exactly what the library reads of
the damaged file, and refused wherever a second judge (djpeg, pngcheck,
tiffinfo -D)
sees the damage. Last, a whole run over whole and damaged pictures side by
side, whose standard error holds only objcount's own lines, each naming
its picture.

    python3 decoders.py READ_SAMPLE OBJCOUNT SCRATCH_FOLDER
"""

import os
import subprocess
import sys

import cv2
import numpy as np
import tifffile
from PIL import Image
from skimage import data

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from checks import exit_if_failed, expect, fail  # noqa: E402

READ_SAMPLE, OBJCOUNT, SCRATCH = sys.argv[1], sys.argv[2], sys.argv[3]
AS_STORED = 6  # IMREAD_ANYDEPTH | IMREAD_ANYCOLOR, as a run reads

REASONS = {
    "jpg": ("the JPEG data ends before the picture does (the file is cut "
            "short)", "the JPEG data is damaged (libjpeg: "),
    "png": ("the PNG data ends before the picture does (the file is cut "
            "short)", "the PNG data is damaged (libpng: "),
    "tif": ("the TIFF data ends before the picture does (the file is cut "
            "short)", "the TIFF data is damaged (libtiff: "),
}

# An odd size, so that rows carry padding and chroma blocks are partial.
COLOUR = data.astronaut()[100:261, 150:343]  # RGB, 193 x 161
GREY = data.camera()[40:177, 60:259]


def path(name):
    return os.path.join(SCRATCH, name)


def read_all(files):
    """What objcount reads of each file: its picture or ("refused", why)."""
    arguments = []
    for k, name in enumerate(files):
        arguments += [path(name), path(f"read{k}.png")]
    done = subprocess.run([READ_SAMPLE, *arguments], capture_output=True,
                          text=True)
    lines = done.stdout.splitlines()
    if done.returncode != 0 or len(lines) != len(files):
        fail(f"read_sample: status {done.returncode}, {len(lines)} lines for "
             f"{len(files)} files: {done.stderr}")
        return [("refused", "")] * len(files)
    # Nothing of the decoders' own reaches standard error.
    expect("read_sample's standard error", "", done.stderr)
    readings = []
    for k, line in enumerate(lines):
        if line == "read":
            readings.append(cv2.imread(path(f"read{k}.png"),
                                       cv2.IMREAD_UNCHANGED))
        else:
            readings.append(("refused", line.removeprefix("refused: ")))
    return readings


def same_pixels(a, b):
    return (a.shape == b.shape and a.dtype == b.dtype and
            np.array_equal(a, b))


def exif_with(orientation):
    exif = Image.Exif()
    exif[0x0112] = orientation
    return exif.tobytes()


def magick(name, *arguments):
    """ImageMagick's convert, the last argument a file of SCRATCH."""
    *options, target = arguments
    subprocess.run(["convert", path(name), *options, target.replace(
        "@", SCRATCH + "/")], check=True)


def make_whole_files():
    """Every kind the readers take, by name."""
    colour, grey = Image.fromarray(COLOUR), Image.fromarray(GREY)
    colour.save(path("source.png"))
    grey.save(path("grey-source.png"))
    names = []

    def save(image, name, **options):
        image.save(path(name), **options)
        names.append(name)

    save(colour, "baseline.jpg", quality=90)
    save(colour, "baseline-444.jpg", quality=95, subsampling=0)
    save(colour, "progressive.jpg", quality=85, progressive=True)
    save(grey, "grey.jpg", quality=90)
    save(grey, "grey-progressive.jpg", quality=90, progressive=True)
    for orientation in range(1, 9):
        save(colour, f"orientation-{orientation}.jpg",
             exif=exif_with(orientation))
        save(colour, f"orientation-{orientation}.png",
             exif=exif_with(orientation))
    magick("source.png", "-colorspace", "CMYK", "-quality", "90",
           "@cmyk.jpg")
    names.append("cmyk.jpg")
    save(colour, "rgb.png")
    save(colour.convert("RGBA"), "rgba.png")
    save(grey, "grey.png")
    save(grey.convert("LA"), "grey-alpha.png")
    for bits, colours in ((1, 2), (2, 4), (4, 16), (8, 256)):
        save(colour.quantize(colours), f"palette-{bits}.png", bits=bits)
        magick("grey-source.png", "-colors", str(colours),
               f"PNG8:@grey-palette-{bits}.png")
        magick("grey-source.png", "-type", "Grayscale", "-depth", str(bits),
               f"PNG:@grey-{bits}-bit.png")
        names += [f"grey-palette-{bits}.png", f"grey-{bits}-bit.png"]
    magick("source.png", "-depth", "16", "PNG48:@rgb-16.png")
    magick("grey-source.png", "-type", "Grayscale", "-depth", "16",
           "@grey-16.png")
    magick("grey-source.png", "-alpha", "on", "-type", "GrayscaleAlpha",
           "-depth", "16", "@grey-alpha-16.png")
    magick("source.png", "-alpha", "on", "-depth", "16", "PNG64:@rgba-16.png")
    magick("source.png", "-interlace", "PNG", "@interlaced.png")
    magick("source.png", "-colors", "40", "-interlace", "PNG",
           "PNG8:@interlaced-palette.png")
    names += ["rgb-16.png", "grey-16.png", "grey-alpha-16.png", "rgba-16.png",
              "interlaced.png", "interlaced-palette.png"]
    for compression in ("raw", "tiff_lzw", "tiff_adobe_deflate", "packbits"):
        save(colour, f"{compression}.tif", compression=compression)
        save(grey, f"grey-{compression}.tif", compression=compression)
    for orientation in range(1, 9):
        save(colour, f"orientation-{orientation}.tif",
             tiffinfo={0x0112: orientation}, compression="tiff_lzw")
    save(colour.quantize(40), "palette.tif")
    save(grey.point(lambda v: 255 if v > 100 else 0).convert("1"),
         "bilevel.tif", compression="group4")
    save(grey.point(lambda v: 255 if v > 100 else 0).convert("1"),
         "bilevel-raw.tif")
    magick("source.png", "-define", "tiff:tile-geometry=32x48",
           "-compress", "LZW", "@tiled.tif")
    magick("grey-source.png", "-type", "Grayscale", "-define",
           "tiff:tile-geometry=64x16", "@grey-tiled.tif")
    magick("source.png", "-define", "tiff:rows-per-strip=7", "-compress",
           "Zip", "@strips.tif")
    magick("source.png", "-compress", "JPEG", "@jpeg-in.tif")
    magick("source.png", "-alpha", "on", "@rgba.tif")
    magick("grey-source.png", "-type", "Grayscale", "-depth", "16",
           "@grey-16.tif")
    names += ["tiled.tif", "grey-tiled.tif", "strips.tif", "jpeg-in.tif",
              "rgba.tif", "grey-16.tif"]
    names += sixteen_bit_tiffs()
    # A transparent colour of a palette and of a colour picture.
    save(colour.quantize(64), "palette-transparent.png", transparency=3)
    save(colour, "rgb-transparent.png", transparency=(10, 20, 30))
    return names


def sixteen_bit_tiffs():
    """TIFFs of 16-bit samples as a microscope camera writes them: 12-bit
    values and full ones, in strips and tiles, compressed with a
    predictor, big-endian, turned by the Orientation tag, with alpha."""
    rng = np.random.default_rng(55)
    rgb = rng.integers(0, 65536, (37, 53, 3), dtype=np.uint16)
    rgb[:, :20] //= 16  # 12-bit values
    tifffile.imwrite(path("rgb-16.tif"), rgb, photometric="rgb")
    tifffile.imwrite(path("rgb-16-big.tif"), rgb, photometric="rgb",
                     byteorder=">")
    tifffile.imwrite(path("rgb-16-turned.tif"), rgb, photometric="rgb",
                     extratags=[(0x0112, "H", 1, 6, True)])
    rgba = np.dstack([rgb, rng.integers(0, 65536, (37, 53), dtype=np.uint16)])
    tifffile.imwrite(path("rgba-16.tif"), rgba, photometric="rgb",
                     extrasamples=["unassalpha"])
    tifffile.imwrite(path("grey-12.tif"), rgb[..., 0] // 16,
                     photometric="minisblack")
    for name, options in (("rgb-16-lzw.tif", ["-c", "lzw:2"]),
                          ("rgb-16-tiled.tif", ["-c", "zip", "-t", "-w", "16",
                                                "-l", "16"]),
                          ("grey-12-packbits.tif", ["-c", "packbits", "-r",
                                                    "5"])):
        source = "grey-12.tif" if name.startswith("grey") else "rgb-16.tif"
        subprocess.run(["tiffcp", *options, path(source), path(name)],
                       check=True)
    return ["rgb-16.tif", "rgb-16-big.tif", "rgb-16-turned.tif",
            "rgba-16.tif", "grey-12.tif", "rgb-16-lzw.tif", "rgb-16-tiled.tif",
            "grey-12-packbits.tif"]


def check_tifffile_kinds():
    """What the library reads wrongly: samples in planes of their own (it
    mixes them up) and grey with alpha (it gives 8 bits); both at full
    depth, as tifffile reads them, alpha dropped."""
    rng = np.random.default_rng(56)
    rgb = rng.integers(0, 65536, (29, 41, 3), dtype=np.uint16)
    grey_alpha = rng.integers(0, 4096, (29, 41, 2), dtype=np.uint16)
    tifffile.imwrite(path("planes-16.tif"), np.moveaxis(rgb, 2, 0),
                     photometric="rgb", planarconfig="separate")
    tifffile.imwrite(path("grey-alpha-16.tif"), grey_alpha,
                     photometric="minisblack", extrasamples=["unassalpha"],
                     planarconfig="contig")
    wanted = [rgb[..., ::-1], grey_alpha[..., 0]]
    names = ["planes-16.tif", "grey-alpha-16.tif"]
    for name, want, read in zip(names, wanted, read_all(names)):
        if isinstance(read, tuple) or not same_pixels(read, want):
            fail(f"{name}: not tifffile's pixels")


def check_whole_files(names):
    for name, read in zip(names, read_all(names)):
        library = cv2.imread(path(name), AS_STORED)
        if isinstance(read, tuple):
            fail(f"{name}: refused ({read[1]})")
        elif not same_pixels(read, library):
            fail(f"{name}: not the library's pixels ({read.shape} "
                 f"{read.dtype} against {library.shape} {library.dtype})")


def judge_sees_damage(name):
    """Whether djpeg or pngcheck finds anything wrong with the file."""
    if name.endswith(".jpg"):
        done = subprocess.run(["djpeg", "-outfile", os.devnull, path(name)],
                              capture_output=True)
        return done.returncode != 0 or done.stderr != b""
    if name.endswith(".png"):
        done = subprocess.run(["pngcheck", "-q", path(name)],
                              capture_output=True)
        return done.returncode != 0
    # tiffinfo's errors, not its warnings (an unknown tag, say).
    done = subprocess.run(["tiffinfo", "-D", path(name)], capture_output=True,
                          text=True)
    return done.returncode != 0 or any(
        "Warning" not in line for line in done.stderr.splitlines())


def damaged_copies(name):
    """The file cut at several points and with bytes flipped at several
    points: the names of the copies."""
    with open(path(name), "rb") as f:
        whole = f.read()
    size = len(whole)
    copies = []
    for at in sorted({40, size // 10, size // 2, size * 9 // 10, size - 20,
                      size - 2, size - 1}):
        copy = f"cut-{at}-{name}"
        with open(path(copy), "wb") as f:
            f.write(whole[:at])
        copies.append(copy)
    for at in sorted({30, 70, size // 5, size // 2, size * 4 // 5, size - 30,
                      size - 3}):
        copy = f"flip-{at}-{name}"
        damaged = bytearray(whole)
        damaged[at] ^= 0x5A
        with open(path(copy), "wb") as f:
            f.write(bytes(damaged))
        copies.append(copy)
    return copies


def check_damaged_files(names):
    copies = [copy for name in names for copy in damaged_copies(name)]
    refused = 0
    for copy, read in zip(copies, read_all(copies)):
        if isinstance(read, tuple):
            refused += 1
            reasons = REASONS[copy.rsplit(".", 1)[1]]
            if not read[1].startswith(reasons):
                fail(f"{copy}: refused without its reason: {read[1]!r}")
            continue
        if judge_sees_damage(copy):
            fail(f"{copy}: read, though its damage can be seen")
        library = cv2.imread(path(copy), AS_STORED)
        if library is None or not same_pixels(read, library):
            fail(f"{copy}: read to other pixels than the library reads")
    # Cut files can never be read whole.
    if refused < len(copies) // 2:
        fail(f"only {refused} of {len(copies)} damaged files refused")


def check_run_side_by_side(whole, damaged):
    """objcount --keep-going over both, interleaved, several at once."""
    pictures = [name for pair in zip(whole, damaged) for name in pair]
    run = path("run")
    os.makedirs(run, exist_ok=True)
    environment = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    done = subprocess.run([OBJCOUNT, "--keep-going",
                           *[path(name) for name in pictures]], cwd=run,
                          capture_output=True, text=True, env=environment)
    expect("side by side: status", 1, done.returncode)
    left_out = set()
    for line in done.stderr.splitlines():
        if not line.startswith("objcount: "):
            fail(f"side by side: a line not objcount's own: {line!r}")
        elif line.endswith("; left out"):
            left_out.add(line.removeprefix("objcount: ").split(": ")[0])
    expect("side by side: the pictures left out",
           sorted(path(name) for name in damaged), sorted(left_out))
    with open(os.path.join(run, "result(number of samples).txt")) as f:
        counted = [line.split(", ")[0] for line in f.read().splitlines()[1:]]
    expect("side by side: the pictures counted",
           [path(name) for name in whole], counted)


def main():
    names = make_whole_files()
    check_whole_files(names)
    check_tifffile_kinds()
    check_damaged_files(["baseline.jpg", "progressive.jpg", "grey.jpg",
                         "orientation-6.jpg", "rgb.png", "palette-4.png",
                         "interlaced.png", "grey-16.png",
                         "orientation-6.png", "raw.tif", "tiff_lzw.tif",
                         "grey-packbits.tif", "tiled.tif", "strips.tif",
                         "jpeg-in.tif", "bilevel.tif", "rgb-16.tif",
                         "rgb-16-lzw.tif", "rgb-16-tiled.tif"])
    check_run_side_by_side(
        ["baseline.jpg", "rgb.png", "tiff_lzw.tif", "progressive.jpg",
         "interlaced.png", "tiled.tif"],
        [f"cut-{os.path.getsize(path(name)) // 2}-{name}" for name in
         ("baseline.jpg", "rgb.png", "tiff_lzw.tif", "progressive.jpg",
          "interlaced.png", "tiled.tif")])
    exit_if_failed()


main()
