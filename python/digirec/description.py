"""Reading a capture's sidecar and a run's index: the JSON files that say what the samples are.

The checks are those a reader needs to lay the samples out correctly; anything else in the
files is passed on as it stands.
"""

import json
import os

from .errors import CaptureError

SIDECAR = "digirec capture sidecar"
RUN_INDEX = "digirec run index"
KINDS = {SIDECAR: "sidecar", RUN_INDEX: "run index"}
# A run index of version 2 may hold a run of triggered events (--rearm), a segment each.
READABLE_VERSIONS = {SIDECAR: 1, RUN_INDEX: 2}


def sidecar_path(capture_path):
    """Where a capture's sidecar (or a run's index) lies: beside it, with ".json" added."""
    return os.fspath(capture_path) + ".json"


def load(path):
    """The sidecar or run index at path as a dict, checked; CaptureError when it cannot be."""
    try:
        with open(path, "rb") as file:
            text = file.read()
    except FileNotFoundError:
        raise CaptureError(f"there is no sidecar or run index {path}") from None
    except OSError as error:
        raise CaptureError(f"{path} cannot be read: {error.strerror}") from None
    try:
        value = json.loads(text)
    except ValueError as error:
        raise CaptureError(f"{path} cannot be read: {error}") from None
    try:
        _check(path, value)
    except (KeyError, TypeError) as error:
        raise CaptureError(f"{path} cannot be read: it has no field {error}") from None
    return value


def _check(path, value):
    name = value.get("format", {}).get("name") if isinstance(value, dict) else None
    if name not in KINDS:
        raise CaptureError(f"{path} is neither a digirec capture sidecar nor a run index")
    version = value["format"]["version"]
    if not isinstance(version, int) or version < 1:
        raise CaptureError(f"{path} cannot be read: format.version is {version!r}")
    if version > READABLE_VERSIONS[name]:
        raise CaptureError(
            f"the {KINDS[name]} {path} is of format version {version}, "
            f"newer than this reader reads ({READABLE_VERSIONS[name]})")
    samples = value["samples"]
    fixed = {"bits_per_sample": 16, "byte_order": "little-endian", "channels": 16}
    for field, expected in fixed.items():
        if samples[field] != expected:
            raise CaptureError(
                f"{path} cannot be read: samples.{field} is {samples[field]!r} "
                f"where the format's samples are {expected}")
    per_frame = samples["samples_per_frame"]
    if not isinstance(per_frame, int) or not 1 <= per_frame <= 1 << 20:
        raise CaptureError(f"{path} cannot be read: samples.samples_per_frame is {per_frame!r}")
    hz = value["sample_clock"]["hz"]
    if hz is not None and not (isinstance(hz, (int, float)) and hz > 0):
        raise CaptureError(f"{path} cannot be read: sample_clock.hz is {hz!r}")
    file = value["file"]
    if file["samples"] * 2 != file["bytes"]:
        raise CaptureError(
            f"{path} cannot be read: file.samples is {file['samples']:,} "
            f"where file.bytes holds {file['bytes'] // 2:,} (two bytes a sample)")
    if name == RUN_INDEX:
        _check_segments(path, value["segments"])


def _check_segments(path, segments):
    """A reader lays the segments end to end by these figures; one out of step would put
    samples at the wrong place."""
    next_sample = 0
    for number, segment in enumerate(segments, start=1):
        where = f"{path} cannot be read: segment {number}"
        if segment["index"] != number:
            raise CaptureError(f"{where} has index {segment['index']}")
        if segment["first_sample"] != next_sample:
            raise CaptureError(
                f"{where} starts at sample {segment['first_sample']:,} "
                f"where the segments before it hold {next_sample:,}")
        if segment["bytes"] != segment["samples"] * 2:
            raise CaptureError(f"{where} gives {segment['samples']:,} samples "
                               f"in {segment['bytes']:,} bytes (two bytes a sample)")
        if segment["state"] not in ("open", "closed", "let-go"):
            raise CaptureError(f"{where} is in state {segment['state']!r}")
        if segment["state"] == "open" and number != len(segments):
            raise CaptureError(f"{where} is open: only the last segment can be")
        next_sample += segment["samples"]


def is_run_index(value):
    return value["format"]["name"] == RUN_INDEX
