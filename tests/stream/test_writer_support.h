#ifndef TEST_WRITER_SUPPORT_H
#define TEST_WRITER_SUPPORT_H

// Helpers shared by the buffer and writer tests: a scratch directory, file
// reading, an XML reader over expat and a JSON check by Python's parser.

#include <expat.h>
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace TarvelTest
{

// A fresh directory under the build tree, removed with its files at the end.
class ScratchDirectory
{
public:
    ScratchDirectory()
    {
        std::string pattern = std::string(TARVEL_BINARY_DIR) + "/stream_scratch_XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back(0);
        if (mkdtemp(name.data()) != nullptr)
            Path = name.data();
    }
    ~ScratchDirectory()
    {
        for (const std::string& entry : Entries())
            unlink((Path + "/" + entry).c_str());
        rmdir(Path.c_str());
    }
    std::string File(const std::string& name) const { return Path + "/" + name; }
    // Names in the directory, "." and ".." left out, sorted.
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        if (DIR* d = opendir(Path.c_str()))
        {
            while (dirent* e = readdir(d))
            {
                std::string n = e->d_name;
                if (n != "." && n != "..")
                    names.push_back(n);
            }
            closedir(d);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string Path;
};

inline bool FileExists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// What expat reports of a document: "<name" with " attr=value" pairs for
// start tags, "</name" for end tags, "!text" for comments and "?target data"
// for processing instructions, in document order.
struct XmlReading
{
    bool WellFormed = false;
    std::string Error;
    std::vector<std::string> Events;
};

inline XmlReading ReadXml(const std::string& text)
{
    XmlReading reading;
    XML_Parser parser = XML_ParserCreate("UTF-8");
    XML_SetUserData(parser, &reading);
    XML_SetElementHandler(
        parser,
        [](void* data, const XML_Char* name, const XML_Char** attributes) {
            std::string event = std::string("<") + name;
            for (int i = 0; attributes[i] != nullptr; i += 2)
                event += std::string(" ") + attributes[i] + "=" + attributes[i + 1];
            static_cast<XmlReading*>(data)->Events.push_back(event);
        },
        [](void* data, const XML_Char* name) {
            static_cast<XmlReading*>(data)->Events.push_back(std::string("</") + name);
        });
    XML_SetCommentHandler(parser, [](void* data, const XML_Char* comment) {
        static_cast<XmlReading*>(data)->Events.push_back(std::string("!") + comment);
    });
    XML_SetProcessingInstructionHandler(parser, [](void* data, const XML_Char* target, const XML_Char* body) {
        static_cast<XmlReading*>(data)->Events.push_back(std::string("?") + target + " " + body);
    });
    if (XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1) == XML_STATUS_OK)
        reading.WellFormed = true;
    else
        reading.Error = std::string(XML_ErrorString(XML_GetErrorCode(parser))) + " at line " +
                        std::to_string(XML_GetCurrentLineNumber(parser)) + " column " +
                        std::to_string(XML_GetCurrentColumnNumber(parser));
    XML_ParserFree(parser);
    return reading;
}

// Parses a JSON document with Python's strict parser. On success the answer
// is true and strings gets, one per line, the hex of the UTF-8 bytes of every
// string of the document (member names and values) in document order;
// otherwise error gets the parser's message.
inline bool ReadJson(const std::string& text, std::vector<std::string>& strings, std::string& error)
{
    char directory[] = "/tmp/tarvel_json_XXXXXX";
    if (mkdtemp(directory) == nullptr)
    {
        error = "no scratch directory";
        return false;
    }
    const std::string base = directory;
    WriteFile(base + "/in.json", text);
    WriteFile(base + "/check.py",
              "import json, sys\n"
              "out = []\n"
              "def walk(v):\n"
              "    if isinstance(v, str): out.append(v.encode('utf-8', 'surrogatepass').hex())\n"
              "    elif isinstance(v, dict):\n"
              "        for k, x in v.items(): out.append(k.encode('utf-8', 'surrogatepass').hex()); walk(x)\n"
              "    elif isinstance(v, list):\n"
              "        for x in v: walk(x)\n"
              "try:\n"
              "    with open(sys.argv[1], encoding='utf-8') as f: walk(json.load(f))\n"
              "except Exception as e:\n"
              "    open(sys.argv[2], 'w').write('ERROR ' + str(e)); sys.exit(1)\n"
              "open(sys.argv[2], 'w').write('\\n'.join(out))\n");
    const std::string command =
        "python3 " + base + "/check.py " + base + "/in.json " + base + "/out.txt > /dev/null 2>&1";
    const int status = std::system(command.c_str());
    const std::string output = ReadFile(base + "/out.txt");
    unlink((base + "/in.json").c_str());
    unlink((base + "/check.py").c_str());
    unlink((base + "/out.txt").c_str());
    rmdir(base.c_str());
    strings.clear();
    if (status != 0)
    {
        error = output.empty() ? "python3 did not run" : output;
        return false;
    }
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
        strings.push_back(line);
    return true;
}

inline std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes)
    {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

} // namespace TarvelTest

#endif
