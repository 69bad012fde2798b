"""The summary digirec writes beside each capture file (CAPTURE.summary): per block of 64 Ki
samples and per channel the first and last level, the edges and the samples high; above them
levels of nodes, each 64 of the level below, up to one, with every figure `digirec inspect`
gives (docs/formats.md, "The summary")."""

import os
import struct
import warnings

import numpy as np

from .errors import CaptureError

MAGIC = b"DRECSUM\n"
VERSION = 1
HEADER = struct.Struct("<8sIIQIIQQQII")
LEVEL = struct.Struct("<QQQII")
FAILED = np.dtype([("frame", "<u4"), ("code", "<u4"), ("at_sample", "<u8")])
BLOCK = np.dtype([("first_levels", "<u2"), ("last_levels", "<u2"),
                  ("transitions", "<u2", (16,)), ("high", "<u4", (16,))])
NODE = np.dtype([("first_levels", "<u2"), ("last_levels", "<u2"),
                 ("channels", [("transitions", "<u8"), ("high", "<u8"), ("first_edge", "<u8"),
                               ("last_edge", "<u8"), ("shortest_high", "<u8"),
                               ("shortest_low", "<u8")], (16,))])


class Summary:
    """One capture file's summary.

    levels[0] holds the blocks (BLOCK), levels[1:] the nodes (NODE), the last a single node;
    level k's entries span block_samples * fanout ** k samples each (the last what is left).
    """

    def __init__(self, path, data):
        self.path = path
        (magic, version, channels, self.block_samples, self.fanout, count, self.samples,
         checksum, self.failed_frames, listed, self.samples_per_frame) = HEADER.unpack_from(data)
        if magic != MAGIC:
            raise CaptureError(f"{path} is not a digirec summary")
        if version != VERSION or channels != 16:
            raise CaptureError(f"{path} is of format version {version}, which this reader "
                               f"cannot read")
        self.checksum = f"{checksum:016x}"
        at = HEADER.size
        table = []
        for _ in range(count):
            table.append(LEVEL.unpack_from(data, at))
            at += LEVEL.size
        self.failed = np.frombuffer(data, FAILED, listed, at)
        self.levels = []
        for level, (span, entries, offset, record, _) in enumerate(table):
            kind = BLOCK if level == 0 else NODE
            if record != kind.itemsize or offset + entries * record > len(data):
                raise CaptureError(f"{path}: its level table does not fit the file")
            self.levels.append(np.frombuffer(data, kind, entries, offset))

    def channels(self):
        """Each channel's figures over the whole file, from the top node: a dict with
        transitions, high, first_edge, last_edge, shortest_high, shortest_low (None where the
        line had no edge or no whole pulse of that level), first_level and last_level."""
        if self.samples == 0:
            return []
        top = self.levels[-1][0]
        figures = []
        for c in range(16):
            channel = top["channels"][c]
            moved = int(channel["transitions"]) > 0
            figures.append({
                "transitions": int(channel["transitions"]),
                "high": int(channel["high"]),
                "first_edge": int(channel["first_edge"]) if moved else None,
                "last_edge": int(channel["last_edge"]) if moved else None,
                "shortest_high": int(channel["shortest_high"]) or None,
                "shortest_low": int(channel["shortest_low"]) or None,
                "first_level": int(top["first_levels"]) >> c & 1,
                "last_level": int(top["last_levels"]) >> c & 1,
            })
        return figures


def summary_path(path):
    return os.fspath(path) + ".summary"


def read_summary(piece, checksum):
    """The summary beside piece's file, or None: none there, or one that does not describe the
    file (its samples or checksum are not the file's), which a warning names. checksum: the
    file's as its sidecar gives it (a sidecar's {"algorithm", "value"}, or a run index's hex)."""
    if isinstance(checksum, dict):
        checksum = checksum.get("value")
    path = summary_path(piece.path)
    if not piece.kept or not os.path.exists(path):
        return None
    with open(path, "rb") as file:
        data = file.read()
    try:
        summary = Summary(path, data)
    except (CaptureError, struct.error) as error:
        warnings.warn(f"{path} cannot be read ({error}); it is left aside", stacklevel=3)
        return None
    if checksum is None or summary.samples != piece.samples or summary.checksum != checksum:
        warnings.warn(f"{path} does not match {piece.path} (it sums up {summary.samples:,} "
                      f"samples with the checksum {summary.checksum}, the file holds "
                      f"{piece.samples:,} with {checksum}); it is left aside", stacklevel=3)
        return None
    return summary
