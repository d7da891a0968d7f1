"""End-to-end audit of `velmora identify FILE --measured` on logs of known plants, as logged.

Each case writes a log as a data logger or a spreadsheet would (a baseline or none, extra columns,
irregular times, German exports, CRLF, a BOM, tabs, quoted headers, units in the headers, an enable
column, noise on the input, a step back, an end at 1.2 T), runs the command with nothing typed but
the columns, and compares the best model with the truth (K within 2 %) and its FQS with an
independent least-squares optimum of the plant's own structure (within 2 %): a dense grid over the
dead time, the lags fitted by scipy at each point, gain and (without a baseline) offset solved
linearly, on the samples the command fits (the window from the last sample before the logged step; irregular rows put on
the grid of the median step through the step row by linear interpolation, as the guide says).

    /usr/bin/python3 bench/accuracy/audit.py build/dev/bin/velmora [--keep DIR] [NAME...]
"""
import json, os, subprocess, sys, tempfile
import numpy as np, scipy.optimize as opt
from scipy.linalg import expm

VEL = sys.argv[1]
args = sys.argv[2:]
KEEP = None
if args[:1] == ["--keep"]: KEEP, args = args[1], args[2:]
ONLY = set(args)


def state_space(kind, lags):
    """A, B, C of the lag part with unit gain: a chain of first-order lags, or the P-T2S."""
    if kind == "S":
        w0, D = lags
        return np.array([[0, 1], [-w0 * w0, -2 * D * w0]]), np.array([0, w0 * w0]), np.array([1.0, 0])
    n = len(lags); A = np.zeros((n, n)); B = np.zeros(n); B[0] = 1 / lags[0]
    for i, T in enumerate(lags):
        A[i, i] = -1 / T
        if i: A[i, i - 1] = 1 / T
    C = np.zeros(n); C[-1] = 1
    return A, B, C


def step_response(kind, lags, t):
    """Unit step response of the lag part at times t (0 before 0), exact: y = C A^-1 (e^At - I) B,
    the exponential stepped along a uniform grid, else taken at every time."""
    t = np.asarray(t, float); out = np.zeros_like(t); pos = t > 0
    if kind == "I":
        T = lags[0]; tp = t[pos]; out[pos] = tp - T * (1 - np.exp(-tp / T)); return out
    tp = t[pos]
    if len(tp) == 0: return out
    A, B, C = state_space(kind, lags)
    g = np.linalg.solve(A, B)  # A^-1 B
    d = np.diff(tp)
    if len(tp) > 2 and np.allclose(d, d[0], rtol=1e-9, atol=1e-12):
        E = expm(A * tp[0]); Ed = expm(A * d[0]); vals = np.empty(len(tp))
        for k in range(len(tp)):
            vals[k] = C @ (E @ g - g); E = Ed @ E
    else:
        vals = np.array([C @ (expm(A * x) @ g - g) for x in tp])
    out[pos] = vals
    return out


CASES = []


def case(name, kind="P", K=1.0, lags=(10.0,), L=2.0, h=1.0, dt=0.5, rows=800, noise=0.01,
         base=0.15, back=None, jitter=0.0, sep=",", german=False, crlf=False, bom=False,
         quoted=False, units=False, extra=False, enable=False, in_noise=0.0, u0=0.0, y0=20.0):
    CASES.append(dict(name=name, kind=kind, K=K, lags=list(lags), L=L, h=h, dt=dt, rows=rows,
                      noise=noise, base=base, back=back, jitter=jitter, sep=sep, german=german,
                      crlf=crlf, bom=bom, quoted=quoted, units=units, extra=extra, enable=enable,
                      in_noise=in_noise, u0=u0, y0=y0))


# Plants: P-T1-Tt, P-T2-Tt, P-T3, P-T2S-Tt, integrating; both signs; 0.2-5 % noise.
case("pt1tt plain", lags=(10,), L=2, noise=0.002)
case("pt1tt 5%", lags=(10,), L=2, noise=0.05)
case("pt2tt 1%", K=2.5, lags=(8, 2), L=3, noise=0.01)
case("pt3 2%", K=0.7, lags=(5, 5, 5), L=0, noise=0.02, rows=1000)
case("pt2s-tt 1%", kind="S", K=1.2, lags=(0.5, 0.3), L=1.5, noise=0.01, dt=0.1, rows=900)
case("integrating 1%", kind="I", K=0.05, lags=(5,), L=2, noise=0.01, rows=600)
case("negative pt1tt", K=-0.8, lags=(6,), L=1, noise=0.01)
case("negative pt2tt 2%", K=-3.0, lags=(12, 3), L=4, noise=0.02, rows=1200)
# Baselines of 0-30 %.
case("no baseline pt1tt 1%", lags=(10,), L=2, noise=0.01, base=0)
case("no baseline pt2tt 2%", K=1.5, lags=(6, 2), L=1, noise=0.02, base=0)
case("no baseline pt3 5%", K=1.0, lags=(3, 3, 3), L=0, noise=0.05, base=0, rows=700)
case("baseline 30% pt2tt", K=1.5, lags=(6, 2), L=1, noise=0.01, base=0.3)
case("baseline 2 rows", lags=(10,), L=2, noise=0.01, base=1.5 / 800)
# A step back; a log that ends at 1.2 T.
case("step back pt1tt", lags=(10,), L=2, noise=0.01, base=0.1, back=0.6)
case("no baseline step back", lags=(10,), L=2, noise=0.01, base=0, back=0.55)
case("ends at 1.2 T", lags=(30,), L=3, noise=0.01, base=0.1, rows=int((3 + 36) / 0.5 / 0.9))
# Noise on the input, offsets on the input.
case("input noise 2%", lags=(10,), L=2, noise=0.01, in_noise=0.02, u0=30, h=20)
case("input noise 5% no baseline", lags=(10,), L=2, noise=0.01, in_noise=0.05, base=0)
# Formats.
case("extra columns, units, quoted", K=0.9, lags=(15, 4), L=5, noise=0.01, extra=True, units=True,
     quoted=True, h=50, y0=299.53, u0=0)
case("german export", K=0.9, lags=(15,), L=5, noise=0.01, sep=";", german=True, extra=True, h=40)
case("german export, jitter", K=0.9, lags=(15,), L=5, noise=0.01, sep=";", german=True,
     extra=True, h=40, jitter=0.05)
case("jitter 5%", K=2.0, lags=(8, 2), L=3, noise=0.005, jitter=0.05, rows=1500)
case("jitter 20%", K=2.0, lags=(8,), L=3, noise=0.005, jitter=0.2, rows=1500)
case("tabs, CRLF, BOM", K=1.3, lags=(7,), L=1.5, noise=0.01, sep="\t", crlf=True, bom=True)
case("blanks", K=1.3, lags=(7,), L=1.5, noise=0.01, sep=" ")
case("enable column", K=1.1, lags=(9,), L=2, noise=0.01, enable=True, extra=True)
case("german CRLF BOM quoted", K=-1.7, lags=(9, 3), L=2, noise=0.01, sep=";", german=True,
     crlf=True, bom=True, quoted=True, units=True)

# Combinations without a baseline.
case("no baseline integrating", kind="I", K=0.05, lags=(5,), L=2, noise=0.01, base=0, rows=600)
case("no baseline pt2s-tt", kind="S", K=1.2, lags=(0.5, 0.3), L=1.5, noise=0.01, dt=0.1, rows=900,
     base=0)
case("no baseline negative, german, jitter", K=-0.9, lags=(15,), L=5, noise=0.01, sep=";",
     german=True, extra=True, h=40, jitter=0.05, base=0)

def make(c, rng):
    """The log's text, and its rows (time, input, output, enabled) as the command sees them."""
    n, dt = c["rows"], c["dt"]
    t = dt * np.arange(n)
    if c["jitter"]: t = t + c["jitter"] * dt * rng.uniform(-1, 1, n)
    dur = t[-1] - t[0]
    ts = t[0] + c["base"] * dur
    if c["base"] > 0: ts = t[np.searchsorted(t, ts)]  # the step at a logged row
    tb = t[0] + c["back"] * dur if c["back"] else np.inf
    if np.isfinite(tb): tb = t[np.searchsorted(t, tb)]
    u = c["u0"] + c["h"] * ((t >= ts) & (t < tb))
    kind, lags, K, L = c["kind"], c["lags"], c["K"], c["L"]
    resp = K * c["h"] * (step_response(kind, lags, t - ts - L) - step_response(kind, lags, t - tb - L))
    size = abs(K * c["h"]) * (1 if kind != "I" else step_response(kind, lags, [dur - c["base"] * dur - L])[0])
    y = c["y0"] + resp + c["noise"] * size * rng.standard_normal(n)
    u = u + c["in_noise"] * c["h"] * rng.standard_normal(n)
    en = np.ones(n, bool)
    if c["enable"]: en[: n // 20] = False
    # The text.
    names = ["t [s]", "P [%]", "T [°C]"] if c["units"] else ["time", "input", "output"]
    cols = [t, u, y]; fmt = ["%.5f", "%.6g", "%.7g"]
    if c["extra"]:
        names = ["Nr"] + names + ["Umgebung"]; cols = [np.arange(n)] + cols + [np.full(n, 21.5)]
        fmt = ["%d"] + fmt + ["%.1f"]
    if c["enable"]: names.append("enable"); cols.append(np.where(en, 5, 0)); fmt.append("%d")
    sep = c["sep"]; nl = "\r\n" if c["crlf"] else "\n"
    head = sep.join(f'"{x}"' if c["quoted"] else x for x in names)
    lines = [head]
    for i in range(n):
        f = [fm % col[i] for fm, col in zip(fmt, cols)]
        if c["german"]: f = [x.replace(".", ",") for x in f]
        lines.append(sep.join(f))
    text = ("\ufeff" if c["bom"] else "") + nl.join(lines) + nl
    columns = None
    if c["extra"] or c["enable"]:
        pick = names[1:4] if c["extra"] else names[:3]
        columns = ",".join(pick + (["enable"] if c["enable"] else []))
    return text, columns, (t, u, y, en, ts, tb)


def as_fitted(rows):
    """The samples the command fits: enabled rows, irregular ones on the median grid through the
    step row; the window from the last sample before the step to before the step back; offsets
    from the baseline."""
    t, u, y, en, ts, tb = rows
    t, u, y = t[en], u[en], y[en]
    d = np.diff(t); m = np.median(d)
    if np.max(np.abs(d - m) / m) > 0.01:
        k0 = np.searchsorted(t, ts) if ts > t[0] else 0
        origin = t[k0]
        g = origin + m * np.arange(-np.floor((origin - t[0]) / m * (1 + 1e-12)),
                                   np.floor((t[-1] - origin) / m * (1 + 1e-12)) + 1)
        u, y, t = np.interp(g, t, u), np.interp(g, t, y), g
    base = t < ts - 1e-9
    stepped = (t >= ts - 1e-9) & (t < tb - 1e-9)
    first = max(int(np.argmax(stepped)) - 1, 0) if base.any() else 0
    win = (np.arange(len(t)) >= first) & (t < tb - 1e-9)
    du = np.mean(u[stepped][:50]) - (np.mean(u[base]) if base.any() else 0.0)
    y0 = np.mean(y[base]) if base.sum() > 0 else None
    return t[win] - t[win][0], y[win], du, y0


def optimum(kind, nlags, tw, yw, du, y0, Lmax):
    """Least-squares optimum of the structure: a grid over the dead time, the lags by scipy,
    gain (and offset without a baseline) linear. Returns (FQS, K per unit input)."""
    y = yw - (y0 if y0 is not None else 0.0)
    lo, hi = np.log((tw[1] - tw[0]) / 50), np.log(1e4)
    def solve(L, p):
        q = np.clip(p, lo, hi)  # lags between a fiftieth of the step and 1e4
        lags = np.exp(q) if kind != "S" else [np.exp(q[0]), 1 / (1 + np.exp(-p[1]))]
        h = step_response(kind, lags, tw - L)
        if not np.all(np.isfinite(h)): return 10 * np.abs(y) + 1, 0.0
        A = np.column_stack([h] + ([np.ones_like(h)] if y0 is None else []))
        coef, *_ = np.linalg.lstsq(A, y, rcond=None)
        return y - A @ coef, coef[0]
    best = here = (np.inf, None)
    p0s = [np.log(np.array(v, float)) for v in ([3.0] * nlags, [10.0] * nlags, [30.0] * nlags)]
    if kind == "S": p0s = [np.array([np.log(w), 0.0]) for w in (0.2, 0.5, 1.0)]
    if nlags > 1 and kind != "S": p0s = [p + np.linspace(0.3, -0.3, nlags) for p in p0s]
    p_prev = None
    for i, L in enumerate(np.linspace(0, Lmax, 81)):  # continuation, fresh starts now and then
        for p0 in ([p_prev] if p_prev is not None else []) + (p0s if i % 20 == 0 else []):
            r = opt.least_squares(lambda p: solve(L, p)[0], p0, method="lm", max_nfev=200)
            f = float(np.sum(r.fun ** 2))
            if p0 is p_prev or f < here[0]: here = (f, r.x)
            if f < best[0]: best = (f, (L, r.x))
        p_prev = here[1]
        here = (np.inf, None)
    L, p = best[1]
    r = opt.minimize(lambda q: np.sum(solve(q[0], q[1:])[0] ** 2), np.concatenate([[L], p]),
                     method="Nelder-Mead", options=dict(xatol=1e-9, fatol=1e-12, maxiter=4000))
    f = min(best[0], r.fun)
    q = r.x if r.fun <= best[0] else np.concatenate([[L], p])
    return f, solve(q[0], q[1:])[1] / du


STRUCT = {"P": {1: "P-T1-Tt", 2: "P-T2-Tt", 3: "P-T3-Tt"}, "S": {2: "P-T2S-Tt"}, "I": {1: "I-T1-Tt"}}


def main():
    rng = np.random.default_rng(int(os.environ.get("SEED", "5")))
    tmp = KEEP or tempfile.mkdtemp()
    os.makedirs(tmp, exist_ok=True)
    ok_all = 0; total = 0
    for c in CASES:
        text, columns, rows = make(c, rng)
        if ONLY and c["name"] not in ONLY: continue
        path = os.path.join(tmp, c["name"].replace(" ", "_").replace(",", "").replace("%", "pc") + ".csv")
        with open(path, "w", encoding="utf-8", newline="") as fh: fh.write(text)
        cmd = [VEL, "identify", path, "--measured", "--json"] + (["--columns", columns] if columns else [])
        r = subprocess.run(cmd, capture_output=True, text=True)
        total += 1
        if r.returncode != 0:
            print(f"FAIL {c['name']}: exit {r.returncode}: {r.stderr.strip()[:200]}"); continue
        j = json.loads(r.stdout)
        best = j.get("best")
        tw, yw, du, y0 = as_fitted(rows)
        fopt, kopt = optimum(c["kind"], len(c["lags"]), tw, yw, du, y0, min(0.5 * tw[-1], 4 * c["L"] + 5))
        if not best:
            print(f"FAIL {c['name']}: no best model; messages {j.get('messages')}"); continue
        k = best["params"].get("K", best["params"].get("KI")); fqs = best["fqs"]
        ok_k = abs(k - c["K"]) <= 0.02 * abs(c["K"])
        ok_f = fqs <= 1.02 * fopt
        ok_all += ok_k and ok_f
        wp = j.get("working_point", {})
        print(f"{'ok  ' if ok_k and ok_f else 'FAIL'} {c['name']}: {best['structure']} K {k:.5g}/{c['K']:.5g} "
              f"(opt {kopt:.5g}) FQS/opt {fqs / fopt:.4f} t_step {wp.get('t_step')} "
              f"off {wp.get('in_offset')},{wp.get('out_offset')} win {wp.get('t1')}..{wp.get('t2')}"
              f"{' resampled' if 'resampled' in j else ''} hints {len(j.get('hints', []))}")
    print(f"audit: {ok_all}/{total} within 2 % of the truth (K) and of the optimum (FQS)")


main()
