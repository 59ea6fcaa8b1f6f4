#!/usr/bin/env python3
"""Cuts small seed files for the Part 21 fuzz target out of large STEP files.

For every entity a file holds, a few of its records are taken with every
record they refer to (directly or not), and written as a whole small file
(header, data section, trailer) below a size limit: a fuzzer's input limit
would otherwise cut large files mid-record, before any entity reader runs.

    cut_seeds.py OUT_FOLDER LIMIT_BYTES FILE...
"""
import os
import re
import sys

RECORD = re.compile(r"#(\d+)\s*=")
REFERENCE = re.compile(r"#(\d+)")
KEYWORD = re.compile(r"\s*\(?\s*([A-Za-z_][A-Za-z_0-9]*)")


def records_of(text):
    """The data section's records: number -> text (up to its ';'), quote-aware."""
    start = text.find("DATA;")
    if start < 0:
        return {}
    records = {}
    i = start + 5
    n = len(text)
    while i < n:
        j = i
        quote = None
        while j < n:
            c = text[j]
            if quote:
                if c == quote:
                    quote = None
            elif c in "'\"":
                quote = c
            elif c == ";":
                break
            j += 1
        record = text[i:j].strip()
        i = j + 1
        if record.startswith("ENDSEC"):
            break
        head = RECORD.match(record)
        if head:
            records[int(head.group(1))] = record
    return records


def entity_of(record):
    body = record[record.index("=") + 1:]
    match = KEYWORD.match(body)
    return match.group(1) if match else ""


def closure(records, roots):
    seen = set()
    todo = list(roots)
    while todo:
        number = todo.pop()
        if number in seen or number not in records:
            continue
        seen.add(number)
        body = records[number]
        body = body[body.index("=") + 1:]
        # References outside quoted text.
        for part in re.split(r"('(?:[^']|'')*')", body):
            if not part.startswith("'"):
                todo.extend(int(m) for m in REFERENCE.findall(part))
    return seen


def main():
    out, limit, files = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
    os.makedirs(out, exist_ok=True)
    header = ("ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION(('seed'),'2;1');\n"
              "FILE_NAME('seed','2026-12-27T00:00:00',(''),(''),'','','');\n"
              "FILE_SCHEMA(('CONFIG_CONTROL_DESIGN'));\nENDSEC;\nDATA;\n")
    trailer = "ENDSEC;\nEND-ISO-10303-21;\n"
    written = 0
    done = set()  # one seed an entity, from the first file that holds it
    for path in files:
        with open(path, encoding="latin-1") as f:
            records = records_of(f.read())
        by_entity = {}
        for number in sorted(records):
            by_entity.setdefault(entity_of(records[number]), []).append(number)
        base = os.path.splitext(os.path.basename(path))[0]
        for entity, numbers in sorted(by_entity.items()):
            if entity in done:
                continue
            # A few records spread over the file; fewer when the closure grows too big.
            for count in (3, 1):
                step = max(1, len(numbers) // count)
                chosen = closure(records, numbers[::step][:count])
                text = header + "".join(records[k] + ";\n" for k in sorted(chosen)) + trailer
                if len(text) <= limit:
                    name = os.path.join(out, "%s-%s.stp" % (base, entity.lower() or "complex"))
                    with open(name, "w", encoding="latin-1") as f:
                        f.write(text)
                    written += 1
                    done.add(entity)
                    break
    print("cut %d seed files" % written)


if __name__ == "__main__":
    main()
