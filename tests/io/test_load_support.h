#ifndef TARVEL_TEST_LOAD_SUPPORT_H
#define TARVEL_TEST_LOAD_SUPPORT_H

// Shared helpers of the loader tests: a private temporary folder, report
// texts written to files, fresh model roots and a compact picture of a tree.

#include <TarvelModel/TarvelModel.h>

#include "../foundation/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ftw.h>
#include <sstream>
#include <string>
#include <unistd.h>
#include <zlib.h>

namespace loadtest
{
class Folder
{
public:
    Folder()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/tarvel-load-XXXXXX";
        if (mkdtemp(&pattern[0]))
            _path = pattern;
    }
    ~Folder()
    {
        if (!_path.empty())
            nftw(_path.c_str(), &Folder::_remove, 16, FTW_DEPTH | FTW_PHYS);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    std::string File(const std::string& name) const { return _path + "/" + name; }
    std::string Write(const std::string& name, const std::string& text) const
    {
        std::string path = File(name);
        std::ofstream out(path, std::ios::binary);
        out << text;
        return path;
    }

private:
    static int _remove(const char* path, const struct stat*, int, struct FTW*)
    {
        return ::remove(path);
    }
    std::string _path;
};

// A model root "Root" alone under a transaction of its own (instance id 1).
inline TarvelNode* FreshRoot()
{
    TarvelNode* root = new TarvelNode(2, nullptr);
    root->SetName("Root");
    return root;
}

inline int IdOf(const TarvelBasicNode* node)
{
    int id = 0;
    node->GetInstanceId(id);
    return id;
}

// Loads a report text into target through a file; LoadFromFile's answer.
inline int LoadText(const Folder& folder, TarvelNode* target, const std::string& xml, int suspend = 0)
{
    static int counter = 0;
    std::string path = folder.Write("doc" + std::to_string(++counter) + ".xml", xml);
    return target->LoadFromFile(QelUnicodeString(path.c_str()), suspend);
}

// The element text of a document: the header lines the tests do not write.
inline std::string Doc(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + body;
}

// A picture of the named subtree: Type:Name(children...), children in order.
inline std::string Picture(const TarvelBasicNode* node)
{
    std::string text = node->GetType() == TarvelBasicNode::NodeCode
                           ? std::string("Node")
                           : std::string(TarvelBasicNode::GetTypeName(node->GetType()).CastToCharPtr());
    text += ":";
    text += node->GetName().CastToCharPtr();
    std::string inner;
    for (TarvelBasicNode* child = node->ScanChildren(nullptr); child; child = node->ScanChildren(child))
        inner += (inner.empty() ? "" : ",") + Picture(child);
    if (!inner.empty())
        text += "(" + inner + ")";
    return text;
}

// The top-level nodes of the transaction of node's tree (placeholders
// included), the model's root first.
inline int TopLevelCount(const TarvelBasicNode* node)
{
    TarvelBasicNode* top = node->GetRoot();
    int count = 0;
    for (TarvelBasicNode* child = top->ScanChildren(nullptr); child; child = top->ScanChildren(child))
        ++count;
    return count;
}

// The first named node below (or at) node whose name is name.
inline TarvelNode* Find(TarvelBasicNode* node, const char* name)
{
    int depth = 0;
    for (TarvelBasicNode* n = node->ScanTree(nullptr, depth); n; n = node->ScanTree(n, depth))
        if (n->IsOfType(TarvelBasicNode::NodeCode) && n->GetName() == QelUnicodeString(name))
            return static_cast<TarvelNode*>(n);
    return nullptr;
}

// The deepest level below node that a walk of its tree reaches (1 for its
// children).
inline int DeepestLevel(TarvelBasicNode* node)
{
    int depth = 0, deepest = 0;
    for (TarvelBasicNode* n = node->ScanTree(nullptr, depth); n; n = node->ScanTree(n, depth))
        deepest = depth > deepest ? depth : deepest;
    return deepest;
}

// bytes in base64, as the writer encodes a block; "" when encoding fails.
inline std::string Base64(const std::string& bytes)
{
    char* text = nullptr;
    unsigned int length = 0;
    if (TarvelStreamBuffer::EncodeToBase64(bytes.data(), static_cast<unsigned int>(bytes.size()), text, length) != 0)
        return std::string();
    std::string result(text ? text : "");
    delete[] text;
    return result;
}

// The encoded form the writer gives a block of XML text: compressed, then
// in base64.
inline std::string EncodeBlock(const std::string& xml)
{
    uLongf size = compressBound(static_cast<uLong>(xml.size()));
    std::string packed(size, '\0');
    compress2(reinterpret_cast<Bytef*>(&packed[0]), &size, reinterpret_cast<const Bytef*>(xml.data()),
              static_cast<uLong>(xml.size()), 3);
    packed.resize(size);
    return Base64(packed);
}

// Compressed blanks that would inflate to 1 MiB more than the foundation
// lets one block inflate to (blanks compress about a thousand to one, so the
// block itself stays small); "" when compression cannot start.
inline std::string CompressedPastTheInflateLimit()
{
    const unsigned long total = QelSysUncompressLimit + 1024ul * 1024ul;
    z_stream stream{};
    if (deflateInit(&stream, 9) != Z_OK)
        return std::string();
    std::string packed;
    std::string blanks(1024 * 1024, ' ');
    std::string out(1024 * 1024, '\0');
    for (unsigned long fed = 0; fed < total;)
    {
        stream.next_in = reinterpret_cast<Bytef*>(&blanks[0]);
        stream.avail_in = static_cast<uInt>(blanks.size());
        fed += blanks.size();
        const int flush = fed >= total ? Z_FINISH : Z_NO_FLUSH;
        do
        {
            stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
            stream.avail_out = static_cast<uInt>(out.size());
            deflate(&stream, flush);
            packed.append(out.data(), out.size() - stream.avail_out);
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return packed;
}

// Saves node's subtree as an XML report file and answers its bytes.
inline std::string SaveText(const Folder& folder, TarvelBasicNode* node, int filter, const std::string& name)
{
    std::string path = folder.File(name);
    if (node->SaveStreamAsFile(QelUnicodeString(path.c_str()), filter, QelUnicodeString(), 1) != 0)
        return std::string();
    return ReadFile(path);
}
}

#endif
