// From an input file to what the filter reads: the file's bytes, any Mac wrapper around them
// unwrapped (host/source/mac_wrappers.h), and the Mac file information found on the way, whether in the
// wrapper or in an AppleDouble header file beside a plain data file.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "host/source/byte_source.h"
#include "host/source/host_file.h"
#include "host/bid/identify.h"
#include "host/source/mac_wrappers.h"
#include "host/convert/document_events.h"
#include "host/lock/password_lock.h"

namespace mwp1::host {

// What opening an input came to.
enum class OpenState {
    kReadable,       // dataFork holds what the filter reads
    kNothingInside,  // a wrapper that holds no document (an AppleDouble header file, an
                     // AppleSingle file without a data fork): `problem` says so
    kUnreadable,     // the data fork cannot be had (a read error, no temporary file, a wrapper
                     // too damaged to give one): `problem` says why, or only `damage`
    kTooLarge,       // the data fork is too large for this format: `problem` says so
};

struct OpenedDocument {
    std::shared_ptr<ByteSource> input;         // the input's own bytes
    std::unique_ptr<HostFileObject> dataFork;  // the document as it lies; null unless readable
    // The document unlocked (UnlockDocument, AcceptPassword), reading dataFork; null when it
    // is not locked or not yet unlocked.
    std::unique_ptr<HostFileObject> unlocked;
    OpenState state = OpenState::kReadable;
    std::string problem;  // not readable: why, one line without the name (or "")
    Wrapper wrapper = Wrapper::kNone;
    MacFileInfo mac;
    std::string companion;    // the AppleDouble header file the Mac information came from
    std::string wrapperLine;  // one line about the wrapper, for identify's reasons; or ""
    // The wrapper is damaged (a CRC, cut short): where and what; its data fork may still be
    // readable.
    std::optional<Damage> damage;
    uint64_t forkSize = 0;  // kTooLarge: the data fork's size
    DocumentLock lock;      // the password lock of the data fork, looked for once when readable

    bool readable() const { return state == OpenState::kReadable; }
    // What the filter reads: the unlocked document, or the data fork. Readable documents only.
    HostFileObject &Readable() const { return unlocked ? *unlocked : *dataFork; }
};

// The wrapper's damage in one line: "BinHex: the data fork's CRC ...".
std::string WrapperDamageLine(const Damage &damage);

// Why nothing of an unreadable document can be read, in one line (without the name): what it
// is or why it cannot be had, else the wrapper's damage.
std::string OpenProblem(const OpenedDocument &document);

struct OpenOptions {
    bool noFollow = false;      // refuse a symbolic link as the file itself (a walk's entries)
    bool allowSpecial = false;  // read a named pipe, socket or device named by its path (it may
                                // block or never end); refused, without waiting, otherwise
    bool companions = true;     // look for "._NAME" and "%NAME" beside a plain data file
    // A stream (standard input, or a pipe or device with allowSpecial) is read up to this many
    // bytes and no further, into memory (ByteSource::partial() says whether more followed);
    // 0 reads it all, spooled to a temporary file that no name reaches.
    size_t window = 0;
};

// What kind of file `mode` is, for a refusal: "a named pipe", "a socket", "a character device".
const char *FileKind(unsigned mode);

// The bytes of `path`: a regular file read where it lies; "-" is standard input (read where it
// lies when it is a regular file, otherwise as a stream). A named pipe, socket or device is
// refused unless options.allowSpecial, and then read as a stream. Null with *error set (one
// line, without the name) when it cannot be opened or read, is no file, or is too large.
std::shared_ptr<ByteSource> OpenSource(const std::string &path, const OpenOptions &options,
                                       std::string *error);

// Finds the wrapper of `input` (opened from `path`, "-" for standard input) and unwraps it.
OpenedDocument OpenDocument(std::shared_ptr<ByteSource> input, const std::string &path,
                            const OpenOptions &options = {});

// The format bid on what the filter would read, looking at `headBytes` at most; for a wrapper
// the bid says so and its first reason describes the wrapper. An AppleDouble header file is
// named as such, with its companion data file. A password-locked document is judged by its
// unlocked bytes (host/lock/locked_document.h), with `password` (normalized) when one is given.
Bid IdentifyDocument(const OpenedDocument &document, size_t headBytes,
                     const std::string *password = nullptr);

}  // namespace mwp1::host
