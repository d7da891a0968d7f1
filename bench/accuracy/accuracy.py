"""Accuracy on noisy step responses: plant type, gain and best-model rates of velmora identify."""
import numpy as np, scipy.signal as sig, subprocess, json, sys, os, itertools, tempfile
VEL = sys.argv[1]; extra = sys.argv[2:]
PLANTS = {  # name: (K, num, den, Tt, duration, oscillating)
 'pt1tt': (2.0, [2.0], [3.0, 1.0], 1.0, 30.0, False),
 'pt2':   (1.5, [1.5], np.polymul([2, 1], [1, 1]), 0.0, 30.0, False),
 'pt3':   (1.0, [1.0], np.polymul(np.polymul([1, 1], [1, 1]), [1, 1]), 0.0, 25.0, False),
 'pt2tt': (0.8, [0.8], np.polymul([4, 1], [1, 1]), 2.0, 40.0, False),
 'pt4tt': (3.0, [3.0], np.polymul(np.polymul([1, 1], [1, 1]), np.polymul([1, 1], [1, 1])), 1.5, 30.0, False),
 'pt2s1': (1.0, [1.0], [1.0, 0.6, 1.0], 0.0, 30.0, True),
 'pt2s2': (2.0, [2.0], [4.0, 0.8, 1.0], 0.5, 60.0, True),
}
rng = np.random.default_rng(11)
tot = dict(type=0, gain=0, fqs=0, n=0); fails = []
tmp = tempfile.mkdtemp()
for (name, (K, num, den, tt, dur, osc)), noise, n in itertools.product(PLANTS.items(), [0.002, 0.005, 0.01, 0.02, 0.05], [600, 3000]):
    t = np.linspace(0, dur, n)
    lead = float(os.environ.get("LEAD", "0")) * dur
    _, y, _ = sig.lsim((num, den), np.ones(n), t)
    y = np.interp(t - tt - lead, t, y, left=0.0)
    u = (t >= lead).astype(float)
    e = noise * K * rng.standard_normal(n)
    ym = y + e
    f = os.path.join(tmp, f"{name}-{noise}-{n}.csv")
    with open(f, "w") as fh:
        fh.write("time,input,output\n")
        for a, b, c in zip(t, u, ym): fh.write(f"{a:.9g},{b:.9g},{c:.9g}\n")
    r = subprocess.run([VEL, "identify", f, "--json", *extra], capture_output=True, text=True)
    try: j = json.loads(r.stdout)
    except Exception: fails.append((name, noise, n, "no json: " + r.stderr[:100])); tot['n'] += 1; continue
    rad = j["radio"]; fl = j["fields"]
    ok_type = rad["Type1RB"] and (rad["Type5RB"] if osc else rad["Type4RB"])
    def num_(s):
        try: return float(s.replace(",", "."))
        except Exception: return float("nan")
    ks = num_(fl["KSEdit"])
    ok_gain = abs(ks - K) <= 0.03 * K
    floor = float(np.sum(e.astype(np.float32).astype(np.float64) ** 2))
    best = j.get("best", {}).get("fqs")
    if best is None:
        cands = [num_(fl[k]) for k in fl if k.startswith("FQS") and num_(fl[k]) > 0]
        best = min(cands) if cands else float("inf")
    ok_fqs3 = best <= 3 * floor
    ok_fqs12 = best <= 1.2 * floor
    bk = j.get("best", {}).get("params", {}).get("K")
    ok_bk = bk is not None and abs(bk - K) <= 0.03 * K
    tot['type'] += ok_type; tot['gain'] += ok_gain; tot['fqs'] += ok_fqs3; tot['n'] += 1
    tot['fqs12'] = tot.get('fqs12', 0) + ok_fqs12; tot['bestK'] = tot.get('bestK', 0) + ok_bk
    if not (ok_type and ok_gain and ok_fqs3):
        fails.append((name, noise, n, f"type={ok_type} KS={ks:.4g}/{K} best={best:.4g} floor={floor:.4g}"))
N = tot['n']
print(f"type {tot['type']}/{N}  gain {tot['gain']}/{N}  fqs<=3floor {tot['fqs']}/{N}  fqs<=1.2floor {tot.get('fqs12',0)}/{N}  bestK {tot.get('bestK',0)}/{N}")
for x in fails[:40]: print("  ", *x)
