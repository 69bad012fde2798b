"""A stretch of a capture whose samples cannot be read."""

from dataclasses import dataclass

FAILED = "failed"
NOT_KEPT = "not kept"


@dataclass(frozen=True)
class Gap:
    """kind "failed": a frame whose read failed; its samples were never delivered, so they are
    not in the capture's numbering: the gap lies just before sample at_sample, and samples is
    the time it took, in samples. frame is its frame number.

    kind "not kept": a segment of a run let go to make room; its samples keep their numbers,
    at_sample up to at_sample + samples, but cannot be read. frame is the segment's number.
    """

    kind: str
    at_sample: int
    samples: int
    frame: int
