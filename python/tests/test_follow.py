"""follow(): the samples of a capture while it is being written, a raw file that grows or a run
whose segments appear one after another, until its sidecar or index says it ended."""

import json
import os
import shutil
import subprocess
import threading
import time

import numpy as np
import pytest

import digirec
from conftest import write_seekable
from handmade_run import make_run

PER_FRAME = 8192


def collected(chunks):
    arrays = list(chunks)
    assert all(a.dtype == np.uint16 for a in arrays)
    return np.concatenate(arrays) if arrays else np.empty(0, np.uint16)


@pytest.fixture
def source(record):
    """A finished counter capture with gaps, to be written again piece by piece."""
    return record("source.bin", "--frame-limit", "30", "--simulate", "unpaced,fail-every=9",
                  status=3)


class Writer(threading.Thread):
    """Writes content into path in pieces, a little apart, as a streamed run does; then, if
    asked, the sidecar that ends the run."""

    def __init__(self, content, path, pieces, sidecar=None):
        super().__init__()
        self.content, self.path, self.pieces, self.sidecar = content, path, pieces, sidecar

    def run(self):
        size = -(-len(self.content) // self.pieces)
        with open(self.path, "ab") as file:
            for start in range(0, len(self.content), size):
                time.sleep(0.02)
                file.write(self.content[start:start + size])
                file.flush()
        if self.sidecar:
            shutil.copy(self.sidecar, str(self.path) + ".json")


def test_a_growing_file_is_followed_to_the_sidecar_that_ends_it(source, tmp_path):
    content = open(source, "rb").read()
    path = tmp_path / "growing.bin"
    path.write_bytes(content[:1001])  # an odd byte: half a sample waits for the rest
    with digirec.open(path) as capture:
        assert capture.sidecar is None and len(capture) == 500
        writer = Writer(content[1001:], path, pieces=7, sidecar=str(source) + ".json")
        writer.start()
        got = collected(capture.follow(timeout=30))
        writer.join()
        # What it held when opened reads as then, however much the file has grown since.
        assert np.array_equal(capture[:], np.frombuffer(content[:1000], "<u2"))
    assert np.array_equal(got, np.frombuffer(content, "<u2"))


def test_following_ends_after_the_timeout_with_all_that_came(source, tmp_path):
    content = open(source, "rb").read()
    path = tmp_path / "stalled.bin"
    path.write_bytes(b"")
    writer = Writer(content[:40000], path, pieces=4)  # and no sidecar: the run never ends
    writer.start()
    got = collected(digirec.open(path).follow(start=100, timeout=0.5))
    writer.join()
    assert np.array_equal(got, np.frombuffer(content[200:40000], "<u2"))


def test_a_streamed_run_of_the_program_is_followed(program, tmp_path):
    path = tmp_path / "streamed.bin"
    run = subprocess.Popen([program, "--headless", "-q", "--stream", "--simulate",
                            "end=4000000", str(path)], stderr=subprocess.PIPE, text=True)
    try:
        for _ in range(200):
            if path.exists():
                break
            time.sleep(0.05)
        got = collected(digirec.open(path).follow(timeout=30))
    finally:
        assert run.wait(timeout=60) == 0, run.stderr.read()
    assert np.array_equal(got, np.fromfile(path, "<u2"))
    assert len(got) >= 400 * PER_FRAME  # about half a second at 8 MHz, end= not in whole frames
    assert np.all(np.diff(got.astype(np.int64)) % 65536 == 1)  # the counter, unbroken


def write_index(path, index, segments, ended):
    value = dict(index, segments=segments, ended=ended)
    temporary = str(path) + ".tmp"
    with open(temporary, "w", encoding="utf-8") as file:
        json.dump(value, file)
    os.replace(temporary, path)


class RunWriter(threading.Thread):
    """Writes a run's segments one after another from the finished run in done_folder: each
    segment's file in pieces, and the index when a segment opens, except where lazy (then
    the next file appears before the index names it), and at the end unless it crashes."""

    def __init__(self, done_index, folder, lazy, crashes):
        super().__init__()
        self.index = json.loads(open(done_index).read())
        self.done_folder = os.path.dirname(done_index)
        self.folder, self.lazy, self.crashes = folder, lazy, crashes
        self.index_path = os.path.join(folder, os.path.basename(done_index))

    def open_segment(self, number):
        entries = [dict(e) for e in self.index["segments"][:number]]
        entries[-1].update(state="open", samples=0, bytes=0, closed_utc=None)
        write_index(self.index_path, self.index, entries, ended=False)

    def run(self):
        for entry in self.index["segments"]:
            content = open(os.path.join(self.done_folder, entry["file"]), "rb").read()
            if entry["index"] > 1 and entry["index"] not in self.lazy:
                self.open_segment(entry["index"])
            Writer(content, os.path.join(self.folder, entry["file"]), pieces=3).run()
        if not self.crashes:
            write_index(self.index_path, self.index, self.index["segments"], ended=True)


@pytest.mark.handmade_split
@pytest.mark.parametrize("start, crashes", [(0, False), (2 * PER_FRAME + 5, True)])
def test_a_run_is_followed_from_segment_to_segment(source, tmp_path, start, crashes):
    done = tmp_path / "done"
    done.mkdir()
    done_index = make_run(source, done, "run.bin", frames_per_segment=4)
    live = tmp_path / "live"
    live.mkdir()
    # A run that crashes never names its last segment, nor ends: only that segment's file
    # leads the reader on to it, and only the timeout ends the following.
    last = len(json.loads(open(done_index).read())["segments"])
    writer = RunWriter(done_index, str(live), lazy={3, last}, crashes=crashes)
    writer.open_segment(1)
    open(live / "run.000001.bin", "wb").close()
    with digirec.open(live / "run.bin") as capture:
        assert capture.is_run and not capture.sidecar["ended"]
        writer.start()
        got = collected(capture.follow(start=start, timeout=1 if crashes else 30))
        writer.join()
    assert np.array_equal(got, np.fromfile(source, "<u2")[start:])


@pytest.mark.handmade_split
def test_a_segment_let_go_before_it_was_read_is_said(source, tmp_path):
    index = make_run(source, tmp_path, "run.bin", frames_per_segment=4, let_go=(2,))
    follow = digirec.open(index).follow(timeout=5)
    assert np.array_equal(next(follow), np.fromfile(tmp_path / "run.000001.bin", "<u2"))
    with pytest.raises(digirec.CaptureError,
                       match=r"segment 2, run.000002.bin, was let go before it was read: "
                             r"samples 32,768 to 65,536 are not kept"):
        next(follow)


def test_a_compressed_capture_is_followed_once_complete(source, tmp_path):
    content = open(source, "rb").read()
    path = tmp_path / "c.bin.zst"
    write_seekable(content, path, 50000)
    shutil.copy(str(source) + ".json", str(path) + ".json")
    got = collected(digirec.open(path).follow(start=3, timeout=5))
    assert np.array_equal(got, np.frombuffer(content, "<u2")[3:])
