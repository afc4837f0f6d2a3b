"""Mac WordPerfect 1.0 documents: identify them and convert them to text, HTML, RTF,
OpenDocument text or a trace of the filter's calls, through the conversion library libmwp1.

    mwp1.identify(path_or_bytes, password=None) -> Identification
    mwp1.convert(path_or_bytes, kind, password=None, output=None, force=False, ...)

A path is str or os.PathLike; bytes-like input is converted from memory. Every failure raises
Error (or a subclass) carrying the library's status and message.
"""

import ctypes
import os
import threading

__version__ = "1.1.0"
__all__ = ["identify", "convert", "Identification", "Error", "DamagedError", "LockedError",
           "PasswordError", "NotDocumentError", "CancelledError", "library_version",
           "__version__"]

FORMATS = {"text": 0, "html": 1, "rtf": 2, "odt": 3, "trace": 4}
WRAPPERS = {0: None, 1: "MacBinary", 2: "BinHex", 3: "AppleSingle", 4: "AppleDouble"}

OK, DAMAGED, LOCKED, PASSWORD, NOT_DOCUMENT, CANCELLED = 0, 8, 6, 7, 4, 11
MAX_REASONS = 16


class Error(Exception):
    """A conversion or identification that failed: `status` (the library's number),
    `message` (one line about this input) and `name` (the status's meaning)."""

    def __init__(self, status, message, name):
        super().__init__(f"{name}: {message}" if message else name)
        self.status = status
        self.message = message
        self.name = name


class DamagedError(Error):
    """The document is damaged: `output` holds what came before the damage (None when it was
    written to a file), `damage_in` "document" or the wrapper's name, `damage_offset` where."""


class LockedError(Error):
    """The document is locked with a password, and none was given."""


class PasswordError(Error):
    """The password given does not open the document."""


class NotDocumentError(Error):
    """Not a Mac WordPerfect 1.0 document (convert with force=True to convert it anyway)."""


class CancelledError(Error):
    """The progress callback cancelled the conversion."""


_ERRORS = {DAMAGED: DamagedError, LOCKED: LockedError, PASSWORD: PasswordError,
           NOT_DOCUMENT: NotDocumentError, CANCELLED: CancelledError}


class _MacInfo(ctypes.Structure):
    _fields_ = [("present", ctypes.c_int), ("name", ctypes.c_char * 256),
                ("type", ctypes.c_char * 16), ("creator", ctypes.c_char * 16),
                ("created", ctypes.c_char * 32), ("modified", ctypes.c_char * 32)]


class _Identification(ctypes.Structure):
    _fields_ = [("is_document", ctypes.c_int), ("score", ctypes.c_int),
                ("verdict", ctypes.c_char * 256), ("reason_count", ctypes.c_int),
                ("reasons", (ctypes.c_char * 256) * MAX_REASONS), ("wrapper", ctypes.c_int),
                ("locked", ctypes.c_int), ("unlocked_by", ctypes.c_char * 64),
                ("mac", _MacInfo)]


class _Result(ctypes.Structure):
    _fields_ = [("status", ctypes.c_int), ("message", ctypes.c_char * 512),
                ("damage_in", ctypes.c_char * 32), ("damage_offset", ctypes.c_int64)]


_PROGRESS = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_uint64, ctypes.c_uint64, ctypes.c_void_p)
_WRITE = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_size_t, ctypes.c_void_p)


class _Options(ctypes.Structure):
    _fields_ = [("struct_size", ctypes.c_size_t), ("force", ctypes.c_int),
                ("password", ctypes.c_char_p), ("stop_at_breaks", ctypes.c_int),
                ("compression", ctypes.c_int), ("title", ctypes.c_char_p),
                ("progress", _PROGRESS), ("progress_user", ctypes.c_void_p)]


class Identification:
    """What identify found: is_document, score (0..100), verdict and reasons as
    `mwp1 identify` gives them, wrapper (None or its name), locked, unlocked_by, and mac (a
    dict of the Mac file information, or None)."""

    def __init__(self, raw):
        self.is_document = bool(raw.is_document)
        self.score = raw.score
        self.verdict = raw.verdict.decode("utf-8", "replace")
        self.reasons = [raw.reasons[i].value.decode("utf-8", "replace")
                        for i in range(raw.reason_count)]
        self.wrapper = WRAPPERS.get(raw.wrapper)
        self.locked = bool(raw.locked)
        self.unlocked_by = raw.unlocked_by.decode("utf-8", "replace")
        self.mac = None
        if raw.mac.present:
            self.mac = {key: getattr(raw.mac, key).decode("utf-8", "replace")
                        for key in ("name", "type", "creator", "created", "modified")}

    def __repr__(self):
        return f"Identification({self.verdict!r})"


_library = None
_lock = threading.Lock()


def _candidates():
    given = os.environ.get("MWP1_LIBRARY")
    if given:
        return [given]  # named: used alone
    here = os.path.dirname(os.path.abspath(__file__))
    return [os.path.join(here, "libmwp1.so.1"), "libmwp1.so.1"]


def _load():
    global _library
    with _lock:
        if _library is not None:
            return _library
        failures = []
        for candidate in _candidates():
            if os.sep in candidate and not os.path.exists(candidate):
                failures.append(f"{candidate}: no such file")
                continue
            try:
                lib = ctypes.CDLL(candidate)
                break
            except OSError as error:
                failures.append(str(error))
        else:
            raise OSError("the conversion library libmwp1.so.1 cannot be loaded ("
                          + "; ".join(failures) + "); set MWP1_LIBRARY to its path")
        _declare(lib)
        _library = lib
        return lib


def _declare(lib):
    c = ctypes
    lib.mwp1_strerror.restype = c.c_char_p
    lib.mwp1_strerror.argtypes = [c.c_int]
    lib.mwp1_version_string.restype = c.c_char_p
    lib.mwp1_version_string.argtypes = []
    lib.mwp1_options_init.argtypes = [c.POINTER(_Options)]
    lib.mwp1_options_init.restype = None
    lib.mwp1_free.argtypes = [c.c_void_p]
    lib.mwp1_free.restype = None
    lib.mwp1_identify_path.argtypes = [c.c_char_p, c.c_char_p, c.POINTER(_Identification)]
    lib.mwp1_identify_memory.argtypes = [c.c_char_p, c.c_size_t, c.c_char_p,
                                         c.POINTER(_Identification)]
    out = [c.POINTER(c.c_void_p), c.POINTER(c.c_size_t), c.POINTER(_Options), c.POINTER(_Result)]
    to_path = [c.c_char_p, c.POINTER(_Options), c.POINTER(_Result)]
    lib.mwp1_convert_path_to_memory.argtypes = [c.c_char_p, c.c_int] + out
    lib.mwp1_convert_memory_to_memory.argtypes = [c.c_char_p, c.c_size_t, c.c_int] + out
    lib.mwp1_convert_path_to_path.argtypes = [c.c_char_p, c.c_int] + to_path
    lib.mwp1_convert_memory_to_path.argtypes = [c.c_char_p, c.c_size_t, c.c_int] + to_path
    for name in ("mwp1_identify_path", "mwp1_identify_memory", "mwp1_convert_path_to_memory",
                 "mwp1_convert_memory_to_memory", "mwp1_convert_path_to_path",
                 "mwp1_convert_memory_to_path"):
        getattr(lib, name).restype = c.c_int


def library_version():
    """The loaded library's version text, e.g. "1.0.0"."""
    return _load().mwp1_version_string().decode()


def _text(value):
    if value is None:
        return None
    return os.fsencode(value) if isinstance(value, os.PathLike) else value.encode("utf-8")


def _input(source):
    """(path as bytes, None) for a path, (None, bytes) for bytes-like input."""
    if isinstance(source, (str, os.PathLike)):
        return os.fsencode(source), None
    if isinstance(source, (bytes, bytearray, memoryview)):
        return None, bytes(source)
    raise TypeError("expected a path (str or os.PathLike) or bytes, not "
                    + type(source).__name__)


def identify(source, password=None):
    """The format bid on a path or bytes: an Identification. Raises Error when the file cannot
    be read."""
    lib = _load()
    path, data = _input(source)
    raw = _Identification()
    secret = _text(password)
    if path is not None:
        status = lib.mwp1_identify_path(path, secret, ctypes.byref(raw))
    else:
        status = lib.mwp1_identify_memory(data, len(data), secret, ctypes.byref(raw))
    if status != OK:
        message = raw.verdict.decode("utf-8", "replace")
        raise Error(status, message, lib.mwp1_strerror(status).decode())
    return Identification(raw)


def convert(source, kind="text", password=None, output=None, force=False, stop_at_breaks=False,
            title=None, progress=None):
    """Converts a path or bytes to `kind` ("text", "html", "rtf", "odt", "trace"). Returns the
    output as bytes, or, with `output` (a path), writes it there and returns None. `progress`,
    when given, is called as progress(bytes_read, size) while it runs; a false answer cancels.
    Raises Error (DamagedError, LockedError, PasswordError, ...) on failure."""
    if kind not in FORMATS:
        raise ValueError(f"unknown kind {kind!r}: one of {', '.join(FORMATS)}")
    lib = _load()
    path, data = _input(source)
    options = _Options()
    lib.mwp1_options_init(ctypes.byref(options))
    options.force = 1 if force else 0
    options.stop_at_breaks = 1 if stop_at_breaks else 0
    secret = _text(password)
    options.password = secret
    name = _text(title)
    options.title = name
    raised = []
    if progress is not None:
        def ask(done, size, _user):
            try:
                return 1 if progress(done, size) else 0
            except BaseException as error:  # stop, and raise it once the call returns
                raised.append(error)
                return 0
        options.progress = _PROGRESS(ask)
    result = _Result()
    fmt = FORMATS[kind]
    converted = None
    if output is not None:
        target = os.fsencode(output)
        if path is not None:
            status = lib.mwp1_convert_path_to_path(path, fmt, target, ctypes.byref(options),
                                                   ctypes.byref(result))
        else:
            status = lib.mwp1_convert_memory_to_path(data, len(data), fmt, target,
                                                     ctypes.byref(options), ctypes.byref(result))
    else:
        buffer, size = ctypes.c_void_p(), ctypes.c_size_t()
        try:
            if path is not None:
                status = lib.mwp1_convert_path_to_memory(path, fmt, ctypes.byref(buffer),
                                                         ctypes.byref(size), ctypes.byref(options),
                                                         ctypes.byref(result))
            else:
                status = lib.mwp1_convert_memory_to_memory(data, len(data), fmt,
                                                           ctypes.byref(buffer),
                                                           ctypes.byref(size),
                                                           ctypes.byref(options),
                                                           ctypes.byref(result))
            converted = ctypes.string_at(buffer, size.value) if buffer.value else b""
        finally:
            lib.mwp1_free(buffer)
    if raised:
        raise raised[0]
    if status == OK:
        return converted
    error = _ERRORS.get(status, Error)(status, result.message.decode("utf-8", "replace"),
                                       lib.mwp1_strerror(status).decode())
    if status == DAMAGED:
        error.output = converted
        error.damage_in = result.damage_in.decode()
        error.damage_offset = result.damage_offset
    raise error
