"""Runs in segments that digirec changed after recording: one whose last segment was being
written compressed when digirec was killed, the segment cut at several places and put right by
digirec verify --repair, read up to its last whole zstd frame; one converted by digirec
compress, read as before, its source segments each alone."""

import json
import os
import struct
import subprocess

import numpy as np
import pytest

import digirec

ZSTD_FRAME = 1 << 19  # samples a zstd frame of digirec's holds
SEGMENT = 1 << 21  # samples a segment of --split 4MiB holds
RUN = ["--frame-limit", "400", "--simulate", "unpaced,fail-every=50"]


def frame_sizes(path):
    """The compressed sizes of a seekable zstd file's frames, by its seek table."""
    with open(path, "rb") as file:
        data = file.read()
    frames = struct.unpack("<I", data[-9:-5])[0]
    table = data[-9 - 8 * frames:-9]
    return [struct.unpack("<I", table[8 * k:8 * k + 4])[0] for k in range(frames)]


def crash(capture, keep):
    """Leaves the run as a kill while its last segment was written does: the segment's first
    keep bytes, its sidecar open, the index not ended."""
    with open(str(capture) + ".json") as file:
        index = json.load(file)
    last = index["segments"][-1]
    segment = os.path.join(os.path.dirname(str(capture)), last["file"])
    os.truncate(segment, keep(frame_sizes(segment)))
    with open(segment + ".json") as file:
        sidecar = json.load(file)
    sidecar["segment"]["open"] = True
    del sidecar["file"]["compressed"]
    with open(segment + ".json", "w") as file:
        json.dump(sidecar, file)
    last.update(state="open", checksum=None, closed_utc=None)
    index["ended"] = False
    with open(str(capture) + ".json", "w") as file:
        json.dump(index, file)
    return last["first_sample"]


@pytest.mark.parametrize("where, keep, frames_kept", [
    ("before any whole frame", lambda frames: frames[0] // 2, 0),
    ("between frames", lambda frames: frames[0], 1),
    ("mid-frame", lambda frames: frames[0] + frames[1] + frames[2] // 2, 2),
])
def test_a_compressed_segment_cut_reads_once_put_right(program, record, where, keep,
                                                       frames_kept):
    raw = np.fromfile(record("raw.bin", *RUN, status=3), "<u2")
    packed = record("packed.bin", "--compress", "--split", "4MiB", *RUN, status=3)
    first = crash(packed, keep)

    repair = subprocess.run([program, "verify", "--repair", "--counter", str(packed)],
                            capture_output=True, text=True, timeout=120)
    assert repair.returncode == 0, repair.stdout + repair.stderr
    assert f"kept its {frames_kept} whole zstd frame" in repair.stdout

    capture = digirec.open(str(packed))
    expected = raw[:first + frames_kept * ZSTD_FRAME]
    assert len(capture) == len(expected)
    assert np.array_equal(capture[:], expected)
    assert capture.sidecar["ended"]


def test_a_run_converted_reads_as_before_and_its_source_segments_alone(program, record):
    raw = np.fromfile(record("raw.bin", *RUN, status=3), "<u2")
    run = record("run.bin", "--split", "4MiB", *RUN, status=3)
    compress = subprocess.run([program, "compress", str(run)], capture_output=True, text=True,
                              timeout=120)
    assert compress.returncode == 0, compress.stderr

    capture = digirec.open(str(run))
    assert [segment["file"] for segment in capture.sidecar["segments"]] == [
        "run.000001.bin.zst", "run.000002.bin.zst"]
    assert np.array_equal(capture[:], raw)
    source = digirec.open(str(run.parent / "run.000002.bin"))
    assert not source.is_run
    assert np.array_equal(source[:], raw[SEGMENT:])
