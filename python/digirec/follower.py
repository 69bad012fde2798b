"""Reading a capture while it is being streamed: a raw file that grows, or a run whose segments
appear one after another.

The writer writes a run's segments in turn, from one thread: once the next segment's file
exists, the one before it is complete. The end comes from the sidecar (a single file's, written
once the file is complete) or the run's index (its "ended").
"""

import os
import time

import numpy as np

from . import description
from .errors import CaptureError
from .piece import SAMPLE, is_compressed
from .seekable_zstd import SeekableZstd

CHUNK_BYTES = 4 << 20


class Follower:
    """Follows one capture; its samples() generator is what Capture.follow returns."""

    def __init__(self, capture, pieces, index_path):
        self._capture = capture
        self._pieces = pieces
        self._index_path = index_path

    def samples(self, start, timeout, poll):
        if self._index_path is None:
            return self._follow_file(self._capture.path, start * 2, timeout, poll)
        return self._follow_run(start, timeout, poll)

    @staticmethod
    def _new_bytes(path, offset, final):
        """The bytes after offset that are there to read (up to final when it is known), at
        most CHUNK_BYTES; a compressed file only once complete."""
        if not os.path.exists(path):
            return b""
        if is_compressed(path):
            try:
                compressed = SeekableZstd(path)
            except CaptureError:
                return b""  # not complete yet: its seek table comes last
            try:
                end = compressed.size if final is None else min(final, compressed.size)
                return compressed.read(offset, max(min(end - offset, CHUNK_BYTES), 0))
            finally:
                compressed.close()
        with open(path, "rb") as file:
            end = os.fstat(file.fileno()).st_size
            end = min(end - end % 2, final if final is not None else end)
            if end <= offset:
                return b""
            file.seek(offset)
            return file.read(min(end - offset, CHUNK_BYTES))

    def _follow_file(self, path, offset, timeout, poll):
        waiting = _Patience(timeout)
        while True:
            final = _ended_length(path)
            data = self._new_bytes(path, offset, final)
            if data:
                offset += len(data)
                waiting.reset()
                yield np.frombuffer(data, SAMPLE)
            elif final is not None and offset >= final:
                return
            elif not waiting.wait(poll):
                return

    def _follow_run(self, start, timeout, poll):
        waiting = _Patience(timeout)
        folder = os.path.dirname(self._index_path)
        number, offset, path = 1, start * 2, None  # the segment read, where in it, its file
        while True:
            index = description.load(self._index_path)
            entries = index["segments"]
            entry = entries[number - 1] if number <= len(entries) else None
            if entry is None and index["ended"]:
                return
            if entry is not None:
                path = os.path.join(folder, entry["file"])
                if entry["state"] != "open" and offset >= entry["bytes"]:
                    number, offset, path = (number + 1, offset - entry["bytes"],
                                             _next_segment_path(path, number + 1))
                    continue
                if entry["state"] == "let-go":
                    raise CaptureError(
                        f"segment {number}, {entry['file']}, was let go before it was read: "
                        f"samples {entry['first_sample'] + offset // 2:,} to "
                        f"{entry['first_sample'] + entry['samples']:,} are not kept")
            final = entry["bytes"] if entry is not None and entry["state"] == "closed" else None
            next_path = _next_segment_path(path, number + 1) if path else None
            next_exists = next_path is not None and os.path.exists(next_path)
            data = self._new_bytes(path, offset, final) if path else b""
            if data:
                offset += len(data)
                waiting.reset()
                yield np.frombuffer(data, SAMPLE)
            elif next_exists and final is None:
                # The next file is there, so this one is complete: what was seen just now
                # (after the next file) is all of it.
                number, offset, path = number + 1, 0, next_path
            elif not waiting.wait(poll):
                return


def _next_segment_path(path, number):
    """The file of segment number, named as the segment before it: cap.000002.bin after
    cap.000001.bin."""
    folder, name = os.path.split(path)
    before = f".{number - 1:06d}"
    at = name.rfind(before)
    if at < 0:
        return None
    return os.path.join(folder, name[:at] + f".{number:06d}" + name[at + len(before):])


def _ended_length(path):
    """The bytes of a streamed capture once its run has ended (its sidecar, written after the
    file is complete, describes it), or None while it may still grow."""
    try:
        sidecar = description.load(description.sidecar_path(path))
    except CaptureError:
        return None
    if is_compressed(path):
        return sidecar["file"]["bytes"]
    held = os.path.getsize(path) if os.path.exists(path) else -1
    # An earlier capture's sidecar, left by a run that could not remove it, describes another
    # length: the run has not ended until its own replaces it.
    return sidecar["file"]["bytes"] if sidecar["file"]["bytes"] == held else None


class _Patience:
    """How long to wait for samples: timeout seconds since the last ones came (None: ever)."""

    def __init__(self, timeout):
        self._timeout = timeout
        self.reset()

    def reset(self):
        self._since = time.monotonic()

    def wait(self, poll):
        """Sleeps poll seconds; False once the time is up."""
        if self._timeout is not None and time.monotonic() - self._since >= self._timeout:
            return False
        time.sleep(poll)
        return True
