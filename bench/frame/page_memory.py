#!/usr/bin/env python3
"""The sampler of page-memory.sh: runs two programs in turn (A B A B ...), each for a
fixed time from its launch, and reads every 50 ms the memory of the process and of
all its descendants from /proc (smaps_rollup: PSS, RSS, and the private pages, which
unlike PSS do not change with what other programs on the machine share), and from the probe file
the times the program wrote ("shown launch_us=", "page launch_us=", steady clock from
the launch). Prints each figure's min / median / max for both and the ratio A/B pair
by pair, with the load average before and after."""
import argparse
import os
import shlex
import statistics
import subprocess
import time


def children_of():
    kids = {}
    for name in os.listdir('/proc'):
        if not name.isdigit():
            continue
        try:
            with open(f'/proc/{name}/stat') as f:
                stat = f.read()
        except OSError:
            continue
        ppid = int(stat[stat.rfind(')') + 2:].split()[1])
        kids.setdefault(ppid, []).append(int(name))
    return kids


def tree(pid):
    kids = children_of()
    out, todo = [], [pid]
    while todo:
        p = todo.pop()
        out.append(p)
        todo.extend(kids.get(p, []))
    return out


def usage(pid):
    """(pss kB, rss kB, private kB) of one process, zeros when it is gone."""
    pss = rss = private = 0
    try:
        with open(f'/proc/{pid}/smaps_rollup') as f:
            for line in f:
                if line.startswith('Pss:'):
                    pss = int(line.split()[1])
                elif line.startswith('Rss:'):
                    rss = int(line.split()[1])
                elif line.startswith(('Private_Clean:', 'Private_Dirty:')):
                    private += int(line.split()[1])
    except OSError:
        pass
    return pss, rss, private


def probe_times(path):
    found = {}
    try:
        with open(path) as f:
            for line in f:
                word = line.split(' ', 1)[0]
                if word in ('shown', 'page') and word not in found and 'launch_us=' in line:
                    found[word] = int(line.split('launch_us=')[1].split()[0]) / 1000.0
    except OSError:
        pass
    return found


def run(name, cmd, cwd, env_words, seconds, probe):
    for suffix in ('', '.stop'):
        try:
            os.remove(probe + suffix)
        except OSError:
            pass
    env = dict(os.environ)
    env['ORVEK_PROBE'] = probe
    env['ORVEK_PROBE_LAUNCHED'] = str(time.monotonic_ns())
    for word in shlex.split(env_words):
        k, v = word.split('=', 1)
        env[k] = v
    proc = subprocess.Popen(shlex.split(cmd), cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    begun = time.monotonic()
    samples = []  # (t, main pss, all pss, main rss, all rss, children, all private)
    while time.monotonic() - begun < seconds:
        t = time.monotonic() - begun
        pids = tree(proc.pid)
        each = [usage(p) for p in pids]
        main = each[0]
        samples.append((t, main[0], sum(u[0] for u in each), main[1], sum(u[1] for u in each), len(pids) - 1,
                        sum(u[2] for u in each)))
        time.sleep(0.05)
    detail = []
    for p in tree(proc.pid):
        try:
            with open(f'/proc/{p}/cmdline', 'rb') as f:
                words = f.read().split(b'\0')
        except OSError:
            continue
        kind = next((w.decode() for w in words if w.startswith(b'--type=')), '--type=(main)')
        extra = ' '.join(w.decode() for w in words if w.startswith((b'--utility-sub-type', b'--renderer-client-id')))
        detail.append(f'{p} {os.path.basename(words[0].decode())} {kind[7:]} {extra} pss={usage(p)[0] / 1024.0:.1f} MB')
    with open(probe + '.stop', 'w') as f:
        f.write('stop\n')
    try:
        proc.wait(timeout=20 if env['ORVEK_PROBE'] else 0.5)
    except subprocess.TimeoutExpired:
        proc.terminate()  # a program without the probe does not read the stop file
        try:
            proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
    times = probe_times(probe)
    last = [s for s in samples if s[0] >= seconds - 2] or samples[-1:]
    mb = 1024.0
    return {
        'shown_ms': times.get('shown', float('nan')),
        'page_ms': times.get('page', float('nan')),
        'peak_pss_mb': max(s[2] for s in samples) / mb,
        'settled_pss_mb': statistics.mean(s[2] for s in last) / mb,
        'settled_main_pss_mb': statistics.mean(s[1] for s in last) / mb,
        'settled_private_mb': statistics.mean(s[6] for s in last) / mb,
        'peak_rss_mb': max(s[4] for s in samples) / mb,
        'settled_rss_mb': statistics.mean(s[4] for s in last) / mb,
        'settled_main_rss_mb': statistics.mean(s[3] for s in last) / mb,
        'children': max(s[5] for s in samples),
    }, detail


def main():
    ap = argparse.ArgumentParser()
    for side in ('a', 'b'):
        for what in ('name', 'dir', 'env', 'cmd'):
            ap.add_argument(f'--{side}-{what}', required=what != 'env', default='')
    ap.add_argument('--rounds', type=int, default=5)
    ap.add_argument('--seconds', type=float, default=10)
    ap.add_argument('--probe-dir', required=True)
    ap.add_argument('--detail', action='store_true', help='each run\'s figures and its processes at the end')
    o = ap.parse_args()
    load_before = open('/proc/loadavg').read().split()[:3]
    results = {'a': [], 'b': []}
    for r in range(o.rounds + 1):  # the first round warms the caches and is not counted
        for side in (('a', 'b') if r % 2 == 0 else ('b', 'a')):
            res, detail = run(getattr(o, f'{side}_name'), getattr(o, f'{side}_cmd'), getattr(o, f'{side}_dir'),
                      getattr(o, f'{side}_env'), o.seconds, os.path.join(o.probe_dir, f'probe-{side}.txt'))
            if r > 0:
                results[side].append(res)
            if o.detail:
                print(getattr(o, f'{side}_name'), res, *detail, sep='\n  ')
    load_after = open('/proc/loadavg').read().split()[:3]
    print(f'rounds {o.rounds} (after one warm-up), {o.seconds:g} s a run, load average '
          f'{"/".join(load_before)} before, {"/".join(load_after)} after')
    print(f'{"figure":22} {o.a_name + " min/med/max":>28} {o.b_name + " min/med/max":>28} {"A/B min/med/max":>22}')
    for key in (results['a'][0] if results['a'] else []):
        a = [x[key] for x in results['a']]
        b = [x[key] for x in results['b']]
        ratio = [x / y if y else float('nan') for x, y in zip(a, b)]

        def mmm(v, f='{:.1f}'):
            return '/'.join(f.format(x) for x in (min(v), statistics.median(v), max(v)))
        print(f'{key:22} {mmm(a):>28} {mmm(b):>28} {mmm(ratio, "{:.2f}"):>22}')


if __name__ == '__main__':
    main()
