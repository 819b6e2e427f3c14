#!/usr/bin/env python3
"""Writes a manifest for tools/pst_writer --manifest describing a test mailbox of a given shape,
with its attachment data files, into a work folder (never the repository).

usage: shaped_mailbox_manifest.py FOLDER MESSAGES ATTACHMENT_BYTES [FOLDERS] [ATTACHMENTS_PER_MESSAGE]

Attachment data come from a pool of 16 files of pseudo-random bytes, each ATTACHMENT_BYTES long,
so the mailbox grows with MESSAGES * ATTACHMENTS_PER_MESSAGE * ATTACHMENT_BYTES while the work
folder stays small. Then: pst_writer --manifest FOLDER/manifest.json --seed SEED --out OUT.
"""
import json
import os
import random
import sys


def main():
    folder, messages, size = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    folders = int(sys.argv[4]) if len(sys.argv) > 4 else 8
    per_message = int(sys.argv[5]) if len(sys.argv) > 5 else 1
    os.makedirs(folder, exist_ok=True)
    rng = random.Random(7)
    pool = []
    for index in range(min(16, max(1, messages * per_message))):
        path = os.path.join(folder, "data%02d.bin" % index)
        if not os.path.exists(path) or os.path.getsize(path) != size:
            with open(path, "wb") as out:
                left = size
                while left > 0:
                    piece = min(left, 1 << 20)
                    out.write(rng.randbytes(piece))
                    left -= piece
        pool.append(path)
    tree = {"messages": [], "folders": [{"name": "Folder %d" % f, "messages": [], "folders": []}
                                        for f in range(folders)]}
    for number in range(messages):
        attachments = [{"path": pool[(number * per_message + a) % len(pool)],
                        "name": "file-%d-%d.bin" % (number, a), "mime": "application/octet-stream"}
                       for a in range(per_message)]
        message = {"subject": "Message %d" % number,
                   "bodyHtml": "<html><body><p>Message %d</p>%s</body></html>" % (number, "<p>text</p>" * 40),
                   "from": {"name": "Sender %d" % (number % 50), "email": "s%d@example.com" % (number % 50)},
                   "recipients": [{"name": "Reader", "email": "reader@example.com", "type": "to"}],
                   "date": "2024-01-%02dT10:00:00Z" % (number % 28 + 1), "read": number % 3 == 0,
                   "attachments": attachments}
        tree["folders"][number % folders]["messages"].append(message)
    with open(os.path.join(folder, "manifest.json"), "w") as out:
        json.dump({"root": tree}, out)


if __name__ == "__main__":
    main()
