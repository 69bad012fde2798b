"""A file in zstd's seekable format: independent zstd frames, then a seek table in a skippable
frame that gives each frame's compressed and decompressed size. Any range is read by
decompressing only the frames that hold it.

The layout, all numbers little-endian:
    frames...  |  0x184D2A5E, table size (u32)  |  per frame: compressed size, decompressed
    size (u32 each) and, when the descriptor's top bit is set, a checksum (u32)  |  number of
    frames (u32), descriptor (u8), 0x8F92EAB1
"""

import bisect
import os
import struct

import zstandard

from .errors import CaptureError

SKIPPABLE_MAGIC = 0x184D2A5E
SEEKABLE_MAGIC = 0x8F92EAB1
FOOTER = struct.Struct("<IBI")  # frames, descriptor, magic
SKIPPABLE_HEADER = struct.Struct("<II")  # magic, size of what follows


class SeekableZstd:
    """Reads bytes of the decompressed content by their offset, from a file opened once."""

    def __init__(self, path):
        self.path = os.fspath(path)
        try:
            self._file = open(self.path, "rb")
        except FileNotFoundError:
            raise CaptureError(f"there is no capture {self.path}") from None
        except OSError as error:
            raise CaptureError(f"{self.path} cannot be read: {error.strerror}") from None
        try:
            self._read_table()
        except BaseException:
            self._file.close()
            raise
        self._decompressor = zstandard.ZstdDecompressor()
        self._cached = (None, b"")  # the frame decompressed last: reads often continue in it

    def close(self):
        self._file.close()

    @property
    def size(self):
        """The bytes of decompressed content."""
        return self._starts[-1]

    def _fail(self, why):
        raise CaptureError(f"{self.path} is not a complete seekable zstd file: {why}")

    def _read_table(self):
        length = os.fstat(self._file.fileno()).st_size
        if length < FOOTER.size + SKIPPABLE_HEADER.size:
            self._fail(f"it holds only {length} bytes")
        self._file.seek(length - FOOTER.size)
        frames, descriptor, magic = FOOTER.unpack(self._file.read(FOOTER.size))
        if magic != SEEKABLE_MAGIC:
            self._fail("it does not end in a seek table")
        if descriptor & 0x7C:
            self._fail("the seek table's reserved bits are set")
        entry = 12 if descriptor & 0x80 else 8
        table = frames * entry + FOOTER.size
        table_start = length - table - SKIPPABLE_HEADER.size
        if table_start < 0:
            self._fail(f"its seek table of {frames} frames is longer than the file")
        self._file.seek(table_start)
        skippable, size = SKIPPABLE_HEADER.unpack(self._file.read(SKIPPABLE_HEADER.size))
        if skippable != SKIPPABLE_MAGIC or size != table:
            self._fail("the seek table is not in a skippable frame of its length")
        entries = self._file.read(frames * entry)
        # Where each frame starts, compressed and decompressed, with the ends last.
        self._offsets, self._starts = [0], [0]
        for k in range(frames):
            compressed, decompressed = struct.unpack_from("<II", entries, k * entry)
            self._offsets.append(self._offsets[-1] + compressed)
            self._starts.append(self._starts[-1] + decompressed)
        if self._offsets[-1] != table_start:
            self._fail(f"its frames hold {self._offsets[-1]} bytes where the seek table "
                       f"begins at byte {table_start}")

    def _frame(self, k):
        if self._cached[0] == k:
            return self._cached[1]
        self._file.seek(self._offsets[k])
        compressed = self._file.read(self._offsets[k + 1] - self._offsets[k])
        expected = self._starts[k + 1] - self._starts[k]
        try:
            content = self._decompressor.decompressobj().decompress(compressed)
        except zstandard.ZstdError as error:
            raise CaptureError(f"{self.path}: frame {k} cannot be decompressed: {error}") from None
        if len(content) != expected:
            raise CaptureError(f"{self.path}: frame {k} holds {len(content)} bytes where the "
                               f"seek table gives {expected}")
        self._cached = (k, content)
        return content

    def read(self, offset, length):
        """length bytes of the content from offset (both within it) as one bytes object."""
        parts = []
        end = offset + length
        k = bisect.bisect_right(self._starts, offset) - 1
        while offset < end:
            content = self._frame(k)
            take = min(end, self._starts[k + 1]) - offset
            start = offset - self._starts[k]
            parts.append(content[start:start + take])
            offset += take
            k += 1
        return b"".join(parts)
