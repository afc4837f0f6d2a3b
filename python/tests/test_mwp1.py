"""The Python module against the mwp1 command: the same bytes for every kind of output, from a
path and from bytes; each failure raised with the library's status and message; a locked
document converted only with its password.

MWP1_EXE names the command to compare with, MWP1_SAMPLES the samples folder; the module finds
the library through MWP1_LIBRARY or where it is installed."""

import os
import subprocess

import pytest

import mwp1

SAMPLES = os.environ.get("MWP1_SAMPLES", os.path.join(os.path.dirname(__file__), "../../samples"))
EXE = os.environ["MWP1_EXE"]
KINDS = ["text", "html", "rtf", "odt", "trace"] if os.environ.get("MWP1_ODT", "1") == "1" else [
    "text", "html", "rtf", "trace"]


def command(kind, path, *options):
    return subprocess.run([EXE, kind, *options, path], check=True, capture_output=True).stdout


def lock(document, password):
    """The document as the word processor saves it under `password`."""
    upper = password.upper().encode()
    check = 0
    for byte in upper:
        check = ((check >> 1 | check << 15) & 0xFFFF) ^ (byte << 8)
    n = len(upper)
    body = bytes(b ^ upper[i % n] ^ ((n + 1 + i) & 0xFF) for i, b in enumerate(document))
    return bytes([0xFE, 0xFF, 0x61, 0x61, check >> 8, check & 0xFF]) + body


@pytest.fixture(scope="module")
def letter():
    return os.path.join(SAMPLES, "letter.wp")


@pytest.mark.parametrize("sample", ["letter.wp", "macbinary.wp"])
@pytest.mark.parametrize("kind", KINDS)
def test_outputs_equal_the_commands(sample, kind, tmp_path):
    path = os.path.join(SAMPLES, sample)
    expected = command(kind, path)
    assert mwp1.convert(path, kind) == expected
    with open(path, "rb") as f:
        data = f.read()
    assert mwp1.convert(data, kind, title=sample) == expected
    written = tmp_path / ("out." + kind)
    assert mwp1.convert(data, kind, title=sample, output=written) is None
    assert written.read_bytes() == expected


def test_identify_gives_the_verdict_and_the_wrapper():
    found = mwp1.identify(os.path.join(SAMPLES, "macbinary.wp"))
    assert found.is_document and found.score >= 50
    assert found.wrapper == "MacBinary" and found.mac["type"] == "WPD1"
    assert found.reasons and found.verdict.startswith("Mac WordPerfect 1.0 document")
    plain = mwp1.identify(b"Just a note, typed in a text editor.\n" * 10)
    assert not plain.is_document and "plain text" in plain.verdict


@pytest.mark.parametrize("source, kind, error, status, words", [
    (b"Just a note, typed in a text editor.\n" * 10, "html", mwp1.NotDocumentError, 4,
     "not a Mac WordPerfect 1.0 document"),
    (b"", "text", mwp1.Error, 5, "is empty"),
    ("/nonexistent/letter.wp", "text", mwp1.Error, 3, "No such file"),
])
def test_failures_raise_with_the_librarys_status_and_message(source, kind, error, status, words):
    with pytest.raises(error) as raised:
        mwp1.convert(source, kind)
    assert raised.value.status == status
    assert words in raised.value.message
    with pytest.raises(mwp1.Error):
        mwp1.identify("/nonexistent/letter.wp")
    with pytest.raises(ValueError):
        mwp1.convert(b"", "pdf")


def test_a_locked_document_needs_its_password(letter, tmp_path):
    with open(letter, "rb") as f:
        locked = tmp_path / "locked.wp"
        locked.write_bytes(lock(f.read(), "Sesame"))
    with pytest.raises(mwp1.LockedError):
        mwp1.convert(str(locked), "text")
    with pytest.raises(mwp1.PasswordError):
        mwp1.convert(str(locked), "text", password="wrong")
    assert mwp1.identify(locked).locked
    expected = command("html", str(locked), "--password", "sesame")
    assert mwp1.convert(locked, "html", password="sesame") == expected
    assert expected == command("html", letter).replace(b"letter.wp", b"locked.wp")


def test_damage_raises_with_what_came_before_and_where():
    # Text, then a paragraph-alignment code that closes with the wrong byte.
    damaged = b"Kept text.\r" + bytes([0xFB, 0, 2, 0x00]) + b"Never reached.\r"
    with pytest.raises(mwp1.DamagedError) as raised:
        mwp1.convert(damaged, "text", force=True)
    assert raised.value.damage_in == "document"
    assert raised.value.damage_offset == 11
    assert b"Kept text." in raised.value.output and b"Never" not in raised.value.output


def test_progress_can_cancel_and_its_exception_reaches_the_caller(letter):
    seen = []
    mwp1.convert(letter, "text", progress=lambda done, size: seen.append(size) or True)
    assert seen and seen[-1] == os.path.getsize(letter)
    with pytest.raises(mwp1.CancelledError):
        mwp1.convert(letter, "text", progress=lambda done, size: False)

    def broken(done, size):
        raise KeyError("from the callback")
    with pytest.raises(KeyError):
        mwp1.convert(letter, "text", progress=broken)


def test_version():
    assert mwp1.__version__ == mwp1.library_version()
