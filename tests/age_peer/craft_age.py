#!/usr/bin/env python3
"""Writes age v1 passphrase files with an independent implementation
(python3-cryptography), with the work factor and damage the test asks for.

    craft_age.py OUT PASSPHRASE PLAINTEXT_FILE [--work-factor N]
                 [--empty-final-chunk] [--bad-mac] [--extra-stanza]
"""
import argparse
import base64
import hashlib
import hmac
import os
import sys

from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.ciphers.aead import ChaCha20Poly1305
from cryptography.hazmat.primitives.kdf.hkdf import HKDF
from cryptography.hazmat.primitives.kdf.scrypt import Scrypt

CHUNK = 64 * 1024


def b64(data):
    return base64.b64encode(data).rstrip(b"=")


def hkdf(key, salt, info):
    return HKDF(algorithm=hashes.SHA256(), length=32, salt=salt, info=info).derive(key)


def body_lines(data):
    text = b64(data)
    lines = [text[i:i + 64] for i in range(0, len(text), 64)]
    if not lines or len(lines[-1]) == 64:
        lines.append(b"")
    return b"".join(line + b"\n" for line in lines)


def scrypt_stanza(file_key, passphrase, work_factor):
    salt = os.urandom(16)
    key = Scrypt(salt=b"age-encryption.org/v1/scrypt" + salt, length=32,
                 n=2 ** work_factor, r=8, p=1).derive(passphrase)
    wrapped = ChaCha20Poly1305(key).encrypt(b"\x00" * 12, file_key, None)
    return b"-> scrypt " + b64(salt) + b" " + str(work_factor).encode() + b"\n" + body_lines(wrapped)


def payload(file_key, plaintext, empty_final_chunk):
    nonce = os.urandom(16)
    aead = ChaCha20Poly1305(hkdf(file_key, nonce, b"payload"))
    chunks = [plaintext[i:i + CHUNK] for i in range(0, len(plaintext), CHUNK)] or [b""]
    if empty_final_chunk:
        chunks.append(b"")
    out = [nonce]
    for index, chunk in enumerate(chunks):
        last = 1 if index == len(chunks) - 1 else 0
        out.append(aead.encrypt(index.to_bytes(11, "big") + bytes([last]), chunk, None))
    return b"".join(out)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("out")
    parser.add_argument("passphrase")
    parser.add_argument("plaintext")
    parser.add_argument("--work-factor", type=int, default=18)
    parser.add_argument("--empty-final-chunk", action="store_true")
    parser.add_argument("--bad-mac", action="store_true")
    parser.add_argument("--extra-stanza", action="store_true")
    args = parser.parse_args()
    with open(args.plaintext, "rb") as f:
        plaintext = f.read()
    file_key = os.urandom(16)
    header = b"age-encryption.org/v1\n"
    header += scrypt_stanza(file_key, args.passphrase.encode(), args.work_factor)
    if args.extra_stanza:
        header += b"-> grease-x\n" + body_lines(os.urandom(20))
    header += b"---"
    mac = hmac.new(hkdf(file_key, b"", b"header"), header, hashlib.sha256).digest()
    if args.bad_mac:
        mac = bytes([mac[0] ^ 1]) + mac[1:]
    with open(args.out, "wb") as f:
        f.write(header + b" " + b64(mac) + b"\n" + payload(file_key, plaintext, args.empty_final_chunk))
    return 0


if __name__ == "__main__":
    sys.exit(main())
