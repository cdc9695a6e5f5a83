#!/usr/bin/env python3
"""Writes v4-client-packets.txt: client packets laid out by hand from the packet tables, with the
check code and the version-4 encryption computed here from the protocol's key table, independently
of the C++ codec. Run from this folder: python3 make_v4_vectors.py ../../../shared/protocol/v4-key-table.hex
"""
import struct
import sys


def key_table(path):
    values = []
    for line in open(path):
        if line.startswith('#'):
            continue
        values += [int(word, 16) for word in line.split()]
    assert len(values) == 256
    return values


def header(command, sequence_field, uin, random_word):
    return bytearray(struct.pack('<HHHHII', 4, random_word, 0, command, sequence_field, uin) + b'\0' * 4)


def check_code(packet, table):
    a = packet[8] << 24 | packet[4] << 16 | packet[2] << 8 | packet[6]
    m = (~packet[0] & 0xFF) << 16 | 0x7F << 8 | (~table[0x7F] & 0xFF)
    return a ^ m


def finish(packet, table):
    struct.pack_into('<I', packet, 16, check_code(packet, table))
    return packet


def encrypt(packet, table):
    out = bytearray(packet)
    check = struct.unpack_from('<I', out, 16)[0]
    n = len(out)
    key = (n * 0x66756B65 + check) & 0xFFFFFFFF
    offset = 0
    while offset < (n + 3) // 4:
        word = struct.unpack_from('<I', out, offset)[0]
        struct.pack_into('<I', out, offset, word ^ ((key + table[offset & 0xFF]) & 0xFFFFFFFF))
        offset += 4
    struct.pack_into('<H', out, 0, 4)
    struct.pack_into('<I', out, 16, check)
    return out


def counted(text):
    return struct.pack('<H', len(text) + 1) + text + b'\0'


def vectors(table):
    uin = 12345678
    # Keep-alive: header only, sequence 0x00030201, random word 0xBEEF.
    keep = header(0x042E, 0x00030201, uin, 0xBEEF)
    yield 'keep_alive', finish(keep, table)

    # Login: password "secret", port 0x1234, 127.0.0.1, status 0, sequence 0, time 0x386D4380.
    login = header(0x03E8, 0, uin, 0x1357)
    login += struct.pack('<IHH', 0x386D4380, 0x1234, 0) + counted(b'secret')
    login += struct.pack('<I', 0x98) + bytes([127, 0, 0, 1]) + bytes([4])
    login += struct.pack('<IIII', 0, 3, 0, 0x00980008)
    yield 'login_secret', finish(login, table)

    # Text message of 12 characters to 87654321, sequence 5 (41 bytes).
    message = header(0x010E, 5, uin, 0x0A0B)
    message += struct.pack('<IHH', 87654321, 1, 13) + b'Hello, world\0'
    yield 'message_41', finish(message, table)

    # Text message of 41 characters (70 bytes): the encryption reaches the word at 16.
    text = b'The quick brown fox jumps over a lazy dog'
    assert len(text) == 41
    long_message = header(0x010E, 6, uin, 0xFFFF)
    long_message += struct.pack('<IHH', 87654321, 1, len(text) + 1) + text + b'\0'
    yield 'message_70', finish(long_message, table)


def main():
    table = key_table(sys.argv[1])
    with open('v4-client-packets.txt', 'w') as out:
        out.write('# name, clear bytes, bytes after version-4 encryption; made by make_v4_vectors.py\n')
        for name, packet in vectors(table):
            out.write('%s\n%s\n%s\n' % (name, packet.hex(), encrypt(packet, table).hex()))


main()
