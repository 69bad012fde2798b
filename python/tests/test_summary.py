"""The summary digirec writes beside each capture file, read back: its figures are those of
the samples, a run in segments has one per segment, and one that does not describe its file is
left aside with a warning."""

import subprocess

import numpy as np
import pytest

import digirec


def figures_of(samples):
    """Edges and samples high of each channel, counted sample by sample."""
    bits = (samples[:, None] >> np.arange(16)) & 1
    return np.count_nonzero(np.diff(bits, axis=0), axis=0), bits.sum(axis=0)


@pytest.mark.parametrize("options", [
    ("--frame-limit", "40", "--simulate", "unpaced,pattern=uart"),
    ("--stream", "--samples", "300000", "--simulate", "unpaced,pattern=pwm"),
])
def test_the_summary_holds_the_figures_of_the_samples(record, program, options):
    path = record("cap.bin", *options)
    # A capture held in memory gets its summary from inspect, a streamed one as it is written.
    if "--stream" not in options:
        subprocess.run([program, "inspect", "--index", str(path)], check=True,
                       capture_output=True)
    with digirec.open(path) as capture:
        [summary] = capture.summary()
        samples = np.asarray(capture[:])
    assert summary.samples == len(samples)
    assert len(summary.levels[0]) == -(-len(samples) // summary.block_samples)
    edges, high = figures_of(samples)
    for c, channel in enumerate(summary.channels()):
        assert (channel["transitions"], channel["high"]) == (edges[c], high[c]), f"D{c}"
    assert summary.levels[0]["high"].sum(axis=0).tolist() == high.tolist()


def test_each_segment_of_a_run_has_its_own(record):
    path = record("run.bin", "--stream", "--split", "1MB", "--samples", "1500000",
                  "--simulate", "unpaced")
    with digirec.open(path) as capture:
        summaries = capture.summary()
        assert len(summaries) == len(capture.sidecar["segments"]) > 1
        for summary, segment in zip(summaries, capture.sidecar["segments"]):
            assert summary.samples == segment["samples"]
            assert summary.checksum == segment["checksum"]


def test_one_that_does_not_describe_its_file_is_left_aside_with_a_warning(record, tmp_path):
    first = record("a.bin", "--stream", "--frame-limit", "20", "--simulate", "unpaced")
    second = record("b.bin", "--stream", "--frame-limit", "21", "--simulate", "unpaced")
    (tmp_path / "a.bin.summary").write_bytes((tmp_path / "b.bin.summary").read_bytes())
    with digirec.open(first) as capture, pytest.warns(UserWarning, match="does not match"):
        assert capture.summary() == [None]
    with digirec.open(second) as capture:
        assert capture.summary()[0] is not None
