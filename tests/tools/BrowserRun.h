// Pages opened in headless Chromium, found on PATH, in a new empty profile
// and without the browser's own network services; the DOM it dumps once the
// page's script has run, and the page's in-page links that lead nowhere, as
// the browser finds them.
#pragma once

#include "ToolRun.h"

#include <cstdlib>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace tooltest
{
// The browser's program: the first of chromium or chromium-browser on PATH;
// "" when there is none.
inline std::string FindChromium()
{
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "");
    std::vector<std::string> list;
    for (std::string folder; std::getline(folders, folder, ':');)
        if (!folder.empty())
            list.push_back(folder);
    for (const char* name : {"chromium", "chromium-browser"})
        for (const std::string& folder : list)
        {
            const std::string program = folder + "/" + name;
            if (access(program.c_str(), X_OK) == 0)
                return program;
        }
    return std::string();
}

// Runs the browser on url with extra (--dump-dom, --screenshot=...), in a
// profile made for this run inside folder.
inline ToolResult RunBrowser(const ToolFolder& folder, const std::string& url, const std::vector<std::string>& extra)
{
    const std::string chromium = FindChromium();
    if (chromium.empty())
        return ToolResult();
    static int profiles = 0;
    const std::string profile = folder.File("profile-" + std::to_string(++profiles));
    std::vector<std::string> args = {"90",
                                     chromium,
                                     "--headless",
                                     "--disable-gpu",
                                     "--disable-quic",
                                     "--no-first-run",
                                     "--disable-background-networking",
                                     "--disable-component-update",
                                     "--disable-sync",
                                     "--user-data-dir=" + profile};
    // The sandbox does not start as root; as any other user it stays on.
    if (geteuid() == 0)
        args.push_back("--no-sandbox");
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(url);
    return RunProgram("/usr/bin/timeout", args);
}

// What the browser made of a page.
struct BrowserPage
{
    std::string dom;        // the DOM once the page's script has run
    long links = 0;         // the page's in-page links (href="#...")
    std::string deadLinks;  // the targets of those that lead nowhere, one per line
    std::string problem;    // why the page could not be checked
};

// Opens a copy of the page at path (with fragment, e.g. "#n-12", after its
// name) that also holds a script of the test's, run after the page's own:
// it looks up the target of every in-page link in the page's DOM.
inline BrowserPage LoadInBrowser(const ToolFolder& folder, const std::string& path,
                                 const std::string& fragment = std::string())
{
    BrowserPage page;
    if (FindChromium().empty())
    {
        page.problem = "no chromium or chromium-browser on PATH";
        return page;
    }
    std::string html = ReadWhole(path);
    const std::size_t end = html.rfind("</body>");
    if (end == std::string::npos)
    {
        page.problem = "the page has no </body>: " + path;
        return page;
    }
    static int copies = 0;
    const std::string copy = folder.File("checked-" + std::to_string(++copies) + ".html");
    html.insert(end, "<script>document.addEventListener('DOMContentLoaded', function () {"
                     "  var links = document.querySelectorAll('a[href^=\"#\"]'), dead = [];"
                     "  for (var i = 0; i < links.length; ++i) {"
                     "    var id = decodeURIComponent(links[i].getAttribute('href').slice(1));"
                     "    if (!document.getElementById(id)) dead.push(id);"
                     "  }"
                     "  var out = document.createElement('pre');"
                     "  out.id = 'link-check';"
                     "  out.textContent = links.length + '\\n' + dead.join('\\n');"
                     "  document.body.appendChild(out);"
                     "});</script>");
    WriteWhole(copy, html);
    ToolResult run = RunBrowser(folder, "file://" + copy + fragment, {"--dump-dom"});
    page.dom = run.out;
    const std::string marker = "<pre id=\"link-check\">";
    const std::size_t at = page.dom.find(marker);
    if (run.status != 0 || at == std::string::npos)
    {
        page.problem = "the browser did not run the page (status " + std::to_string(run.status) + "): " +
                       run.err.substr(run.err.size() > 2000 ? run.err.size() - 2000 : 0);
        return page;
    }
    const std::size_t start = at + marker.size();
    const std::string check = page.dom.substr(start, page.dom.find("</pre>", start) - start);
    const std::size_t newline = check.find('\n');
    page.links = std::atol(check.substr(0, newline).c_str());
    page.deadLinks = newline == std::string::npos ? std::string() : check.substr(newline + 1);
    return page;
}
} // namespace tooltest
