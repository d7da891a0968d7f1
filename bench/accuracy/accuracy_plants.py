"""The plants, noise levels and lengths of the accuracy scripts, and how a recording is written."""
import os
import numpy as np, scipy.signal as sig

PLANTS = {  # name: (K, num, den, Tt, duration, oscillating)
 'pt1tt': (2.0, [2.0], [3.0, 1.0], 1.0, 30.0, False),
 'pt2':   (1.5, [1.5], np.polymul([2, 1], [1, 1]), 0.0, 30.0, False),
 'pt3':   (1.0, [1.0], np.polymul(np.polymul([1, 1], [1, 1]), [1, 1]), 0.0, 25.0, False),
 'pt2tt': (0.8, [0.8], np.polymul([4, 1], [1, 1]), 2.0, 40.0, False),
 'pt4tt': (3.0, [3.0], np.polymul(np.polymul([1, 1], [1, 1]), np.polymul([1, 1], [1, 1])), 1.5, 30.0, False),
 'pt2s1': (1.0, [1.0], [1.0, 0.6, 1.0], 0.0, 30.0, True),
 'pt2s2': (2.0, [2.0], [4.0, 0.8, 1.0], 0.5, 60.0, True),
}
NOISE = [0.002, 0.005, 0.01, 0.02, 0.05]
LENGTHS = [600, 3000]


def response(plant, n):
    """Times, input and noise-free output; LEAD puts that share of the duration before the step."""
    K, num, den, tt, dur, osc = plant
    t = np.linspace(0, dur, n)
    lead = float(os.environ.get("LEAD", "0")) * dur
    _, y, _ = sig.lsim((num, den), np.ones(n), t)
    return t, (t >= lead).astype(float), np.interp(t - tt - lead, t, y, left=0.0)


def write_recording(path, plant, n, noise):
    """Writes the recording with the noise samples added (None: none); returns the path."""
    t, u, y = response(plant, n)
    if noise is not None: y = y + noise
    if os.environ.get("REVERSE"): y = -y
    with open(path, "w") as fh:
        fh.write("time,input,output\n")
        for a, b, c in zip(t, u, y): fh.write(f"{a:.9g},{b:.9g},{c:.9g}\n")
    return path
