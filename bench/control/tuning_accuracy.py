"""Controllers on recordings of known plants, against the rules applied to the true plant.

Usage: python3 tuning_accuracy.py build/dev/bin/velmora [extra identify options]

P-T1-Tt, P-T2-Tt and I-T1-Tt plants, step heights 0.1, 2 and 50, exact and with 0.5 % and 2 %
noise (of the final value; of KI times the duration for I-T1-Tt); noisy ones with --smooth auto.
Every row's Kp against the rule on the true plant (half rule descriptions), and the reported Ms
against sup |1/(1 + C G)| of the true plant on a dense grid. Prints the share within 2 % (exact)
and 10 % (noisy), overall and per plant kind.
"""
import json, math, random, subprocess, sys, os, tempfile
import numpy as np
B=sys.argv[1]; EXTRA=sys.argv[2:]
def resp(kind, p, t):
    if kind=='pt1':
        K,T,L=p; tau=t-L
        return 0 if tau<=0 else K*(1-math.exp(-tau/T))
    if kind=='pt2':
        K,T1,T2,L=p; tau=t-L
        if tau<=0: return 0
        return K*(1-(T1*math.exp(-tau/T1)-T2*math.exp(-tau/T2))/(T1-T2))
    if kind=='it1':
        KI,T,L=p; tau=t-L
        return 0 if tau<=0 else KI*(tau-T*(1-math.exp(-tau/T)))
def desc(kind,p):  # first-order description by half rule; second order
    if kind=='pt1': K,T,L=p; return dict(I=False,K=K,T=T,L=L), None
    if kind=='pt2': K,T1,T2,L=p; return dict(I=False,K=K,T=T1+T2/2,L=L+T2/2), dict(I=False,K=K,T1=T1,T2=T2,L=L)
    if kind=='it1': KI,T,L=p; return dict(I=True,K=KI,T=0,L=L+T/2), dict(I=True,K=KI,T1=0,T2=T,L=L)
RATIO={('ZN','P'):(1,0,0,0,1),('ZN','PI'):(.9,0,3.33,0,1),('ZN','PID'):(1.2,0,2,.5,1),
('CHR-F0','P'):(.3,0,0,0,0),('CHR-F0','PI'):(.35,1.2,0,0,0),('CHR-F0','PID'):(.6,1,0,.5,0),
('CHR-F20','P'):(.7,0,0,0,0),('CHR-F20','PI'):(.6,1,0,0,0),('CHR-F20','PID'):(.95,1.35,0,.47,0),
('CHR-S0','P'):(.3,0,0,0,0),('CHR-S0','PI'):(.6,0,4,0,1),('CHR-S0','PID'):(.95,0,2.4,.42,1),
('CHR-S20','P'):(.7,0,0,0,0),('CHR-S20','PI'):(.7,0,2.3,0,1),('CHR-S20','PID'):(1.2,0,2,.42,1)}
def rule(kind,p,r,ty):
    f,s=desc(kind,p)
    if (r,ty) in RATIO:
        C,TnT,TnL,TvL,integ=RATIO[(r,ty)]
        if f['I'] and not integ: return None
        tok = 1/f['K'] if f['I'] else f['T']/f['K']
        return (C*tok/f['L'], TnT*f['T']+TnL*f['L'], TvL*f['L'])
    if r=='SIMC' and ty=='PI':
        tl=2*f['L']
        return (1/(f['K']*tl),4*tl,0) if f['I'] else (f['T']/(f['K']*tl),min(f['T'],4*tl),0)
    if r=='SIMC' and ty=='PID':
        if s is None: return None
        tl=2*s['L']; kc= 1/(s['K']*tl) if s['I'] else s['T1']/(s['K']*tl); ti=4*tl if s['I'] else min(s['T1'],4*tl); td=s['T2']
        return (kc*(1+td/ti), ti+td, ti*td/(ti+td))
    if r=='AMIGO':
        K,T,L=f['K'],f['T'],f['L']
        if f['I']: return (0.35/(K*L),13.4*L,0) if ty=='PI' else None
        if ty=='PI': return ((0.15+(0.35-L*T/((L+T)**2))*T/L)/K, 0.35*L+13*L*T*T/(T*T+12*L*T+7*L*L),0)
        return ((0.2+0.45*T/L)/K,(0.4*L+0.8*T)*L/(L+0.1*T),0.5*L*T/(0.3*L+T))
W=np.logspace(-4,3,400000); S=1j*W
def truems(kind,p,c):
    Kp,Tn,Tv,ty=c
    if kind=='pt1': K,T,L=p; g=K*np.exp(-S*L)/(1+T*S)
    if kind=='pt2': K,T1,T2,L=p; g=K*np.exp(-S*L)/((1+T1*S)*(1+T2*S))
    if kind=='it1': KI,T,L=p; g=KI*np.exp(-S*L)/(S*(1+T*S))
    k=1+0*S
    if ty!='P': k=k+1/(Tn*S)
    if ty=='PID': k=k+Tv*S/(1+Tv/10*S)
    return float(np.max(1/np.abs(1+Kp*k*g)))
plants=[('pt1',(0.8,2,0.6),30),('pt1',(2.5,5,1),60),('pt2',(1.5,3,1,0.5),40),('pt2',(0.6,4,2,1),60),('it1',(0.5,2,1),40),('it1',(0.2,1,0.5),25)]
random.seed(int(os.environ.get('SEED', '3'))); TMP=tempfile.mkdtemp()
stats=dict(kp_exact=[],kp_noisy=[],ms_noisy=[],ms_exact=[])
worst=[]
for kind,p,dur in plants:
  for u in [0.1,2,50]:
    for noise in [0,0.005,0.02]:
      fn=os.path.join(TMP, f'{kind}_{u}_{noise}.csv')
      with open(fn,'w') as f:
        f.write('time,input,output\n')
        for i in range(1500):
          t=dur*i/1499; st= u if t>=2 else 0
          y=st*resp(kind,p,t-2)+random.gauss(0,noise*abs(u)*(p[0]*(dur if kind=='it1' else 1)))
          f.write(f'{t:.9g},{st:.9g},{y:.9g}\n')
      opts=['--t1','2','--tune','--json']+(['--smooth','auto'] if noise>0 else [])+EXTRA
      out=subprocess.run([B,'identify',fn]+opts,capture_output=True,text=True).stdout
      rep=json.loads(out)
      for c in rep['controllers']:
        exp=rule(kind,p,c['rule'],c['type'])
        if exp is None or 'Kp' not in c: 
          if exp is not None: worst.append(('missing',kind,p,u,noise,c['rule'],c['type'],c.get('error')))
          continue
        e=abs(c['Kp']/exp[0]-1)
        (stats['kp_exact'] if noise==0 else stats['kp_noisy']).append(e)
        if noise>0: stats.setdefault('kp_noisy_'+kind,[]).append(e)
        lim=0.02 if noise==0 else 0.1
        if e>lim: worst.append(('kp',kind,p,u,noise,c['rule'],c['type'],round(e,4)))
        cl=c.get('closed_loop') or {}
        if cl.get('Ms') is not None:
          ms=truems(kind,p,(c['Kp'],c.get('Tn',0),c.get('Tv',0),c['type']))
          em=abs(cl['Ms']/ms-1)
          (stats['ms_exact'] if noise==0 else stats['ms_noisy']).append(em)
          if noise>0: stats.setdefault('ms_noisy_'+kind,[]).append(em)
          if em>0.1: worst.append(('ms',kind,p,u,noise,c['rule'],c['type'],round(em,4),cl['Ms'],ms))
      os.remove(fn)
for k,v in stats.items():
  v=np.array(v); print(k, 'n',len(v),'max %.4f'%v.max(),'median %.5f'%np.median(v), 'within lim', np.mean(v<= (0.02 if k=='kp_exact' else 0.1)))
print('violations',len(worst))