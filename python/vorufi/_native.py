"""libvorufi32.so and libvorufi_inspect.so through ctypes: finding them,
asking the inspector, and calling the library's exports by name."""

import ctypes
import ctypes.util
import json
import os

_HERE = os.path.dirname(os.path.abspath(__file__))
LIBRARY_FILE = "libvorufi32.so"
INSPECTOR_FILE = "libvorufi_inspect.so"


class FileError(OSError):
    """A file the library could not take, or one that is not what was asked for.

    An OSError: `filename` (also `path`) is the file, `errno` the system's
    error number and `strerror` its words where the system gave the reason
    (else None); `export` is the library call that failed (None when the
    file was refused before any call) and `status` its status name.
    str() is the message alone, in the vorufi command's words.
    """

    def __init__(self, message, path=None, export=None, status=None, errno=None):
        super().__init__(message)
        self.message = message
        self.errno = errno
        self.strerror = os.strerror(errno) if errno else None
        self.filename = path
        self.export = export
        self.status = status

    @property
    def path(self):
        """The file, as `filename`."""
        return self.filename

    def __str__(self):
        return self.message

    def __reduce__(self):
        return (type(self), (self.message, self.filename, self.export, self.status, self.errno))


FileError.__module__ = "vorufi"  # shown as vorufi.FileError, where it is exported


class EncodingError(ValueError):
    """Text for a file that its encoding cannot store, refused before any write.

    `field` names the field, `text` is what was given, `encoding` the
    codec asked for and `position` the index of the first character it
    cannot store.
    """

    def __init__(self, field, text, encoding, position):
        super().__init__(
            f"{field}: {text!r} holds {text[position]!r}, which {encoding} cannot store; "
            f"give other text or another encoding= (such as 'utf-8')")
        self.field, self.text, self.encoding, self.position = field, text, encoding, position


EncodingError.__module__ = "vorufi"



def encoded_text(field, text, encoding):
    """`text` (str, or bytes kept as they are) as the bytes a file stores;
    EncodingError naming `field` when `encoding` cannot hold it."""
    if not isinstance(text, str):
        return bytes(text)
    try:
        return text.encode(encoding)
    except UnicodeEncodeError as e:
        raise EncodingError(field, text, encoding, e.start) from None


def _candidates(file_name, loader_name):
    """Where a library is looked for, in order.

    Only directories fixed by the installation, an absolute VORUFI_LIB (the
    library or its directory; the inspector lies beside the library) and
    the dynamic loader's own search: never the current directory.
    """
    try:
        from . import _location
        directory = _location.LIBRARY_DIR if file_name == LIBRARY_FILE else _location.INSPECTOR_DIR
        yield os.path.normpath(os.path.join(_HERE, directory, file_name))
    except ImportError:
        pass
    yield os.path.join(_HERE, file_name)
    given = os.environ.get("VORUFI_LIB")
    if given:
        if not os.path.isabs(given):
            raise ImportError(
                f"VORUFI_LIB must be an absolute path (to {LIBRARY_FILE} or its directory), "
                f"not {given!r}")
        if os.path.isdir(given):
            yield os.path.join(given, file_name)
        elif file_name == LIBRARY_FILE:
            yield given
        else:
            yield os.path.join(os.path.dirname(given), file_name)
    found = ctypes.util.find_library(loader_name)
    if found:
        yield found


def _load(file_name, loader_name):
    tried = []
    for candidate in _candidates(file_name, loader_name):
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
        f"vorufi: cannot find {file_name}; set VORUFI_LIB to the absolute path of "
        f"{LIBRARY_FILE} (or the directory holding it, and {INSPECTOR_FILE}), e.g. "
        f"VORUFI_LIB=/usr/local/lib/{LIBRARY_FILE}"
        + (f"; tried: {', '.join(tried)}" if tried else ""))


LIBRARY = _load(LIBRARY_FILE, "vorufi32")
INSPECTOR = _load(INSPECTOR_FILE, "vorufi_inspect")

# Each call returns JSON text of its own, handed back to vorufi_inspect_free.
for _name, _params in (("vorufi_inspect_kinds", []),
                       ("vorufi_inspect_identify", [ctypes.c_char_p, ctypes.c_char_p]),
                       ("vorufi_inspect_describe", [ctypes.c_char_p, ctypes.c_char_p,
                                                    ctypes.POINTER(ctypes.c_char_p)]),
                       ("vorufi_inspect_read", [ctypes.c_char_p, ctypes.c_char_p,
                                                ctypes.POINTER(ctypes.c_char_p), ctypes.c_uint,
                                                ctypes.c_char_p]),
                       ("vorufi_inspect_diff", [ctypes.c_char_p] * 3),
                       ("vorufi_inspect_creating", [ctypes.c_char_p, ctypes.c_char_p,
                                                    ctypes.c_uint]),
                       ("vorufi_inspect_upgrading", [ctypes.c_char_p, ctypes.c_char_p]),
                       ("vorufi_inspect_natural_order", [ctypes.POINTER(ctypes.c_char_p)]),
                       ("vorufi_inspect_spectra_under", [ctypes.c_char_p]),
                       ("vorufi_inspect_batch_report", [ctypes.c_char_p]),
                       ("vorufi_inspect_read_columns", [ctypes.POINTER(ctypes.c_char_p),
                                                        ctypes.c_char_p,
                                                        ctypes.POINTER(ctypes.c_char_p),
                                                        ctypes.c_char_p, ctypes.c_uint,
                                                        ctypes.c_char_p, ctypes.c_void_p,
                                                        ctypes.c_size_t]),
                       ("vorufi_inspect_call_failure", [ctypes.c_char_p, ctypes.c_char_p,
                                                        ctypes.c_int])):
    getattr(INSPECTOR, _name).argtypes = _params
    getattr(INSPECTOR, _name).restype = ctypes.c_void_p
INSPECTOR.vorufi_inspect_free.argtypes = [ctypes.c_void_p]
INSPECTOR.vorufi_inspect_free.restype = None
_whole = INSPECTOR.vorufi_inspect_whole
_whole.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.POINTER(ctypes.c_double),
                   ctypes.POINTER(ctypes.c_void_p)]
_whole.restype = ctypes.c_int


def _document(name, text):
    """The JSON document the inspector handed out, given back to it."""
    if not text:
        raise MemoryError(f"{name} found no memory")
    try:
        return json.loads(ctypes.string_at(text))
    finally:
        INSPECTOR.vorufi_inspect_free(text)


def _raise(document, export=None, status=None):
    """An error document as FileError (a file) or ValueError (a kind or
    section that does not exist)."""
    error = document["error"]
    if document["cause"] == "usage":
        raise ValueError(error)
    if document["cause"] == "file":
        raise FileError(error, path=document.get("file"), export=export, status=status,
                        errno=document.get("errno"))
    raise RuntimeError(error)


def inspect(name, *args):
    """The inspector's document; its error raised (see _raise)."""
    document = _document(name, getattr(INSPECTOR, name)(*args))
    if "error" in document:
        _raise(document)
    return document


def whole_version(path, kind):
    """The version of a whole file of `kind` (bytes or None) as `vorufi show`
    gives it; the inspector's error raised when the file is not one."""
    version, error = ctypes.c_double(), ctypes.c_void_p()
    if not _whole(path, kind, ctypes.byref(version), ctypes.byref(error)):
        _raise(_document("vorufi_inspect_whole", error.value))
    return version.value


CATALOG = inspect("vorufi_inspect_kinds")
# How text is written unless told otherwise: the inspector's choice.
DEFAULT_ENCODING = CATALOG["default_encoding"]
STATUS_NAMES = {value: name for name, value in CATALOG["statuses"].items()}
FI_OK = CATALOG["statuses"]["FI_OK"]

# Every parameter is one 4-byte slot of the kind the export list gives.
_SLOT_TYPES = {"flag": ctypes.c_uint32, "u32": ctypes.c_uint32, "path": ctypes.c_char_p,
               "i32": ctypes.c_int32, "dat": ctypes.c_int32, "f32": ctypes.c_float,
               "ptr": ctypes.c_void_p}
# fi_status is a signed integer narrower than a slot: its upper bytes are not its own.
_STATUS_TYPE = {2: ctypes.c_int16, 4: ctypes.c_int32}[CATALOG["status_bytes"]]
_RESULT_TYPES = {"status": _STATUS_TYPE, "u8": ctypes.c_uint8, "void": None}
_functions = {}


def function(name):
    """The export `name`, its argument and result types set from the export list."""
    fn = _functions.get(name)
    if fn is None:
        listed = CATALOG["exports"][name]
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
    """FileError unless the export `name` returned FI_OK on `path`, in the
    inspector's words for why it failed."""
    if status != FI_OK:
        _raise(_document("vorufi_inspect_call_failure", INSPECTOR.vorufi_inspect_call_failure(
            encoded_path(path), name.encode(), status)),
            export=name, status=STATUS_NAMES.get(status, f"status {status}"))


def _checked(name, path, args):
    check(name, path, function(name)(*args))


def call(name, path, *values):
    """Calls an export with binary_mode 1 (where it takes one), `path`, and
    `values` for its other parameters in order; FileError unless it returns FI_OK."""
    values = iter(values)
    _checked(name, path, [1 if kind == "flag" else encoded_path(path) if kind == "path"
                          else next(values) for kind in CATALOG["exports"][name]["params"]])


def call_sorted(name, path, arguments, buffers):
    """Calls an export with its parameters sorted by kind: binary_mode 1,
    the path, `arguments` for what it takes by value and `buffers` for its
    variables (out: and in:), each in the order it takes them, wherever
    among the others they stand."""
    arguments, buffers = iter(arguments), iter(buffers)
    _checked(name, path, [1 if kind == "flag" else encoded_path(path) if kind == "path"
                          else next(buffers) if kind.startswith(("out:", "in:"))
                          else next(arguments) for kind in CATALOG["exports"][name]["params"]])


def run_calls(calls, path):
    """Runs calls as the inspector describes them (a creator's): each
    export with its arguments, a buffer of zero bytes for {"zeros": n}."""
    for step in calls:
        call(step["export"], path, *[ctypes.create_string_buffer(a["zeros"])
                                     if isinstance(a, dict) else a for a in step["arguments"]])
