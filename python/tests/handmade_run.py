"""A run in segments built by hand from a capture digirec made, laid out as its format
describes (segment files with their sidecars, and the run's index), for the reader's tests
until digirec writes such runs itself. Tests that use it carry the mark handmade_split."""

import copy
import json
import os


def segment_name(capture_name, number):
    stem, dot, extension = capture_name.rpartition(".")
    return f"{stem}.{number:06d}.{extension}" if dot else f"{capture_name}.{number:06d}"


def _write_json(path, value):
    with open(path, "w", encoding="utf-8") as file:
        json.dump(value, file, indent=2)


def _segment_sidecar(sidecar, run_name, number, first, samples, failed, last):
    segment = copy.deepcopy(sidecar)
    segment["capture_file"] = segment_name(run_name, number)
    segment["mode"] = "streamed"
    segment["segment"] = {
        "index": number, "run_index": run_name + ".json", "first_sample": first,
        "first_sample_utc": sidecar["run"]["started_utc"],
        "previous": segment_name(run_name, number - 1) if number > 1 else None,
        "next": None if last else segment_name(run_name, number + 1), "open": False}
    segment["frames"]["failed"] = len(failed)
    segment["frames"]["failed_frames"] = [dict(f, at_sample=f["at_sample"] - first)
                                          for f in failed]
    segment["file"] = {"samples": samples, "bytes": samples * 2,
                       "checksum": {"algorithm": "XXH3-64", "value": "0"}}
    if not last:
        segment["run"]["stop_reason"] = "split"
    return segment


def make_run(capture, folder, run_name, frames_per_segment, let_go=(), ended=True):
    """Cuts capture (a raw file with its sidecar) into segments of frames_per_segment frames
    in folder, named from run_name; the segments numbered in let_go are let go (their files
    removed). Gives the index's path."""
    with open(capture, "rb") as file:
        content = file.read()
    with open(str(capture) + ".json", encoding="utf-8") as file:
        sidecar = json.load(file)
    per_segment = frames_per_segment * sidecar["samples"]["samples_per_frame"]
    total = len(content) // 2
    entries = []
    for number, first in enumerate(range(0, total, per_segment), start=1):
        samples = min(per_segment, total - first)
        name = segment_name(run_name, number)
        last = first + samples == total
        failed = [f for f in sidecar["frames"]["failed_frames"]
                  if first <= f["at_sample"] < first + samples or
                  (last and f["at_sample"] == total)]
        kept = number not in let_go
        if kept:
            with open(os.path.join(folder, name), "wb") as file:
                file.write(content[first * 2:(first + samples) * 2])
            _write_json(os.path.join(folder, name + ".json"), _segment_sidecar(
                sidecar, run_name, number, first, samples, failed, last))
        entries.append({
            "index": number, "file": name, "state": "closed" if kept else "let-go",
            "first_sample": first, "samples": samples, "bytes": samples * 2,
            "frames_failed": len(failed), "started_utc": sidecar["run"]["started_utc"],
            "closed_utc": sidecar["run"]["stopped_utc"],
            "let_go_utc": None if kept else sidecar["run"]["stopped_utc"],
            "checksum": None})
    index = copy.deepcopy(sidecar)
    index["format"]["name"] = "digirec run index"
    index["capture_file"] = run_name
    index["mode"] = "streamed in segments"
    index["file"]["checksum"] = None
    index["split"] = {"bytes": per_segment * 2, "seconds": None}
    index["retention"] = {"keep": None, "keep_free_bytes": 0}
    index["ended"] = ended
    index["repaired_utc"] = None
    index["segments"] = entries
    path = os.path.join(folder, run_name + ".json")
    _write_json(path, index)
    return path
