// The validators of the report schemas that the tests run: libxml2's xmllint
// with the XML Schema, and Ajv (the npm packages ajv-draft-04 and
// ajv-formats, installed once per build folder) with the JSON Schema; and the
// private blocks of a report, decoded into files of their own so that they
// are checked as documents too.
#pragma once

#include "../tools/ToolRun.h"

#include <TarvelModel/TarvelModel.h>

#include <fcntl.h>
#include <sys/file.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

namespace schematest
{
using tooltest::RunProgram;
using tooltest::ToolResult;

inline std::string XmlSchema()
{
    return std::string(TARVEL_SOURCE_DIR) + "/resources/schema/TarvelReport.xsd";
}

inline std::string JsonSchema()
{
    return std::string(TARVEL_SOURCE_DIR) + "/resources/schema/TarvelReport.schema.json";
}

// What a validator said about a set of files.
struct Verdict
{
    bool valid = false;
    std::string output;
};

// Files are given to a validator in groups, so that a command line stays
// short.
constexpr std::size_t cFilesPerRun = 200;

// xmllint over files: streaming (no tree, no limit on depth or sizes), with
// the XML Schema.
inline Verdict XmlLint(const std::vector<std::string>& files)
{
    Verdict verdict;
    verdict.valid = true;
    for (std::size_t first = 0; first < files.size(); first += cFilesPerRun)
    {
        std::vector<std::string> args{"--noout", "--stream", "--huge", "--nonet", "--schema", XmlSchema()};
        args.insert(args.end(), files.begin() + first, files.begin() + std::min(files.size(), first + cFilesPerRun));
        ToolResult run = RunProgram("/usr/bin/xmllint", args);
        if (run.status != 0)
        {
            verdict.valid = false;
            // Its "FILE validates" lines are left out.
            std::string kept;
            std::size_t start = 0;
            while (start < run.err.size())
            {
                std::size_t end = run.err.find('\n', start);
                if (end == std::string::npos)
                    end = run.err.size();
                const std::string line = run.err.substr(start, end - start);
                if (line.size() < 10 || line.compare(line.size() - 10, 10, " validates") != 0)
                    kept += line + "\n";
                start = end + 1;
            }
            verdict.output += kept.empty() ? "xmllint exit " + std::to_string(run.status) + "\n" : kept;
        }
    }
    return verdict;
}

// The npm packages of Ajv, installed into the build folder when missing;
// false with the reason.
inline bool AjvReady(std::string& reason)
{
    const std::string folder = std::string(TARVEL_BINARY_DIR) + "/ajv";
    std::filesystem::create_directories(folder);
    // Tests run in parallel: one installs while the others wait.
    const int lock = open((folder + "/.install-lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (lock < 0 || flock(lock, LOCK_EX) != 0)
    {
        reason = "cannot lock " + folder;
        return false;
    }
    const std::string modules = folder + "/node_modules";
    bool ready = std::filesystem::exists(modules + "/ajv-draft-04/package.json") &&
                 std::filesystem::exists(modules + "/ajv-formats/package.json");
    if (!ready)
    {
        ToolResult install = RunProgram("/bin/sh", {"-c", "npm install --no-audit --no-fund --prefix '" + folder +
                                                              "' ajv@8 ajv-draft-04@1 ajv-formats@2 2>&1"});
        ready = install.status == 0 && std::filesystem::exists(modules + "/ajv-draft-04/package.json");
        if (!ready)
            reason = "npm could not install ajv-draft-04 and ajv-formats (status " + std::to_string(install.status) +
                     "): " + install.out + install.err;
    }
    close(lock);
    return ready;
}

// Ajv (draft-04, every error, strict about the schema itself) over files.
// For each file that does not validate: the places of its errors, the
// deepest first, each with the first error found there.
inline Verdict Ajv(const std::vector<std::string>& files)
{
    Verdict verdict;
    std::string reason;
    if (!AjvReady(reason))
    {
        verdict.output = reason;
        return verdict;
    }
    const std::string script = std::string(TARVEL_BINARY_DIR) + "/ajv/check.js";
    static const char* const cScript = R"JS(
const path = require('path');
const fs = require('fs');
const modules = path.join(__dirname, 'node_modules');
const Ajv = require(path.join(modules, 'ajv-draft-04'));
const addFormats = require(path.join(modules, 'ajv-formats'));
const warnings = [];
const logger = {log: () => {}, warn: (m) => warnings.push(String(m)), error: (m) => warnings.push(String(m))};
const ajv = new Ajv({allErrors: true, strictTypes: true, strictTuples: true, allowUnionTypes: true, logger});
addFormats(ajv);
const validate = ajv.compile(JSON.parse(fs.readFileSync(process.argv[2], 'utf8')));
let failed = warnings.length > 0;
for (const w of warnings) console.log('schema: ' + w);
for (const file of process.argv.slice(3)) {
  let doc;
  try { doc = JSON.parse(fs.readFileSync(file, 'utf8')); }
  catch (e) { console.log(file + ': not JSON: ' + e.message); failed = true; continue; }
  if (validate(doc)) continue;
  failed = true;
  // One line per place, the deepest first: the first error said there.
  const errors = validate.errors.slice().sort((a, b) => b.instancePath.split('/').length - a.instancePath.split('/').length);
  const places = new Map();
  for (const e of errors)
    if (!places.has(e.instancePath)) places.set(e.instancePath, e.message + ' (' + e.schemaPath + ')');
  let shown = 0;
  for (const [place, said] of places)
    if (shown++ < 20) console.log(file + ': ' + (place || '/') + ': ' + said);
}
process.exit(failed ? 1 : 0);
)JS";
    if (tooltest::ReadWhole(script) != cScript)
    {
        // Tests run in parallel: each puts the whole script in place at once.
        const std::string part = script + "." + std::to_string(static_cast<long>(getpid()));
        tooltest::WriteWhole(part, cScript);
        std::filesystem::rename(part, script);
    }
    verdict.valid = true;
    for (std::size_t first = 0; first < files.size(); first += cFilesPerRun)
    {
        std::vector<std::string> args{"node", script, JsonSchema()};
        args.insert(args.end(), files.begin() + first, files.begin() + std::min(files.size(), first + cFilesPerRun));
        ToolResult run = RunProgram("/usr/bin/env", args);
        if (run.status != 0)
        {
            verdict.valid = false;
            verdict.output += run.out + run.err;
        }
    }
    return verdict;
}

// The private blocks of the report at path (XML "Data" elements or JSON
// "Data" objects, as the writers write them), each decoded into a file of
// folder; their paths. A block that does not decode gives a file that says
// so, which no validator takes.
inline std::vector<std::string> DecodedBlocks(const std::string& path, const std::string& folder)
{
    static const std::regex xmlBlock("<Data encoding=\"1\" value=\"([^\"]*)\"");
    static const std::regex jsonBlock("\\{\"class\":\"Data\",\"encoding\":\"1\",\"value\":\"([^\"]*)\"");
    const std::string text = tooltest::ReadWhole(path);
    std::vector<std::string> files;
    for (const std::regex* form : {&xmlBlock, &jsonBlock})
        for (auto it = std::sregex_iterator(text.begin(), text.end(), *form); it != std::sregex_iterator(); ++it)
        {
            std::string encoded = (*it)[1].str();
            // In a JSON string the writer escapes "/" as "\/".
            if (form == &jsonBlock)
                encoded = std::regex_replace(encoded, std::regex("\\\\/"), "/");
            QelUnicodeString block;
            block.BuildFromUTF8(encoded.data(), static_cast<int>(encoded.size()));
            const bool decoded = TarvelStreamBuffer::DecodeStream(TarvelStreamBuffer::cCompressedBase64, block) == 0;
            const std::string file = folder + "/block-" + std::to_string(files.size()) + "-" +
                                     std::filesystem::path(path).filename().string() + ".xml";
            tooltest::WriteWhole(file, decoded ? block.UTF8() : std::string("not a block"));
            files.push_back(file);
        }
    return files;
}

// The element names of the report vocabulary.
inline bool IsReportElement(const std::string& name)
{
    static const char* const names[] = {"Node", "Set", "Execution", "Engine", "DataSource", "OptionSet",
                                        "Notification", "BaseObject", "Object", "Mapping", "ClassObject", "Basic",
                                        "Metric", "Option", "Attribute", "Enum", "ClassAttr", "Transaction", "Data"};
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

// The deepest nesting of objects in a JSON text.
inline int JsonDepth(const std::string& text)
{
    int depth = 0, deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (inString)
        {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        }
        else if (c == '"')
            inString = true;
        else if (c == '{')
            deepest = std::max(deepest, ++depth);
        else if (c == '}')
            --depth;
    }
    return deepest;
}

inline bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Checks reports (XML and JSON, told apart by their extension, and the
// private blocks of each) with both validators; "" when all validate, else
// what the validators said.
inline std::string CheckReports(const std::vector<std::string>& reports, const std::string& blockFolder)
{
    std::vector<std::string> xml, json;
    for (const std::string& report : reports)
    {
        (EndsWith(report, ".json") ? json : xml).push_back(report);
        const std::vector<std::string> blocks = DecodedBlocks(report, blockFolder);
        xml.insert(xml.end(), blocks.begin(), blocks.end());
    }
    std::string said;
    if (!xml.empty())
    {
        const Verdict verdict = XmlLint(xml);
        if (!verdict.valid)
            said += verdict.output;
    }
    if (!json.empty())
    {
        const Verdict verdict = Ajv(json);
        if (!verdict.valid)
            said += verdict.output;
    }
    return said;
}
} // namespace schematest

