#!/usr/bin/env python3
"""Times trevalin's batch scan of one volume against du -s of the volume's host
directory, in the same run, on a NetWare workstation of a LAN of its own.

  agents/disk/bench/scan_bench.py [--bin build/bin] [--files 100000] [--dirs 10000] [--rounds 3]

The volume holds FILES files spread over DIRS directories (100 top directories
and their subdirectories). Each round runs du -s once and the scan once with
owner detection and once without (-NoOwner), each scan into a dataset of its
own; the ratios are the medians over the rounds.
"""
import argparse
import json
import os
import pwd
import random
import shutil
import statistics
import subprocess
import tempfile
import time


def make_tree(root, files, dirs):
    top = 100
    per_top = max(1, dirs // top - 1)
    directories = []
    for t in range(top):
        d = os.path.join(root, "T%03d" % t)
        os.mkdir(d)
        directories.append(d)
        for s in range(per_top):
            if len(directories) >= dirs:
                break
            sub = os.path.join(d, "S%03d" % s)
            os.mkdir(sub)
            directories.append(sub)
    rnd = random.Random(7)
    for i in range(files):
        d = directories[i % len(directories)]
        with open(os.path.join(d, "F%06d.DAT" % i), "wb") as f:
            f.write(b"x" * rnd.randrange(0, 8192))
    return len(directories)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", default=os.path.join(os.path.dirname(__file__), "../../../build/bin"))
    ap.add_argument("--files", type=int, default=100000)
    ap.add_argument("--dirs", type=int, default=10000)
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--perf", help="record a scan under perf into this file")
    ap.add_argument("--perf-no-owner", action="store_true", help="the recorded scan without owners")
    args = ap.parse_args()
    bin_dir = os.path.abspath(args.bin)

    work = tempfile.mkdtemp(prefix="trevbench")
    try:
        run = os.path.join(work, "run")
        os.mkdir(run, 0o700)
        for d in ("data", "c", "c/WIN", "files", "lan", "lan/fs1", "lan/fs1/sys"):
            os.makedirs(os.path.join(work, d), exist_ok=True)
        sys_dir = os.path.join(work, "lan/fs1/sys")
        user = pwd.getpwuid(os.getuid()).pw_name
        lan = {"servers": [{
            "name": "FS1", "version": "3.11", "maxConnections": 100, "network": "0000BEEF", "node": "000000000001",
            "volumes": [{"number": 0, "name": "SYS", "directory": "fs1/sys", "sectorsPerBlock": 8}],
            "objects": [{"id": 0x01000001, "name": "SUPERVISOR", "type": "user"},
                        {"id": 0x01000002, "name": "JOE", "type": "user", "groups": ["EVERYONE"]},
                        {"id": 0x02000001, "name": "EVERYONE", "type": "group"},
                        {"id": 0x04000001, "name": "FS1", "type": "server"}],
            "owners": {user: "JOE"}}]}
        with open(os.path.join(work, "lan/lan.json"), "w") as f:
            json.dump(lan, f)
        with open(os.path.join(work, "env"), "w") as f:
            f.write("V_USER=JOE\n")
        with open(os.path.join(work, "host.ini"), "w") as f:
            f.write("[dos]\nversion=6.22\nenvironment=%s/env\n[drives]\nC=%s/c\n[windows]\ndirectory=C:\\WIN\n"
                    "[network]\nipx=1\nlan=%s/lan/lan.json\n[netware]\nshell=1\nnode=00001B000001\nserver=FS1\n"
                    "user=JOE\n" % (work, work, work))
        env = dict(os.environ, XDG_RUNTIME_DIR=run, XDG_DATA_HOME=os.path.join(work, "data"),
                   KUV_HOST=os.path.join(work, "host.ini"), PATH=bin_dir + ":" + os.environ.get("PATH", ""),
                   KUV_DESKTOP="headless")
        env.pop("DISPLAY", None)

        made = make_tree(sys_dir, args.files, args.dirs)
        print("volume: %d files in %d directories" % (args.files, made + 1))

        def dataset(n):
            path = os.path.join(work, "files", "D%d.DSD" % n)
            with open(path, "wb") as f:
                f.write(bytes([3, ord("V"), ord("L"), 1, 0, 0, 10, 0, 0, 0, 1, 0, 6, 0]) + b"Disks\0")
            subprocess.run([os.path.join(bin_dir, "btrieve"), "/m:48", "/p:4096", "/u:4", "/e"], env=env, check=True)
            subprocess.run([os.path.join(bin_dir, "kuvdb"), "create", path, "21", "22", "23", "24"], env=env,
                           check=True)
            subprocess.run([os.path.join(bin_dir, "kuvdb"), "stop"], env=env)
            time.sleep(0.2)
            return path

        def timed(argv):
            start = time.perf_counter()
            r = subprocess.run(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
            took = time.perf_counter() - start
            if r.returncode != 0 or r.stderr:
                raise SystemExit("%s: exit %d %s" % (argv[0], r.returncode, r.stderr))
            return took

        subprocess.run(["du", "-s", sys_dir], stdout=subprocess.DEVNULL)  # a warm cache for both
        owner, no_owner, du = [], [], []
        for n in range(args.rounds):
            d1, d2 = dataset(2 * n), dataset(2 * n + 1)
            du.append(timed(["du", "-s", sys_dir]))
            owner.append(timed([os.path.join(bin_dir, "trevalin"), "-batch", "-d:" + d1, "-v:FS1/SYS:"]))
            no_owner.append(timed([os.path.join(bin_dir, "trevalin"), "-batch", "-d:" + d2, "-v:FS1/SYS:",
                                   "-NoOwner"]))
        if args.perf:
            d1 = dataset(99)
            subprocess.run(["perf", "record", "-g", "-o", args.perf, os.path.join(bin_dir, "trevalin"), "-batch",
                            "-d:" + d1, "-v:FS1/SYS:"] + (["-NoOwner"] if args.perf_no_owner else []), env=env,
                           stdout=subprocess.DEVNULL)
        d, o, p = statistics.median(du), statistics.median(owner), statistics.median(no_owner)
        print("du -s:                    %.3f s" % d)
        print("scan with owners:         %.3f s  ratio %.2f" % (o, o / d))
        print("scan without owners:      %.3f s  ratio %.2f" % (p, p / d))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
