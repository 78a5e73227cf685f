// tarvel-report replay: rebuilds a model from the journal that a transaction
// keeps on disk (NAME_0.xml, the snapshot, then NAME_1.xml, NAME_2.xml, ...
// one partial file per closing) and saves it: the way back after a run that
// crashed.

#include "Commands.h"
#include "Common.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <cstdio>
#include <dirent.h>
#include <map>
#include <memory>
#include <string>

namespace tarvel_report
{
namespace
{
struct ReplayOptions
{
    std::string directory;
    std::string name;
    std::string out;
    std::string filter;
    bool quiet = false;
};

// The journal files of name in directory, by number; false when the folder
// cannot be listed.
bool JournalFiles(const std::string& directory, const std::string& name, std::map<long, std::string>& files,
                  std::string& error)
{
    DIR* folder = opendir(directory.c_str());
    if (!folder)
    {
        error = std::strerror(errno);
        return false;
    }
    const std::string prefix = name + "_";
    const std::string extension = ".xml";
    while (dirent* entry = readdir(folder))
    {
        const std::string file = entry->d_name;
        if (file.size() <= prefix.size() + extension.size() || file.compare(0, prefix.size(), prefix) != 0 ||
            file.compare(file.size() - extension.size(), extension.size(), extension) != 0)
            continue;
        const std::string number = file.substr(prefix.size(), file.size() - prefix.size() - extension.size());
        // The journal writes its numbers in plain decimal: "run_01.xml" is
        // not one of its files.
        bool digits = number.size() <= 9 && (number.size() == 1 || number[0] != '0');
        for (const char c : number)
            digits = digits && std::isdigit(static_cast<unsigned char>(c));
        if (digits)
            files[std::stol(number)] = file;
    }
    closedir(folder);
    return true;
}
} // namespace

void AddReplayCommand(CLI::App& app, int& status)
{
    auto options = std::make_shared<ReplayOptions>();
    CLI::App* command = app.add_subcommand("replay", "Rebuild a model from a transaction journal and save it");
    command->footer(
        "Loads DIRECTORY/NAME_0.xml, the snapshot, then every partial file NAME_<n>.xml in the order of the\n"
        "numbers, and saves the model to OUT (.xml or .json). A missing number between two partial files or a\n"
        "partial file that cannot be read stops the replay there; what was replayed is saved all the same.\n\n"
        "Example:\n  tarvel-report replay /var/run/journal nightly -o recovered.xml\n\n"
        "Exit status: 0 the whole journal replayed, 1 replay stopped early (OUT still written), 2 error.");
    command->add_option("DIRECTORY", options->directory, "Folder holding the journal files")->required();
    command->add_option("NAME", options->name, "Base name of the journal files")->required();
    AddOutputOptions(command, options->out, options->filter);
    AddQuietOption(command, options->quiet);
    command->callback([options, &status]() {
        status = cExitError;
        int filter = TarvelBasicNode::EverythingFilter;
        if (!CheckOutputOptions(options->out, options->filter, filter))
            return;
        std::map<long, std::string> files;
        std::string error;
        if (!JournalFiles(options->directory, options->name, files, error))
        {
            PrintError(options->directory, error);
            return;
        }
        const std::string snapshot = options->name + "_0.xml";
        if (files.empty() || files.begin()->first != 0)
        {
            PrintError(options->directory + "/" + snapshot, "no snapshot: the journal cannot be replayed");
            return;
        }

        LoadedReport model;
        bool unreadable = false;
        TarvelNode* root = nullptr;
        {
            const std::string path = options->directory + "/" + snapshot;
            // A snapshot that is not sound would leave half a model: nothing
            // is replayed onto it.
            if (!LoadReportOrSay(model, path, options->quiet))
                return;
            root = model.Root();
        }

        // Each partial file holds the changes of one opening of the
        // transaction, so each needs all those before it: the replay stops at
        // the first one missing or unreadable. The number of the first
        // partial file is the order of the opening after the snapshot, which
        // the snapshot does not record: only gaps after it are seen.
        long replayed = 0;
        long previous = -1;
        bool complete = true;
        uint64_t journalBytes = FileSize(options->directory + "/" + snapshot);
        for (auto it = std::next(files.begin()); it != files.end(); ++it)
        {
            const std::string path = options->directory + "/" + it->second;
            if (previous > 0 && it->first != previous + 1)
            {
                PrintError(options->directory + "/" + options->name + "_" + std::to_string(previous + 1) + ".xml",
                           "missing: the journal has a gap; replay stopped after " + files[previous]);
                complete = false;
                break;
            }
            std::string problem;
            if (!CheckXmlDocument(path, problem))
            {
                PrintError(path, problem + "; replay stopped before this file");
                complete = false;
                break;
            }
            if (!LoadReportInto(root, path, error, options->quiet, unreadable))
            {
                PrintError(path, error + "; replay stopped at this file");
                complete = false;
                break;
            }
            journalBytes += FileSize(path);
            ++replayed;
            previous = it->first;
        }

        if (!SaveReportFile(root, options->out, filter, DefaultStyleSheet(), options->quiet, journalBytes, error))
        {
            PrintError(options->out, error);
            return;
        }
        std::printf("replayed %s and %ld partial file%s into %s\n", snapshot.c_str(), replayed,
                    replayed == 1 ? "" : "s", options->out.c_str());
        status = complete ? cExitOk : cExitNo;
    });
}
} // namespace tarvel_report
