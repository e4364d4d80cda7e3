"""Reads Newick trees and statement matrices, and scores a rooted tree on the
statements: an independent check of the tree search, for the benchmarks and
the external tests.

A tree holds statement (i,j|k) when one of its clusters holds i and j but
not k.
"""


def read_newick(text):
    """The tree as nested lists; a leaf is its name (a string)."""
    text = text.strip()
    position = 0

    def name():
        nonlocal position
        if position < len(text) and text[position] == "'":
            position += 1
            out = []
            while True:
                if text[position] == "'":
                    if position + 1 < len(text) and text[position + 1] == "'":
                        out.append("'")
                        position += 2
                        continue
                    position += 1
                    break
                out.append(text[position])
                position += 1
            label = "".join(out)
        else:
            start = position
            while position < len(text) and text[position] not in "(),:;[":
                position += 1
            label = text[start:position].strip()
        skip_length()
        return label

    def skip_length():
        nonlocal position
        if position < len(text) and text[position] == ":":
            position += 1
            while position < len(text) and text[position] not in "(),;":
                position += 1

    def node():
        nonlocal position
        if text[position] == "(":
            position += 1
            children = [node()]
            while text[position] == ",":
                position += 1
                children.append(node())
            if text[position] != ")":
                raise ValueError(f"expected ')' at {position}")
            position += 1
            name()  # an inner node's label, if any
            return children
        return name()

    tree = node()
    if position >= len(text) or text[position] != ";":
        raise ValueError("a Newick tree ends with ';'")
    return tree


def leaves(tree):
    if isinstance(tree, str):
        return [tree]
    return [leaf for child in tree for leaf in leaves(child)]


def clusters_rooted(tree, index):
    """The taxon masks of every node of a rooted tree, the root's included."""
    masks = []

    def walk(node):
        if isinstance(node, str):
            mask = 1 << index[node]
        else:
            mask = 0
            for child in node:
                mask |= walk(child)
        masks.append(mask)
        return mask

    walk(tree)
    return masks


def clusters_rooted_at(tree, root_name, index):
    """The clusters of an unrooted tree when it is rooted at a leaf: for each
    edge, the side away from that leaf."""
    neighbours = {}
    counter = [0]

    def add(a, b):
        neighbours.setdefault(a, []).append(b)
        neighbours.setdefault(b, []).append(a)

    def build(node):
        if isinstance(node, str):
            return ("leaf", node)
        counter[0] += 1
        me = ("inner", counter[0])
        for child in node:
            add(me, build(child))
        return me

    top = build(tree)
    start = ("leaf", root_name)
    if start not in neighbours:
        raise ValueError(f"no leaf {root_name}")
    masks = []

    def walk(node, parent):
        if node[0] == "leaf" and node[1] != root_name:
            mask = 1 << index[node[1]]
        else:
            mask = 0
        for other in neighbours.get(node, []):
            if other != parent:
                mask |= walk(other, node)
        if node != start:
            masks.append(mask)
        return mask

    del top
    walk(start, None)
    return masks


def held_weight(masks, statements):
    """The weight of the statements some cluster holds."""
    ordered = sorted(set(masks), key=lambda m: bin(m).count("1"))
    smallest = {}
    score = 0.0
    for i, j, k, w in statements:
        key = (i, j) if i < j else (j, i)
        mask = smallest.get(key)
        if mask is None:
            both = (1 << i) | (1 << j)
            mask = next(m for m in ordered if m & both == both)
            smallest[key] = mask
        if not (mask >> k) & 1:
            score += w
    return score


def score_rooted(tree, root_name, names, statements):
    """Score of the tree; root_name: an outgroup leaf to root an unrooted
    tree at (and leave out), or None for a tree rooted as written."""
    index = {name: t for t, name in enumerate(names)}
    if root_name is None:
        masks = clusters_rooted(tree, index)
    else:
        masks = clusters_rooted_at(tree, root_name, index)
    masks.append((1 << len(names)) - 1)
    return held_weight(masks, statements)


def read_statements(phylip_path, weights_path=None):
    """The statements of a statement matrix in PHYLIP: per column the two taxa
    with "1" and the one with "0" (binary output), with the column's weight
    from the weights file (one a line) or 1."""
    with open(phylip_path) as source:
        header = source.readline().split()
        rows = [line.split() for line in source if line.strip()]
    columns = int(header[1])
    weights = [1.0] * columns
    if weights_path is not None:
        with open(weights_path) as source:
            weights = [float(w) for w in source.read().split()]
    statements = []
    for c in range(columns):
        ones = [t for t, (_, cells) in enumerate(rows) if cells[c] == "1"]
        zeros = [t for t, (_, cells) in enumerate(rows) if cells[c] == "0"]
        if len(ones) != 2 or len(zeros) != 1:
            raise ValueError(f"column {c + 1} is no statement")
        statements.append((ones[0], ones[1], zeros[0], weights[c]))
    return statements


read_pooled_statements = read_statements
