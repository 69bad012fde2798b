"""One file of samples in a capture's numbering: the whole capture, or a segment of a run."""

import os

import numpy as np

from .errors import CaptureError
from .seekable_zstd import SeekableZstd

SAMPLE = np.dtype("<u2")


def is_compressed(path):
    return os.fspath(path).endswith(".zst")


class Piece:
    """Samples first_sample up to first_sample + samples of a capture, held in path.

    what names it in messages ("the capture x.bin", "segment 2 (x.000002.bin)"); a piece let go
    (kept is False) has samples in the numbering and no file. A piece that is complete holds
    exactly its samples; one still being written may hold more by now. The file is opened on
    first read.
    """

    def __init__(self, path, first_sample, samples, what, kept=True, complete=True,
                 checksum=None):
        self.path = os.fspath(path)
        self.checksum = checksum  # XXH3-64 in hex, as its sidecar gives it (None: not known)
        self.first_sample = first_sample
        self.samples = samples
        self.what = what
        self.kept = kept
        self.complete = complete
        self._source = None

    @property
    def end(self):
        return self.first_sample + self.samples

    def read(self, start, count):
        """count samples from start, both in the piece's own numbering."""
        if not self.kept:
            raise CaptureError(
                f"samples {self.first_sample + start:,} to {self.first_sample + start + count:,} "
                f"are not kept: {self.what} was let go")
        if count == 0:
            return np.empty(0, SAMPLE)  # a map of no bytes cannot be made
        source = self._open()
        if is_compressed(self.path):
            return np.frombuffer(source.read(start * 2, count * 2), SAMPLE)
        return source[start:start + count]

    def close(self):
        if isinstance(self._source, SeekableZstd):
            self._source.close()
        self._source = None

    def _open(self):
        if self._source is not None:
            return self._source
        if not os.path.exists(self.path):
            raise CaptureError(f"{self.what} is missing: there is no {self.path} "
                               f"(samples {self.first_sample:,} to {self.end:,})")
        compressed = SeekableZstd(self.path) if is_compressed(self.path) else None
        held = compressed.size if compressed else os.path.getsize(self.path)
        if held < self.samples * 2 or (self.complete and held != self.samples * 2):
            if compressed:
                compressed.close()
            raise CaptureError(f"{self.what} holds {held:,} bytes of samples where "
                               f"{self.samples * 2:,} are described: it is another file")
        # A raw file is mapped as far as the piece is known to hold: one that grows while it
        # is read (a stream) keeps its first bytes as they are.
        source = compressed or np.memmap(self.path, SAMPLE, "r", shape=(self.samples,))
        self._source = source
        return source
