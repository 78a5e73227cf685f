// Plain named nodes built with another class's type code: the library never
// takes such a node for an object of that class (the compact form, moves,
// loading into it), and every named node answers the named-node bit.

#include <TarvelModel/QelListPtrTarvelNode.h>
#include <TarvelModel/TarvelNode.h>
#include <TarvelModel/TarvelObject.h>
#include <TarvelModel/TarvelSet.h>

#include "test_walk_support.h"

#include <gtest/gtest.h>

using TarvelTest::MemoryJson;
using TarvelTest::MemoryXml;

TEST(ForeignTypeCodes, APlainNodeIsNeverTakenForTheClassItsCodeNames)
{
    const int saved = TarvelBasicNode::GetOptions();
    TarvelBasicNode::SetOptions(1);   // compact object form
    const int codes[] = {0, 1, 3, 0x1002, 0x3002, 0x5002, 0x9002, 0x102, 0x502, 0x802, 0x10002, 0x20002, 0x1000};
    for (int code : codes)
    {
        SCOPED_TRACE(code);
        TarvelNode* root = new TarvelNode(2, nullptr);
        TarvelSet* set = new TarvelSet(root);
        TarvelObject* object = new TarvelObject(set);
        object->SetName(QelUnicodeString("Part"));
        TarvelNode* plain = new TarvelNode(code, object);
        plain->SetName(QelUnicodeString("Weight"));
        EXPECT_EQ(1, plain->IsOfType(TarvelBasicNode::NodeCode));
        EXPECT_EQ(object, plain->GetFather());
        EXPECT_EQ(root->GetCurrentTransaction(), plain->GetCurrentTransaction());
        MemoryXml xml;
        EXPECT_EQ(0, root->PutToStream(xml, 127));
        MemoryJson json;
        EXPECT_EQ(0, root->PutToStream(json, 127));
        // A move to another tree and back keeps its transaction's count.
        TarvelNode* other = new TarvelNode(2, nullptr);
        other->Append(plain);
        EXPECT_EQ(other->GetCurrentTransaction(), plain->GetCurrentTransaction());
        object->Append(plain);
        other->Delete();
        EXPECT_EQ(root->GetCurrentTransaction(), plain->GetCurrentTransaction());
        root->Delete();
    }
    TarvelBasicNode::SetOptions(saved);
}
