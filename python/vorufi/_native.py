"""libvorufi32.so through ctypes: finding it, and calling its exports by name."""

import ctypes
import ctypes.util
import json
import os

_HERE = os.path.dirname(os.path.abspath(__file__))
LIBRARY_FILE = "libvorufi32.so"

try:
    with open(os.path.join(_HERE, "_layouts.json"), encoding="utf-8") as _f:
        LAYOUTS = json.load(_f)
except FileNotFoundError:
    raise ImportError(
        f"vorufi: {_HERE} has no _layouts.json, which the build makes: use the package "
        "the build puts together (PYTHONPATH=<build tree>/python) or the installed one") from None

STATUS_NAMES = {value: name for name, value in LAYOUTS["statuses"].items()}
FI_OK = LAYOUTS["statuses"]["FI_OK"]


class FileError(Exception):
    """A file the library could not take, or one that is not what was asked for.

    `path` is the file, `export` the library call that failed (None when the
    file was refused before any call) and `status` its status name.
    """

    def __init__(self, message, path=None, export=None, status=None):
        super().__init__(message)
        self.path = path
        self.export = export
        self.status = status


FileError.__module__ = "vorufi"  # shown as vorufi.FileError, where it is exported


def _candidates():
    """Where the library is looked for, in order.

    Only directories fixed by the installation, an absolute VORUFI_LIB and
    the dynamic loader's own search: never the current directory.
    """
    try:
        from . import _location
        yield os.path.normpath(os.path.join(_HERE, _location.LIBRARY_DIR, LIBRARY_FILE))
    except ImportError:
        pass
    yield os.path.join(_HERE, LIBRARY_FILE)
    given = os.environ.get("VORUFI_LIB")
    if given:
        if not os.path.isabs(given):
            raise ImportError(
                f"VORUFI_LIB must be an absolute path (to {LIBRARY_FILE} or its directory), "
                f"not {given!r}")
        yield os.path.join(given, LIBRARY_FILE) if os.path.isdir(given) else given
    found = ctypes.util.find_library("vorufi32")
    if found:
        yield found


def _load():
    tried = []
    for candidate in _candidates():
        # A bare name from find_library goes to the loader's search; a path
        # must be there (a missing one would send dlopen nowhere useful).
        if os.sep in candidate and not os.path.isfile(candidate):
            tried.append(candidate)
            continue
        try:
            return ctypes.CDLL(candidate)
        except OSError as e:
            tried.append(f"{candidate} ({e})")
    raise ImportError(
        f"vorufi: cannot find {LIBRARY_FILE}; set VORUFI_LIB to its absolute path "
        f"(or the directory holding it), e.g. VORUFI_LIB=/usr/local/lib/{LIBRARY_FILE}"
        + (f"; tried: {', '.join(tried)}" if tried else ""))


LIBRARY = _load()

# Every parameter is one 4-byte slot of the kind the export list gives.
_SLOT_TYPES = {"flag": ctypes.c_uint32, "u32": ctypes.c_uint32, "path": ctypes.c_char_p,
               "i32": ctypes.c_int32, "dat": ctypes.c_int32, "f32": ctypes.c_float,
               "ptr": ctypes.c_void_p}
# fi_status is a signed integer narrower than a slot: its upper bytes are not its own.
_STATUS_TYPE = {2: ctypes.c_int16, 4: ctypes.c_int32}[LAYOUTS["status_bytes"]]
_RESULT_TYPES = {"status": _STATUS_TYPE, "u8": ctypes.c_uint8, "void": None}
_functions = {}


def function(name):
    """The export `name`, its argument and result types set from the export list."""
    fn = _functions.get(name)
    if fn is None:
        listed = LAYOUTS["exports"][name]
        fn = getattr(LIBRARY, name)
        fn.argtypes = [_SLOT_TYPES.get(kind, ctypes.c_void_p) for kind in listed["params"]]
        fn.restype = _RESULT_TYPES[listed["result"]]
        _functions[name] = fn
    return fn


def encoded_path(path):
    path = os.fsencode(path)
    if b"\0" in path:
        raise FileError(f"{os.fsdecode(path)!r}: a path with a NUL byte", path=os.fsdecode(path))
    return path


def check(name, path, status):
    """FileError unless the export `name` returned FI_OK on `path`."""
    if status != FI_OK:
        status_name = STATUS_NAMES.get(status, f"status {status}")
        raise FileError(f"{os.fsdecode(path)}: {name} returned {status_name}",
                        path=os.fsdecode(path), export=name, status=status_name)


def _checked(name, path, args):
    check(name, path, function(name)(*args))


def call(name, path, *values):
    """Calls an export with binary_mode 1 (where it takes one), `path`, and
    `values` for its other parameters in order; FileError unless it returns FI_OK."""
    values = iter(values)
    _checked(name, path, [1 if kind == "flag" else encoded_path(path) if kind == "path"
                          else next(values) for kind in LAYOUTS["exports"][name]["params"]])


def call_sorted(name, path, arguments, buffers):
    """Calls an export as the command calls its readers, its parameters
    sorted by kind: binary_mode 1, the path, `arguments` for what it takes
    by value and `buffers` for its variables (out: and in:), each in the
    order it takes them, wherever among the others they stand."""
    arguments, buffers = iter(arguments), iter(buffers)
    _checked(name, path, [1 if kind == "flag" else encoded_path(path) if kind == "path"
                          else next(buffers) if kind.startswith(("out:", "in:"))
                          else next(arguments) for kind in LAYOUTS["exports"][name]["params"]])
