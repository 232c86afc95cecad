"""A large sync document as another device uploads it: hosts spread over a
tree of groups, some with a port forward, some with a saved password, in the
canonical text Tolmo itself writes (members sorted, no whitespace)."""

import json
import uuid

STAMP = "2026-01-01T00:00:00.000Z"
FANOUT = 8


def _group_ids(groups):
    return [str(uuid.UUID(int=(1 << 64) + g)) for g in range(groups)]


def parent_index(g):
    """The tree: every group but the first hangs below an earlier one."""
    return None if g == 0 else (g - 1) // FANOUT


def host_fields(i):
    """What host `i` holds; tests compare the database against these."""
    password = i % 100 == 7
    return {
        "label": f"web {i}",
        "hostname": f"web{i}.example.test",
        "port": 22 + i % 3,
        "username": f"ops{i % 5}",
        "auth_method": "password" if password else "agent",
        "has_password": password,
        "password": f"pw-{i}" if password else None,
        "forwards": [{"kind": "local", "bind_host": "127.0.0.1", "bind_port": 10000 + i % 50000,
                      "target_host": "db.internal", "target_port": 5432, "enabled": True}] if i % 10 == 3 else [],
    }


def build(hosts, groups):
    """The document as a dict: `hosts` hosts over `groups` groups."""
    group_ids = _group_ids(groups)
    doc_groups = {}
    for g, gid in enumerate(group_ids):
        parent = parent_index(g)
        doc_groups[gid] = {"label": f"team {g}", "parent": None if parent is None else group_ids[parent],
                           "hidden": False, "created_at": STAMP, "updated_at": STAMP}
    doc_hosts = {}
    for i in range(hosts):
        entry = {"key": None, "group": group_ids[i % groups] if groups else None, "host_fp_sha256": None,
                 "host_key_alg": None, "disable_sftp": False, "disable_ssh": False,
                 "created_at": STAMP, "updated_at": STAMP}
        entry.update(host_fields(i))
        doc_hosts[str(uuid.UUID(int=(2 << 64) + i))] = entry
    return {"format": 1, "keys": {}, "groups": doc_groups, "hosts": doc_hosts, "tombstones": {}}


def canonical_text(doc):
    return json.dumps(doc, sort_keys=True, separators=(",", ":"), ensure_ascii=False)
