"""What the tests of the Python reader share: the digirec program that makes their captures,
and the files they build around them (seekable zstd files, runs in segments)."""

import os
import shutil
import struct
import subprocess
import sys

import pytest
import zstandard

sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))

SKIPPABLE_MAGIC = 0x184D2A5E
SEEKABLE_MAGIC = 0x8F92EAB1


def pytest_configure(config):
    config.addinivalue_line(
        "markers", "handmade_split: a run in segments built by the tests, not by digirec --split")


@pytest.fixture(scope="session")
def program():
    """The digirec program (DIGIREC_PROGRAM, as ./test.sh sets it)."""
    path = os.environ.get("DIGIREC_PROGRAM", "")
    if not path or not shutil.which(path):
        pytest.fail(f"DIGIREC_PROGRAM names no program ({path!r}): set it to a built digirec")
    return os.path.abspath(path)


@pytest.fixture
def record(program, tmp_path):
    """record(name, *options, status=0) runs digirec headless on the simulated board into
    tmp_path/name, expects that exit status (3: frames were lost) and gives the path."""

    def run(name, *options, status=0):
        path = tmp_path / name
        result = subprocess.run([program, "--headless", "-q", *options, str(path)],
                                capture_output=True, text=True, timeout=120)
        assert result.returncode == status, result.stderr
        return path

    return run


def write_seekable(content, path, frame_bytes, checksums=False):
    """content in zstd's seekable format: frames of frame_bytes each (the last shorter),
    compressed one by one, and the seek table in a skippable frame at the end."""
    compressor = zstandard.ZstdCompressor(level=1)
    frames, entries = [], []
    for start in range(0, len(content), frame_bytes):
        part = content[start:start + frame_bytes]
        frame = compressor.compress(part)
        frames.append(frame)
        entry = struct.pack("<II", len(frame), len(part))
        entries.append(entry + (struct.pack("<I", 0) if checksums else b""))
    table = b"".join(entries) + struct.pack("<IBI", len(frames), 0x80 if checksums else 0,
                                            SEEKABLE_MAGIC)
    with open(path, "wb") as file:
        file.write(b"".join(frames))
        file.write(struct.pack("<II", SKIPPABLE_MAGIC, len(table)) + table)
    return path
