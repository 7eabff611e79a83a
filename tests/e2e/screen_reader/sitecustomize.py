# Loaded by Orca's Python when with-screen-reader.sh starts it: Orca writes
# its debug log through a buffer it never flushes, so what it said would
# reach the file only kilobytes later. The log is written a line at a time.
import builtins
import os

_open = builtins.open
_log = os.environ.get("ORCA_DEBUG_FILE")


def _line_buffered_log(file, mode="r", *args, **kwargs):
    if _log and file == _log and "w" in mode and not args and "buffering" not in kwargs:
        kwargs["buffering"] = 1
    return _open(file, mode, *args, **kwargs)


builtins.open = _line_buffered_log
