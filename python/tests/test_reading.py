"""Reading captures digirec made: one raw file, the same compressed, the same cut into a run of
segments; ranges across frame and segment boundaries, channels, gaps and their times, and what
cannot be read, said in words."""

import json
import os
import shutil

import numpy as np
import pytest

import digirec
from conftest import write_seekable
from handmade_run import make_run, segment_name

PER_FRAME = 8192


@pytest.fixture
def gappy(record):
    """A counter capture of 40 frame reads, every 7th failed: gaps inside the file."""
    return record("gappy.bin", "--frame-limit", "40", "--simulate", "unpaced,fail-every=7",
                  status=3)


def raw_samples(path):
    return np.fromfile(path, "<u2")


def as_compressed(capture, frame_bytes=30000):
    """The capture as CAPTURE.zst beside it (frames that do not fall on digirec's frames),
    with its sidecar."""
    path = str(capture) + ".zst"
    with open(capture, "rb") as file:
        write_seekable(file.read(), path, frame_bytes)
    shutil.copy(str(capture) + ".json", path + ".json")
    return path


def test_a_capture_with_gaps_reads_as_digirec_wrote_it(gappy):
    sidecar = json.loads(open(str(gappy) + ".json").read())
    capture = digirec.open(gappy)
    samples = capture[:]
    assert isinstance(samples, np.memmap)
    assert samples.dtype == np.uint16
    assert np.array_equal(samples, raw_samples(gappy))
    assert len(capture) == capture.samples == sidecar["file"]["samples"] == len(samples)
    assert capture.sample_rate == 8e6
    assert capture.sidecar == sidecar

    gaps = capture.gaps()
    assert len(gaps) == sidecar["frames"]["failed"] > 0
    assert all(g.kind == digirec.FAILED and g.samples == PER_FRAME for g in gaps)
    # The counter runs on by one a sample, and jumps by a frame at each gap and only there.
    steps = np.diff(samples.astype(np.int64)) % 65536
    breaks = np.flatnonzero(steps != 1) + 1
    assert list(breaks) == [g.at_sample for g in gaps if g.at_sample < len(samples)]
    assert all(steps[b - 1] == PER_FRAME + 1 for b in breaks)

    first_gap = gaps[0].at_sample
    assert capture.time_of(first_gap - 1) == (first_gap - 1) / 8e6
    assert capture.time_of(first_gap) == (first_gap + PER_FRAME) / 8e6
    assert capture.time_of(len(capture) - 1) == (len(capture) - 1 + len(gaps) * PER_FRAME) / 8e6


def test_a_channel_is_its_bit(gappy):
    capture = digirec.open(gappy)
    samples = raw_samples(gappy)
    for n in (0, 3, 15):
        assert np.array_equal(capture.channel(n), (samples >> n & 1) == 1)
    assert np.array_equal(capture.channel(1, start=5, count=7), (samples[5:12] & 2) == 2)
    with pytest.raises(digirec.CaptureError, match="no channel 16"):
        capture.channel(16)


@pytest.mark.handmade_split
@pytest.mark.parametrize("kind", ["raw", "compressed", "segments", "compressed segments"])
def test_ranges_across_frame_and_segment_boundaries(gappy, tmp_path, kind):
    expected = raw_samples(gappy)
    if kind == "raw":
        path = gappy
    elif kind == "compressed":
        path = as_compressed(gappy)
    else:
        path = make_run(gappy, tmp_path, "run.bin", frames_per_segment=3)
        if kind == "compressed segments":
            index = json.loads(open(path).read())
            for entry in index["segments"]:
                segment = tmp_path / entry["file"]
                as_compressed(segment, frame_bytes=10000)
                os.remove(segment)
                entry["file"] += ".zst"
            open(path, "w").write(json.dumps(index))
    capture = digirec.open(path)
    assert len(capture) == len(expected)
    boundary = 3 * PER_FRAME  # a segment's end, and no compressed frame's
    ranges = [
        (0, 1), (0, len(expected)), (len(expected) - 1, 1), (len(expected), 0),
        (14999, 2),                          # across a compressed frame's end (30,000 bytes)
        (boundary - 1, 2),                   # across a segment's end
        (boundary - 100, 2 * boundary + 200),  # over a whole segment and into the next
        (PER_FRAME - 3, 6),
    ]
    for start, count in ranges:
        assert np.array_equal(capture.read(start, count), expected[start:start + count]), \
            (start, count)
    assert np.array_equal(capture[boundary - 5:boundary + 5:3], expected[boundary - 5:boundary + 5:3])
    assert np.array_equal(capture[-4:], expected[-4:])
    assert capture[boundary] == expected[boundary]
    assert capture.gaps() == digirec.open(gappy).gaps()
    with pytest.raises(digirec.CaptureError, match="are asked for"):
        capture.read(len(expected) - 1, 2)


@pytest.mark.parametrize("mode, options", [
    ("in memory", []),
    ("streamed", ["--stream"]),
    ("split", ["--split", "64KiB"]),  # 4 frames a segment
])
def test_a_compressed_capture_digirec_made_reads_as_the_raw_one(gappy, record, mode, options):
    packed = record("packed.bin", "--compress", *options, "--frame-limit", "40", "--simulate",
                    "unpaced,fail-every=7", status=3)
    expected = raw_samples(gappy)
    path = str(packed) if mode == "split" else str(packed) + ".zst"
    capture = digirec.open(path)
    assert capture.is_run == (mode == "split")
    assert len(capture) == len(expected)
    assert np.array_equal(capture[:], expected)
    zstd_frame = 1 << 19  # samples a zstd frame holds
    for start, count in [(PER_FRAME * 4 - 1, 2), (len(expected) - 3, 3), (100, PER_FRAME * 9),
                         (zstd_frame - 2, 1) if len(expected) > zstd_frame else (0, 0)]:
        assert np.array_equal(capture.read(start, count), expected[start:start + count])
    assert capture.gaps() == digirec.open(gappy).gaps()
    if mode != "split":
        sidecar = capture.sidecar
        assert sidecar["file"]["bytes"] == 2 * len(expected)
        assert sidecar["file"]["compressed"]["bytes"] == os.path.getsize(path)


def test_a_run_of_events_reads_each_event_where_the_board_sent_it(record):
    # On the counter D12 rises at 4096 + 8192k: an event in each frame, 100 samples of history.
    run = record("events.bin", "--rearm", "--trigger", "D12=rise", "--pre-trigger", "100",
                 "--samples", "1000", "--frame-limit", "12", "--simulate", "end=never")
    capture = digirec.open(str(run))
    events = capture.events()
    assert len(events) == 12
    assert len(capture) == 12 * 1100
    for k, event in enumerate(events):
        assert event["stream_first_sample"] == 3996 + k * PER_FRAME
        assert event["trigger_sample"] == event["first_sample"] + 100
        samples = capture.read(event["first_sample"], event["samples"])
        counter = (np.arange(event["samples"]) + event["stream_first_sample"]) % 65536
        assert np.array_equal(samples, counter.astype(np.uint16))
        # Times count the samples the run let go between the events.
        assert capture.time_of(event["first_sample"]) == pytest.approx(
            event["stream_first_sample"] / capture.sample_rate)


def test_a_seek_table_with_checksums_is_read(tmp_path):
    content = np.arange(50000, dtype="<u2").tobytes()
    path = write_seekable(content, tmp_path / "c.bin.zst", 7777, checksums=True)
    assert np.array_equal(digirec.open(path).read(3000, 40000), np.arange(3000, 43000))


@pytest.mark.handmade_split
def test_any_file_of_a_run_opens_the_whole_run(gappy, tmp_path):
    index = make_run(gappy, tmp_path, "run.bin", frames_per_segment=4)
    for path in (index, tmp_path / "run.bin", tmp_path / segment_name("run.bin", 2),
                 str(tmp_path / segment_name("run.bin", 3)) + ".json"):
        capture = digirec.open(path)
        assert capture.is_run and capture.samples == len(raw_samples(gappy)), path
        assert capture.sidecar["format"]["name"] == "digirec run index"


@pytest.mark.handmade_split
def test_a_segment_let_go_is_a_gap_of_its_own_kind(gappy, tmp_path):
    capture = digirec.open(make_run(gappy, tmp_path, "run", frames_per_segment=2, let_go=(1, 2)))
    expected = raw_samples(gappy)
    not_kept = [g for g in capture.gaps() if g.kind == digirec.NOT_KEPT]
    assert [(g.at_sample, g.samples, g.frame) for g in not_kept] == \
        [(0, 2 * PER_FRAME, 1), (2 * PER_FRAME, 2 * PER_FRAME, 2)]
    assert np.array_equal(capture[4 * PER_FRAME:], expected[4 * PER_FRAME:])
    with pytest.raises(digirec.CaptureError, match=r"not kept: segment 2 \(run.000002\) was let go"):
        capture.read(4 * PER_FRAME - 1, 2)
    # Samples let go keep their time: only the failed frames add to it.
    assert capture.time_of(4 * PER_FRAME) == digirec.open(gappy).time_of(4 * PER_FRAME)


def corrupt(tmp_path, gappy, how):
    """Each way a capture cannot be read as it stands; gives the path to open."""
    if how == "segment missing":
        index = make_run(gappy, tmp_path, "run.bin", frames_per_segment=3)
        os.remove(tmp_path / segment_name("run.bin", 2))
        return index
    if how == "segment of another length":
        index = make_run(gappy, tmp_path, "run.bin", frames_per_segment=3)
        with open(tmp_path / segment_name("run.bin", 2), "ab") as file:
            file.write(b"\0\0")
        return index
    if how == "sidecar of another file":
        with open(gappy, "ab") as file:
            file.write(b"\0\0")
        return gappy
    if how == "later version":
        sidecar = json.loads(open(str(gappy) + ".json").read())
        sidecar["format"]["version"] = 2
        open(str(gappy) + ".json", "w").write(json.dumps(sidecar))
        return gappy
    if how == "capture missing":
        os.remove(gappy)
        return gappy
    if how == "nothing there":
        return tmp_path / "none.bin"
    if how == "compressed and cut short":
        path = as_compressed(gappy)
        os.truncate(path, os.path.getsize(path) - 5)
        return path
    if how == "index missing":
        make_run(gappy, tmp_path, "run.bin", frames_per_segment=3)
        os.remove(tmp_path / "run.bin.json")
        return tmp_path / segment_name("run.bin", 1)
    if how == "segments out of step":
        index = make_run(gappy, tmp_path, "run.bin", frames_per_segment=3)
        value = json.loads(open(index).read())
        value["segments"][1]["first_sample"] += 1
        open(index, "w").write(json.dumps(value))
        return index
    raise AssertionError(how)


@pytest.mark.parametrize("how, words", [
    ("segment missing", r"segment 2 \(run.000002.bin\) is missing: there is no .*run.000002.bin "
                        r"\(samples 24,576 to 49,152\)"),
    ("segment of another length", r"segment 2 \(run.000002.bin\) holds 49,154 bytes of samples "
                                  r"where 49,152 are described: it is another file"),
    ("sidecar of another file", r"the sidecar .*gappy.bin.json describes another file: it gives "
                                r"[\d,]+ bytes of samples, .*gappy.bin holds [\d,]+"),
    ("later version", r"the sidecar .*gappy.bin.json is of format version 2, newer than this "
                      r"reader reads \(1\)"),
    ("capture missing", r"the capture .*gappy.bin is missing \(its sidecar .*gappy.bin.json is there\)"),
    ("nothing there", r"there is no capture .*none.bin, and no run index .*none.bin.json"),
    ("compressed and cut short", r"gappy.bin.zst is not a complete seekable zstd file: "
                                 r"it does not end in a seek table"),
    ("index missing", r"run.000001.bin is segment 1 of a run whose index .*run.bin.json is missing"),
    ("segments out of step", r"segment 2 starts at sample 24,577 where the segments before it "
                             r"hold 24,576"),
])
def test_what_cannot_be_read_is_said_in_words(gappy, tmp_path, how, words):
    with pytest.raises(digirec.CaptureError, match=words):
        with digirec.open(corrupt(tmp_path, gappy, how)) as capture:
            capture.read(0, len(capture))


def test_a_range_is_read_from_the_frames_that_hold_it_alone(tmp_path):
    content = np.arange(50000, dtype="<u2").tobytes()
    path = write_seekable(content, tmp_path / "c.bin.zst", 20000)  # 10,000 samples a frame
    with open(path, "r+b") as file:  # the first frame's data, spoilt
        file.seek(20)
        file.write(b"\xff" * 16)
    capture = digirec.open(path)
    assert np.array_equal(capture.read(10000, 30000), np.arange(10000, 40000))
    with pytest.raises(digirec.CaptureError, match="c.bin.zst: frame 0 cannot be decompressed"):
        capture.read(9999, 2)
