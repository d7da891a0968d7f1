#!/usr/bin/python3
"""Times velmora's command line as whole processes against scipy on the same
work, and checks the accuracy of each against closed forms.

Run by hand (not in CI):  bench/peers/peers.py [BIN_DIR] [--points N] [--rows N] [--runs N]
BIN_DIR holds the built `velmora` (default build/dev/bin). Needs Debian's python3-scipy.
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np
from scipy import optimize, signal

# The model of `velmora simulate`: K / ((1 + s)(1 + 2 s)(1 + 5 s)).
GAIN = 1.7
CONSTANTS = (1.0, 2.0, 5.0)
DEN = (1.0, 8.0, 17.0, 10.0)  # s^0 upwards, as velmora takes it
DURATION = 100.0

# The plant of the identification file: K e^(-Tt s) / (1 + T1 s).
PLANT_GAIN, PLANT_T1, PLANT_TT = 2.0, 3.0, 4.0


def median_seconds(work, runs):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        work()
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def run_process(arguments):
    subprocess.run(arguments, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def closed_form_lag(t):
    """K (1 - sum of T_i^2 / prod_(j != i)(T_i - T_j) e^(-t/T_i)) for distinct T_i."""
    y = np.ones_like(t)
    for i, ti in enumerate(CONSTANTS):
        weight = ti ** (len(CONSTANTS) - 1)
        for j, tj in enumerate(CONSTANTS):
            if j != i:
                weight /= ti - tj
        y -= weight * np.exp(-t / ti)
    return GAIN * y


def read_simulation_text(text):
    return np.array([float(line.split()[1]) for line in text.splitlines() if line.strip()])


def read_sim_file(path):
    with open(path, encoding="latin-1") as f:
        rows = [line.split() for line in f if not line.startswith("!")]
    return np.array([float(r[1]) for r in rows if len(r) == 2])


def simulation(binary, points, runs, folder):
    t = np.linspace(0, DURATION, points)
    exact = closed_form_lag(t)
    den = ",".join(str(a) for a in DEN)
    base = [binary, "simulate", "--num", str(GAIN), "--den", den, "--points", str(points),
            "--duration", str(DURATION)]
    sim_path = os.path.join(folder, "step.sim")
    rows = []
    rows.append(("velmora simulate (text, process)",
                 median_seconds(lambda: run_process(base), runs)))
    rows.append(("velmora simulate --out (process)",
                 median_seconds(lambda: run_process(base + ["--out", sim_path]), runs)))
    text = subprocess.run(base, check=True, capture_output=True, text=True).stdout
    errors = {"velmora simulate (text, process)": np.max(np.abs(read_simulation_text(text) - exact))}
    run_process(base + ["--out", sim_path])
    errors["velmora simulate --out (process)"] = np.max(np.abs(read_sim_file(sim_path) - exact))

    system = signal.lti([GAIN], DEN[::-1])
    results = {}
    rows.append(("scipy signal.step", median_seconds(
        lambda: results.__setitem__("step", signal.step(system, T=t)[1]), runs)))
    u = np.ones_like(t)
    rows.append(("scipy signal.lsim", median_seconds(
        lambda: results.__setitem__("lsim", signal.lsim(system, u, t)[1]), runs)))
    step = t[1] - t[0]
    b, a, _ = signal.cont2discrete(([GAIN], DEN[::-1]), step, method="zoh")
    b = np.ravel(b)
    rows.append(("scipy signal.lfilter (ZOH)", median_seconds(
        lambda: results.__setitem__("lfilter", signal.lfilter(b, a, u)), runs)))
    errors["scipy signal.step"] = np.max(np.abs(results["step"] - exact))
    errors["scipy signal.lsim"] = np.max(np.abs(results["lsim"] - exact))
    errors["scipy signal.lfilter (ZOH)"] = np.max(np.abs(results["lfilter"] - exact))
    return rows, errors


def write_recording(path, rows, noise):
    rng = np.random.default_rng(7)
    t = np.arange(rows) * (12 * PLANT_T1 / rows)
    y = np.where(t < PLANT_TT, 0.0, PLANT_GAIN * (1 - np.exp(-(t - PLANT_TT) / PLANT_T1)))
    y += noise * rng.standard_normal(rows)
    data = np.column_stack([t, np.ones(rows), y])
    np.savetxt(path, data, delimiter=",", header="time,input,output", comments="", fmt="%.9g")
    return t, y


def identification(binary, rows, runs, folder):
    path = os.path.join(folder, "fopdt.csv")
    write_recording(path, rows, 0.002)
    # Noise keeps the automatic analysis from naming the type; a user picks it.
    command = [binary, "identify", path, "--json", "--type", "mit", "--methods",
               "Kuepfmueller,Strejc"]
    timings = [("velmora identify (process)", median_seconds(lambda: run_process(command), runs))]
    fields = json.loads(subprocess.run(command, check=True, capture_output=True,
                                       text=True).stdout)["fields"]
    # The block's gain comes from the analysis, which the noise defeats: K is
    # shown only for the fit.
    nan = float("nan")
    estimates = {
        "velmora Strejc": (nan, float(fields["T1Edit"]), float(fields["TtEdit"])),
        "velmora Kuepfmueller": (nan, float(fields["TgEdit"]), float(fields["TuEdit"])),
    }

    def fopdt(t, k, t1, tt):
        return np.where(t < tt, 0.0, k * (1 - np.exp(-(t - tt) / np.maximum(t1, 1e-9))))

    fit = {}

    def read_and_fit():
        data = np.loadtxt(path, delimiter=",", skiprows=1)
        fit["p"], _ = optimize.curve_fit(fopdt, data[:, 0], data[:, 2], p0=(1.0, 1.0, 1.0))

    timings.append(("numpy.loadtxt + scipy curve_fit", median_seconds(read_and_fit, runs)))
    estimates["scipy curve_fit"] = tuple(fit["p"])
    return timings, estimates


def print_timings(rows, ratio_title, errors):
    """Seconds and the ratio to the first row; the error where one is known."""
    reference = rows[0][1]
    print(f"{'':36} {'seconds':>9} {ratio_title:>15} {'max |error|' if errors else '':>12}")
    for name, seconds in rows:
        error = f"{errors[name]:12.3g}" if name in errors else ""
        print(f"{name:36} {seconds:9.4f} {seconds / reference:15.2f} {error}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("bin_dir", nargs="?", default="build/dev/bin")
    parser.add_argument("--points", type=int, default=1_000_000)
    parser.add_argument("--rows", type=int, default=100_000)
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    binary = os.path.join(args.bin_dir, "velmora")
    if not os.access(binary, os.X_OK):
        sys.exit(f"no velmora in {args.bin_dir}")
    with tempfile.TemporaryDirectory() as folder:
        rows, errors = simulation(binary, args.points, args.runs, folder)
        print(f"Step response of {GAIN}/((1+s)(1+2s)(1+5s)), {args.points} points, "
              f"median of {args.runs} runs")
        print_timings(rows, "/ velmora text", errors)
        timings, estimates = identification(binary, args.rows, args.runs, folder)
        print(f"\nFirst order plus dead time K={PLANT_GAIN} T1={PLANT_T1} Tt={PLANT_TT}, "
              f"{args.rows} rows with noise 0.002")
        print_timings(timings, "/ velmora", {})
        print(f"{'':36} {'K':>9} {'T1':>9} {'Tt':>9}")
        for name, (k, t1, tt) in estimates.items():
            print(f"{name:36} {k:9.4f} {t1:9.4f} {tt:9.4f}")

if __name__ == "__main__":
    main()
