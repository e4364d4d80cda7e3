"""Random command lines for bench/compare_binaries.py: input and output
kinds, the flags, character lists, -outgroup, -outdir, the tree search
(exact on small matrices, heuristic on 21 to 30 taxa with few replicates),
resampling with few replicates, -svg and -threads (1 or 2: more are lowered
to the machine's cores, which would make runs differ between machines), and
now and then an option misused so its message is compared too."""
from compare_inputs import random_list

INPUT_KINDS = ["", "-ib", "-iint", "-iom", "-ium", "-idna", "-ip", "-imixed"]
OUTPUT_KINDS = ["", "-ob", "-om", "-odna", "-op"]
FLAGS = ["-mus", "-fw", "-og", "-phy", "-nex", "-csv", "-tnt", "-bin", "-pool", "-m3", "-m4", "-mn", "-strict"]
FITTING_OUTPUT = {"-idna": ["-ob", "-odna"], "-ip": ["-ob", "-op"], "-ib": ["-ob"], "": ["-ob"]}
# Out of range, not a number, or together where they exclude each other.
MISUSED = [["-bootstrap=0"], ["-jackknife=100001"], ["-resample-searches=0"], ["-threads=0"],
           ["-bootstrap=x"], ["-ratchet=-1"], ["-bootstrap=3", "-jackknife=3"], ["-maxtrees=0"]]


def random_kinds(rng, kind):
    """Mostly an input and output kind that go together, sometimes any pair."""
    if rng.random() < 0.2:
        return [pick for pick in (rng.choice(INPUT_KINDS), rng.choice(OUTPUT_KINDS)) if pick]
    given = kind if rng.random() < 0.7 else ""
    output = rng.choice(FITTING_OUTPUT.get(given, ["-ob", "-om"]) + [""])
    return [pick for pick in (given, output) if pick]


def tree_options(rng, taxa):
    how = rng.choice(["-tree", "-tree=heuristic", "-tree=exact"])
    if how == "-tree=exact" and 14 < taxa <= 24:
        how = "-tree=heuristic"  # an exact search of so many taxa takes too long
    if how == "-tree" and 14 < taxa <= 20:
        how = "-tree=heuristic"
    options = [how]
    if rng.random() < 0.6 or taxa > 14:
        options.append("-replicates=%d" % rng.randint(1, 4))
    if rng.random() < 0.3:
        options.append("-seed=%d" % rng.randint(0, 5))
    if rng.random() < 0.3:
        options.append("-maxtrees=%d" % rng.randint(1, 5))
    if rng.random() < 0.15:
        options.append("-ratchet=%d" % rng.randint(0, 2))
    return options


def support_options(rng):
    """Resampling with few replicates and searches, the picture, threads."""
    options = []
    roll = rng.random()
    if roll < 0.35:
        options.append("-bootstrap=%d" % rng.randint(2, 20))
    elif roll < 0.6:
        options.append("-jackknife=%d" % rng.randint(2, 20))
    if options and rng.random() < 0.5:
        options.append("-resample-searches=%d" % rng.randint(1, 2))
    if rng.random() < 0.3:
        options.append("-svg")
    if rng.random() < 0.3:
        options.append("-threads=%d" % rng.randint(1, 2))
    return options


def random_command(rng, kind, made, tree):
    """The options after the file name, for the matrix `made` of the input kind."""
    options = random_kinds(rng, kind)
    options += [flag for flag in FLAGS if rng.random() < 0.15]
    if made.taxa and rng.random() < 0.1:
        options.append("-outgroup=" + rng.choice(made.taxa))
    for option in ("-chars", "-exclude", "-ordered"):
        mixed = "-imixed" in options or not any(o in options for o in INPUT_KINDS if o)
        if rng.random() < (0.25 if option != "-ordered" or mixed else 0.02):
            items = random_list(rng, made.characters, made.sets)
            options.append("%s=%s" % (option, rng.choice([",", " "]).join(items)))
    if rng.random() < 0.1:
        options.append("-outdir=" + rng.choice(["out", "out/deeper", "missing/none", "."]))
    if tree:
        options += tree_options(rng, len(made.taxa)) + support_options(rng)
    elif rng.random() < 0.03:
        options += support_options(rng)  # without -tree: refused or warned about
    if rng.random() < 0.02:
        options += rng.choice(MISUSED)
    rng.shuffle(options)
    return options
