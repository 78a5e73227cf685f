// libFuzzer target of the report loader: each input is a report text loaded
// into a fresh model root, either from memory (as an encoded block's text is,
// always XML) or through a file (as LoadFromFile reads it, XML or JSON by
// its first byte), the first byte of the input choosing.
// After the load the model must hold no placeholder and one top-level node.

#include <TarvelModel/TarvelModel.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
std::string TemporaryPath()
{
    const char* base = std::getenv("TMPDIR");
    return std::string(base && *base ? base : "/tmp") + "/tarvel-fuzz-" + std::to_string(getpid()) + ".xml";
}

void Check(const TarvelNode* root)
{
    const TarvelBasicNode* top = root->GetRoot();
    int count = 0;
    for (TarvelBasicNode* child = top->ScanChildren(nullptr); child; child = top->ScanChildren(child))
    {
        ++count;
        if (child->IsDummy() && child != root)
            __builtin_trap();   // a placeholder outlived the load
    }
    if (count != 1)
        __builtin_trap();
}
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    if (size == 0)
        return 0;
    const int fromFile = data[0] & 1;
    const char* text = reinterpret_cast<const char*>(data + 1);
    const size_t length = size - 1;

    TarvelNode* root = new TarvelNode(2, nullptr);
    root->SetName("Root");
    if (fromFile)
    {
        static const std::string path = TemporaryPath();
        if (FILE* file = std::fopen(path.c_str(), "wb"))
        {
            std::fwrite(text, 1, length, file);
            std::fclose(file);
            root->LoadFromFile(QelUnicodeString(path.c_str()), data[0] & 2);
        }
    }
    else
    {
        QelUnicodeString source;
        source.BuildFromUTF8(text, static_cast<int>(length));
        TarvelXMLHandler* handler = new TarvelXMLHandler();
        handler->ParseStream(TarvelXMLHandler::cSourceInMemory, source, QelUnicodeString("TarvelMemoryNodeReader"),
                             root);
        handler->Release();
    }
    Check(root);
    root->Delete();
    return 0;
}
