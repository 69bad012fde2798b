"""Finding what a path given to digirec.open stands for: a capture file, a capture's sidecar,
a run's index (or the capture path it stands beside), or any segment of a run."""

import os

from . import description
from .capture import Capture
from .errors import CaptureError
from .piece import Piece, is_compressed
from .seekable_zstd import SeekableZstd


def open_capture(path):
    path = os.fspath(path)
    if path.endswith(".json") and os.path.exists(path):
        json_path, path = path, path[:-len(".json")]
    else:
        json_path = description.sidecar_path(path)
    value = description.load(json_path) if os.path.exists(json_path) else None
    if value is not None and description.is_run_index(value):
        return _open_run(json_path, value)
    if not os.path.exists(path):
        if value is not None:
            raise CaptureError(f"the capture {path} is missing (its sidecar {json_path} is there)")
        raise CaptureError(f"there is no capture {path}, and no run index {json_path}")
    if value is not None and "segment" in value:
        run_index = os.path.join(os.path.dirname(path), value["segment"]["run_index"])
        if not os.path.exists(run_index):
            raise CaptureError(f"{path} is segment {value['segment']['index']} of a run "
                               f"whose index {run_index} is missing")
        index = description.load(run_index)
        # The source of a run converted (digirec compress, decompress) is a capture of its own:
        # the index names the new files.
        listed = {entry["file"] for entry in index["segments"]}
        if os.path.basename(path) in listed:
            return _open_run(run_index, index)
    return _open_file(path, value)


def _open_file(path, sidecar):
    """A capture of one file; sidecar None for one without (a stream not yet ended)."""
    if is_compressed(path):
        compressed = SeekableZstd(path)
        held = compressed.size
        compressed.close()
    else:
        held = os.path.getsize(path)
    if sidecar is not None and sidecar["file"]["bytes"] != held:
        raise CaptureError(
            f"the sidecar {path}.json describes another file: it gives "
            f"{sidecar['file']['bytes']:,} bytes of samples, {path} holds {held:,}")
    samples = sidecar["file"]["samples"] if sidecar is not None else held // 2
    # Without a sidecar the file may still be growing (a stream).
    piece = Piece(path, 0, samples, f"the capture {path}", complete=sidecar is not None,
                  checksum=sidecar["file"]["checksum"] if sidecar is not None else None)
    return Capture(path, sidecar, [piece])


def _open_run(index_path, index):
    folder = os.path.dirname(index_path)
    pieces = []
    for entry in index["segments"]:
        file = os.path.join(folder, entry["file"])
        samples = entry["samples"]
        if entry["state"] == "open" and os.path.exists(file) and not is_compressed(file):
            # The index gives what was on the disk at the last sync; the file may hold more.
            samples = max(samples, os.path.getsize(file) // 2)
        what = f"segment {entry['index']} ({entry['file']})"
        pieces.append(Piece(file, entry["first_sample"], samples, what,
                            kept=entry["state"] != "let-go", complete=entry["state"] != "open",
                            checksum=entry.get("checksum")))
    return Capture(index_path[:-len(".json")], index, pieces, index_path=index_path)
