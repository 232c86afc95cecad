"""Writes age files sealed with a passphrase (scrypt recipient), so a test can
place a document on a server as another device would have uploaded it, and
opens them, so a test can read what the app uploaded."""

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


def _unb64(text):
    return base64.b64decode(text + "=" * (-len(text) % 4))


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


def decrypt(sealed, passphrase):
    """The plain bytes of an age file with one scrypt recipient; fails on a wrong passphrase or a changed byte."""
    head_end = sealed.index(b"\n---") + len(b"\n---")
    line_end = sealed.index(b"\n", head_end)
    lines = sealed[:head_end].decode().split("\n")
    if lines[0] != "age-encryption.org/v1" or not lines[1].startswith("-> scrypt "):
        raise ValueError("not an age file with a scrypt recipient")
    _, _, salt, work_factor = lines[1].split(" ")
    work_factor = int(work_factor)
    wrap_key = hashlib.scrypt(passphrase.encode(), salt=b"age-encryption.org/v1/scrypt" + _unb64(salt),
                              n=1 << work_factor, r=8, p=1, dklen=32, maxmem=2 * 128 * 8 * (1 << work_factor))
    file_key = ChaCha20Poly1305(wrap_key).decrypt(bytes(12), _unb64(lines[2]), None)
    mac = hmac.new(_hkdf(file_key, b"", b"header"), sealed[:head_end], hashlib.sha256).digest()
    if not hmac.compare_digest(mac, _unb64(sealed[head_end + 1:line_end].decode())):
        raise ValueError("the age header's MAC does not match")
    payload = sealed[line_end + 1:]
    aead = ChaCha20Poly1305(_hkdf(file_key, payload[:16], b"payload"))
    sealed_chunk = CHUNK + 16
    chunks = [payload[i:i + sealed_chunk] for i in range(16, len(payload), sealed_chunk)]
    out = []
    for counter, chunk in enumerate(chunks):
        last = b"\x01" if counter == len(chunks) - 1 else b"\x00"
        out.append(aead.decrypt(counter.to_bytes(11, "big") + last, chunk, None))
    return b"".join(out)
