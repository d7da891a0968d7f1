"""Accuracy on noisy step responses: plant type, gain and best-model rates of velmora identify."""
import numpy as np, subprocess, json, sys, os, itertools, tempfile
from accuracy_plants import PLANTS, NOISE, LENGTHS, response
VEL = sys.argv[1]; extra = sys.argv[2:]
rng = np.random.default_rng(int(os.environ.get("SEED", "11")))
tot = dict(type=0, gain=0, fqs=0, n=0); fails = []
tmp = tempfile.mkdtemp()
for (name, plant), noise, n in itertools.product(PLANTS.items(), NOISE, LENGTHS):
    K, num, den, tt, dur, osc = plant
    t, u, y = response(plant, n)
    e = noise * K * rng.standard_normal(n)
    ym = y + e
    sign = -1 if os.environ.get("REVERSE") else 1  # a reverse-acting plant: the mirror image
    ym = sign * ym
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
    ok_gain = abs(ks - sign * K) <= 0.03 * K
    floor = float(np.sum(e.astype(np.float32).astype(np.float64) ** 2))
    best = j.get("best", {}).get("fqs")
    if best is None:
        cands = [num_(fl[k]) for k in fl if k.startswith("FQS") and num_(fl[k]) > 0]
        best = min(cands) if cands else float("inf")
    ok_fqs3 = best <= 3 * floor
    ok_fqs12 = best <= 1.2 * floor
    bk = j.get("best", {}).get("params", {}).get("K")
    ok_bk = bk is not None and abs(bk - sign * K) <= 0.03 * K
    tot['type'] += ok_type; tot['gain'] += ok_gain; tot['fqs'] += ok_fqs3; tot['n'] += 1
    tot['fqs12'] = tot.get('fqs12', 0) + ok_fqs12; tot['bestK'] = tot.get('bestK', 0) + ok_bk
    if not (ok_type and ok_gain and ok_fqs3):
        fails.append((name, noise, n, f"type={ok_type} KS={ks:.4g}/{K} best={best:.4g} floor={floor:.4g}"))
N = tot['n']
print(f"type {tot['type']}/{N}  gain {tot['gain']}/{N}  fqs<=3floor {tot['fqs']}/{N}  fqs<=1.2floor {tot.get('fqs12',0)}/{N}  bestK {tot.get('bestK',0)}/{N}")
for x in fails[:40]: print("  ", *x)
