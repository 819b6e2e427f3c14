#!/usr/bin/env python3
"""Writes every attachment of a PST or OST mailbox into one folder through libpff's own Python
binding (Debian's python3-pypff): the attachment export benchmark's flat export with inline
parts and small files included, without the report. A taken name gets the next free number
before its extension; items other than e-mail and attached messages are passed over, as the
export passes them over.

Usage: export_attachments_pypff.py MAILBOX OUTPUT_FOLDER"""
import os
import sys

try:
    import pypff
except ImportError:
    sys.exit("python3-pypff is not installed")

MESSAGE_CLASS = 0x001A
LONG_FILE_NAME = 0x3707
ATTACH_METHOD = 0x3705
EMBEDDED_MESSAGE = 5
UNICODE_STRING = 0x1F


def entry_of(item, entry_type):
    for record_set in item.record_sets:
        for entry in record_set.entries:
            if entry.entry_type == entry_type:
                return entry
    return None


def file_name(attachment, ordinal):
    entry = entry_of(attachment, LONG_FILE_NAME)
    if entry is not None and entry.data:
        name = text_of(entry).replace("/", "_").strip()
        if name not in ("", ".", ".."):
            return name
    return "attachment_%03d.bin" % ordinal


def text_of(entry):
    encoding = "utf-16-le" if entry.value_type == UNICODE_STRING else "latin-1"
    return entry.data.decode(encoding, "replace").rstrip("\0")


def is_mail(message):
    entry = entry_of(message, MESSAGE_CLASS)
    return entry is not None and entry.data and text_of(entry).lower().startswith("ipm.note")


def is_attached_message(attachment):
    entry = entry_of(attachment, ATTACH_METHOD)
    return entry is not None and entry.data[:4] == EMBEDDED_MESSAGE.to_bytes(4, "little")


class Output:
    def __init__(self, folder):
        self.folder = folder
        self.next_numbers = {}
        self.written = 0

    def write(self, name, data):
        stem, extension = os.path.splitext(name)
        candidate = name
        while True:
            try:
                fd = os.open(os.path.join(self.folder, candidate),
                             os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o666)
                break
            except FileExistsError:
                number = self.next_numbers.get(name, 1)
                self.next_numbers[name] = number + 1
                candidate = "%s_%d%s" % (stem, number, extension)
        with os.fdopen(fd, "wb") as file:
            file.write(data)
        self.written += 1


def export_message(message, output):
    try:
        count = message.number_of_attachments
    except (OSError, IOError):
        return
    for index in range(count):
        try:
            attachment = message.get_attachment(index)
            if is_attached_message(attachment):
                continue
            size = attachment.size
            if not size:
                continue
            data = attachment.read_buffer(size)
        except (OSError, IOError):
            continue
        output.write(file_name(attachment, index + 1), data)


def export_folder(folder, output):
    for index in range(folder.number_of_sub_messages):
        try:
            message = folder.get_sub_message(index)
            if not is_mail(message):
                continue
        except (OSError, IOError):
            continue
        export_message(message, output)
    for index in range(folder.number_of_sub_folders):
        try:
            sub_folder = folder.get_sub_folder(index)
        except (OSError, IOError):
            continue
        export_folder(sub_folder, output)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    mailbox, folder = sys.argv[1], sys.argv[2]
    os.makedirs(folder, exist_ok=True)
    pst = pypff.file()
    pst.open(mailbox)
    output = Output(folder)
    export_folder(pst.get_root_folder(), output)
    pst.close()
    print(output.written)


if __name__ == "__main__":
    main()
