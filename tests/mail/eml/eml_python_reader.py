#!/usr/bin/env python3
"""Reads the written fixture messages with Python's email package and compares headers,
part tree, bodies and attachment bytes with what each fixture expects."""
import email
import email.headerregistry
import email.policy
import json
import pathlib
import subprocess
import sys
import tempfile


def addresses(message, header):
    value = message[header]
    if value is None:
        return []
    return [{"name": a.display_name, "address": a.addr_spec}
            for a in value.addresses if a.addr_spec not in ("", "<>")] + \
           [{"name": a.display_name, "address": ""}
            for a in value.addresses if a.addr_spec in ("", "<>")]


def as_read(entries):
    """Expected entries as the reader gives them: quotes a local part does not need are
    dropped, and name-only entries ("Name <>") come last."""
    normalized = [{"name": e["name"],
                   "address": email.headerregistry.Address(addr_spec=e["address"]).addr_spec
                   if e["address"] else ""} for e in entries]
    return [e for e in normalized if e["address"]] + [e for e in normalized if not e["address"]]


def shape(part):
    if part.is_multipart():
        return part.get_content_type() + "(" + ",".join(shape(p) for p in part.iter_parts()) + ")"
    return part.get_content_type()


def lf_without_trailing_breaks(text):
    return text.replace("\r\n", "\n").rstrip("\n")


def check(name, eml_bytes, expected):
    failures = []

    def expect(what, got, want):
        if got != want:
            failures.append(f"{name}: {what}: got {got!r}, want {want!r}")

    message = email.message_from_bytes(eml_bytes, policy=email.policy.default)
    expect("defects", [str(d) for d in message.defects], [])
    expect("subject", str(message["subject"] or ""), expected["subject"])
    expect("message-id", str(message["message-id"]), expected["message_id"])
    for header in ("from", "to", "cc"):
        expect(header, addresses(message, header), as_read(expected[header]))
    expect("tree", shape(message), expected["tree"])

    text_body = html_body = ""
    attachments = []
    for part in message.walk():
        if part.is_multipart():
            continue
        disposition = part.get_content_disposition()
        if disposition is None and part.get_content_type() == "text/plain":
            text_body = lf_without_trailing_breaks(part.get_content())
        elif disposition is None and part.get_content_type() == "text/html":
            html_body = lf_without_trailing_breaks(part.get_content())
        else:
            content_id = part["content-id"]
            attachments.append({
                "filename": part.get_filename(),
                "type": part.get_content_type(),
                "disposition": disposition,
                "content_id": str(content_id).strip("<>") if content_id else "",
                "data_hex": part.get_payload(decode=True).hex(),
            })
    expect("text body", text_body, expected["text_body"])
    expect("html body", html_body, expected["html_body"])
    expect("attachments", attachments, expected["attachments"])
    return failures


def main():
    dump_tool = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run([dump_tool, folder], check=True)
        names = sorted(p.stem for p in pathlib.Path(folder).glob("*.eml"))
        if not names:
            failures.append("no messages written")
        for name in names:
            eml_bytes = pathlib.Path(folder, name + ".eml").read_bytes()
            expected = json.loads(pathlib.Path(folder, name + ".json").read_text(encoding="utf-8"))
            failures += check(name, eml_bytes, expected)
    for failure in failures:
        print(failure)
    print(f"{len(names)} messages read, {len(failures)} differences")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
