"""The board as the test sees it: rows of tile types, runs of three and swaps that make one."""


def has_run(rows):
    for lines in (rows, list(zip(*rows))):
        for line in lines:
            for i in range(len(line) - 2):
                if line[i] == line[i + 1] == line[i + 2]:
                    return True
    return False


def swapped(rows, a, b):
    """The board with the cells a and b, each (column, row), exchanged."""
    out = [list(r) for r in rows]
    (ax, ay), (bx, by) = a, b
    out[ay][ax], out[by][bx] = out[by][bx], out[ay][ax]
    return out


def makes_run(rows, a, b):
    return has_run(swapped(rows, a, b))


def neighbour_pairs(width, height):
    for y in range(height):
        for x in range(width):
            if x + 1 < width:
                yield (x, y), (x + 1, y)
            if y + 1 < height:
                yield (x, y), (x, y + 1)


def legal_swaps(rows):
    return [(a, b) for a, b in neighbour_pairs(len(rows[0]), len(rows)) if makes_run(rows, a, b)]


def refused_swaps(rows):
    """Swaps of two different tiles that make no run."""
    return [(a, b) for a, b in neighbour_pairs(len(rows[0]), len(rows))
            if rows[a[1]][a[0]] != rows[b[1]][b[0]] and not makes_run(rows, a, b)]


def printed(rows):
    """The rows as the game prints them: "|" + the values without separators + "|"."""
    return ["|" + "".join(str(v) for v in r) + "|" for r in rows]
