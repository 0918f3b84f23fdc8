#!/usr/bin/env python3
"""Whole-program figures for bench/run.sh.

For each prepared board (a folder holding USERS.DAT and RANKLIST.CFG) it times, as medians
of several runs after a warm-up:
  A     the whole ranklist run, stdout to /dev/null;
  B     the peer: the same three sorts by coreutils sort, one process per pass;
  F     the floor: dd bs=128 of the user file, then cp of the work file three times;
  F new the same with each copy to a new name and the one before removed (not judged);
  scan  ranklist with a command processor that does nothing (COMSPEC=/bin/true);
  bare  (small boards) the three sort commands as bare `sh -c 'QSORT ...'` processes;
  QSORT alone and sort alone, pass by pass, on the same input;
  QSORT against cp: each pass and one cp of the same work file to a new name, on a tmpfs where
        there is one (--pass-dir), on every processor and held to two (affinity 0 and 1);
        and again as ranklist runs it (not judged): in passes 2 and 3 the version being
        replaced is held open during the pass, as ranklist holds its read-back of the pass
        before, and let go of untimed;
and takes the peak resident memory of ranklist and of QSORT. Then it prints the figures side
by side, the ratios and each target as PASS or MISS.

Every run is checked: a non-zero exit status, a missing bulletin or a work file that is not
in the order the three sorts give makes the figure "failed", and the failure is named. A
failed figure is never reported, nor any ratio or target that needs it.
"""

import argparse
import filecmp
import os
import shutil
import statistics
import sys
import time

SEP = "\x01"
# The three passes: the QSORT key and the coreutils key columns S..E.
PASSES = [("/-1:5", 1, 5), ("/-16:5", 16, 20), ("/-30:5", 30, 34)]
BULLETINS = ("BLT5", "BLT5C")
WORK = "USERTEMP.PRN"
MIN_LINES = 20
KIB_PER_MIB = 1024
TWO_CPUS = {0, 1}

# Targets: (figure key, size it is judged at, limit, text).
TARGETS = [
    ("T/floor", 1_000_000, 1.0, "whole run / cat + 4 x cp, pass folder, paired"),
    ("T/floor @2", 1_000_000, 1.3, "the same on two processors"),
    ("A/F", 1_000_000, 1.3, "whole run / floor"),
    ("scan/dd", 1_000_000, 1.2, "scan alone / dd bs=128"),
    ("QSORT/sort 1", 1_000_000, 0.25, "QSORT / sort -s, pass 1"),
    ("QSORT/sort 2", 1_000_000, 0.25, "QSORT / sort -s, pass 2"),
    ("QSORT/sort 3", 1_000_000, 0.25, "QSORT / sort -s, pass 3"),
    ("ranklist MiB", 1_000_000, 4.0, "ranklist peak memory, MiB"),
    ("QSORT/work", 1_000_000, 1.5, "QSORT peak / work file size"),
    ("QSORT/cp", 1_000_000, 1.1, "QSORT pass / cp of the work file, slowest pass"),
    ("QSORT/cp @2", 1_000_000, 1.3, "QSORT pass / cp, two processors, slowest pass"),
    ("A/bare", 500, 1.5, "whole run / three bare sh -c 'QSORT ...'"),
]


class RunFailed(Exception):
    """A run that may not be reported: its status, its output or its result was wrong."""


class Board:
    """One prepared board and the scratch files the runs use."""

    def __init__(self, folder, users, pass_dir=None):
        self.folder = folder
        self.users = users
        # Where QSORT passes race cp: a tmpfs where there is one, so that neither waits for
        # a disk.
        self.pass_dir = os.path.join(pass_dir, f"ranklist-bench-{os.getpid()}-{users}") \
            if pass_dir else os.path.join(folder, "scratch")
        self.ref = os.path.join(folder, "ref")  # the work file in each pass's order
        self.scratch = os.path.join(folder, "scratch")  # files the peer and the floor write
        for path in (self.ref, self.scratch, self.pass_dir):
            os.makedirs(path, exist_ok=True)

    def order(self, after_pass):
        """The work file after `after_pass` sorts (0: as the scan wrote it)."""
        return os.path.join(self.ref, f"W{after_pass}.PRN")

    def path(self, name):
        return os.path.join(self.folder, name)

    def scratch_file(self, name):
        return os.path.join(self.scratch, name)


class Runner:
    """Starts one process at a time and times it from spawn to reaped."""

    def __init__(self, bin_dir):
        self.bin_dir = bin_dir
        env = dict(os.environ)
        env.pop("COMSPEC", None)
        env["PATH"] = bin_dir + os.pathsep + env.get("PATH", os.defpath)
        env["LC_ALL"] = "C"
        self.env = env
        self.scan_env = dict(env, COMSPEC="/bin/true")
        self.tools = {}
        for name in ("sort", "dd", "cp", "sh", "cat"):
            found = shutil.which(name, path=env["PATH"])
            if found is None:
                sys.exit(f"bench: {name} not found on PATH")
            self.tools[name] = found
        self.ranklist = os.path.join(bin_dir, "ranklist")
        self.qsort = os.path.join(bin_dir, "QSORT")
        self.time_tool = shutil.which("time", path="/usr/bin:/bin")

    def run(self, argv, cwd, what, env=None, stdout=os.devnull, allowed=(0,)):
        """Runs argv in cwd; returns (seconds, rusage). Raises RunFailed on a status not in
        allowed."""
        errors = os.path.join(cwd, ".bench-stderr")
        actions = [
            (os.POSIX_SPAWN_OPEN, 0, os.devnull, os.O_RDONLY, 0),
            (os.POSIX_SPAWN_OPEN, 1, stdout, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644),
            (os.POSIX_SPAWN_OPEN, 2, errors, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644),
        ]
        os.chdir(cwd)
        start = time.perf_counter()
        pid = os.posix_spawn(argv[0], argv, env or self.env, file_actions=actions)
        _, status, usage = os.wait4(pid, 0)
        elapsed = time.perf_counter() - start
        code = os.waitstatus_to_exitcode(status)
        if code not in allowed:
            raise RunFailed(f"{what}: exit status {code}{last_line(errors)}")
        return elapsed, usage

    def peak_kib(self, argv, cwd, what, env=None, allowed=(0,)):
        """Peak resident memory of one run of argv, in KiB, from the rusage of the process."""
        if self.time_tool:
            # GNU time forks from a small process, so its own pages hardly count.
            out = os.path.join(cwd, ".bench-peak")
            self.run([self.time_tool, "-f", "%M", "-o", out] + argv, cwd, what, env,
                     allowed=allowed)
            with open(out) as text:
                return int(text.read().split()[-1])
        wrapper = ("import os,resource,sys;"
                   "s=os.spawnv(os.P_WAIT,sys.argv[1],sys.argv[1:]);"
                   "print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss,file=sys.stderr);"
                   "sys.exit(s)")
        self.run([sys.executable, "-c", wrapper] + argv, cwd, what, env, allowed=allowed)
        return int(last_line(os.path.join(cwd, ".bench-stderr")).split()[-1])


def last_line(path):
    try:
        with open(path, "rb") as text:
            lines = [line.strip() for line in text.read().splitlines() if line.strip()]
    except OSError:
        return ""
    return f" ({lines[-1].decode('latin-1')})" if lines else ""


def copy(source, target):
    """Puts an input in place. Like the work file that a scan has just written, it is still
    in memory only when the run starts (everything older was synced before the run). The old
    target goes first: ext4 starts writing out a file that was truncated and rewritten as soon
    as it is closed, which a new file of the same name is spared."""
    if os.path.lexists(target):
        os.remove(target)
    shutil.copyfile(source, target)


def is_tmpfs(folder):
    """Whether `folder` is the root of a tmpfs mount (from /proc/self/mounts)."""
    try:
        with open("/proc/self/mounts") as mounts:
            return any(f.split()[1] == folder and f.split()[2] == "tmpfs" for f in mounts)
    except OSError:
        return False


def same_bytes(a, b):
    return filecmp.cmp(a, b, shallow=False)


def line_count(path):
    with open(path, "rb") as text:
        return sum(chunk.count(b"\n") for chunk in iter(lambda: text.read(1 << 20), b""))


class Measure:
    """Runs every figure of one board."""

    def __init__(self, runner, board):
        self.r = runner
        self.b = board
        self.loads = []  # the load average (1 minute) at each whole run against its floor
        self.sort_argv = lambda s, e, f: [
            runner.tools["sort"], "-s", "-r", f"-t{SEP}", f"-k1.{s},1.{e}", "-o", f, f]

    # ---- one run of each figure; each returns seconds and raises RunFailed ----

    def ranklist(self, what, env):
        for name in BULLETINS:
            if os.path.exists(self.b.path(name)):
                os.remove(self.b.path(name))
        try:
            seconds, _ = self.r.run([self.r.ranklist], self.b.folder, what, env)
        except RunFailed as failure:
            # Run it again with its screen kept, to name the failure report it gives.
            screen = self.b.scratch_file("screen.txt")
            try:
                self.r.run([self.r.ranklist], self.b.folder, what, env, stdout=screen)
            except RunFailed:
                pass
            raise RunFailed(f"{failure}{last_line(screen)}") from None
        missing = [n for n in BULLETINS if not os.path.isfile(self.b.path(n))]
        if missing:
            raise RunFailed(f"{what}: bulletin {' and '.join(missing)} missing after the run")
        return seconds

    def whole_run(self):
        seconds = self.ranklist("ranklist", self.r.env)
        if not same_bytes(self.b.path(WORK), self.b.order(3)):
            raise RunFailed("ranklist: the work file after the run is not in the order of "
                            "the three sorts (did QSORT run?)")
        return seconds

    def scan_alone(self):
        # Nothing sorts the work file, so the first pass refuses the scan's order and the run
        # stops there (status 5) with the work file as the scan wrote it.
        return self.r.run([self.r.ranklist], self.b.folder, "ranklist with COMSPEC=/bin/true",
                          self.r.scan_env, allowed=(5,))[0]

    def peer(self):
        work = self.b.scratch_file("PEER.PRN")
        copy(self.b.order(0), work)
        total = 0.0
        for number, (_, s, e) in enumerate(PASSES, 1):
            total += self.r.run(self.sort_argv(s, e, work), self.b.scratch,
                                f"sort pass {number}")[0]
        return total

    def dd(self):
        return self.r.run([self.r.tools["dd"], "if=" + self.b.path("USERS.DAT"), "of=/dev/null",
                           "bs=128", "status=none"], self.b.folder, "dd")[0]

    def copies(self):
        total = 0.0
        # Like the sorts in a run, each copy after the first replaces the one before it.
        target = self.b.scratch_file("FLOOR.PRN")
        if os.path.exists(target):
            os.remove(target)
        for number in range(1, 4):
            total += self.r.run([self.r.tools["cp"], self.b.order(0), target], self.b.scratch,
                                f"cp {number}")[0]
        return total

    def new_copies(self):
        """The copies of F, each to a name that is free, the one before it removed after it:
        ext4 then has nothing to write out at a close. For comparison only."""
        total = 0.0
        for number in range(1, 4):
            target = self.b.scratch_file(f"FRESH{number}.PRN")
            if os.path.lexists(target):
                os.remove(target)
            total += self.r.run([self.r.tools["cp"], self.b.order(0), target], self.b.scratch,
                                f"cp to a new name {number}")[0]
            if number > 1:
                # Timed here rather than as an rm process, whose start would dominate on
                # small boards.
                start = time.perf_counter()
                os.remove(self.b.scratch_file(f"FRESH{number - 1}.PRN"))
                total += time.perf_counter() - start
        return total

    def bare(self):
        copy(self.b.order(0), self.b.path(WORK))
        total = 0.0
        for key, _, _ in PASSES:
            command = f"QSORT {WORK} {key}"
            total += self.r.run([self.r.tools["sh"], "-c", command], self.b.folder,
                                f"sh -c '{command}'")[0]
        if not same_bytes(self.b.path(WORK), self.b.order(3)):
            raise RunFailed("bare sh -c 'QSORT ...': the work file is not in the expected order")
        return total

    def qsort_pass(self, number):
        work = self.b.scratch_file("QSORT.PRN")
        copy(self.b.order(number - 1), work)
        return self.r.run([self.r.qsort, work, PASSES[number - 1][0]], self.b.scratch,
                          f"QSORT pass {number}")[0]

    def qsort_against_cp(self, number, cpus=None, held=False):
        """One QSORT pass and one cp of the same input to a new name, in the pass folder,
        optionally held to `cpus`; returns (QSORT seconds, cp seconds). The inputs are put in
        place untimed. `held`: as ranklist runs passes 2 and 3, the version being replaced is
        kept open during the pass (ranklist's read-back of the pass before), so QSORT does not
        free its pages; they are let go of after the cp, untimed."""
        source = os.path.join(self.b.pass_dir, f"W{number - 1}.PRN")
        if not os.path.exists(source):
            shutil.copyfile(self.b.order(number - 1), source)
        work = os.path.join(self.b.pass_dir, "QSORT.PRN")
        copy(source, work)
        target = os.path.join(self.b.pass_dir, "CP.PRN")
        if os.path.lexists(target):
            os.remove(target)
        holding = os.open(work, os.O_RDONLY) if held and number > 1 else None
        before = os.sched_getaffinity(0)
        if cpus:
            os.sched_setaffinity(0, cpus)
        try:
            sorting = self.r.run([self.r.qsort, work, PASSES[number - 1][0]], self.b.pass_dir,
                                 f"QSORT pass {number} against cp")[0]
            copying = self.r.run([self.r.tools["cp"], source, target], self.b.pass_dir,
                                 "cp against QSORT")[0]
        finally:
            os.sched_setaffinity(0, before)
            if holding is not None:
                os.close(holding)
        if not same_bytes(work, self.b.order(number)):
            raise RunFailed(f"QSORT pass {number} against cp: its order differs from sort -s")
        return sorting, copying

    def whole_against_floor(self, cpus=None):
        """One whole run of ranklist on a copy of the board in the pass folder (a tmpfs where
        there is one) and, in the same round, its floor there: `cat` of the user file to
        /dev/null and four `cp` of a file the size of the work file (the scan's write and the
        three passes), each to a new name, the copies removed untimed. Both optionally held
        to `cpus`; returns (run seconds, floor seconds)."""
        folder = os.path.join(self.b.pass_dir, "board")
        os.makedirs(folder, exist_ok=True)
        for name in ("USERS.DAT", "RANKLIST.CFG"):
            if not os.path.exists(os.path.join(folder, name)):
                shutil.copyfile(self.b.path(name), os.path.join(folder, name))
        source = os.path.join(self.b.pass_dir, "W0.PRN")
        if not os.path.exists(source):
            shutil.copyfile(self.b.order(0), source)
        for name in BULLETINS:
            if os.path.exists(os.path.join(folder, name)):
                os.remove(os.path.join(folder, name))
        targets = [os.path.join(self.b.pass_dir, f"FLOOR{n}.PRN") for n in range(1, 5)]
        before = os.sched_getaffinity(0)
        if cpus:
            os.sched_setaffinity(0, cpus)
        self.loads.append(os.getloadavg()[0])
        try:
            running = self.r.run([self.r.ranklist], folder, "ranklist in the pass folder")[0]
            flooring = self.r.run([self.r.tools["cat"], os.path.join(folder, "USERS.DAT")],
                                  folder, "cat of the user file")[0]
            for number, target in enumerate(targets, 1):
                flooring += self.r.run([self.r.tools["cp"], source, target], self.b.pass_dir,
                                       f"floor cp {number}")[0]
        finally:
            os.sched_setaffinity(0, before)
            for target in targets:
                if os.path.lexists(target):
                    os.remove(target)
        missing = [n for n in BULLETINS if not os.path.isfile(os.path.join(folder, n))]
        if missing:
            raise RunFailed(f"ranklist in the pass folder: {' and '.join(missing)} missing")
        if not same_bytes(os.path.join(folder, WORK), self.b.order(3)):
            raise RunFailed("ranklist in the pass folder: the work file after the run is not "
                            "in the order of the three sorts")
        return running, flooring

    def sort_pass(self, number):
        work = self.b.scratch_file("SORT.PRN")
        copy(self.b.order(number - 1), work)
        _, s, e = PASSES[number - 1]
        return self.r.run(self.sort_argv(s, e, work), self.b.scratch, f"sort pass {number}")[0]

    # ---- preparation: the work file in each pass's order, checked ----

    def prepare(self):
        """Writes ref/W0..W3; returns the failure of any figure that cannot be run at all."""
        try:
            self.scan_alone()
        finally:
            lines = line_count(self.b.path(WORK)) if os.path.exists(self.b.path(WORK)) else 0
            if lines < MIN_LINES:
                raise RunFailed(f"the scan wrote {lines} work lines; a complete run needs at "
                                f"least {MIN_LINES} qualifying users")
        copy(self.b.path(WORK), self.b.order(0))
        with open(self.b.order(0), "rb") as text:
            if SEP.encode() in text.read():
                raise RunFailed("the work file holds the separator byte \\001 of the peer")
        for number, (_, s, e) in enumerate(PASSES, 1):
            copy(self.b.order(number - 1), self.b.order(number))
            self.r.run(self.sort_argv(s, e, self.b.order(number)), self.b.ref,
                       f"reference sort pass {number}")
        failures = {}
        for number in range(1, 4):
            try:
                self.qsort_pass(number)
                if not same_bytes(self.b.scratch_file("QSORT.PRN"), self.b.order(number)):
                    raise RunFailed(f"QSORT pass {number}: its order differs from sort -s")
            except RunFailed as failure:
                failures[f"QSORT {number}"] = str(failure)
        return failures


def figure_plan(measure, users, whole_only=False):
    """The timed figures of one board, by name: each a function that runs it once
    (`whole_only`: only the whole runs against their floor)."""
    if whole_only:
        plan = {}
        if users >= 100_000:
            two = TWO_CPUS if TWO_CPUS <= os.sched_getaffinity(0) else None
            plan["whole vs floor"] = measure.whole_against_floor
            if two:
                plan["whole vs floor @2"] = lambda: measure.whole_against_floor(two)
        return plan
    plan = {
        "A": measure.whole_run,
        "scan": measure.scan_alone,
        "B": measure.peer,
        "dd": measure.dd,
        "cp": measure.copies,
        "cp new": measure.new_copies,
    }
    if users <= 10_000:
        plan["bare"] = measure.bare
    for number in range(1, 4):
        plan[f"QSORT {number}"] = lambda n=number: measure.qsort_pass(n)
        plan[f"sort {number}"] = lambda n=number: measure.sort_pass(n)
    if users >= 100_000:
        two = TWO_CPUS if TWO_CPUS <= os.sched_getaffinity(0) else None
        plan["whole vs floor"] = measure.whole_against_floor
        if two:
            plan["whole vs floor @2"] = lambda: measure.whole_against_floor(two)
        for number in range(1, 4):
            plan[f"vs cp {number}"] = lambda n=number: measure.qsort_against_cp(n)
            plan[f"vs cp {number} held"] = \
                lambda n=number: measure.qsort_against_cp(n, held=True)
            if two:
                plan[f"vs cp {number} @2"] = lambda n=number: measure.qsort_against_cp(n, two)
                plan[f"vs cp {number} held @2"] = \
                    lambda n=number: measure.qsort_against_cp(n, two, held=True)
    return plan


def measure_board(runner, board, runs, whole_only=False):
    """Returns (medians, peaks, failures) for one board; figures that failed are absent."""
    measure = Measure(runner, board)
    failures = {}
    try:
        failures.update(measure.prepare())
    except RunFailed as failure:
        return {}, {}, {"board": f"preparing the board: {failure}"}
    plan = figure_plan(measure, board.users, whole_only)
    samples = {name: [] for name in plan}
    for run in range(runs + 1):  # run 0 is the warm-up
        for name, action in plan.items():
            if name in failures:
                continue
            # Each run starts with nothing left to write out from the runs before it, so
            # that none pays for another's writing.
            os.sync()
            try:
                seconds = action()
            except RunFailed as failure:
                failures[name] = f"run {run + 1} of {runs + 1}: {failure}"
                continue
            if run > 0:
                samples[name].append(seconds)
    # A pass raced against cp gives both times: QSORT's and, paired with it, cp's. The cp
    # times of each way of running (all processors or two, held or not) are pooled apart.
    for name in [n for n in samples if n.startswith("vs cp")]:
        pairs = samples.pop(name)
        if name in failures:
            continue
        suffix = name[len("vs cp "):]
        samples[f"QSORT {suffix} vs cp"] = [pair[0] for pair in pairs]
        samples.setdefault("cp one" + suffix[1:], []).extend(pair[1] for pair in pairs)
    # A whole run against its floor gives both times of one round; the ratio is taken in
    # each round and its median reported, so a busy moment weighs on both sides of it.
    for name in [n for n in samples if n.startswith("whole vs floor")]:
        pairs = samples.pop(name)
        if name in failures or not pairs:
            continue
        suffix = name[len("whole vs floor"):]
        samples["T" + suffix] = [pair[0] for pair in pairs]
        samples["T floor" + suffix] = [pair[1] for pair in pairs]
        samples["T/floor" + suffix] = [pair[0] / pair[1] for pair in pairs]
    medians = {n: statistics.median(v) for n, v in samples.items() if n not in failures}
    for suffix in ("", " @2"):
        if "T/floor" + suffix in samples and "T/floor" + suffix in medians:
            values = samples["T/floor" + suffix]
            medians["T/floor range" + suffix] = (min(values), max(values))
    if measure.loads:
        medians["T load"] = (min(measure.loads), statistics.median(measure.loads),
                             max(measure.loads))
    if whole_only:
        return medians, {}, failures
    if "dd" in medians and "cp" in medians:
        medians["F"] = medians["dd"] + medians["cp"]
    if "dd" in medians and "cp new" in medians:
        medians["F new"] = medians["dd"] + medians["cp new"]
    peaks = {}
    try:
        peaks["ranklist"] = runner.peak_kib([runner.ranklist], board.folder,
                                            "ranklist (peak memory)", runner.scan_env,
                                            allowed=(5,))
    except RunFailed as failure:
        failures["ranklist peak"] = str(failure)
    qsort_peaks = []
    for number in range(1, 4):
        work = board.scratch_file("QSORT.PRN")
        copy(board.order(number - 1), work)
        try:
            qsort_peaks.append(runner.peak_kib([runner.qsort, work, PASSES[number - 1][0]],
                                               board.scratch, f"QSORT pass {number} (peak)"))
        except RunFailed as failure:
            failures[f"QSORT peak {number}"] = str(failure)
    if len(qsort_peaks) == 3:
        peaks["QSORT"] = max(qsort_peaks)
    peaks["work bytes"] = os.path.getsize(board.order(0))
    return medians, peaks, failures


def ratios(medians, peaks):
    out = {}

    def put(name, top, bottom):
        if top is not None and bottom:
            out[name] = top / bottom

    put("A/F", medians.get("A"), medians.get("F"))
    put("A/F new", medians.get("A"), medians.get("F new"))
    put("A/B", medians.get("A"), medians.get("B"))
    put("scan/dd", medians.get("scan"), medians.get("dd"))
    put("A/bare", medians.get("A"), medians.get("bare"))
    for number in range(1, 4):
        put(f"QSORT/sort {number}", medians.get(f"QSORT {number}"), medians.get(f"sort {number}"))
    for suffix in ("", " @2", " held", " held @2"):
        copying = medians.get("cp one" + suffix)
        passes = [medians.get(f"QSORT {n}{suffix} vs cp") for n in range(1, 4)]
        if copying and all(passes):
            out["QSORT/cp" + suffix] = max(passes) / copying
    for suffix in ("", " @2"):
        if "T/floor" + suffix in medians:
            out["T/floor" + suffix] = medians["T/floor" + suffix]
    if "ranklist" in peaks:
        out["ranklist MiB"] = peaks["ranklist"] / KIB_PER_MIB
    if "QSORT" in peaks:
        put("QSORT/work", peaks["QSORT"] * 1024.0, peaks["work bytes"])
    return out


def ms(seconds):
    if seconds is None:
        return "-"
    value = seconds * 1000
    return f"{value:.0f} ms" if value >= 100 else f"{value:.3g} ms"


ROWS = [
    ("A   whole ranklist run", "A", ms),
    ("B   peer: 3 x sort -s", "B", ms),
    ("F   floor: dd + 3 x cp", "F", ms),
    ("      dd bs=128 of the user file", "dd", ms),
    ("      3 x cp of the work file", "cp", ms),
    ("    F, cp to new names (not judged)", "F new", ms),
    ("      3 x cp to a new name, rm old", "cp new", ms),
    ("    scan alone (COMSPEC=/bin/true)", "scan", ms),
    ("    3 x bare sh -c 'QSORT ...'", "bare", ms),
    ("    QSORT pass 1 (/-1:5)", "QSORT 1", ms),
    ("    sort -s pass 1 (-k1.1,1.5)", "sort 1", ms),
    ("    QSORT pass 2 (/-16:5)", "QSORT 2", ms),
    ("    sort -s pass 2 (-k1.16,1.20)", "sort 2", ms),
    ("    QSORT pass 3 (/-30:5)", "QSORT 3", ms),
    ("    sort -s pass 3 (-k1.30,1.34)", "sort 3", ms),
    ("T   whole run, pass folder", "T", ms),
    ("      its floor: cat + 4 x cp", "T floor", ms),
    ("    whole run, two processors", "T @2", ms),
    ("      its floor, two processors", "T floor @2", ms),
    ("    cp of the work file, pass folder", "cp one", ms),
    ("    QSORT pass 1 beside it", "QSORT 1 vs cp", ms),
    ("    QSORT pass 2 beside it", "QSORT 2 vs cp", ms),
    ("    QSORT pass 3 beside it", "QSORT 3 vs cp", ms),
    ("    cp, two processors", "cp one @2", ms),
    ("    QSORT pass 1, two processors", "QSORT 1 @2 vs cp", ms),
    ("    QSORT pass 2, two processors", "QSORT 2 @2 vs cp", ms),
    ("    QSORT pass 3, two processors", "QSORT 3 @2 vs cp", ms),
    ("    as ranklist runs it (not judged):", None, None),
    ("    cp of the work file, pass folder", "cp one held", ms),
    ("    QSORT pass 1 beside it", "QSORT 1 held vs cp", ms),
    ("    QSORT pass 2, old version held", "QSORT 2 held vs cp", ms),
    ("    QSORT pass 3, old version held", "QSORT 3 held vs cp", ms),
    ("    cp, two processors", "cp one held @2", ms),
    ("    QSORT pass 1, two processors", "QSORT 1 held @2 vs cp", ms),
    ("    QSORT pass 2, two, old held", "QSORT 2 held @2 vs cp", ms),
    ("    QSORT pass 3, two, old held", "QSORT 3 held @2 vs cp", ms),
]
PEAK_ROWS = [
    ("    work file", "work bytes", lambda v: f"{v / 1048576:.1f} MiB"),
    ("    ranklist peak", "ranklist", lambda v: f"{v / 1024:.2f} MiB"),
    ("    QSORT peak", "QSORT", lambda v: f"{v / 1024:.1f} MiB"),
]
RATIO_ROWS = ["T/floor", "T/floor @2", "A/F", "A/F new", "A/B", "scan/dd", "A/bare", "QSORT/sort 1", "QSORT/sort 2",
              "QSORT/sort 3", "QSORT/work", "QSORT/cp", "QSORT/cp @2", "QSORT/cp held",
              "QSORT/cp held @2"]


def print_report(sizes, results, runs_of):
    width = 14
    label = 36
    head = "".join(f"{size:>{width},}" for size in sizes)
    print()
    print("Medians after a warm-up; runs per size: " +
          ", ".join(f"{size:,}: {runs_of(size)}" for size in sizes))
    print(f"{'users':<{label}}{head}")
    for title, key, show in ROWS:
        if key is None:  # a heading for the rows below it, shown when any of them is
            if any(k in results[s][0] for s in sizes for _, k, _ in ROWS if k and "held" in k):
                print(title)
            continue
        cells = []
        for size in sizes:
            medians, _, failures, _ = results[size]
            value = medians.get(key)
            parts = {"F": ("dd", "cp"), "F new": ("dd", "cp new")}.get(key, (key,))
            cells.append(show(value) if value is not None else
                         "failed" if any(p in failures for p in parts) else "-")
        if any(c != "-" for c in cells):
            print(f"{title:<{label}}" + "".join(f"{c:>{width}}" for c in cells))
    print("peak memory")
    for title, key, show in PEAK_ROWS:
        cells = [show(results[s][1][key]) if key in results[s][1] else
                 "failed" if any(f.startswith(key + " peak") for f in results[s][2]) else "-"
                 for s in sizes]
        print(f"{title:<{label}}" + "".join(f"{c:>{width}}" for c in cells))
    print("ratios")
    for key in RATIO_ROWS:
        cells = [f"{results[s][3][key]:.2f}" if key in results[s][3] else "-" for s in sizes]
        if any(c != "-" for c in cells):
            print(f"{'    ' + key:<{label}}" + "".join(f"{c:>{width}}" for c in cells))


def print_ranges(sizes, results):
    """The spread of the paired ratios of the whole run against its floor."""
    for suffix in ("", " @2"):
        cells = []
        for size in sizes:
            span = results[size][0].get("T/floor range" + suffix)
            cells.append(f"{span[0]:.2f}-{span[1]:.2f}" if span else "-")
        if any(c != "-" for c in cells):
            title = f"    T/floor{suffix}, rounds min-max"
            print(f"{title:<36}" + "".join(f"{c:>14}" for c in cells))
    cells = []
    for size in sizes:
        load = results[size][0].get("T load")
        cells.append(f"{load[0]:.1f}/{load[1]:.1f}/{load[2]:.1f}" if load else "-")
    if any(c != "-" for c in cells):
        print(f"{'    load then, min/median/max':<36}" + "".join(f"{c:>14}" for c in cells))


def judge(results, whole_only=False):
    """Prints each target as PASS, MISS or NO FIGURE; returns how many could not be judged."""
    print("\ntargets")
    unjudged = 0
    for key, size, limit, text in TARGETS:
        if whole_only and not key.startswith("T/"):
            continue
        if size not in results:
            print(f"  ----       {text} at {size:,} users: size not measured")
            continue
        value = results[size][3].get(key)
        if value is None:
            unjudged += 1
            print(f"  NO FIGURE  {text} at {size:,} users (<= {limit}): a run it needs failed")
            continue
        verdict = "PASS" if value <= limit else "MISS"
        print(f"  {verdict:<10} {text} at {size:,} users: {value:.2f} (<= {limit})")
    return unjudged


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin", required=True, help="folder of ranklist, QSORT")
    parser.add_argument("--boards", required=True, help="folder of the boards, one per size")
    parser.add_argument("--runs", type=int, default=5, help="timed runs on large boards")
    parser.add_argument("--small-runs", type=int, default=21, help="timed runs up to 10,000")
    parser.add_argument("--pass-dir", help="folder for QSORT against cp (default: /dev/shm "
                        "where it is a tmpfs, else the board's scratch folder)")
    parser.add_argument("--whole-only", action="store_true", help="only the whole runs "
                        "against their floor in the pass folder")
    parser.add_argument("sizes", nargs="+", type=int)
    args = parser.parse_args()
    # Both folders are fixed before any run changes the current directory.
    runner = Runner(os.path.abspath(args.bin))
    boards = os.path.abspath(args.boards)

    def runs_of(size):
        return args.small_runs if size <= 10_000 else args.runs

    pass_dir = args.pass_dir
    if pass_dir is None and is_tmpfs("/dev/shm"):
        pass_dir = "/dev/shm"
    results = {}
    failed = False
    load_before = os.getloadavg()[0]
    if load_before > 2:
        print(f"bench: the machine is busy (load average {load_before:.1f}); the figures will "
              "be slower and noisier than on an idle machine", flush=True)
    for size in args.sizes:
        print(f"bench: {size:,} users ...", flush=True)
        board = Board(os.path.join(boards, str(size)), size, pass_dir)
        try:
            medians, peaks, failures = measure_board(runner, board, runs_of(size),
                                                     args.whole_only)
        finally:
            if pass_dir:
                shutil.rmtree(board.pass_dir, ignore_errors=True)
        results[size] = (medians, peaks, failures, ratios(medians, peaks))
        for name, text in failures.items():
            failed = True
            print(f"bench: FAILED at {size:,} users, figure {name}: {text}", flush=True)
    print_report(args.sizes, results, runs_of)
    print_ranges(args.sizes, results)
    print(f"load average (1 min) before: {load_before:.2f}, after: {os.getloadavg()[0]:.2f} "
          f"on {os.cpu_count()} CPUs")
    unjudged = judge(results, args.whole_only)
    if failed or unjudged:
        print("\nbench: some runs failed; their figures are not reported")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
