// Runs tarvel-report as a child process and captures what it gives back: the
// exit status and everything it wrote on standard output and standard error.
// The tests of the tool share it; TARVEL_REPORT_TOOL names the built program.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <poll.h>
#include <regex>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace tooltest
{
// What one run of a program gave.
struct ToolResult
{
    int status = -1;    // exit status; 128 + signal when killed by a signal; -1 when it did not start
    std::string out;    // standard output
    std::string err;    // standard error
};

// Runs program with args (args[0] is not the program name), standard input
// reading stdinText, and waits for it to end.
inline ToolResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                             const std::string& stdinText = std::string())
{
    ToolResult result;
    int in[2], out[2], err[2];
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0)
        return result;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
        posix_spawn_file_actions_addclose(&actions, fd);

    std::vector<std::string> words;
    words.push_back(program);
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(&word[0]);
    argv.push_back(nullptr);

    pid_t pid = 0;
    int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    close(err[1]);
    if (spawned != 0)
    {
        close(in[1]);
        close(out[0]);
        close(err[0]);
        return result;
    }

    // Feed standard input and drain both outputs together, so that a child
    // filling one pipe never waits on the test reading the other.
    signal(SIGPIPE, SIG_IGN);
    size_t fed = 0;
    int inFd = in[1];
    if (stdinText.empty())
    {
        close(inFd);
        inFd = -1;
    }
    bool outOpen = true, errOpen = true;
    char buffer[65536];
    while (outOpen || errOpen)
    {
        pollfd fds[3];
        int count = 0;
        int outAt = -1, errAt = -1, inAt = -1;
        if (outOpen)
        {
            fds[count] = {out[0], POLLIN, 0};
            outAt = count++;
        }
        if (errOpen)
        {
            fds[count] = {err[0], POLLIN, 0};
            errAt = count++;
        }
        if (inFd >= 0)
        {
            fds[count] = {inFd, POLLOUT, 0};
            inAt = count++;
        }
        if (poll(fds, static_cast<nfds_t>(count), -1) < 0)
            break;
        auto drain = [&](int at, int fd, bool& open, std::string& into) {
            if (at < 0 || !(fds[at].revents & (POLLIN | POLLHUP | POLLERR)))
                return;
            ssize_t got = read(fd, buffer, sizeof buffer);
            if (got <= 0)
                open = false;
            else
                into.append(buffer, static_cast<size_t>(got));
        };
        drain(outAt, out[0], outOpen, result.out);
        drain(errAt, err[0], errOpen, result.err);
        if (inAt >= 0 && (fds[inAt].revents & (POLLOUT | POLLERR | POLLHUP)))
        {
            ssize_t put = write(inFd, stdinText.data() + fed, stdinText.size() - fed);
            if (put > 0)
                fed += static_cast<size_t>(put);
            if (put <= 0 || fed == stdinText.size())
            {
                close(inFd);
                inFd = -1;
            }
        }
    }
    if (inFd >= 0)
        close(inFd);
    close(out[0]);
    close(err[0]);

    int wstatus = 0;
    if (waitpid(pid, &wstatus, 0) == pid)
    {
        if (WIFEXITED(wstatus))
            result.status = WEXITSTATUS(wstatus);
        else if (WIFSIGNALED(wstatus))
            result.status = 128 + WTERMSIG(wstatus);
    }
    return result;
}

// Runs tarvel-report with args, e.g. RunTool({"summary", "run.xml"}).
inline ToolResult RunTool(const std::vector<std::string>& args, const std::string& stdinText = std::string())
{
    return RunProgram(TARVEL_REPORT_TOOL, args, stdinText);
}

// A fresh folder for a test's files, removed with everything in it at the end.
class ToolFolder
{
  public:
    ToolFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tarvel-tool-XXXXXX").string();
        if (mkdtemp(&pattern[0]))
            _path = pattern;
    }
    ToolFolder(const ToolFolder&) = delete;
    ToolFolder& operator=(const ToolFolder&) = delete;
    ~ToolFolder()
    {
        std::error_code ignored;
        if (!_path.empty())
            std::filesystem::remove_all(_path, ignored);
    }

    const std::string& Path() const { return _path; }
    // The path of name inside the folder.
    std::string File(const std::string& name) const { return _path + "/" + name; }

  private:
    std::string _path;
};

// The whole content of a file; empty when it cannot be read.
inline std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The lines of text, without their line ends.
inline std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Writes text to path, replacing what was there.
inline bool WriteWhole(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

// How often the regular expression pattern occurs in text.
inline long Occurrences(const std::string& text, const std::string& pattern)
{
    const std::regex expression(pattern);
    return std::distance(std::sregex_iterator(text.begin(), text.end(), expression), std::sregex_iterator());
}

// The reports of the sample client (examples/transfer_report) in a folder of
// their own; problem says why they are missing. A test program keeps one
// for all its tests: Write is called once, from the holder's constructor.
class SampleClientReports
{
  public:
    std::string xml, json, problem;

  protected:
    void Write()
    {
        const std::string client = std::string(TARVEL_BINARY_DIR) + "/examples/transfer_report";
        ToolResult run = RunProgram(client, {folder.Path()});
        xml = folder.File("transfer_report.xml");
        json = folder.File("transfer_report.json");
        if (run.status != 0 || ReadWhole(xml).empty())
            problem = "the sample client " + client + " did not write its report (status " +
                      std::to_string(run.status) + "): " + run.err;
    }
    ToolFolder folder;
};
} // namespace tooltest
