/*
 * Extracts the pictures of each input into files of their own and prints the names of those that
 * stand. RunPictures makes the folder, then runs ConvertOne once per input with a fresh
 * PictureFiles as the sink; the sink writes each picture as it arrives and keeps the names and the
 * first failure, which are reported once the conversion returns. A failing document or picture
 * sets the exit status but does not stop the inputs after it.
 */
#include "cli/pictures.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "host/source/paths.h"
#include "host/pict/pict_reader.h"

namespace mwp1::cli {
namespace {

// Writes each picture it hears of as FOLDER/NAME.N.pict.
class PictureFiles : public host::DocumentSink {
public:
    PictureFiles(std::string stem, const OutputPolicy &policy)
        : stem_(std::move(stem)), policy_(policy) {}

    void OnPicture(const host::PictureInfo &info, const uint8_t *data, size_t size) override {
        // With the stem out/letter, picture 2 goes to out/letter.2.pict.
        const std::string target = stem_ + "." + std::to_string(info.number) + ".pict";
        // The false turns off writing in place, so a link or device at this name is not written
        // through.
        OutputFile file(target, policy_, false);
        if (!file.opened()) {
            Fail(file.error());
            return;
        }
        static const char kHeader[host::pict::kPictFileHeaderBytes] = {};
        file.stream().write(kHeader, sizeof kHeader);
        file.stream().write(reinterpret_cast<const char *>(data),
                            static_cast<std::streamsize>(size));
        // The writes above are not checked one by one: Commit returns false if any of them failed,
        // and also when the file at the target may not be replaced.
        if (!file.Commit(true)) {
            Fail(file.error());
            return;
        }
        // Added only after Commit, so a name that is printed belongs to a finished file.
        written_.push_back(target);
    }

    const std::vector<std::string> &written() const { return written_; }
    const std::string &failure() const { return failure_; }

private:
    // The callback returns nothing, so a failure is kept here for RunPictures to find. Only the
    // first is kept: one line per document, however many pictures fail.
    void Fail(const std::string &why) {
        if (failure_.empty()) failure_ = why;
    }
    std::string stem_;
    OutputPolicy policy_;
    std::vector<std::string> written_;
    std::string failure_;
};

std::string Stem(const std::string &input) {
    std::string base = input == "-" ? "stdin" : host::FileName(input);
    const size_t dot = base.find_last_of('.');
    // Only the last extension goes, and a leading dot is no extension: a.b.wp gives a.b, and
    // .profile stays whole.
    if (dot != std::string::npos && dot > 0) base.erase(dot);
    return base;
}

bool IsFolder(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

int RunPictures(const host::FilterLibrary &filter, const PicturesRequest &request) {
    const std::string folder = host::WithoutTrailingSlashes(request.folder);
    // Making the folder first and accepting EEXIST leaves no gap between a check and the making.
    // mkdir makes the last part only, so the parent must exist.
    if (mkdir(folder.c_str(), 0777) != 0 && !(errno == EEXIST && IsFolder(folder))) {
        std::cerr << "mwp1: " << folder
                  << ": cannot make the output folder: " << std::strerror(errno) << '\n';
        return kExitBadDocument;
    }
    int status = kExitOk;
    for (const std::string &path : request.files) {
        PictureFiles files(folder + "/" + Stem(path), request.policy);
        // A copy for each document, because pictureSink points at a local that ends with this pass
        // of the loop.
        JobOptions options = request.options;
        options.mode = Mode::kPictures;
        options.pictureSink = &files;
        OutputBuffer nothing;  // the conversion itself writes no output
        std::ostream out(&nothing);
        const JobOutcome outcome = ConvertOne(filter, path, out, options);
        // Printed even when the conversion failed, since the pictures written before the failure
        // remain in the folder.
        for (const std::string &written : files.written()) std::cout << written << '\n';
        if (outcome.exitCode != kExitOk) {
            if (!outcome.message.empty()) std::cerr << "mwp1: " << outcome.message << '\n';
            status = kExitBadDocument;
        }
        // Checked apart from the outcome, as the sink has no way to hand its failure to the
        // conversion.
        if (!files.failure().empty()) {
            std::cerr << "mwp1: " << files.failure() << '\n';
            status = kExitBadDocument;
        }
    }
    return status;
}

}  // namespace mwp1::cli
