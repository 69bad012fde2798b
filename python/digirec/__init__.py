"""Reading digirec captures: raw or compressed (seekable zstd), one file or a run in segments.

    import digirec
    capture = digirec.open("cap.bin")
    samples = capture[0:1000]          # numpy uint16
    d0 = capture.channel(0)            # numpy bool
"""

from .capture import Capture
from .errors import CaptureError
from .gap import FAILED, NOT_KEPT, Gap
from .opening import open_capture as open  # noqa: A001 (digirec.open reads as open() does)
from .summary import Summary

__all__ = ["open", "Capture", "CaptureError", "Gap", "FAILED", "NOT_KEPT", "Summary"]
