#!/usr/bin/env python3
"""Independent model of the word cipher's key schedule and of the bit shuffle's key bytes and
permutation. It printed the golden vectors pinned in cipher32_test.cpp and
archive_bit_shuffle_test.cpp; run it again after changing media/cipher_constants.h."""
import zlib

KEY_FACTOR_START, KEY_FACTOR_MUL, KEY_FACTOR_ADD = 0x9D, 0x4B, 0x35
SHUFFLE_EMPTY, SHUFFLE_FILLER = 0xA7, 0x3C


def key_schedule(text):
    t = text.encode("utf-8")
    if not t:
        return 0, [0] * 8
    crc = zlib.crc32(t) & 0xFFFFFFFF
    k = [0] * 32
    b = 0
    for c in t:
        k[b] = (~(k[b] ^ c)) & 0xFF
        b = (b + 1) % 32
    c, j = KEY_FACTOR_START, 0
    for i in range(b, 32):
        k[i] ^= ((~t[j] & 0xFF) * c) & 0xFF
        j += 1
        if j == len(t):
            j = 0
            c = (c * KEY_FACTOR_MUL + KEY_FACTOR_ADD) & 0xFF
    return crc, [int.from_bytes(bytes(k[4 * i:4 * i + 4]), "little") for i in range(8)]


def encrypt_words(words, key, mul):
    return [((w ^ key[i]) * mul) & 0xFFFFFFFF for i, w in enumerate(words)]


def shuffle_key_bytes(text):
    b = list(text.encode("shift_jis"))
    while b and b[-1] == 0:
        b.pop()
    if not b:
        b = [SHUFFLE_EMPTY]
    if len(b) <= 31:
        b.append(SHUFFLE_FILLER)
        g = len(b)
        while len(b) < 32:
            n = len(b)
            b.append((b[n - 1] + b[n % g]) & 0xFF)
    return b


def shuffle_permutation(key, block):
    """Position in the plain block of each stored bit t."""
    taken = [0] * 32
    k = block % len(key)
    m = 0
    out = []
    for _ in range(256):
        m = (m + key[k]) & 0xFF
        k = (k + 1) % len(key)
        while taken[m // 8] == 0xFF:
            m = (m + 8) & 0xFF
        while taken[m // 8] & (0x80 >> (m % 8)):
            m = m + 1 if m % 8 != 7 else (m + 9) & 0xFF
        taken[m // 8] |= 0x80 >> (m % 8)
        out.append(m)
    return out


if __name__ == "__main__":
    for text in ["", "abc", "0123456789abcdef0123456789ABCDEF", "hello", "x" * 40, "鍵"]:
        crc, key = key_schedule(text)
        print(repr(text), hex(crc), [hex(w) for w in key])
    crc, key = key_schedule("abc")
    print("abc block 0..7 mul 0x12345679:",
          [hex(w) for w in encrypt_words(list(range(1, 9)), key, 0x12345679)])
    for text in ["", "key"]:
        kb = shuffle_key_bytes(text)
        print("shuffle key", repr(text), bytes(kb).hex())
    perm = shuffle_permutation(shuffle_key_bytes("key"), 0)
    print("perm key block0 first 16:", perm[:16])
    perm = shuffle_permutation(shuffle_key_bytes("key"), 1)
    print("perm key block1 first 16:", perm[:16])
