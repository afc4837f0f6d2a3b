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
#include "host/pipeline.h"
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
    return bid.isMacWordPerfect1 && !bid.locked && document.readable()
               ? host::CountPictures(*document.dataFork)
               : -1;
}

// On a terminal as the messages are: a Mac name in a wrapper may hold control bytes.
void PrintVerdict(const std::string &path, const host::Bid &bid, int pictures) {
    std::cout << ShownName(path) << ": " << host::TerminalText(bid.verdict) << '\n';
    for (const std::string &r : bid.reasons) std::cout << "  " << host::TerminalText(r) << '\n';
    if (pictures > 0) std::cout << "  pictures: " << pictures << '\n';
}

void PrintBid(const Settings &s, const std::string &path, const host::Bid &bid, int pictures,
              host::Wrapper wrapper) {
    if (s.json) {
        host::IdentifyExtras extras;
        extras.pictures = pictures;
        std::cout << host::IdentifyJson(DisplayName(path), bid, wrapper, extras) << '\n';
    } else {
        PrintVerdict(path, bid, pictures);
    }
    std::cout.flush();
}

// What identify asks of the pipeline: the first bytes of any file it can read (a pipe or device
// too with --allow-special), and a bid on whatever Open found, a password's unlocked bytes
// where one is given; nothing is refused by the bid.
host::PipelineOptions PipelineOptionsOf(const Settings &s) {
    host::PipelineOptions options;
    options.open.allowSpecial = s.allowSpecial;
    options.open.window = kBidBytes;
    options.stopRequested = [] { return StopSignal() != 0; };
    return options;
}

host::JudgePolicy PolicyOf(const Settings &s) {
    host::JudgePolicy policy;
    policy.always = true;
    policy.force = true;
    policy.password = s.password.given ? &s.password.password : nullptr;
    return policy;
}

// The verdict on one input, through the pipeline's Open and Judge; whether it is a document.
// False with *stopped set when a signal broke the read off.
bool IdentifyOne(const Settings &s, const std::string &path, bool *stopped) {
    host::OpenedDocument document;
    host::Outcome o;
    if (!host::Open(path, PipelineOptionsOf(s), document, o)) {
        if (o.fault == host::Fault::kInterrupted) {
            *stopped = true;
            return false;
        }
        if (o.fault == host::Fault::kOpen) {
            SayUnreadable(s, path, o.why);
            return false;
        }
    }
    host::Judge(document, PolicyOf(s), o);
    PrintBid(s, path, o.bid, PicturesOf(o.bid, document), document.wrapper);
    return o.bid.isMacWordPerfect1;
}

}  // namespace

int RunIdentify(const Settings &s) {
    int exitCode = kExitOk;
    for (const std::string &path : s.files) {
        if (StopSignal() != 0) break;
        bool stopped = false;
        if (!IdentifyOne(s, path, &stopped)) {
            if (stopped) break;
            exitCode = kExitBadDocument;
        }
    }
    return exitCode;
}

}  // namespace mwp1::cli
