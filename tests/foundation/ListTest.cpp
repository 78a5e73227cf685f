/*
 * Sets out by example what the pointer and string lists, the byte buffer, the reference-counted
 * base and the raw allocator promise. List positions run from 1, which leaves 0 free to mean "not
 * found" or "nothing removed". The pointer tests take addresses from one static array through P
 * and N, and Contents turns a list into a vector so that order and length are checked in one
 * comparison. Within a test the steps build on each other, so changing one shifts the positions
 * expected later.
 */
#include <TarvelModel/QelBaseUnknown.h>
#include <TarvelModel/QelBinary.h>
#include <TarvelModel/QelListPtrTarvelNode.h>
#include <TarvelModel/QelListValQelUnicodeString.h>
#include <TarvelModel/QelMemory.h>
#include <TarvelModel/QelRawCollPV.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Stand-ins for nodes: the list only stores and compares the pointers.
int cells[8];
// Valid for i from 0 to 7. The same i gives the same address, which is how the tests make
// duplicates.
void* P(int i)
{
    return &cells[i];
}
TarvelNode* N(int i)
{
    return reinterpret_cast<TarvelNode*>(&cells[i]);
}

std::vector<void*> Contents(const QelRawCollPV& list)
{
    std::vector<void*> out;
    // Positions start at 1, so Size() itself is the last one read.
    for (int i = 1; i <= list.Size(); ++i)
        out.push_back(list[i]);
    return out;
}
} // namespace

TEST(QelRawCollPV, AppendLocateRemove)
{
    QelRawCollPV list;
    for (int i : {0, 1, 2, 1, 3})
        EXPECT_EQ(list.Append(P(i)), 1);
    EXPECT_EQ(list.Size(), 5);
    EXPECT_EQ(list[1], P(0));
    EXPECT_EQ(list.Locate(P(1)), 2);
    // The search begins at 3, past the first P(1) at 2, and answers the position in the whole
    // list, not the distance from the start.
    EXPECT_EQ(list.Locate(P(1), 3), 4);
    EXPECT_EQ(list.Locate(P(1), 0), 2); // from below 1 counts as 1
    EXPECT_EQ(list.Locate(P(5)), 0);
    EXPECT_EQ(list.Locate(P(3), 99), 0);

    // Only the first match goes, and its former position is returned: 0,1,2,1,3 becomes 0,2,1,3.
    EXPECT_EQ(list.RemoveValue(P(1)), 2);
    EXPECT_EQ(Contents(list), (std::vector<void*>{P(0), P(2), P(1), P(3)}));
    EXPECT_EQ(list.RemoveValue(P(6)), 0);
    // Here the result is the number of items removed, not a position.
    EXPECT_EQ(list.RemovePosition(2, 2u), 2);
    EXPECT_EQ(Contents(list), (std::vector<void*>{P(0), P(3)}));
    EXPECT_EQ(list.RemovePosition(2, 10u), 1); // clipped to the end
    EXPECT_EQ(list.RemovePosition(0, 1u), 0);
    EXPECT_EQ(list.RemovePosition(5, 1u), 0);
    list.RemovePosition(1);
    EXPECT_EQ(list.Size(), 0);
}

TEST(QelRawCollPV, OutOfRangeIndexIsHarmless)
{
    QelRawCollPV list;
    list.Append(P(0));
    const QelRawCollPV& view = list;
    EXPECT_EQ(view[0], nullptr);
    EXPECT_EQ(view[2], nullptr);
    EXPECT_EQ(view[-1], nullptr);
    // The write must land outside the list without lingering: the next read out of range still
    // gives null, and the size stays 1.
    list[5] = P(3); // discarded
    EXPECT_EQ(list[7], nullptr);
    EXPECT_EQ(list.Size(), 1);
    list[1] = P(2);
    EXPECT_EQ(view[1], P(2));
}

TEST(QelRawCollPV, DuplicatesSizeCopyAndCompare)
{
    // Short and long lists take different paths through RemoveDuplicates.
    for (int length : {6, 200})
    {
        SCOPED_TRACE(length);
        QelRawCollPV list;
        std::vector<void*> expectKept, expectRemoved;
        // The first five pointers are distinct and the rest repeat them, so length 6 removes just
        // P(0) and length 200 removes 195. First occurrences stay, and both lists keep their
        // order.
        for (int i = 0; i < length; ++i)
        {
            void* p = P(i % 5);
            if (i < 5)
                expectKept.push_back(p);
            else
                expectRemoved.push_back(p);
            list.Append(p);
        }
        QelRawCollPV removed;
        EXPECT_EQ(list.RemoveDuplicates(&removed), length - 5);
        EXPECT_EQ(Contents(list), expectKept);
        EXPECT_EQ(Contents(removed), expectRemoved);
        EXPECT_EQ(list.RemoveDuplicates(nullptr), 0);
    }

    QelRawCollPV a;
    a.Append(P(1));
    a.Append(P(2));
    QelRawCollPV b(a);
    EXPECT_EQ(a == b, 1);
    EXPECT_EQ(a != b, 0);
    // Writing to the copy must leave a as it was, so the two cannot share their storage.
    b[2] = P(3);
    EXPECT_EQ(a != b, 1);
    b = a;
    EXPECT_EQ(a == b, 1);
    b = b;
    EXPECT_EQ(b.Size(), 2);
    QelRawCollPV reversed;
    reversed.Append(P(2));
    reversed.Append(P(1));
    EXPECT_EQ(a != reversed, 1);

    // The source grows while it is being read, so the append has to stop after the original two
    // items.
    EXPECT_EQ(a.Append(a), 1); // appending a list to itself doubles it
    EXPECT_EQ(Contents(a), (std::vector<void*>{P(1), P(2), P(1), P(2)}));

    // Growing from 4 to 6 fills the new positions with null; shrinking drops the tail, and a
    // negative size counts as 0.
    a.Size(6);
    EXPECT_EQ(a.Size(), 6);
    EXPECT_EQ(a[5], nullptr);
    EXPECT_EQ(a[6], nullptr);
    a.Size(1);
    EXPECT_EQ(Contents(a), (std::vector<void*>{P(1)}));
    a.Size(-3);
    EXPECT_EQ(a.Size(), 0);

    a.Append(P(4));
    a.RemoveAll(QelCollec::FreeMemory);
    EXPECT_EQ(a.Size(), 0);
    // A list whose memory was released must still accept items.
    EXPECT_EQ(a.Append(P(4)), 1);
    a.RemoveAll(QelCollec::KeepMemory);
    EXPECT_EQ(a.Size(), 0);
}

TEST(QelListPtrTarvelNode, ForwardsWithNodePointers)
{
    QelListPtrTarvelNode list(0);
    EXPECT_EQ(list.Append(N(1)), 1);
    list.Append(N(2));
    list.Append(N(1));
    EXPECT_EQ(list[1], N(1));
    EXPECT_EQ(list.Locate(N(1), 2), 3);
    EXPECT_EQ(list.Locate(N(4)), 0);

    QelListPtrTarvelNode copy(list);
    EXPECT_EQ(copy == list, 1);
    EXPECT_EQ(copy != list, 0);
    QelListPtrTarvelNode removed;
    // The copy holds 1,2,1, so its second N(1) moves to removed and 1,2 stays.
    EXPECT_EQ(copy.RemoveDuplicates(&removed), 1);
    EXPECT_EQ(removed.Size(), 1);
    EXPECT_EQ(removed[1], N(1));
    EXPECT_EQ(copy != list, 1);

    list = list;
    EXPECT_EQ(list.Size(), 3);
    list[2] = N(3);
    const QelListPtrTarvelNode& view = list;
    EXPECT_EQ(view[2], N(3));
    EXPECT_EQ(view[9], nullptr);
    EXPECT_EQ(list.RemoveValue(N(1)), 1);
    EXPECT_EQ(list.Size(), 2);
    // The list is 3,1 here and becomes 3,1,1,2; removing two items and then one from the front
    // leaves just N(2).
    EXPECT_EQ(list.Append(copy), 1);
    EXPECT_EQ(list.Size(), 4);
    EXPECT_EQ(list.RemovePosition(1, 2u), 2);
    list.RemovePosition(1);
    EXPECT_EQ(list.Size(), 1);
    list.Size(3);
    EXPECT_EQ(list[3], nullptr);
    list.RemoveAll(QelCollec::FreeMemory);
    EXPECT_EQ(list.Size(), 0);

    // Deleting through the base pointer is allowed (virtual destructor).
    QelRawCollPV* base = new QelListPtrTarvelNode(4);
    delete base;
}

TEST(QelListValQelUnicodeString, IndicesFromOne)
{
    QelListValQelUnicodeString list;
    EXPECT_EQ(list.Append(QelUnicodeString("a")), 1);
    list.Append(QelUnicodeString("b"));
    EXPECT_EQ(list.Size(), 2);
    EXPECT_EQ(list[1].UTF8(), "a");
    EXPECT_EQ(list[2].UTF8(), "b");
    // Positions outside the list read as a null string.
    EXPECT_EQ(list[0].IsNull(), 1);
    EXPECT_EQ(list[3].IsNull(), 1);
    QelListValQelUnicodeString copy(list);
    list.RemoveAll();
    EXPECT_EQ(list.Size(), 0);
    EXPECT_EQ(copy.Size(), 2);
    list = copy;
    EXPECT_EQ(list[2].UTF8(), "b");
}

TEST(QelBinary, OwnedBytes)
{
    const unsigned char bytes[] = {1, 2, 3, 4};
    QelBinary empty;
    EXPECT_EQ(empty.getLength(), 0);
    EXPECT_EQ(empty.getArray(), nullptr);
    EXPECT_EQ(QelBinary(0, bytes).getLength(), 0);
    EXPECT_EQ(QelBinary(-4, bytes).getLength(), 0);

    QelBinary b(4, bytes);
    EXPECT_EQ(b.getLength(), 4);
    EXPECT_NE(b.getArray(), bytes); // a copy
    QelBinary copy(b);
    EXPECT_EQ(copy == b, 1);
    // Resize answers 0 on success and a negative value on failure. Added bytes are zero, and a
    // refused call leaves the length alone.
    EXPECT_EQ(copy.Resize(6), 0);
    EXPECT_EQ(copy.getArray()[5], 0);
    EXPECT_EQ(copy == b, 0);
    EXPECT_EQ(copy.Resize(2), 0);
    EXPECT_EQ(copy.getArray()[1], 2);
    EXPECT_LT(copy.Resize(-1), 0);
    EXPECT_EQ(copy.getLength(), 2);

    // Two bytes are held, so writing four at offset 3 gives length 3 + 4 = 7 and a zero in the gap
    // at index 2.
    EXPECT_EQ(copy.CopyFromBuffer(bytes, 3, 4), 0); // grows past the end
    ASSERT_EQ(copy.getLength(), 7);
    const unsigned char expected[] = {1, 2, 0, 1, 2, 3, 4};
    EXPECT_EQ(QelBinary(7, expected) == copy, 1);
    EXPECT_LT(copy.CopyFromBuffer(nullptr, 0, 2), 0);
    EXPECT_LT(copy.CopyFromBuffer(bytes, -1, 2), 0);
    EXPECT_LT(copy.CopyFromBuffer(bytes, 0, -2), 0);
    // Offset plus length exceeds the int range, so the call must fail before changing anything.
    EXPECT_LT(copy.CopyFromBuffer(bytes, 0x7fffffff, 2), 0);
    EXPECT_EQ(copy.getLength(), 7);

    copy = empty;
    EXPECT_EQ(copy.getLength(), 0);
    copy = b;
    copy = copy;
    EXPECT_EQ(copy == b, 1);
    EXPECT_EQ(copy.Resize(0), 0);
    EXPECT_EQ(copy.getArray(), nullptr);
}

namespace
{
// Reports its destruction through a counter that must outlive it. The protected destructor keeps
// tests from deleting it directly, so Release is the way to end it.
class Counted : public QelBaseUnknown
{
public:
    explicit Counted(int& destroyed) : _destroyed(destroyed)
    {
    }

protected:
    ~Counted() override
    {
        ++_destroyed;
    }

private:
    int& _destroyed;
};
} // namespace

TEST(QelBaseUnknown, LastReleaseDestroys)
{
    int destroyed = 0;
    Counted* object = new Counted(destroyed);
    // A new object already counts one reference, hence 2 here. After the second Release the
    // pointer is dangling and only the counter may be read.
    EXPECT_EQ(object->AddRef(), 2u);
    EXPECT_EQ(object->Release(), 1u);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_EQ(destroyed, 1);
}

TEST(QelMemory, AllocAndFree)
{
    void* block = QelMemAlloc(64);
    ASSERT_NE(block, nullptr);
    QelMemFree(block);
    // A request for zero bytes still yields a block, which has to be freed like the others.
    void* none = QelMemAlloc(0);
    EXPECT_NE(none, nullptr);
    QelMemFree(none);
    QelMemFree(nullptr);
#if !defined(__SANITIZE_ADDRESS__)
    // An impossible size answers null instead of throwing (AddressSanitizer
    // reports such a request instead of answering it).
    EXPECT_EQ(QelMemAlloc(static_cast<std::size_t>(-1) / 2), nullptr);
#endif
}
