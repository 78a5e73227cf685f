// A node stack that cannot grow fails the parse: LoadFromFile answers 1 and
// the message goes to the standard error stream, the host process lives on.
// The test makes the array allocation of the grown stack fail; it lives in
// this program because it replaces the array allocation functions.

#include <TarvelModel/TarvelModel.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <unistd.h>

namespace
{
// The byte size of array allocation to refuse, 0 for none.
std::size_t gRefusedSize = 0;
}

void* operator new[](std::size_t size)
{
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    if (gRefusedSize != 0 && size == gRefusedSize)
        return nullptr;
    return std::malloc(size ? size : 1);
}

void operator delete[](void* block) noexcept
{
    std::free(block);
}

void operator delete[](void* block, std::size_t) noexcept
{
    std::free(block);
}

void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    std::free(block);
}

namespace
{
TEST(LoadStackGrowth, AStackThatCannotGrowFailsTheLoad)
{
    char path[] = "/tmp/tarvel-stack-XXXXXX";
    const int descriptor = mkstemp(path);
    ASSERT_GE(descriptor, 0);
    // 150 levels: the stack of 100 entries must grow to 200.
    std::string text = "<Node>";
    for (int i = 1; i < 150; ++i)
        text += "<Node Name=\"n" + std::to_string(i) + "\">";
    for (int i = 1; i < 150; ++i)
        text += "</Node>";
    text += "</Node>";
    ASSERT_EQ(static_cast<ssize_t>(text.size()), write(descriptor, text.data(), text.size()));
    close(descriptor);

    TarvelNode* root = new TarvelNode(2, nullptr);
    root->SetName("Root");
    testing::internal::CaptureStderr();
    gRefusedSize = 2 * TarvelXMLHandler::cInitialStackCapacity * sizeof(TarvelNode*);
    const int result = root->LoadFromFile(QelUnicodeString(path), 0);
    gRefusedSize = 0;
    const std::string errors = testing::internal::GetCapturedStderr();
    std::remove(path);
    EXPECT_EQ(1, result);
    EXPECT_NE(std::string::npos, errors.find(" ++++ No more memory available to parse XML stream\n"));
    // The nodes read before the failure stay.
    EXPECT_NE(nullptr, root->ScanChildren(nullptr));
    root->Delete();
}
}
