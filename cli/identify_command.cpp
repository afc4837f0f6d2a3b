#include "cli/identify_command.h"

#include <iostream>
#include <memory>
#include <string>

#include "cli/console.h"
#include "cli/jobs.h"
#include "cli/signals.h"
#include "host/bid/identify.h"
#include "host/bid/identify_json.h"
#include "host/open_document.h"
#include "host/pict/picture_count.h"
#include "host/text/json_string.h"

namespace mwp1::cli {
namespace {

// A file that cannot be read: said on standard error, as by the other subcommands, and with
// --json its own object {"file":...,"error":...} in its place among the verdicts.
void SayUnreadable(const Settings &s, const std::string &path, const std::string &error) {
    Complain(ShownName(path) + ": " + error);
    if (s.json) std::cout << host::IdentifyErrorJson(DisplayName(path), error) << '\n';
    std::cout.flush();
}

// The pictures of a document that is not locked (a locked one's codes are unreadable without
// its password); -1 where they are not counted.
int PicturesOf(const host::Bid &bid, const host::OpenedDocument &document) {
    return bid.isMacWordPerfect1 && !bid.locked && document.dataFork
               ? host::CountPictures(*document.dataFork)
               : -1;
}

// On a terminal as the messages are: a Mac name in a wrapper may hold control bytes.
void PrintVerdict(const std::string &path, const host::Bid &bid, int pictures) {
    std::cout << ShownName(path) << ": " << host::TerminalText(bid.verdict) << '\n';
    for (const std::string &r : bid.reasons) std::cout << "  " << host::TerminalText(r) << '\n';
    if (pictures > 0) std::cout << "  pictures: " << pictures << '\n';
}

// The verdict on one input that could be read; whether it is a document.
bool JudgeOne(const Settings &s, const std::string &path, std::shared_ptr<host::ByteSource> source,
              const host::OpenOptions &open) {
    host::OpenedDocument document = host::OpenDocument(std::move(source), path, open);
    const host::Bid bid = host::IdentifyDocument(document, kBidBytes,
                                                 s.password.given ? &s.password.password : nullptr);
    const int pictures = PicturesOf(bid, document);
    if (s.json) {
        host::IdentifyExtras extras;
        extras.pictures = pictures;
        std::cout << host::IdentifyJson(DisplayName(path), bid, document.wrapper, extras) << '\n';
    } else {
        PrintVerdict(path, bid, pictures);
    }
    std::cout.flush();
    return bid.isMacWordPerfect1;
}

}  // namespace

int RunIdentify(const Settings &s) {
    int exitCode = kExitOk;
    host::OpenOptions open;
    open.allowSpecial = s.allowSpecial;
    open.window = kBidBytes;
    for (const std::string &path : s.files) {
        if (StopSignal() != 0) break;
        std::string error;
        std::shared_ptr<host::ByteSource> source = host::OpenSource(path, open, &error);
        if (!source) {
            if (StopSignal() != 0) break;  // the read was broken off, not refused
            SayUnreadable(s, path, error);
            exitCode = kExitBadDocument;
            continue;
        }
        if (!JudgeOne(s, path, std::move(source), open)) exitCode = kExitBadDocument;
    }
    return exitCode;
}

}  // namespace mwp1::cli
