"""Whole runs over pictures named on the command line, in a table of
cases, each picture's regions held to a second computation of their own:
the library's reader and connectedComponentsWithStats (4-connected, red 40
or more, over 50 pixels), numbered in the scan order of their first
pixels, centres the mean column and row with the fraction dropped.

For each case: the exit status, standard output, the lines of standard
error that matter, both reports (each picture under its name as given),
and the result pictures: Result<n>.bmp for the n-th picture counted, its
pure white only over counted regions and in every one of them, none for a
picture left out or after a stop. Then the progress of a run on many
pictures, under a pseudo-terminal and without one, the bytes a run over
a thousand pictures writes, and a result picture that cannot be written,
which stops even a run that keeps going.

    python3 named.py OBJCOUNT SCRATCH_FOLDER
"""

import os
import pty
import re
import shutil
import subprocess
import sys

import cv2
import numpy as np
from PIL import Image
from skimage import data

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from checks import exit_if_failed, expect, fail  # noqa: E402

OBJCOUNT, SCRATCH = sys.argv[1], sys.argv[2]

COUNT_REPORT = "result(number of samples).txt"
GRAVITY_REPORT = "result(gravity).txt"


def regions_of(picture_path, level=40):
    """The counted regions of a picture as the library reads it, at the
    depth stored: its centres, in label order, and its label image."""
    picture = cv2.imread(picture_path, cv2.IMREAD_UNCHANGED)
    red = picture if picture.ndim == 2 else picture[:, :, 2]
    count, labels, stats, _ = cv2.connectedComponentsWithStats(
        (red >= level).astype(np.uint8), connectivity=4, ltype=cv2.CV_32S)
    kept = []
    for k in range(1, count):
        if stats[k, cv2.CC_STAT_AREA] <= 50:
            continue
        rows, cols = np.nonzero(labels == k)
        first = (rows[0], cols[0])  # np.nonzero walks in scan order
        kept.append((first, k, cols.sum() // len(cols), rows.sum() // len(rows)))
    kept.sort()
    numbered = np.zeros(labels.shape, np.int32)
    centres = []
    for number, (_, k, x, y) in enumerate(kept, start=1):
        numbered[labels == k] = number
        centres.append((x, y))
    return centres, numbered


def expected_reports(counted, level=40):
    """The two reports for the pictures counted, (name, path) in order."""
    count = "Image file name, number of sample\n"
    gravity = ""
    for name, path in counted:
        centres, _ = regions_of(path, level)
        count += f"{name}, {len(centres)}\n"
        gravity += f"{name}, {len(centres)}\nLable, X, Y\n"
        for k, (x, y) in enumerate(centres, start=1):
            gravity += f"{k}, {x}, {y}\n"
        gravity += "\n"
    return count, gravity


def check_result(what, result_path, picture_path, level=40):
    _, numbered = regions_of(picture_path, level)
    result = cv2.imread(result_path, cv2.IMREAD_COLOR)
    if result is None or result.shape[:2] != numbered.shape:
        fail(f"{what}: {result_path} is not the picture's result")
        return
    white = np.all(result == 255, axis=2)
    if np.any(white & (numbered == 0)):
        fail(f"{what}: {result_path} is white outside the regions")
    missing = set(np.unique(numbered)) - set(np.unique(numbered[white])) - {0}
    if missing:
        fail(f"{what}: {result_path} has no white in regions {sorted(missing)}")


# The pictures: scikit-image's photographs and made-up ones, in the formats
# a camera or a lab writes.
def make_pictures(folder):
    os.makedirs(os.path.join(folder, "other"))
    coins = data.coins()
    astronaut = data.astronaut()
    Image.fromarray(coins).save(os.path.join(folder, "coins.png"))
    Image.fromarray(astronaut).save(os.path.join(folder, "astronaut.jpg"),
                                    quality=90)
    Image.fromarray(data.chelsea()).save(os.path.join(folder, "cat.tif"))
    Image.fromarray(data.coffee()).save(os.path.join(folder, "coffee.bmp"))
    Image.fromarray(astronaut).save(os.path.join(folder, "with space.png"))
    Image.fromarray(data.rocket()).save(os.path.join(folder, "a,b.png"))
    Image.fromarray(coins).save(os.path.join(folder, "other", "coins.jpg"))
    Image.fromarray(coins).save(os.path.join(folder, "-x.png"))
    # A 12-bit camera's picture of the coins, and the same in 16 bits.
    cv2.imwrite(os.path.join(folder, "deep.png"), coins.astype(np.uint16) * 16)
    cv2.imwrite(os.path.join(folder, "deep.tif"),
                cv2.cvtColor(coins, cv2.COLOR_GRAY2BGR).astype(np.uint16) * 257)
    Image.fromarray(coins.astype(np.float32)).save(
        os.path.join(folder, "float.tif"))
    with open(os.path.join(folder, "broken.jpg"), "wb") as broken:
        broken.write(b"\xff\xd8\xff\xe0 not really a JPEG")
    # 300 squares of 64 pixels: past the limit.
    specks = np.zeros((160, 300, 3), np.uint8)
    for s in range(300):
        top, left = 10 * (s // 30), 10 * (s % 30)
        specks[top:top + 8, left:left + 8, 0] = 255
    Image.fromarray(specks).save(os.path.join(folder, "specks.png"))


# ARGUMENTS, status, standard output, lines standard error must hold,
# pictures counted (their index in ARGUMENTS' pictures, from 0).
CASES = [
    ("formats", ["coins.png", "astronaut.jpg", "cat.tif", "coffee.bmp"], 0,
     "", [], [0, 1, 2, 3]),
    ("names with a space, a comma and a folder",
     ["with space.png", "a,b.png", "other/coins.jpg"], 0, "", [], [0, 1, 2]),
    ("the same picture twice", ["coins.png", "coins.png"], 0, "", [], [0, 1]),
    ("a name that looks like an option", ["--", "-x.png", "coins.png"], 0, "",
     [], [0, 1]),
    ("one picture", ["cat.tif"], 0, "", [], [0]),
    ("a missing one in the middle",
     ["coins.png", "missing.png", "cat.tif"], 1, "not found image!\n",
     ["objcount: missing.png: no such file"], [0]),
    ("a floating-point TIFF", ["coins.png", "float.tif"], 1,
     "float.tif: not an 8- or 16-bit image\n",
     ["objcount: float.tif: 32 bits of floating point a channel; only "
      "pictures of 8 or 16 bits a channel are counted"], [0]),
    # 16-bit pictures in their own units: a level an 8-bit picture cannot
    # reach stops it, or leaves it out.
    ("16 bits", ["--red=1200", "deep.png", "deep.tif"], 0, "", [], [0, 1]),
    ("a level beyond 8 bits", ["--red=1200", "deep.png", "coins.png",
                               "deep.tif"], 1,
     "coins.png: level 1200 is beyond an 8-bit picture's values\n",
     ["objcount: coins.png: an 8-bit picture's values go from 0 to 255, so "
      "level 1200 tells nothing of it; each picture is counted in its own "
      "units, 0 to 255 for 8 bits a channel, 0 to 65535 for 16"], [0]),
    ("a level beyond 8 bits left out",
     ["--keep-going", "--red=1200", "deep.png", "coins.png", "deep.tif"], 1,
     "", ["objcount: coins.png: an 8-bit picture's values go from 0 to 255, "
          "so level 1200 tells nothing of it; each picture is counted in its "
          "own units, 0 to 255 for 8 bits a channel, 0 to 65535 for 16; left "
          "out", "objcount: 1 of 3 pictures left out"], [0, 2]),
    ("a brightness beyond 8 bits", ["--brightness=300-900", "coins.png"], 1,
     "coins.png: brightness 900 is beyond an 8-bit picture's values\n", [],
     []),
    # Named pictures are counted whole; --limit brings the stop back, and of
    # --limit and --no-limit the last holds.
    ("300 regions", ["specks.png", "coins.png"], 0, "", [], [0, 1]),
    ("--limit: over the limit", ["--limit", "specks.png", "coins.png"], 1,
     "limit\n",
     ["objcount: specks.png: more than 254 regions of over 50 pixels "
      "(--no-limit counts them all)"], []),
    ("--limit, then --no-limit", ["--limit", "specks.png", "--no-limit"], 0,
     "", [], [0]),
    ("--no-limit, then --limit", ["--no-limit", "specks.png", "--limit"], 1,
     "limit\n", [], []),
    ("--keep-going past a missing, a broken, a deep and a limit",
     ["--keep-going", "--limit", "coins.png", "missing.png", "broken.jpg",
      "float.tif", "specks.png", "cat.tif"], 1, "",
     ["objcount: missing.png: no such file; left out",
      "objcount: float.tif: 32 bits of floating point a channel; only "
      "pictures of 8 or 16 bits a channel are counted; left out",
      "objcount: specks.png: more than 254 regions of over 50 pixels "
      "(--no-limit counts them all); left out",
      "objcount: 4 of 6 pictures left out"], [0, 5]),
    ("--keep-going with nothing to leave out",
     ["coins.png", "--keep-going", "cat.tif"], 0, "", [], [0, 1]),
]


def pictures_of(arguments):
    pictures, options_over = [], False
    for argument in arguments:
        if options_over or not argument.startswith("--"):
            pictures.append(argument)
        elif argument == "--":
            options_over = True
    return pictures


def run_case(name, arguments, status, output, error_lines, counted):
    folder = os.path.join(SCRATCH, name.replace(" ", "_").replace(",", ""))
    make_pictures(folder)
    environment = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    done = subprocess.run([OBJCOUNT] + arguments, cwd=folder,
                          env=environment, capture_output=True, text=True,
                          stdin=subprocess.DEVNULL, timeout=120)
    expect(f"{name}: status", status, done.returncode)
    expect(f"{name}: standard output", output, done.stdout)
    error = done.stderr.splitlines()
    for line in error_lines:
        if line not in error:
            fail(f"{name}: standard error lacks {line!r}: {error}")
    if status == 0 and any("left out" in line for line in error):
        fail(f"{name}: a picture left out in a complete run")
    pictures = pictures_of(arguments)
    level = next((int(a[len("--red="):]) for a in arguments
                  if a.startswith("--red=")), 40)
    count, gravity = expected_reports(
        [(pictures[n], os.path.join(folder, pictures[n])) for n in counted],
        level)
    with open(os.path.join(folder, COUNT_REPORT)) as report:
        expect(f"{name}: count report", count, report.read())
    with open(os.path.join(folder, GRAVITY_REPORT)) as report:
        expect(f"{name}: centroid report", gravity, report.read())
    for n, picture in enumerate(pictures):
        result = os.path.join(folder, f"Result{n}.bmp")
        if n in counted:
            check_result(name, result, os.path.join(folder, picture), level)
        elif os.path.exists(result):
            fail(f"{name}: Result{n}.bmp for a picture not counted")
    if os.path.exists(os.path.join(folder, f"Result{len(pictures)}.bmp")):
        fail(f"{name}: a result past the last picture")
    shutil.rmtree(folder)


def run_with_terminal(folder, arguments):
    """Standard error of a run whose standard error is a terminal."""
    leader, follower = pty.openpty()
    environment = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    process = subprocess.Popen([OBJCOUNT] + arguments, cwd=folder,
                               env=environment, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=follower)
    os.close(follower)
    said = b""
    while True:
        try:
            chunk = os.read(leader, 4096)
        except OSError:  # the terminal's far end closed
            break
        if not chunk:
            break
        said += chunk
    process.wait(timeout=120)
    os.close(leader)
    return process.returncode, said.decode()


CLEAR = "\r\x1b[K"
# The progress line, not the summary of pictures left out.
PROGRESS = re.compile(r"\d+ of \d+ pictures(?! left out)")


def check_progress():
    """On a terminal, more than four pictures show their progress on one
    line that rewrites itself, other lines above it, and nothing of it is
    left at the end; four or fewer show none, and none at all where
    standard error is not a terminal."""
    folder = os.path.join(SCRATCH, "progress")
    make_pictures(folder)
    six = ["coins.png"] * 3 + ["--keep-going", "missing.png"] + \
        ["cat.tif"] * 2
    status, said = run_with_terminal(folder, six)
    expect("progress: status", 1, status)
    for done in range(7):
        if f"{CLEAR}objcount: {done} of 6 pictures" not in said:
            fail(f"progress: no {done} of 6 in {said!r}")
    # Each other line is written on a cleared line, and the progress is
    # cleared last.
    if f"{CLEAR}objcount: missing.png: no such file; left out" not in said:
        fail(f"progress: a line not written above the progress: {said!r}")
    if not said.endswith(f"{CLEAR}objcount: 1 of 6 pictures left out\r\n"):
        fail(f"progress: not gone at the end: {said[-80:]!r}")
    _, said = run_with_terminal(folder, ["coins.png"] * 4)
    if PROGRESS.search(said) or CLEAR in said:
        fail(f"progress for four pictures: {said!r}")
    environment = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    done = subprocess.run([OBJCOUNT] + six, cwd=folder, env=environment,
                          capture_output=True, text=True,
                          stdin=subprocess.DEVNULL, timeout=120)
    if PROGRESS.search(done.stderr) or "\x1b" in done.stderr:
        fail(f"progress without a terminal: {done.stderr!r}")
    shutil.rmtree(folder)


def check_linear_writes():
    """Over a thousand pictures, the bytes the run writes stay those of its
    files: each report line is written once, not the whole report again
    for every picture (which would be some 15 MB here). Counted from the
    system calls, with strace."""
    folder = os.path.join(SCRATCH, "thousand")
    os.makedirs(folder)
    picture = np.zeros((12, 12, 3), np.uint8)
    picture[2:10, 2:10, 0] = 255  # one region of 64 pixels
    Image.fromarray(picture).save(os.path.join(folder, "p.png"))
    pictures = ["p.png"] * 1000
    environment = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    # A sanitized build's leak checker cannot run under a tracer.
    environment["ASAN_OPTIONS"] = ":".join(
        part for part in (environment.get("ASAN_OPTIONS", ""),
                          "detect_leaks=0") if part)
    trace = os.path.join(SCRATCH, "writes.trace")
    done = subprocess.run(
        ["strace", "-f", "-qq", "-e", "signal=none",
         "-e", "trace=write,writev,pwrite64,pwritev", "-o", trace, OBJCOUNT]
        + pictures, cwd=folder, env=environment, capture_output=True,
        stdin=subprocess.DEVNULL, timeout=280)
    expect("a thousand pictures: status", 0, done.returncode)
    if done.returncode != 0:
        print(done.stderr.decode()[-2000:], file=sys.stderr)
    written = 0
    with open(trace) as calls:
        for call in calls:
            found = re.search(r"= (\d+)$", call.strip())
            if found:
                written += int(found.group(1))
    files = sum(os.path.getsize(os.path.join(folder, name))
                for name in os.listdir(folder) if name != "p.png")
    if written > files + 100_000:
        fail(f"a thousand pictures: {written} bytes written for {files} "
             "bytes of files")
    shutil.rmtree(folder)


def check_write_failure_stops():
    """--keep-going leaves out pictures that cannot be counted, never a
    file that cannot be written: a folder in the way of Result1.bmp stops
    the run there, with picture 0 whole and nothing of picture 1."""
    folder = os.path.join(SCRATCH, "unwritable")
    make_pictures(folder)
    os.mkdir(os.path.join(folder, "Result1.bmp"))
    environment = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    done = subprocess.run(
        [OBJCOUNT, "--keep-going", "coins.png", "cat.tif", "coins.png"],
        cwd=folder, env=environment, capture_output=True, text=True,
        stdin=subprocess.DEVNULL, timeout=120)
    expect("unwritable: status", 1, done.returncode)
    expect("unwritable: standard output", "Result1.bmp: cannot be written\n",
           done.stdout)
    if "left out" in done.stderr:
        fail(f"unwritable: a picture left out: {done.stderr!r}")
    count, _ = expected_reports(
        [("coins.png", os.path.join(folder, "coins.png"))])
    with open(os.path.join(folder, COUNT_REPORT)) as report:
        # The lines of picture 1, written before its picture fails, are
        # taken back.
        expect("unwritable: count report", count, report.read())
    check_result("unwritable", os.path.join(folder, "Result0.bmp"),
                 os.path.join(folder, "coins.png"))
    if os.path.exists(os.path.join(folder, "Result2.bmp")):
        fail("unwritable: a picture after the stop")
    shutil.rmtree(folder)


for case in CASES:
    run_case(*case)
check_progress()
check_linear_writes()
check_write_failure_stops()

exit_if_failed()
print(f"{len(CASES)} cases passed")
