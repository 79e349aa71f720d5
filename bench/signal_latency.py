"""How long a run takes to end after Ctrl-C: four 48-MP samples, in a
folder that holds the results of a run before, SIGINT at a random moment
50 to 350 ms into each run (a run the signal found ended is run again),
the time from the signal to the run's end; the median and the slowest of
all the runs, for each program given
(interleaved, the results of the run before on disk first).

    /usr/bin/python3 bench/signal_latency.py SIGNALS OBJCOUNT [OBJCOUNT...]

SIGNALS of 60 or more, as the stop's budget (50 ms, the slowest run
included) is judged.
"""

import os
import random
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np
from PIL import Image

COUNT = int(sys.argv[1])
PROGRAMS = sys.argv[2:]
# The moments, in seconds into the run: OBJCOUNT_SIGNAL_FROM, _TO.
FROM = float(os.environ.get("OBJCOUNT_SIGNAL_FROM", "0.05"))
TO = float(os.environ.get("OBJCOUNT_SIGNAL_TO", "0.35"))
random.seed(51)


def make_samples(folder):
    picture = np.zeros((6000, 8000, 3), np.uint8)
    picture[100:4000, 100:5000] = (0, 0, 255)
    rows, cols = np.ogrid[0:6000, 0:8000]
    picture[(rows - 3000) ** 2 + (cols - 6000) ** 2 <= 1500 ** 2] = 255
    Image.fromarray(picture[:, :, ::-1]).save(os.path.join(folder, "Sample0.bmp"))
    for n in (1, 2, 3):
        os.link(os.path.join(folder, "Sample0.bmp"),
                os.path.join(folder, f"Sample{n}.bmp"))


def one_run(program, samples, run):
    """In a folder of the program's own, which holds its earlier results:
    each result picture replaces one."""
    if not os.path.isdir(run):
        os.mkdir(run)
        for n in range(4):
            os.link(os.path.join(samples, f"Sample{n}.bmp"),
                    os.path.join(run, f"Sample{n}.bmp"))
        subprocess.run([program], cwd=run, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       env={k: v for k, v in os.environ.items()
                            if k != "DISPLAY"})
    os.sync()
    environment = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    process = subprocess.Popen([program], cwd=run, env=environment,
                               stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    time.sleep(random.uniform(FROM, TO))
    start = time.perf_counter()
    process.send_signal(signal.SIGINT)
    status = process.wait()
    # A run that ended before the signal tells nothing: tried again.
    if status != -signal.SIGINT:
        return None
    return time.perf_counter() - start


def main():
    scratch = tempfile.mkdtemp(prefix="objcount-signals-")
    try:
        samples = os.path.join(scratch, "samples")
        os.mkdir(samples)
        make_samples(samples)
        times = {program: [] for program in PROGRAMS}
        for _ in range(COUNT):
            order = PROGRAMS[:]
            random.shuffle(order)
            for program in order:
                seconds = None
                while seconds is None:
                    seconds = one_run(
                        program, samples,
                        os.path.join(scratch, f"run{PROGRAMS.index(program)}"))
                times[program].append(seconds)
        print(f"SIGINT at a random moment, {COUNT} runs each, four 48-MP "
              "samples:")
        for program in PROGRAMS:
            ms = [1000 * t for t in times[program]]
            print(f"  {program}: median {statistics.median(ms):.1f} ms, "
                  f"slowest {max(ms):.1f} ms, over 50 ms: "
                  f"{sum(t > 50 for t in ms)}")
    finally:
        shutil.rmtree(scratch)


main()
