// Inputs the loader's fuzzer found, kept as tests. Each file under
// tests/regression/load holds one fuzzer input: its first byte chooses the
// path (bit 0: through a file with LoadFromFile, bit 1: recording suspended;
// otherwise from memory), the rest is the document. Whatever the document,
// the load must leave one top-level node and no placeholder, and everything
// must be freed (the sanitizer build checks that).

#include <TarvelModel/TarvelModel.h>

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
const std::string cInputs = std::string(TARVEL_SOURCE_DIR) + "/tests/regression/load";

std::vector<std::string> Inputs()
{
    std::vector<std::string> names;
    if (DIR* directory = opendir(cInputs.c_str()))
    {
        while (dirent* entry = readdir(directory))
            if (entry->d_name[0] != '.')
                names.push_back(entry->d_name);
        closedir(directory);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs one input as the fuzzer does; answers the number of top-level nodes
// and of placeholders left.
void Replay(const std::string& input, int& topLevel, int& placeholders)
{
    TarvelNode* root = new TarvelNode(2, nullptr);
    root->SetName("Root");
    const int mode = input.empty() ? 0 : static_cast<unsigned char>(input[0]);
    const std::string text = input.empty() ? std::string() : input.substr(1);
    if (mode & 1)
    {
        char path[] = "/tmp/tarvel-regression-XXXXXX";
        int descriptor = mkstemp(path);
        ASSERT_GE(descriptor, 0);
        ASSERT_EQ(static_cast<ssize_t>(text.size()), write(descriptor, text.data(), text.size()));
        close(descriptor);
        root->LoadFromFile(QelUnicodeString(path), mode & 2);
        std::remove(path);
    }
    else
    {
        QelUnicodeString source;
        source.BuildFromUTF8(text.data(), static_cast<int>(text.size()));
        TarvelXMLHandler* handler = new TarvelXMLHandler();
        handler->ParseStream(TarvelXMLHandler::cSourceInMemory, source, QelUnicodeString("TarvelMemoryNodeReader"),
                             root);
        handler->Release();
    }
    topLevel = placeholders = 0;
    const TarvelBasicNode* top = root->GetRoot();
    for (TarvelBasicNode* child = top->ScanChildren(nullptr); child; child = top->ScanChildren(child))
    {
        ++topLevel;
        placeholders += child->IsDummy() ? 1 : 0;
    }
    root->Delete();
}

TEST(LoadRegressions, FuzzerFindsLoadSoundly)
{
    const std::vector<std::string> names = Inputs();
    ASSERT_FALSE(names.empty()) << "no inputs in " << cInputs;
    for (const std::string& name : names)
    {
        int topLevel = -1, placeholders = -1;
        Replay(Slurp(cInputs + "/" + name), topLevel, placeholders);
        EXPECT_EQ(1, topLevel) << name;
        EXPECT_EQ(0, placeholders) << name;
    }
}
}
