"""Fidelity of the classic methods under smoothing: how often each method's parameters on a noisy
recording come within 10 % of what the same method gives on the same plant without noise."""
import json, math, os, subprocess, sys, tempfile, itertools
import numpy as np, scipy.signal as sig
from accuracy_plants import PLANTS, NOISE, LENGTHS, write_recording

VEL = sys.argv[1]; extra = sys.argv[2:]
# The model parameters of each method, as its fields show them.
PARAMS = {
    'Kuepfmueller': ['TuEdit', 'TgEdit'],
    'Strejc': ['TtEdit', 'T1Edit'],
    'PTn': ['TaEdit', 'nEdit'],
    'PT2S': ['TauEdit', 'DEdit', 'w0Edit'],
    'TuTg': ['T1TuTgEdit', 'T2TuTgEdit'],
    'Naslin': ['T1NaslinEdit', 'T2NaslinEdit'],
    'Ormanns': ['TtOrmannEdit', 'T1OrmannEdit', 'T2OrmannEdit'],
    'ThalLarsen': ['TtTLEdit', 'T1TLEdit', 'T2TLEdit'],
}
NOT_TIMES = {'DEdit', 'nEdit', 'w0Edit'}


def run(path):
    r = subprocess.run([VEL, 'identify', path, '--json', *extra], capture_output=True, text=True)
    return json.loads(r.stdout)


def results(report):
    """method -> parameter values, for the methods that gave a model."""
    failed = {m['command'] for m in report['messages']}
    out = {}
    for method, names in PARAMS.items():
        if method in failed: continue
        try: out[method] = [float(report['fields'][n]) for n in names]
        except ValueError: pass
    return out


def shown(v):
    """How far a field's value may lie from the number it stands for: half a unit of its 4th digit."""
    return 0.5 * 10 ** (math.floor(math.log10(abs(v))) - 3) if v else 0


def faithful(p, p0, names, step):
    # A time within one sampling step is as close as a construction on samples can tell; the
    # fields' rounding to four digits is allowed for (0.02001 against 0.01 is one step of 0.010003).
    for a, b, n in zip(p, p0, names):
        tolerance = 0.1 * abs(b) if n in NOT_TIMES else max(0.1 * abs(b), step)
        if not abs(a - b) <= tolerance + shown(a) + shown(b): return False
    return True


seed = int(os.environ.get('SEED', '2417'))
rng = np.random.default_rng(seed)
tmp = tempfile.mkdtemp()
hits = {m: 0 for m in PARAMS}; runs = {m: 0 for m in PARAMS}; misses = []
for (name, plant), n in itertools.product(PLANTS.items(), LENGTHS):
    clean = write_recording(os.path.join(tmp, f'{name}-{n}-clean.csv'), plant, n, None)
    reference = results(run(clean))
    for noise in NOISE:
        noisy = write_recording(os.path.join(tmp, f'{name}-{n}-{noise}.csv'), plant, n, noise * plant[0] * rng.standard_normal(n))
        got = results(run(noisy))
        for method, p0 in reference.items():
            runs[method] += 1
            ok = method in got and faithful(got[method], p0, PARAMS[method], plant[4] / (n - 1))
            hits[method] += ok
            if not ok: misses.append((method, name, n, noise, p0, got.get(method), noisy))
total = sum(hits.values()); count = sum(runs.values())
print(f'faithful {total}/{count} ({100 * total / max(count, 1):.1f} %)')
for m in PARAMS: print(f'  {m:13s} {hits[m]}/{runs[m]}')
if os.environ.get('VERBOSE'):
    for x in misses: print('  miss', *x)
