#!/usr/bin/env python3
"""Build data/extres/DXCC.csv, the prefix-to-country table of Extres.mdb.

Source: the "Big CTY" country file cty.csv by Jim Reisert AD1C
(https://www.country-files.com), MIT licence, as packaged by Debian in
hamradio-files (/usr/share/hamradio-files/cty.csv). The licence text is kept
beside the output in data/extres/DXCC-LICENSE.txt and the attribution in
data/extres/DXCC.NOTICE.

Refreshing the table:
    apt-get install hamradio-files        (or download cty.csv from
                                           https://www.country-files.com)
    python3 scripts/make-dxcc.py [path/to/cty.csv] [-o data/extres/DXCC.csv]
then review the duplicates it reports, run it again with --check to see
the lookups the log relies on, and commit the new CSV.

What the conversion does:
- one row per prefix: PREFIX, IDPais (the country id stored in a QSO),
  NomPais (the country's name as cty.csv spells it);
- only DXCC entities: cty.csv lines whose id starts with "*" (WAE and CQ-only
  areas such as Sicily or European Turkey) are left out, so their callsigns
  fall back to their DXCC entity through a shorter prefix (IT9 -> I);
- "=" entries (whole callsigns) are dropped and the CQ, ITU, continent,
  position and time-zone overrides ((..) [..] <..> {..} ~..~) are stripped;
- a prefix belongs to the first entity that lists it; later claims are
  reported on stderr and ignored;
- IDPais is the entity's own id from cty.csv when it is a plain prefix that
  no other entity lists (UA, TN, 4U1I: added as a prefix of the entity when
  its list lacks it). Ids such as "HK0/a" are not prefixes a callsign can
  match, and an id another entity lists (CE9, listed by South Shetland) is
  not the entity's to take, so such an entity takes the first of its own
  prefixes that begins like its id (HK0), else its shortest; one left
  with no prefix at all (3Y/b: whole callsigns only) is dropped;
- the four Spanish entities carry the fixed ids the program compares with:
  Spain "EA" (AM AN AO EA-EH), Balearic Islands "EA6", Canary Islands "EA8",
  Ceuta and Melilla "EA9" (AM6..EH6, AM8..EH8, AM9..EH9); the script stops
  if cty.csv no longer gives them those prefixes;
- every IDPais is itself a PREFIX row of its own entity, so a country's name
  is found by seeking its id.

Output: RFC 4180 fields, UTF-8, one row a line (LF ends, as every CSV under
data/), sorted by prefix.
"""

import argparse
import csv
import io
import os
import re
import sys

DEFAULT_SOURCE = "/usr/share/hamradio-files/cty.csv"
DEFAULT_OUTPUT = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                              os.pardir, "data", "extres", "DXCC.csv")

# cty.csv name -> (id the program expects, prefixes that must map to it)
_SPANISH_LEADS = ["AM", "AN", "AO", "EA", "EB", "EC", "ED", "EE", "EF", "EG", "EH"]
SPANISH = {
    "Spain": ("EA", _SPANISH_LEADS),
    "Balearic Islands": ("EA6", [p + "6" for p in _SPANISH_LEADS]),
    "Canary Islands": ("EA8", [p + "8" for p in _SPANISH_LEADS]),
    "Ceuta & Melilla": ("EA9", [p + "9" for p in _SPANISH_LEADS]),
}

OVERRIDES = re.compile(r"\([^)]*\)|\[[^\]]*\]|<[^>]*>|\{[^}]*\}|~[^~]*~")
PLAIN = re.compile(r"^[A-Z0-9]+$")


def read_entities(path):
    """Yield (id, name, [prefixes]) in file order, DXCC entities only."""
    with open(path, newline="", encoding="utf-8") as f:
        for row in csv.reader(f):
            if len(row) < 10 or not row[0]:
                continue
            ident, name = row[0].strip(), row[1].strip()
            if ident.startswith("*"):
                continue
            prefixes = []
            for item in row[9].replace(";", " ").split():
                if item.startswith("="):
                    continue
                item = OVERRIDES.sub("", item).strip().upper()
                if PLAIN.match(item) and item not in prefixes:
                    prefixes.append(item)
            yield ident, name, prefixes


def build(path):
    entities = list(read_entities(path))
    listed = {p for _, _, prefixes in entities for p in prefixes}
    owner = {}        # prefix -> (id, name)
    duplicates = []   # (prefix, kept name, refused name)
    rows = []
    spanish_seen = set()
    for ident, name, prefixes in entities:
        own = []
        for p in prefixes:
            if p in owner:
                duplicates.append((p, owner[p][1], name))
            else:
                own.append(p)
        if name in SPANISH:
            idpais, required = SPANISH[name]
            missing = [p for p in required if p not in own]
            if missing:
                sys.exit(f"cty.csv: {name} lacks {' '.join(missing)}; check the Spanish prefixes")
            spanish_seen.add(name)
        elif PLAIN.match(ident) and (ident in own or ident not in listed):
            idpais = ident
        else:
            stem = ident.split("/")[0].upper()
            like = [p for p in own if p.startswith(stem)]
            idpais = like[0] if like else min(own, key=len, default=None)
        if idpais is None:
            print(f"dropped {ident} {name}: no prefix of its own", file=sys.stderr)
            continue
        if idpais not in own:
            if idpais in owner:
                sys.exit(f"cty.csv: the id {idpais} of {name} belongs to {owner[idpais][1]}")
            own.insert(0, idpais)
        for p in own:
            owner[p] = (idpais, name)
            rows.append((p, idpais, name))
    if spanish_seen != set(SPANISH):
        sys.exit("cty.csv: missing Spanish entities " + ", ".join(sorted(set(SPANISH) - spanish_seen)))
    for p, kept, refused in duplicates:
        print(f"duplicate prefix {p}: kept {kept}, ignored {refused}", file=sys.stderr)
    rows.sort(key=lambda r: r[0])
    return rows


def csv_field(value):
    if value is None:
        return ""
    if value == "" or any(c in value for c in ',"\r\n') or value != value.strip():
        return '"' + value.replace('"', '""') + '"'
    return value


def to_csv(rows):
    out = io.StringIO()
    out.write("PREFIX,IDPais,NomPais\n")
    for r in rows:
        out.write(",".join(csv_field(v) for v in r) + "\n")
    return out.getvalue()


def country(call, table):
    """The log's country lookup of a clean callsign, for --check."""
    parts = call.split("/")
    if not call:
        return ""
    if len(parts) == 1:
        for lead, ident in (("EA6", "EA6"), ("EB6", "EA6"), ("EA8", "EA8"), ("EB8", "EA8"),
                            ("EA9", "EA9"), ("EB9", "EA9")):
            if call.startswith(lead):
                return ident
        if call.startswith(("EA", "EB")):
            return "EA"
        text = call
    elif len(parts) > 3:
        return ""
    else:
        if len(parts) == 2:
            base, other = (parts[0], parts[1]) if len(parts[0]) >= len(parts[1]) else (parts[1], parts[0])
            digits = [i for i, c in enumerate(base) if c.isdigit()]
            text = base[:digits[-1]] if digits else ""
        else:
            text, other = parts[0], parts[2]
        if other == "M" and parts[0] == "M":
            other = "G"
        if other.isdigit():
            text += other
        elif other not in ("P", "M", "MM"):
            text = other
    for n in range(len(text), 0, -1):
        if text[:n] in table:
            return table[text[:n]]
    return ""


EXAMPLES = [
    ("EA3QQ", "EA"), ("EB8QQ", "EA8"), ("EC3QQ", "EA"), ("EC8QQ", "EA8"), ("AM6QQ", "EA6"),
    ("ED9QQ", "EA9"), ("DL1QQ", "DL"), ("EA3QQ/P", "EA"), ("EA8QQ/P", "EA"),
    ("EA3QQ/8", "EA8"), ("F/EA3QQ", "F"), ("EA3QQ/F", "F"), ("M/EA3QQ", "G"),
    ("G4QQ/M", "G"), ("S51QQ/P", "S5"), ("EA6/EA3QQ/P", "EA6"), ("QRP/P", ""),
    ("A/B/C/D", ""), ("", ""),
]


def check(rows):
    table = {p: i for p, i, _ in rows}
    names = {p: n for p, _, n in rows}
    ok = True
    for call, expected in EXAMPLES:
        got = country(call, table)
        mark = "ok " if got == expected else "BAD"
        ok &= got == expected
        print(f"{mark} {call or '(empty)':14} -> {got!r:7} {names.get(got, '')}")
    for p, ident, name in rows:
        if table.get(ident) != ident or names.get(ident) != name:
            print(f"BAD id {ident} of {p} ({name}) is not a prefix of its own entity")
            ok = False
    return ok


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("source", nargs="?", default=DEFAULT_SOURCE)
    ap.add_argument("-o", "--output", default=DEFAULT_OUTPUT)
    ap.add_argument("--check", action="store_true", help="also test the lookups the log relies on")
    args = ap.parse_args()
    rows = build(args.source)
    with open(args.output, "w", encoding="utf-8", newline="") as f:
        f.write(to_csv(rows))
    print(f"{len(rows)} prefixes written to {os.path.normpath(args.output)}", file=sys.stderr)
    if args.check and not check(rows):
        sys.exit(1)


if __name__ == "__main__":
    main()
