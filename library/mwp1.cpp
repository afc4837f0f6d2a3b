// The conversion library: the C entry points of include/mwp1/mwp1.h over the host's pipeline.
// Every entry catches whatever the host might throw (it throws only std::bad_alloc) and turns
// it into a status, so that no C++ exception reaches a C caller.
#define MWP1_BUILDING_LIBRARY
#include "mwp1/mwp1.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <new>
#include <streambuf>
#include <string>
#include <vector>

#include "host/source/byte_source.h"
#include "host/convert/filter_library.h"
#include "host/open_document.h"
#include "host/lock/password_lock.h"
#include "host/source/paths.h"
#include "host/pipeline.h"
#include "library/status.h"

namespace {

// ---- The filter, loaded once -----------------------------------------------------------------

// The folder this library was loaded from: the filter is looked for beside it, as the command
// looks beside itself.
std::string LibraryDir() {
    // dladdr finds the loaded module that contains the given address, so a function of this
    // library leads to the library's own path. An empty result means the folder is not known.
    Dl_info info;
    if (dladdr(reinterpret_cast<void *>(&mwp1_version), &info) == 0 || !info.dli_fname) return "";
    return mwp1::host::FolderPart(info.dli_fname);
}

// The first call loads the filter and later calls share it; the mutex makes threads that arrive
// together wait for that one attempt. A failure is remembered as well, so it is not tried again in
// this process. The static pointer keeps ownership, so callers must not delete what they get, and
// *error is written only when null is returned.
const mwp1::host::FilterLibrary *Filter(std::string *error) {
    static std::mutex mutex;
    static std::unique_ptr<mwp1::host::FilterLibrary> filter;
    static std::string failure;
    std::lock_guard<std::mutex> lock(mutex);
    if (!filter && failure.empty()) {
        filter = mwp1::host::FilterLibrary::Find("", LibraryDir(), &failure);
        // An empty failure text means "not tried yet" to the test above, so a failed load must
        // leave some text or every call would load again.
        if (!filter && failure.empty()) failure = "the filter module cannot be loaded";
    }
    if (!filter) *error = failure;
    return filter.get();
}

// ---- Results ---------------------------------------------------------------------------------

template <size_t N>
void Copy(char (&to)[N], const std::string &from) {
    // One byte is kept for the terminator: with N = 8, at most 7 bytes are copied. Longer text is
    // cut by bytes, which can split a UTF-8 character.
    const size_t n = from.size() < N - 1 ? from.size() : N - 1;
    std::memcpy(to, from.data(), n);
    to[n] = '\0';
}

// Gives the status back so that callers can return the call itself. The result is optional, and
// its damage fields are left as they are.
int Fail(mwp1_result *result, int status, const std::string &message) {
    if (result) {
        result->status = status;
        Copy(result->message, message);
    }
    return status;
}

// Offset 0 is a real place in a document, so "no damage" has to be -1 and zeroing alone is not
// enough.
void Clear(mwp1_result *result) {
    if (!result) return;
    std::memset(result, 0, sizeof *result);
    result->damage_offset = -1;
}

// Turns the pipeline's outcome into the C result. The status comes from the fault alone, so it is
// the same whether or not the caller passed a result.
int Report(const mwp1::host::Outcome &o, mwp1_result *result) {
    const int status = mwp1::library::StatusOf(o.fault);
    if (result) {
        result->status = status;
        Copy(result->message, o.why);
        // The place is copied whenever the outcome has damage, but the offset only with
        // MWP1_DAMAGED; under another status it stays -1.
        Copy(result->damage_in, o.damage ? o.damage->where : std::string());
        result->damage_offset =
            status == MWP1_DAMAGED && o.damage ? static_cast<int64_t>(o.damage->offset) : -1;
    }
    return status;
}

// ---- Outputs ---------------------------------------------------------------------------------

// Hands the output to the caller's write callback in pieces of up to 64 KiB.
class CallbackBuffer : public std::streambuf {
public:
    // The put area is the whole vector, so small writes gather there and the callback runs only
    // when it is full or the stream is flushed.
    CallbackBuffer(mwp1_write_fn write, void *user) : write_(write), user_(user), buffer_(65536) {
        setp(buffer_.data(), buffer_.data() + buffer_.size());
    }

protected:
    // Called when the put area is full. Draining first empties it, so the sputc below finds room
    // and does not come back here. With eof there is no character to store and the call is only a
    // flush.
    int_type overflow(int_type c) override {
        if (!Drain()) return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) sputc(traits_type::to_char_type(c));
        return traits_type::not_eof(c);
    }
    int sync() override { return Drain() ? 0 : -1; }

private:
    // Passes on what has gathered and empties the put area. A callback that returns 0 sets failed_
    // for good: it is not called again, and every later drain reports failure to the stream.
    bool Drain() {
        const size_t n = static_cast<size_t>(pptr() - pbase());
        // Reset before the failure test, so that after a failure the pending bytes are dropped.
        // The bytes themselves stay in buffer_, and n was taken beforehand, so the write below
        // still sees them.
        setp(buffer_.data(), buffer_.data() + buffer_.size());
        if (failed_) return false;
        // The test of n keeps a flush with nothing pending from calling the callback with an empty
        // piece.
        if (n > 0 && write_(buffer_.data(), n, user_) == 0) failed_ = true;
        return !failed_;
    }
    mwp1_write_fn write_;
    void *user_;
    std::vector<char> buffer_;
    bool failed_ = false;
};

// Collects the output in one block from malloc, which the caller releases with mwp1_free.
class MemoryBuffer : public std::streambuf {
public:
    // Frees the block only if Release has not given it away, for example when an exception ends
    // the conversion.
    ~MemoryBuffer() override { std::free(data_); }
    // Gives the block away: the caller owns it from here.
    void *Release(size_t *size) {
        *size = size_;
        // Empty output still gets a real one-byte block with size 0, so null can mean only that
        // memory ran out.
        void *data = data_ ? data_ : std::malloc(1);
        data_ = nullptr;
        size_ = capacity_ = 0;
        return data;
    }

protected:
    // This buffer has no put area, so single characters arrive here one by one and take the same
    // path as blocks.
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        const char ch = traits_type::to_char_type(c);
        return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
    }
    // Takes all of the bytes or none. A return of 0 makes the stream set its error state, which is
    // how running out of memory shows up in the writer.
    std::streamsize xsputn(const char *s, std::streamsize n) override {
        const size_t count = static_cast<size_t>(n);
        // Written as a subtraction because size_ + count could wrap around; size_ is at most
        // capacity_, so this cannot.
        if (count > capacity_ - size_ && !Grow(count)) return 0;
        std::memcpy(static_cast<char *>(data_) + size_, s, count);
        size_ += count;
        return n;
    }

private:
    // Doubles from 4096 until the new bytes fit. With 4000 bytes held and 5000 more to come, 4096
    // leaves 96 and 8192 leaves 4192, so the block becomes 16384. The doubling keeps the number of
    // reallocations low for many small writes.
    bool Grow(size_t more) {
        size_t capacity = capacity_ ? capacity_ : 4096;
        while (capacity - size_ < more) {
            // Without this stop the doubling could wrap around to 0 and the loop would not end.
            if (capacity > SIZE_MAX / 2) return false;
            capacity *= 2;
        }
        // Kept in a separate pointer because a failed realloc leaves the old block alive; data_
        // must go on owning it.
        void *grown = std::realloc(data_, capacity);
        if (!grown) return false;
        data_ = grown;
        capacity_ = capacity;
        return true;
    }
    void *data_ = nullptr;
    size_t size_ = 0, capacity_ = 0;
};

// ---- Options ---------------------------------------------------------------------------------

struct Progress {
    // Carries the caller's callback through the pipeline's single user pointer.
    mwp1_progress_fn fn;
    void *user;
    uint64_t size;  // the document's, as the reading last said
};

// While the output is made after the reading (a package deflated), the whole document has been
// read: the caller hears its size for both numbers.
bool AskProgress(const mwp1::host::ConvertProgress &progress, void *user) {
    // The user pointer is the Progress that Translate registered, not the caller's own; the
    // caller's is p->user. A nonzero answer from the callback becomes true.
    Progress *p = static_cast<Progress *>(user);
    if (progress.stage == mwp1::host::ConvertProgress::Stage::kReading) {
        // Remembered here because the calls after the reading use this number for both arguments.
        p->size = progress.size;
        return p->fn(progress.bytesRead, progress.size, p->user) != 0;
    }
    return p->fn(p->size, p->size, p->user) != 0;
}

// The pipeline's options for `options` (null: the defaults); false with the status in *status
// when they cannot be met.
bool Translate(const mwp1_options *options, int format, mwp1::host::PipelineOptions &pipeline,
               std::string &password, Progress &progress, int *status, std::string *why) {
    // Indexed directly by the format number, so the order must follow the MWP1_FORMAT values, and
    // the range test below must come before the lookup.
    static const mwp1::host::OutputKind kinds[] = {
        mwp1::host::OutputKind::kText, mwp1::host::OutputKind::kHtml, mwp1::host::OutputKind::kRtf,
        mwp1::host::OutputKind::kOdt, mwp1::host::OutputKind::kTrace};
    if (format < 0 || format > MWP1_FORMAT_TRACE) {
        *status = MWP1_ERROR_ARGUMENT;
        *why = "unknown output format " + std::to_string(format);
        return false;
    }
    // A number in range can still name a format this build leaves out. That gets its own status,
    // so a caller can tell it from a wrong number.
    if (!mwp1_has_format(format)) {
        *status = MWP1_ERROR_UNSUPPORTED;
        *why = "this build of mwp1 cannot write OpenDocument";
        return false;
    }
    pipeline.kind = kinds[format];
    mwp1_options defaults;
    mwp1_options_init(&defaults);
    // From here on null options and default options take the same path.
    if (!options) options = &defaults;
    // Tested before any other field is read: a zeroed struct, or one from a shorter definition,
    // may not have the fields below. A larger size is accepted.
    if (options->struct_size < sizeof(mwp1_options)) {
        *status = MWP1_ERROR_ARGUMENT;
        *why = "the options were not set up with mwp1_options_init";
        return false;
    }
    // 0 is refused too, so a struct whose compression was zeroed by hand fails here rather than
    // being taken for the default.
    if (options->compression != -1 && (options->compression < 1 || options->compression > 9)) {
        *status = MWP1_ERROR_ARGUMENT;
        *why = "the compression level is -1 (the library's own) or 1 to 9";
        return false;
    }
    // With -1 the level already in PipelineOptions stands.
    if (options->compression != -1) pipeline.deflateLevel = options->compression;
    pipeline.force = options->force != 0;
    pipeline.stopAtBreaks = options->stop_at_breaks != 0;
    // The pipeline keeps only a pointer, so the string belongs to the caller of Translate and must
    // live until the conversion ends. An empty password still counts as given; only null means
    // none.
    if (options->password) {
        password = mwp1::host::PasswordFromCommandLine(options->password);
        pipeline.password = &password;
    }
    // The separate flag lets an empty title differ from no title.
    if (options->title) {
        pipeline.hasTitle = true;
        pipeline.title = options->title;
    }
    // As with the password, the pipeline points at the caller's Progress, which must outlive the
    // conversion. Without a callback the pipeline's own defaults stay in place.
    if (options->progress) {
        progress = {options->progress, options->progress_user, 0};
        pipeline.progress.callback = &AskProgress;
        pipeline.progress.user = &progress;
    }
    return true;
}

// Where the input comes from: a path, or bytes in memory.
struct Input {
    // A path takes precedence in Convert; data and size are looked at only when it is null.
    const char *path = nullptr;
    const void *data = nullptr;
    size_t size = 0;
};

// The one road for all six conversion entries: options, then filter, then the source. password and
// progress are locals here because pipeline points to them until the conversion returns.
int Convert(const Input &input, int format, std::ostream &out, const mwp1_options *options,
            mwp1_result *result) {
    mwp1::host::PipelineOptions pipeline;
    std::string password, why;
    Progress progress{};
    int status = MWP1_OK;
    // Checked before the filter is loaded, so a wrong argument is reported as such even where no
    // filter can be found.
    if (!Translate(options, format, pipeline, password, progress, &status, &why))
        return Fail(result, status, why);
    const mwp1::host::FilterLibrary *filter = Filter(&why);
    if (!filter) return Fail(result, MWP1_ERROR_NO_FILTER, why);
    if (input.path) {
        // A path names a file: a pipe or device is read as the command reads one it is told
        // to read (the caller chose it).
        pipeline.open.allowSpecial = true;
        return Report(mwp1::host::ConvertFile(*filter, input.path, out, pipeline), result);
    }
    // The bytes are copied into the source, so the input is held twice during the conversion and
    // the caller's block is not referred to afterwards. Size 0 gives an empty source.
    const uint8_t *bytes = static_cast<const uint8_t *>(input.data);
    auto source =
        std::make_shared<mwp1::host::MemoryByteSource>(std::vector<uint8_t>(bytes,
                                                                            bytes + input.size));
    return Report(mwp1::host::ConvertSource(*filter, source, out, pipeline), result);
}

// Null data with size 0 is not caught here: the memory entries replace that null with an empty
// string first, so the callers' second test can mean "no input at all".
bool BadInput(const Input &input) { return !input.path && !input.data && input.size > 0; }

// Runs `body` as one entry of the library: no exception leaves it.
template <typename Body>
int Entry(mwp1_result *result, Body body) {
    // The result is cleared before the body runs, so an early refusal does not leave fields of an
    // earlier conversion in it. The body reports its own failures; the handlers deal only with
    // exceptions.
    try {
        Clear(result);
        return body();
    } catch (const std::bad_alloc &) {
        return Fail(result, MWP1_ERROR_MEMORY, "out of memory: the conversion was abandoned");
    } catch (...) {
        return Fail(result, MWP1_ERROR_FAILED, "the conversion could not be run");
    }
}

// Creates a new empty file beside `path` under a name no other file has, with the permissions
// an ordinary new file gets (0666 less the umask, which mkstemp's 0600 would not give).
bool CreateBeside(const std::string &path, std::string *name) {
    // Shared by all threads, so two conversions to the same path in one process get different
    // names, such as out.rtf.mwp1-1234-0 and out.rtf.mwp1-1234-1.
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        *name = path + ".mwp1-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
        // O_EXCL makes the test for an existing file and the creation one step; a name already in
        // use fails with EEXIST.
        const int fd = ::open(name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            // Only the file is wanted, to hold the name; ToPath opens it again as a stream.
            close(fd);
            return true;
        }
        // Only a taken name is worth another number. Other errors, such as a missing folder, end
        // the search at once, and errno is left for the caller's message.
        if (errno != EEXIST) return false;
    }
    return false;
}

// Converts into a temporary file and renames it to the output path only for MWP1_OK or
// MWP1_DAMAGED. On other statuses the temporary is removed and a file already at the output path
// is left alone.
int ToPath(const Input &input, int format, const char *outputPath, const mwp1_options *options,
           mwp1_result *result) {
    if (!outputPath || BadInput(input) || (!input.path && !input.data))
        return Fail(result, MWP1_ERROR_ARGUMENT, "no input or no output path");
    // Written beside the output under a temporary name and renamed over it once something
    // stands, so that an output of an earlier run is not lost to a refusal.
    std::string temporary;
    // The temporary is in the output's own folder because rename cannot move a file from one file
    // system to another.
    if (!CreateBeside(outputPath, &temporary))
        return Fail(result, MWP1_ERROR_OUTPUT,
                    std::string("cannot create the output: ") + std::strerror(errno));
    // Declared outside the block so that it outlives the stream, which has to be closed before the
    // rename.
    int status;
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        status = out ? Convert(input, format, out, options, result)
                     : Fail(result, MWP1_ERROR_OUTPUT, "cannot open the output");
        // Closed by hand because the last buffered bytes are written here; the destructor would
        // close it too but could not report a full disk.
        out.close();
        // Replaces the status only when the conversion had left output to keep; otherwise its own,
        // earlier reason stands.
        if ((status == MWP1_OK || status == MWP1_DAMAGED) && !out)
            status = Fail(result, MWP1_ERROR_OUTPUT, "cannot write the output");
    }
    // A damaged document still yields output worth keeping, so that status goes on to the rename.
    if (status != MWP1_OK && status != MWP1_DAMAGED) {
        std::remove(temporary.c_str());
        return status;
    }
    if (std::rename(temporary.c_str(), outputPath) != 0) {
        // The text is taken before the remove, which may change errno.
        const std::string why = std::string("cannot write the output: ") + std::strerror(errno);
        std::remove(temporary.c_str());
        return Fail(result, MWP1_ERROR_OUTPUT, why);
    }
    return status;
}

// Collects the output in a MemoryBuffer and hands the block over with its size. Once the arguments
// have passed, both outputs are first set to empty, so an exception leaves the caller with null
// and 0 while the buffer frees what it held.
int ToMemory(const Input &input, int format, void **output, size_t *outputSize,
             const mwp1_options *options, mwp1_result *result) {
    if (!output || !outputSize || BadInput(input) || (!input.path && !input.data))
        return Fail(result, MWP1_ERROR_ARGUMENT, "no input or no place for the output");
    *output = nullptr;
    *outputSize = 0;
    MemoryBuffer buffer;
    std::ostream out(&buffer);
    // The status is not tested before the release below: a failed conversion also gives the caller
    // a block, perhaps of size 0, which must be freed with mwp1_free.
    const int status = Convert(input, format, out, options, result);
    *output = buffer.Release(outputSize);
    if (!*output) return Fail(result, MWP1_ERROR_MEMORY, "out of memory");
    return status;
}

// Pieces already given to the callback cannot be taken back, so after a failure the caller may
// hold part of the output; ToPath has no such case.
int ToCallback(const Input &input, int format, mwp1_write_fn write, void *user,
               const mwp1_options *options, mwp1_result *result) {
    if (!write || BadInput(input) || (!input.path && !input.data))
        return Fail(result, MWP1_ERROR_ARGUMENT, "no input or no write callback");
    CallbackBuffer buffer(write, user);
    std::ostream out(&buffer);
    return Convert(input, format, out, options, result);
}

// ---- Identifying -----------------------------------------------------------------------------

int WrapperOf(mwp1::host::Wrapper wrapper) {
    // Without a default label a compiler can warn about a new wrapper kind that has no case; the
    // return after the switch covers values outside the enumeration.
    switch (wrapper) {
    case mwp1::host::Wrapper::kNone: return MWP1_WRAPPER_NONE;
    case mwp1::host::Wrapper::kMacBinary: return MWP1_WRAPPER_MACBINARY;
    case mwp1::host::Wrapper::kBinHex: return MWP1_WRAPPER_BINHEX;
    case mwp1::host::Wrapper::kAppleSingle: return MWP1_WRAPPER_APPLESINGLE;
    case mwp1::host::Wrapper::kAppleDouble: return MWP1_WRAPPER_APPLEDOUBLE;
    }
    return MWP1_WRAPPER_NONE;
}

// Fills the C record from the opened document and the bid. It counts on IdentifyEntry having
// zeroed the record, since reason_count is used as the running index from 0.
void Describe(const mwp1::host::OpenedDocument &document, const mwp1::host::Bid &bid,
              mwp1_identification *r) {
    r->is_document = bid.isMacWordPerfect1 ? 1 : 0;
    r->score = bid.score;
    Copy(r->verdict, bid.verdict);
    for (const std::string &reason : bid.reasons) {
        // Tested before the copy, so the array is not overrun; further reasons are dropped.
        if (r->reason_count == MWP1_MAX_REASONS) break;
        Copy(r->reasons[r->reason_count++], reason);
    }
    r->wrapper = WrapperOf(document.wrapper);
    r->locked = bid.locked ? 1 : 0;
    Copy(r->unlocked_by, bid.unlockedBy);
    const mwp1::host::MacFileInfo &mac = document.mac;
    r->mac.present = mac.present ? 1 : 0;
    // The Mac strings are converted to UTF-8 before they are cut to the field's length; the two
    // dates are copied as they come.
    Copy(r->mac.name, mwp1::host::MacTextToUtf8(mac.name));
    Copy(r->mac.type, mwp1::host::MacTextToUtf8(mac.type));
    Copy(r->mac.creator, mwp1::host::MacTextToUtf8(mac.creator));
    Copy(r->mac.created, mac.created);
    Copy(r->mac.modified, mac.modified);
}

// Opens the document, asks for the bid and describes both. The return is MWP1_OK even when the
// file is no such document; that answer is in is_document and score.
int Identify(std::shared_ptr<mwp1::host::ByteSource> source, const std::string &path,
             const mwp1::host::OpenOptions &open, const char *password,
             mwp1_identification *result) {
    mwp1::host::OpenedDocument document = mwp1::host::OpenDocument(source, path, open);
    std::string normalized;
    if (password) normalized = mwp1::host::PasswordFromCommandLine(password);
    // Null and an empty password are kept apart: the pointer is passed only if the caller gave a
    // password, even an empty one.
    const mwp1::host::Bid bid = mwp1::host::IdentifyDocument(document, mwp1::host::kBidBytes,
                                                             password ? &normalized : nullptr);
    Describe(document, bid, result);
    return MWP1_OK;
}

template <typename Body>
int IdentifyEntry(mwp1_identification *result, Body body) {
    // Unlike in Entry the result is required, since the answer has no other way out.
    if (!result) return MWP1_ERROR_ARGUMENT;
    try {
        // Describe relies on this zeroing, and after a failure the fields not yet reached read as
        // zero or empty.
        std::memset(result, 0, sizeof *result);
        return body();
    } catch (const std::bad_alloc &) {
        return MWP1_ERROR_MEMORY;
    } catch (...) {
        return MWP1_ERROR_FAILED;
    }
}

}  // namespace

extern "C" {

int mwp1_version(void) { return MWP1_VERSION_NUMBER; }

const char *mwp1_version_string(void) { return MWP1_LIBRARY_VERSION; }

// The texts are string literals: they last as long as the library is loaded and must not be freed.
// Any number without a case gets the default text.
const char *mwp1_strerror(int status) {
    switch (status) {
    case MWP1_OK: return "converted";
    case MWP1_ERROR_ARGUMENT: return "invalid argument";
    case MWP1_ERROR_NO_FILTER: return "the filter module cannot be loaded";
    case MWP1_ERROR_OPEN: return "the input cannot be read";
    case MWP1_ERROR_NOT_DOCUMENT: return "not a Mac WordPerfect 1.0 document";
    case MWP1_ERROR_REFUSED: return "nothing to convert";
    case MWP1_ERROR_LOCKED: return "the document is locked with a password";
    case MWP1_ERROR_PASSWORD: return "the password does not open the document";
    case MWP1_DAMAGED: return "damaged document";
    case MWP1_ERROR_OUTPUT: return "the output cannot be written";
    case MWP1_ERROR_UNSUPPORTED: return "not supported by this build";
    case MWP1_CANCELLED: return "cancelled";
    case MWP1_ERROR_MEMORY: return "out of memory";
    case MWP1_ERROR_FAILED: return "the conversion could not be run";
    default: return "unknown status";
    }
}

int mwp1_has_format(int format) {
    // The one format that depends on how the library was built; the others need only be in range.
    if (format == MWP1_FORMAT_ODT) return MWP1_HAVE_ODT ? 1 : 0;
    return format >= MWP1_FORMAT_TEXT && format <= MWP1_FORMAT_TRACE ? 1 : 0;
}

// Call this before setting any field, since it wipes the whole struct. The zeroed pointers mean no
// password, title or progress callback, and struct_size is what Translate later checks.
void mwp1_options_init(mwp1_options *options) {
    if (!options) return;
    std::memset(options, 0, sizeof *options);
    options->struct_size = sizeof *options;
    options->compression = -1;
}

int mwp1_identify_path(const char *path, const char *password, mwp1_identification *result) {
    if (!path) return MWP1_ERROR_ARGUMENT;
    return IdentifyEntry(result, [&] {
        mwp1::host::OpenOptions open;
        open.allowSpecial = true;
        // The same limit is given to IdentifyDocument in Identify, so what is opened and what the
        // bid looks at should be changed together.
        open.window = mwp1::host::kBidBytes;
        std::string error;
        auto source = mwp1::host::OpenSource(path, open, &error);
        if (!source) {
            // The reason for a failed open is put in verdict, so callers should read it together
            // with the status.
            Copy(result->verdict, error);
            // Both returns of the lambda must have the same type for its result to be deduced; the
            // cast matches the int of Identify.
            return static_cast<int>(MWP1_ERROR_OPEN);
        }
        return Identify(source, path, open, password, result);
    });
}

int mwp1_identify_memory(const void *data, size_t size, const char *password,
                         mwp1_identification *result) {
    // Null is accepted with size 0, which is then identified as an empty input.
    if (!data && size > 0) return MWP1_ERROR_ARGUMENT;
    return IdentifyEntry(result, [&] {
        const uint8_t *bytes = static_cast<const uint8_t *>(data);
        // The smaller of the size and the window. The last argument below is true when bytes were
        // left out, so the source can tell a cut input from a short one.
        const size_t head = size < mwp1::host::kBidBytes ? size : mwp1::host::kBidBytes;
        // The bid reads no further than its window; the rest is not copied.
        auto source =
            std::make_shared<mwp1::host::MemoryByteSource>(std::vector<uint8_t>(bytes,
                                                                                bytes + head),
                                                           head < size);
        mwp1::host::OpenOptions open;
        // Bytes in memory have no folder to look in, so companions is turned off and "-" takes the
        // place of a path.
        open.companions = false;
        return Identify(source, "-", open, password, result);
    });
}

int mwp1_convert_path_to_path(const char *input_path, int format, const char *output_path,
                              const mwp1_options *options, mwp1_result *result) {
    return Entry(result, [&] {
        // Tested inside the body, so that the result has been cleared and also receives the
        // message.
        if (!input_path) return Fail(result, MWP1_ERROR_ARGUMENT, "no input path");
        Input input;
        input.path = input_path;
        return ToPath(input, format, output_path, options, result);
    });
}

int mwp1_convert_path_to_memory(const char *input_path, int format, void **output,
                                size_t *output_size, const mwp1_options *options,
                                mwp1_result *result) {
    return Entry(result, [&] {
        if (!input_path) return Fail(result, MWP1_ERROR_ARGUMENT, "no input path");
        Input input;
        input.path = input_path;
        // Null output pointers are refused in ToMemory, before anything is converted.
        return ToMemory(input, format, output, output_size, options, result);
    });
}

int mwp1_convert_path_to_callback(const char *input_path, int format, mwp1_write_fn write,
                                  void *write_user, const mwp1_options *options,
                                  mwp1_result *result) {
    return Entry(result, [&] {
        if (!input_path) return Fail(result, MWP1_ERROR_ARGUMENT, "no input path");
        Input input;
        input.path = input_path;
        // write_user is not looked at; it goes back to the callback with each piece.
        return ToCallback(input, format, write, write_user, options, result);
    });
}

int mwp1_convert_memory_to_path(const void *input_data, size_t input_size, int format,
                                const char *output_path, const mwp1_options *options,
                                mwp1_result *result) {
    return Entry(result, [&] {
        Input input;
        // Null with size 0 is a valid empty input, so it gets a non-null pointer; otherwise ToPath
        // would take it for no input.
        input.data = input_data ? input_data : "";
        input.size = input_size;
        // With a nonzero size the null is put back, so BadInput refuses it instead of reading past
        // the empty string.
        if (!input_data && input_size > 0) input.data = nullptr;
        return ToPath(input, format, output_path, options, result);
    });
}

int mwp1_convert_memory_to_memory(const void *input_data, size_t input_size, int format,
                                  void **output, size_t *output_size, const mwp1_options *options,
                                  mwp1_result *result) {
    return Entry(result, [&] {
        Input input;
        // The same treatment of null as in mwp1_convert_memory_to_path: empty input passes, and a
        // missing block with a size is refused by ToMemory.
        input.data = input_data ? input_data : "";
        input.size = input_size;
        if (!input_data && input_size > 0) input.data = nullptr;
        return ToMemory(input, format, output, output_size, options, result);
    });
}

int mwp1_convert_memory_to_callback(const void *input_data, size_t input_size, int format,
                                    mwp1_write_fn write, void *write_user,
                                    const mwp1_options *options, mwp1_result *result) {
    return Entry(result, [&] {
        Input input;
        // Must agree with the other two memory entries, so that null with size 0 means the same
        // for each kind of output.
        input.data = input_data ? input_data : "";
        input.size = input_size;
        if (!input_data && input_size > 0) input.data = nullptr;
        return ToCallback(input, format, write, write_user, options, result);
    });
}

// Blocks from ToMemory come from this library's malloc, and a caller linked to another C runtime
// could not free them itself. Null does nothing.
void mwp1_free(void *buffer) { std::free(buffer); }

}  // extern "C"
