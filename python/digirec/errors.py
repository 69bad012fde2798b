"""The one kind of error the reader raises: what cannot be read, said in plain words."""


class CaptureError(Exception):
    """A capture, its sidecar, a run's index or one of its segments cannot be read as asked."""
