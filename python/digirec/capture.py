"""A capture opened for reading: one file, raw or compressed, or a run in segments."""

import bisect

import numpy as np

from .errors import CaptureError
from .follower import Follower
from .gap import FAILED, NOT_KEPT, Gap
from .piece import SAMPLE
from .summary import read_summary


class Capture:
    """The samples of a capture in the numbering of the whole capture (or run).

    sidecar is the capture's sidecar or the run's index as a dict (None for a capture that has
    none yet, such as a file still being streamed); pieces lay the files end to end.
    """

    def __init__(self, path, sidecar, pieces, index_path=None):
        self.path = path
        self.sidecar = sidecar
        self._pieces = pieces
        self._index_path = index_path
        self._piece_starts = [p.first_sample for p in pieces]

    def __repr__(self):
        return f"<digirec capture {self.path}: {self.samples:,} samples>"

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()

    def close(self):
        for piece in self._pieces:
            piece.close()

    @property
    def samples(self):
        """The samples in the capture's numbering (a run's segments let go included)."""
        return self._pieces[-1].end if self._pieces else 0

    def __len__(self):
        return self.samples

    @property
    def sample_rate(self):
        """The sample clock in Hz, or None for an external clock or a capture without sidecar."""
        return self.sidecar["sample_clock"]["hz"] if self.sidecar else None

    @property
    def is_run(self):
        return self._index_path is not None

    def read(self, start, count):
        """count samples from sample start as a uint16 array; a memory map where they lie in
        one raw file, else a copy."""
        if start < 0 or count < 0 or start + count > self.samples:
            raise CaptureError(f"samples {start:,} to {start + count:,} are asked for; "
                               f"{self.path} holds samples 0 to {self.samples:,}")
        if count == 0:
            return np.empty(0, SAMPLE)
        parts = []
        k = bisect.bisect_right(self._piece_starts, start) - 1
        end = start + count
        while start < end:
            piece = self._pieces[k]
            take = min(end, piece.end) - start
            parts.append(piece.read(start - piece.first_sample, take))
            start += take
            k += 1
        return parts[0] if len(parts) == 1 else np.concatenate(parts)

    def __getitem__(self, key):
        if isinstance(key, slice):
            start, stop, step = key.indices(self.samples)
            samples = self.read(start, max(stop - start, 0)) if step > 0 else \
                self.read(stop + 1, max(start - stop, 0))[::-1]
            return samples[::abs(step)] if abs(step) != 1 else samples
        index = int(key) + (self.samples if key < 0 else 0)
        if not 0 <= index < self.samples:
            raise IndexError(f"sample {key} is outside the {self.samples:,} samples of {self.path}")
        return self.read(index, 1)[0]

    def channel(self, n, start=0, count=None):
        """Channel n (D0 to D15) as a bool array: samples start to start + count (to the end)."""
        if not 0 <= n <= 15:
            raise CaptureError(f"there is no channel {n}: the channels are 0 to 15 (D0 to D15)")
        if count is None:
            count = self.samples - start
        return (self.read(start, count) >> n & 1).astype(bool)

    def gaps(self):
        """The gaps in sample order: the failed frames the sidecar places (it places the first
        1,000), and a run's segments let go."""
        found = []
        if self.sidecar:
            per_frame = self.sidecar["samples"]["samples_per_frame"]
            for failed in self.sidecar["frames"]["failed_frames"]:
                found.append(Gap(FAILED, failed["at_sample"], per_frame, failed["frame"]))
            for segment in self.sidecar.get("segments", []) if self.is_run else []:
                if segment["state"] == "let-go":
                    found.append(Gap(NOT_KEPT, segment["first_sample"], segment["samples"],
                                     segment["index"]))
        return sorted(found, key=lambda gap: (gap.at_sample, gap.kind == NOT_KEPT))

    def events(self):
        """A run of triggered events (digirec --rearm), a segment each: for each, in order,
        its segment's index, its first_sample and samples in the capture, its trigger's
        sample in the capture, and its first sample among those the board sent
        (stream_first_sample). Empty for any other capture."""
        found = []
        for segment in self.sidecar.get("segments", []) if self.is_run else []:
            event = segment.get("event")
            if event is None:
                continue
            found.append({"index": segment["index"], "first_sample": segment["first_sample"],
                          "samples": segment["samples"],
                          "trigger_sample": segment["first_sample"] + event["trigger_sample"],
                          "stream_first_sample": event["stream_first_sample"]})
        return found

    def time_of(self, sample):
        """Seconds from the capture's first sample to sample, the failed frames before it
        counted with the time their samples took, and in a run of events the samples not
        kept between them."""
        if self.sample_rate is None:
            why = "its clock is external" if self.sidecar else "it has no sidecar"
            raise CaptureError(f"{self.path} gives no times: {why}")
        failed = [g for g in self.gaps() if g.kind == FAILED]
        before = bisect.bisect_right([g.at_sample for g in failed], sample)
        between = sum(segment["event"]["samples_not_kept_before"]
                      for segment in (self.sidecar.get("segments", []) if self.is_run else [])
                      if segment.get("event") and segment["first_sample"] <= sample)
        return (sample + between + sum(g.samples for g in failed[:before])) / self.sample_rate

    def summary(self):
        """The summary of each file of the capture (one; a run's segments in order): a Summary,
        or None where there is none, the segment was let go, or the summary does not describe
        the file (a warning says so)."""
        return [read_summary(piece, piece.checksum) for piece in self._pieces]

    def follow(self, start=0, timeout=None, poll=0.05):
        """Yields the samples from start on as they are written, in arrays of at most a few
        MiB, until the run's sidecar or index says it ended; with timeout, also once no new
        sample has come for that many seconds."""
        follower = Follower(self, self._pieces, self._index_path)
        return follower.samples(start, timeout, poll)
