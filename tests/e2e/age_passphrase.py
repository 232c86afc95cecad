"""Writes age files sealed with a passphrase (scrypt recipient), so a test can
place a document on a server as another device would have uploaded it."""

import base64
import hashlib
import hmac
import os

from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.ciphers.aead import ChaCha20Poly1305
from cryptography.hazmat.primitives.kdf.hkdf import HKDF

CHUNK = 64 * 1024


def _b64(data):
    return base64.b64encode(data).decode().rstrip("=")


def _hkdf(key, salt, info):
    return HKDF(algorithm=hashes.SHA256(), length=32, salt=salt, info=info).derive(key)


def _header(file_key, passphrase, work_factor):
    salt = os.urandom(16)
    wrap_key = hashlib.scrypt(passphrase.encode(), salt=b"age-encryption.org/v1/scrypt" + salt,
                              n=1 << work_factor, r=8, p=1, dklen=32, maxmem=2 * 128 * 8 * (1 << work_factor))
    body = ChaCha20Poly1305(wrap_key).encrypt(bytes(12), file_key, None)
    head = f"age-encryption.org/v1\n-> scrypt {_b64(salt)} {work_factor}\n{_b64(body)}\n---".encode()
    mac = hmac.new(_hkdf(file_key, b"", b"header"), head, hashlib.sha256).digest()
    return head + b" " + _b64(mac).encode() + b"\n"


def _payload(file_key, plain):
    nonce = os.urandom(16)
    aead = ChaCha20Poly1305(_hkdf(file_key, nonce, b"payload"))
    chunks = [plain[i:i + CHUNK] for i in range(0, len(plain), CHUNK)] or [b""]
    out = [nonce]
    for counter, chunk in enumerate(chunks):
        last = b"\x01" if counter == len(chunks) - 1 else b"\x00"
        out.append(aead.encrypt(counter.to_bytes(11, "big") + last, chunk, None))
    return b"".join(out)


def encrypt(plain, passphrase, work_factor=10):
    """The age file of `plain` (bytes) for `passphrase`; a low work factor keeps tests quick."""
    file_key = os.urandom(16)
    return _header(file_key, passphrase, work_factor) + _payload(file_key, plain)
