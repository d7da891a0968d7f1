"""Accuracy on recordings that are no single step: P-T1-Tt, P-T2-Tt and P-T2S-Tt plants driven
by a step that ramps over 5 samples, a step up and back down, three steps and a PRBS; exact and
with 0.5 % to 5 % white noise, 600 and 3000 samples. The plants are simulated by scipy (input held
between samples on a grid 20 times finer, the dead time a whole number of its steps), independent
of velmora's own code.

Prints: the exact recordings whose ARX row of the true structure misses a parameter by more than
5 significant digits; how often the best model is within 1.2 times the noise floor; the share of
true parameters inside their 95 % interval, per parameter; and the validation fit of a model on
another recording of the same plant and on a different plant, and on a log at a working point that
starts at its step."""
import numpy as np, scipy.signal as sig, subprocess, json, sys, os, itertools, tempfile, collections
VEL = sys.argv[1]
SEEDS = int(os.environ.get("SEEDS", "3"))
PLANTS = {  # name: (structure, params, num, den)
    'P-T1-Tt': ({'K': 2.0, 'T1': 3.0, 'Tt': 0.75}, [2.0], [3.0, 1.0]),
    'P-T2-Tt': ({'K': 0.8, 'T1': 2.5, 'T2': 0.9, 'Tt': 1.2}, [0.8], np.polymul([2.5, 1], [0.9, 1])),
    'P-T2S-Tt': ({'K': 1.5, 'D': 0.3, 'w0': 1.2, 'Tt': 0.6}, [1.5 * 1.44], [1.0, 2 * 0.3 * 1.2, 1.44]),
}
DURATION = 60.0
FINE = 20
tmp = tempfile.mkdtemp()


def make_input(kind, n, rng):
    k = np.arange(n)
    if kind == 'ramp': return np.minimum(1.0, k / 5.0)
    if kind == 'updown': return ((k >= 1) & (k < n // 2)).astype(float)
    if kind == 'steps': return np.select([k < 1, k < n // 3, k < 2 * n // 3], [0.0, 1.0, 2.5], 0.5)
    hold = max(1, n // 40)
    levels = rng.choice([-1.0, 1.0], size=n // hold + 1)
    u = levels[(np.maximum(k - 1, 0)) // hold]
    u[0] = 0
    return u


def simulate(plant, u, h):
    params, num, den = PLANTS[plant]
    dt = h / FINE
    delay = int(round(params['Tt'] / dt))
    fine = np.concatenate([np.zeros(delay), np.repeat(u, FINE)])[:len(u) * FINE]
    t = np.arange(len(fine)) * dt
    _, y, _ = sig.lsim((num, den), fine, t, interp=False)
    return y[::FINE]


def write(name, u, y, h):
    f = os.path.join(tmp, name + ".csv")
    with open(f, "w") as fh:
        fh.write("time,input,output\n")
        for i, (a, b) in enumerate(zip(u, y)): fh.write(f"{i * h:.9g},{a:.9g},{b:.9g}\n")
    return f


def identify(f, *extra):
    r = subprocess.run([VEL, "identify", f, "--json", "--compare", "--refine", *extra],
                       capture_output=True, text=True)
    return json.loads(r.stdout)


def true_row(report, plant):
    for row in report["comparison"]:
        if row["method"] == "ARX" and row["structure"] == plant and "refined" in row: return row
    return None


rng = np.random.default_rng(11)
exact_bad, floor_ok, floor_n = [], 0, 0
inside, total = collections.Counter(), collections.Counter()
for plant, kind, n in itertools.product(PLANTS, ['ramp', 'updown', 'steps', 'prbs'], [600, 3000]):
    h = DURATION / n
    u = make_input(kind, n, rng)
    y = simulate(plant, u, h)
    row = true_row(identify(write(f"{plant}-{kind}-{n}", u, y, h)), plant)
    truth = PLANTS[plant][0]
    if row is None or any(abs(row["refined"]["params"][p] - v) > 5e-6 * abs(v) for p, v in truth.items()):
        exact_bad.append((plant, kind, n, row and row["refined"]["params"]))
    for noise, seed in itertools.product([0.005, 0.01, 0.02, 0.05], range(SEEDS)):
        e = noise * truth['K'] * rng.standard_normal(n)
        report = identify(write(f"{plant}-{kind}-{n}-{noise}-{seed}", u, y + e, h))
        floor_n += 1
        floor_ok += report["best"]["fqs"] <= 1.2 * float(np.sum(e * e))
        row = true_row(report, plant)
        for p, v in truth.items():
            total[plant, p, n] += 1
            if row and row["refined"]["ci95"].get(p) is not None:
                inside[plant, p, n] += abs(row["refined"]["params"][p] - v) <= row["refined"]["ci95"][p]

print(f"exact: {48 - len(exact_bad)} of 48 to 5 significant digits")
for bad in exact_bad: print("  missed:", bad)
print(f"best model within 1.2 x noise floor: {floor_ok} of {floor_n} ({100 * floor_ok / floor_n:.1f} %)")
print("coverage of the 95 % intervals:")
for plant, p in dict.fromkeys((k[0], k[1]) for k in total):
    both = [k for k in total if k[:2] == (plant, p)]
    ins, tot = sum(inside[k] for k in both), sum(total[k] for k in both)
    cells = "  ".join(f"n {k[2]}: {100 * inside[k] / total[k]:5.1f} %" for k in both)
    print(f"  {plant:9s} {p:3s} {100 * ins / tot:5.1f} % of {tot}   ({cells})")

# Validation: PRBS recording of P-T2-Tt identified, validated on three steps of the same plant
# and of P-T1-Tt, both with 2 % noise.
n, h = 3000, DURATION / 3000
fit = {}
for other in ['P-T2-Tt', 'P-T1-Tt']:
    u2 = make_input('steps', n, rng)
    y2 = simulate(other, u2, h) + 0.02 * PLANTS[other][0]['K'] * rng.standard_normal(n)
    f2 = write(f"validate-{other}", u2, y2, h)
    u = make_input('prbs', n, rng)
    y = simulate('P-T2-Tt', u, h) + 0.016 * rng.standard_normal(n)
    report = identify(write("identify-P-T2-Tt", u, y, h), "--validate", f2)
    fit[other] = max(v["fit_percent"] for v in report["validation"])
print(f"validation fit on the same plant {fit['P-T2-Tt']:.1f} %, on P-T1-Tt {fit['P-T1-Tt']:.1f} %")

# The same at a working point (input 1.5, output 4 and -2), found by --offsets auto: a PRBS after
# a baseline, validated on a log that starts at its step (the input offset given, as such a log
# cannot show it), both with 2 % noise.
u = np.concatenate([np.zeros(100), make_input('prbs', n - 100, rng)])
y = simulate('P-T2-Tt', u, h) + 0.016 * rng.standard_normal(n)
u2 = np.ones(n)
y2 = simulate('P-T2-Tt', u2, h) + 0.016 * rng.standard_normal(n)
report = identify(write("identify-working-point", 1.5 + u, 4 + y, h), "--offsets", "auto",
                  "--in-offset", "1.5", "--validate", write("validate-working-point", 1.5 + u2, y2 - 2, h))
print(f"validation fit at a working point, on a log that starts at its step "
      f"{max(v['fit_percent'] for v in report['validation']):.1f} %")
