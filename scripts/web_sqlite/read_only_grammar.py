#!/usr/bin/env python3
"""SQLite's grammar (src/parse.y of its source tree) without the statements that change a
database: transactions and savepoints, INSERT, UPDATE, DELETE, DROP TABLE and DROP INDEX.

The page only reads its rule database, so its SQLite need not parse them, and with them gone
the code only they call (sqlite3Insert, sqlite3Update, sqlite3DeleteFrom, the drops, the
upserts) is not linked. CREATE TABLE and CREATE INDEX stay: opening a database parses the
schema's statements. Such a statement now fails as any unknown one does, with
'near "insert": syntax error'.

Edits parse.y in place before lemon runs: drops the `cmd` rules named below, then every rule
and %type/%destructor of a nonterminal no longer reachable from the start symbol. Terminals
seen only in dropped rules keep their token (the keyword table names them) through a %token
line at the end.
    read_only_grammar.py PARSE_Y [-DNAME...]
The -D options are the ones lemon gets (the SQLITE_OMIT_ options): what their %ifdef blocks
leave out counts as absent, as it is for lemon.
"""
import re
import sys

# The first symbols of the right-hand sides of the `cmd` rules to drop.
DROPPED_COMMANDS = [
    "BEGIN", "COMMIT|END", "ROLLBACK", "SAVEPOINT", "RELEASE", "DROP TABLE", "DROP INDEX",
    "with DELETE", "with UPDATE", "with insert_cmd",
]

SYMBOL = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")
RULE = re.compile(r"[A-Za-z_][A-Za-z0-9_]*(\([A-Za-z0-9_]*\))?\s*::=")


def skip_block(text, i):
    """Index after the {...} block starting at text[i] (C code: strings, chars, comments)."""
    depth = 0
    while i < len(text):
        c = text[i]
        if c in "\"'":
            i += 1
            while text[i] != c:
                i += 2 if text[i] == "\\" else 1
        elif text.startswith("/*", i):
            i = text.index("*/", i) + 1
        elif text.startswith("//", i):
            i = text.index("\n", i)
        elif c == "{":
            depth += 1
        elif c == "}":
            depth -= 1
            if depth == 0:
                return i + 1
        i += 1
    raise ValueError("unbalanced braces")


def preprocess(text, defined):
    """The text as lemon sees it: lines its %ifdef, %ifndef, %if and %else leave out blanked,
    the directives themselves too (same length, so offsets stay)."""
    out = []
    stack = []  # per open block: whether its lines are kept
    for line in text.split("\n"):
        word = line.split()
        head = word[0] if word else ""
        keep = all(stack)
        if head in ("%ifdef", "%ifndef", "%if"):
            if head == "%if":
                expression = re.sub(r"[A-Za-z_]\w*",
                                    lambda m: str(m.group() in defined), " ".join(word[1:]))
                value = eval(expression.replace("||", " or ").replace("&&", " and ")
                             .replace("!", " not "))
            else:
                value = (word[1] in defined) == (head == "%ifdef")
            stack.append(bool(value))
            out.append(" " * len(line))
        elif head == "%else":
            stack[-1] = not stack[-1]
            out.append(" " * len(line))
        elif head == "%endif":
            stack.pop()
            out.append(" " * len(line))
        else:
            out.append(line if keep else " " * len(line))
    return "\n".join(out)


def line_start(text, i):
    """Whether only blanks come before text[i] on its line."""
    return text[text.rfind("\n", 0, i) + 1:i].strip(" \t") == ""


def items(text):
    """Splits the grammar into (kind, start, end, fields): 'rule' with its left and right
    symbols, 'decl' (%type or %destructor) with the symbol it names; other text is kept."""
    i = 0
    out = []
    while i < len(text):
        if text.startswith("//", i):
            i = text.index("\n", i)
        elif text.startswith("/*", i):
            i = text.index("*/", i) + 2
        elif text[i] == "%" and line_start(text, i):
            end = text.index("\n", i)
            word = text[i:end].split()
            if word[0] in ("%type", "%destructor"):
                brace = text.index("{", i)
                stop = skip_block(text, brace)
                out.append(("decl", i, stop, word[1]))
                i = stop
            elif "{" in text[i:end]:
                i = skip_block(text, text.index("{", i))
            else:
                i = end
        elif line_start(text, i) and RULE.match(text, i):
            dot = i
            while True:
                dot = text.index(".", dot)
                # A '.' ends the right-hand side unless it is inside a symbol's alias.
                if text[i:dot].count("(") == text[i:dot].count(")"):
                    break
                dot += 1
            head, body = text[i:dot].split("::=")
            stop = dot + 1
            rest = re.match(r"\s*(\[\w+\])?\s*", text[stop:])
            after = stop + rest.end()
            if after < len(text) and text[after] == "{":
                stop = skip_block(text, after)
            body = re.sub(r"\([A-Za-z0-9_]*\)", "", body)
            right = [s for s in re.split(r"[\s|]+", body.strip()) if s]
            out.append(("rule", i, stop, (SYMBOL.match(head.strip()).group(), right,
                                          " ".join(body.split()))))
            i = stop
        else:
            i += 1
    return out


def main():
    path = sys.argv[1]
    defined = {a[2:].split("=")[0] for a in sys.argv[2:] if a.startswith("-D")}
    text = open(path).read()
    found = items(preprocess(text, defined))
    rules = [f for f in found if f[0] == "rule"]
    dropped = set()
    for rule in rules:
        left, _, body = rule[3]
        if left == "cmd" and any(body == c or body.startswith(c + " ") for c in DROPPED_COMMANDS):
            dropped.add(rule[1])
    missing = [c for c in DROPPED_COMMANDS
               if not any(r[3][0] == "cmd" and (r[3][2] == c or r[3][2].startswith(c + " "))
                          and r[1] in dropped for r in rules)]
    if missing:
        sys.exit("read_only_grammar.py: no cmd rule starts with " + ", ".join(missing))
    kept = [r for r in rules if r[1] not in dropped]
    start = kept[0][3][0]
    reachable = {start}
    grew = True
    while grew:
        grew = False
        for r in kept:
            if r[3][0] in reachable:
                for s in r[3][1]:
                    if s not in reachable:
                        reachable.add(s)
                        grew = True
    nonterminals = {r[3][0] for r in rules}
    cut = [r for r in rules if r[1] in dropped or r[3][0] not in reachable]
    cut += [d for d in found if d[0] == "decl" and d[3] in nonterminals and d[3] not in reachable]
    kept_text = text
    for item in sorted(cut, key=lambda f: -f[1]):
        kept_text = kept_text[:item[1]] + kept_text[item[2]:]
    # Terminals (upper case) of dropped rules that no kept rule has; declaring one again that
    # a %token or %fallback line names already changes nothing.
    used = {s for r in rules if r not in cut for s in r[3][1]}
    tokens = sorted({s for r in cut if r[0] == "rule" for s in r[3][1]
                     if s.isupper() and s not in used})
    if tokens:
        kept_text += "\n// Tokens of the statements left out.\n%token " + " ".join(tokens) + ".\n"
    open(path, "w").write(kept_text)
    print("read_only_grammar.py: %d rules dropped, %d nonterminals unreachable, tokens kept: %s"
          % (len([c for c in cut if c[0] == "rule"]), len(nonterminals - reachable),
             " ".join(tokens) or "none"))


main()
