/*
 * Turns the -o argument and the list of inputs into a plan in which target i belongs to input i.
 * PlanOutputs drives the rest: it settles standard output first, then chooses between a folder and
 * a single file, and last compares the targets with the inputs. A refusal is said through Complain
 * where it is found, and reaches the caller as an empty optional.
 */
#include "cli/output_plan.h"

#include <sys/stat.h>

#include <map>

#include "cli/console.h"
#include "cli/jobs.h"
#include "cli/output_name.h"
#include "host/source/paths.h"

namespace mwp1::cli {
namespace {

// Several documents on standard output only where they can follow each other on one stream.
std::optional<OutputPlan> PlanStandardOutput(const Conversion &kind, size_t count,
                                             OutputPlan plan) {
    if (count > 1 && !kind.severalToStandardOutput) {
        Complain(std::string("several files make several ") + kind.documents + ": give -o FOLDER/");
        return std::nullopt;
    }
    return plan;
}

// One output per input in the folder; false (said) when two inputs would write one file.
bool NameFolderTargets(const Conversion &kind, const Settings &s, OutputPlan &plan) {
    std::map<std::string, std::string> seen;
    for (size_t i = 0; i < s.files.size(); ++i) {
        plan.targets[i] =
            plan.folder + "/" + OutputName(s.files[i], kind.output().extension, s.files.size());
        // emplace leaves an entry that is already there untouched, so on a clash it->second is the
        // earlier input and the message can name both. With -o out, inputs a/letter.wp and
        // b/letter.wp and the extension .txt, both come to out/letter.wp.txt.
        auto [it, fresh] = seen.emplace(plan.targets[i], s.files[i]);
        if (!fresh) {
            Complain(it->second + " and " + s.files[i] + " would both write " + plan.targets[i]);
            return false;
        }
    }
    return true;
}

// No output may be its own input: it would be replaced before it is read.
bool TargetsAreNoInputs(const Settings &s, const OutputPlan &plan) {
    for (size_t i = 0; i < s.files.size(); ++i) {
        if (SameFile(s.files[i], plan.targets[i])) {
            Complain(plan.targets[i] + ": is the input " + s.files[i] + "; give another output");
            return false;
        }
    }
    return true;
}

}  // namespace

std::string OutputArgument(const Settings &s) { return s.output == "-" ? "" : s.output; }

// stat follows links, so a link to a folder counts as a folder; a path that is missing or cannot
// be examined gives false.
bool IsDirectory(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string OutputName(const std::string &path, const char *extension, size_t count) {
    // Standard input has no file name to borrow, so alone with the extension .txt it becomes
    // stdin.txt.
    const std::string name = path == "-" ? "stdin" : host::FileName(path);
    return OutputNameInFolder(name, extension, count == 1);
}

std::optional<OutputPlan> PlanOutputs(const Conversion &kind, const Settings &s) {
    const size_t count = s.files.size();
    const std::string output = OutputArgument(s);
    OutputPlan plan;
    // The new entries are empty strings, which already mean standard output, so that case needs no
    // further filling in.
    plan.targets.resize(count);
    plan.folder = host::WithoutTrailingSlashes(output);
    // Has to come before output.back() below, which is undefined on an empty string.
    if (output.empty()) return PlanStandardOutput(kind, count, std::move(plan));
    // Looks at the argument as given, since plan.folder has already lost the slash that asks for a
    // folder.
    plan.intoFolder = output.back() == '/' || IsDirectory(output);
    if (count > 1 && !plan.intoFolder) {
        Complain("-o " + output +
                 ": several inputs need an output folder: an existing one, "
                 "or a name ending in / (-o " +
                 output + "/) to make it");
        return std::nullopt;
    }
    if (plan.intoFolder) {
        if (!NameFolderTargets(kind, s, plan)) return std::nullopt;
    } else {
        plan.targets[0] = output;
    }
    if (!TargetsAreNoInputs(s, plan)) return std::nullopt;
    return plan;
}

}  // namespace mwp1::cli
