#!/usr/bin/env python3
"""Writes the seed corpora: version-3 server packets for HandlePacket (laid out as the login server
sends them) and typed message texts for ProcessMessage. Run from this folder."""
import os
import struct


def packet(command, sequence, body=b'', sequence2=0):
    return struct.pack('<HHHHII', 3, command, sequence, sequence2, 0, 0) + body


def counted(text):
    return struct.pack('<H', len(text) + 1) + text + b'\0'


def message(uin, kind, text):
    return struct.pack('<IHH', uin, kind, len(text) + 1) + text + b'\0'


def stored(uin, kind, text):
    return struct.pack('<IIHHH', uin, 0, 0, kind, len(text) + 1) + text + b'\0'


def multi(parts):
    body = bytes([len(parts)])
    for part in parts:
        body += struct.pack('<H', len(part)) + part
    return body


texts = {
    'text': (1, b'hello\r\nthere \xe9'),
    'url': (4, b'Look \xfehttp://example.org/'),
    'auth_request': (6, b'nick\xfefirst\xfelast\xfee@x\xfe1\xfeplease'),
    'auth_denied': (7, b'no thanks'),
    'auth_granted': (8, b''),
    'added': (12, b'nick\xfefirst\xfelast\xfee@x\xfe0'),
    'flags': (0x8001, b'high byte set'),
}

status = packet(0x01A4, 7, struct.pack('<IH', 1001, 0x20))
handle = {
    'ack': packet(0x000A, 1),
    'login_reply': packet(0x005A, 2),
    'login_failed': packet(0x0064, 3),
    'go_away': packet(0x0028, 4),
    'online': packet(0x006E, 5, struct.pack('<IIHH4sBHH', 1001, 0, 4001, 0, bytes([10, 0, 0, 5]), 4, 0, 0)),
    'offline': packet(0x0078, 6, struct.pack('<I', 1001)),
    'status': status,
    'found': packet(0x008C, 8, struct.pack('<I', 1001) + counted(b'nick') + counted(b'first')
                    + counted(b'last') + counted(b'mail') + b'\x01', 0),
    'search_done': packet(0x00A0, 9, b'', 0),
    'receive': packet(0x00DC, 10, stored(1001, 4, b'desc\xfehttp://x')),
    'all_sent': packet(0x00E6, 11),
    'try_again': packet(0x00FA, 12),
    'multi': packet(0x0212, 13, multi([status, packet(0x0212, 0, multi([status]))])),
    'silent': packet(0x021C, 14),
    'unknown': packet(0x0300, 15, b'\x00' * 8),
}
for name, (kind, text) in texts.items():
    handle['instant_' + name] = packet(0x0104, 100 + kind % 256, message(1001, kind, text))

os.makedirs('HandlePacket', exist_ok=True)
for name, data in handle.items():
    with open(os.path.join('HandlePacket', name), 'wb') as out:
        out.write(data)
os.makedirs('ProcessMessage', exist_ok=True)
for name, (kind, text) in texts.items():
    with open(os.path.join('ProcessMessage', name), 'wb') as out:
        out.write(struct.pack('<H', kind) + text)
