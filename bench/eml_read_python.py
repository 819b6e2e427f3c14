#!/usr/bin/env python3
"""Reads EML files with Python's email package as the EML benchmark does with emlconv:
headers, text bodies and attachment names. Prints the CPU seconds of the best of the rounds.

Usage: eml_read_python.py ROUNDS PATH... (a folder stands for its *.eml files)"""
import os
import sys
import time
from email import policy
from email.parser import BytesParser


def read(data):
    message = BytesParser(policy=policy.default).parsebytes(data)
    texts = [str(message.get(name, "")) for name in ("from", "to", "cc", "subject", "date")]
    for kind in ("plain", "html"):
        body = message.get_body((kind,))
        if body is not None:
            texts.append(body.get_content())
    names = [part.get_filename() or "(attachment)" for part in message.iter_attachments()]
    return texts, names


def main():
    rounds = int(sys.argv[1])
    blobs = []
    paths = []
    for path in sys.argv[2:]:
        if os.path.isdir(path):
            paths += sorted(os.path.join(path, n) for n in os.listdir(path) if n.endswith(".eml"))
        else:
            paths.append(path)
    for path in paths:
        with open(path, "rb") as f:
            blobs.append(f.read())
    best = None
    for _ in range(rounds):
        start = time.process_time()
        for data in blobs:
            read(data)
        elapsed = time.process_time() - start
        best = elapsed if best is None else min(best, elapsed)
    print(f"{best:.6f}")


if __name__ == "__main__":
    main()
