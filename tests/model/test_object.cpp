// Objects and object classes: type names, property bits and their string,
// the operation, the OID setter's events, class propagation, attribute
// search, copies and assignment.

#include <TarvelModel/QelResult.h>
#include <TarvelModel/TarvelAttribute.h>
#include <TarvelModel/TarvelClassAttribute.h>
#include <TarvelModel/TarvelClassObject.h>
#include <TarvelModel/TarvelExecution.h>
#include <TarvelModel/TarvelObject.h>
#include <TarvelModel/TarvelSet.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "test_domain_support.h"

using namespace domain_test;

namespace
{

// An open transaction over root > execution > set, objects below the set.
class ObjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before the first model object is built; the last argument replaces a value already
        // in the environment.
        setenv("QelInstallPath", TARVEL_SOURCE_DIR, 1);
        root = new TarvelNode();
        execution = new TarvelExecution(root);
        set = new TarvelSet(execution);
        // Opened after the three ancestors exist, so they leave no creation events, while an
        // object made in a test does.
        root->OpenTransaction();
    }
    void TearDown() override
    {
        // The transaction is closed before the tree goes, so the deletions in the tree are not
        // recorded into it.
        root->CloseTransaction(0);
        root->Delete();
    }

    TarvelNode* root = nullptr;
    TarvelExecution* execution = nullptr;
    TarvelSet* set = nullptr;
};

// A class "Part" of type Entity with class attributes Weight (float) and
// Colour (string), under its own root.
struct PartClass
{
    // The class has no father here and is therefore not freed with the fixture's root. Weight is
    // created before Colour, and propagated attributes follow that order.
    PartClass()
    {
        cls = new TarvelClassObject();
        cls->SetName("Part");
        cls->SetObjectType(TarvelNode::Entity);
        weight = new TarvelClassAttribute(cls);
        weight->SetName("Weight");
        weight->SetValueType(4);
        colour = new TarvelClassAttribute(cls);
        colour->SetName("Colour");
        colour->SetValueType(8);
    }
    // Runs at the end of the test body, before TearDown deletes the root. Objects may still point
    // at the class then, so its deletion has to clear their links. The class attributes go with it
    // as its children.
    ~PartClass() { cls->Delete(); }

    TarvelClassObject* cls;
    TarvelClassAttribute* weight;
    TarvelClassAttribute* colour;
};

}  // namespace

TEST(ObjectTypeNameTest, NamesAndCodes)
{
    struct Row
    {
        int type;
        const char* name;
    };
    // Codes just outside the table, 9 and -1, give "Unknown" and must not index past its ends.
    const Row names[] = {{0, "Unknown"},        {1, "Reference"},    {2, "Port"},
                         {3, "Connection"},     {4, "Instance"},     {5, "Representation"},
                         {6, "RepInstance"},    {7, "Entity"},       {8, "Relation"},
                         {9, "Unknown"},        {-1, "Unknown"}};
    for (const Row& row : names)
        EXPECT_EQ(Text(TarvelBaseObject::GetObjectTypeName(static_cast<TarvelNode::TarvelObjectType>(row.type))),
                  row.name)
            << row.type;

    // The lookup needs an exact match: another case, a trailing blank or an empty name all give 0.
    // Since 0 is also the code of "Unknown", a caller cannot tell a failed lookup from that name.
    const Row codes[] = {{7, "Entity"}, {8, "Relation"}, {1, "Reference"}, {0, "Unknown"},
                         {0, "entity"}, {0, "Entity "},  {0, ""}};
    for (const Row& row : codes)
        EXPECT_EQ(TarvelBaseObject::GetObjectTypeFromName(row.name), row.type) << row.name;
    EXPECT_EQ(Text(TarvelBaseObject::cObjectTypeName[6]), "RepInstance");
}

TEST_F(ObjectTest, NewObjectHasItsInitialFields)
{
    TarvelObject* object = new TarvelObject(set);
    EXPECT_EQ(object->GetType(), 1282);
    // 1282 is 1024 + 258, so an object counts as a base object too.
    EXPECT_EQ(object->IsOfType(258), 1);
    EXPECT_EQ(object->GetObjectType(), TarvelNode::Unknown);
    // The mask covers all thirteen property bits, so 0 means that a new object has none of them.
    EXPECT_EQ(object->IsAllPropertiesSet(0x1FFF), 0);
    EXPECT_TRUE(object->GetOid().IsNull());
    EXPECT_TRUE(object->GetOperation().IsNull());
    EXPECT_EQ(object->GetObjectClass(), nullptr);
    EXPECT_EQ(object->GetFromObject(), nullptr);
    EXPECT_EQ(object->GetToObject(), nullptr);
    // The object was created inside the open transaction, which recorded a 1 for it.
    EXPECT_EQ(EventsOf(object), 1);
    TarvelClassObject* cls = new TarvelClassObject(set);
    EXPECT_EQ(cls->GetType(), 2050);
    EXPECT_EQ(cls->GetObjectType(), TarvelNode::Unknown);
    EXPECT_TRUE(cls->GetOid().IsNull());
    // A class object refuses an OID, unlike an object, whose setter returns QEL_S_OK.
    EXPECT_EQ(cls->SetOid("X", 1), QEL_E_NOTIMPL);
}

TEST_F(ObjectTest, PropertyBitsAndMasks)
{
    TarvelObject* object = new TarvelObject(set);
    struct Row
    {
        unsigned int bits;
        int mask;
        int all;
    };
    // The answer has three values: 1 when all bits of the mask are set, 0 when none is, and -1
    // when only some are. With bits 0x1000 and mask 0x1001 the low bit is missing, hence -1. Bits
    // outside the mask do not count, and an empty mask gives 0, not 1.
    const Row rows[] = {{0x0, 0x3, 0}, {0x1, 0x3, -1}, {0x3, 0x3, 1}, {0x3, 0x0, 0},
                        {0x4, 0x3, 0}, {0x1FFF, 0x1FFF, 1}, {0x1000, 0x1001, -1}};
    for (const Row& row : rows)
    {
        // The object is reused, so the bits of the row before must go first.
        object->ResetProperty();
        for (unsigned int bit = 1; bit <= 0x1000; bit <<= 1)
            if (row.bits & bit)
                object->SetProperty(static_cast<TarvelBaseObject::TarvelObjectProperty>(bit), 1);
        EXPECT_EQ(object->IsAllPropertiesSet(row.mask), row.all) << std::hex << row.bits << " " << row.mask;
    }
    object->ResetProperty();
    object->SetProperty(TarvelBaseObject::PublishProperty, 1);
    EXPECT_EQ(object->IsPropertySupported(TarvelBaseObject::PublishProperty), 1);
    EXPECT_EQ(object->IsPropertySupported(TarvelBaseObject::CreateProperty), 0);
    object->SetProperty(TarvelBaseObject::PublishProperty, 0);
    EXPECT_EQ(object->IsPropertySupported(TarvelBaseObject::PublishProperty), 0);
}

TEST_F(ObjectTest, PropertySetterRecordsAnEventEvenWithoutChange)
{
    TarvelObject* object = new TarvelObject(set);
    // Starts a fresh record, so the event of the object's creation does not hide what the setter
    // adds.
    Reopen(root);
    // The bit is already off and the value stays 0, yet a 4 is recorded. An event on a property
    // therefore does not prove that it changed, unlike with SetOid, which stays silent for an
    // equal value.
    object->SetProperty(TarvelBaseObject::CreateProperty, 0);
    EXPECT_EQ(object->IsAllPropertiesSet(0x1FFF), 0);
    EXPECT_EQ(EventsOf(object), 4);
    Reopen(root);
    object->ResetProperty();
    EXPECT_EQ(EventsOf(object), 4);
}

TEST_F(ObjectTest, PropertyString)
{
    struct Row
    {
        unsigned int bits;
        const char* text;
    };
    // Names come in order of rising bit, whatever order they were set in. Each is followed by a
    // blank except Waived, the last one. For example, 0x21 is 0x1 + 0x20 and gives "BySelection
    // Create " with the blank at its end.
    const Row rows[] = {
        {0x0, ""},
        {0x21, "BySelection Create "},
        {0x1020, "Create Waived"},
        {0x800, "OnlyReference "},
        {0x1FFF, "BySelection ByCompletion Publish Filtered Import Create Update Delete Ignore WithOwnership "
                 "WithDelegation OnlyReference Waived"},
    };
    TarvelObject* object = new TarvelObject(set);
    for (const Row& row : rows)
    {
        object->ResetProperty();
        for (unsigned int bit = 1; bit <= 0x1000; bit <<= 1)
            if (row.bits & bit)
                object->SetProperty(static_cast<TarvelBaseObject::TarvelObjectProperty>(bit), 1);
        // Filled beforehand to prove that the call replaces the text and does not append to it.
        // The row without bits must still end up empty.
        QelUnicodeString out("stale");
        object->ComputePropertyString(out);
        EXPECT_EQ(Text(out), row.text) << std::hex << row.bits;
    }
}

TEST_F(ObjectTest, OperationAndObjectTypeEvents)
{
    TarvelObject* object = new TarvelObject(set);
    TarvelClassObject* cls = new TarvelClassObject(set);
    Reopen(root);
    object->SetObjectType(TarvelNode::Port);
    EXPECT_EQ(object->GetObjectType(), TarvelNode::Port);
    EXPECT_EQ(EventsOf(object), 0);  // the object's type setter records nothing
    cls->SetObjectType(TarvelNode::Port);
    EXPECT_EQ(EventsOf(cls), 4);     // the class's does
    EXPECT_EQ(object->SetOperation("Create"), QEL_S_OK);
    EXPECT_EQ(Text(object->GetOperation()), "Create");
    // The type setter left the record at 0 above, so this 4 comes from SetOperation alone.
    EXPECT_EQ(EventsOf(object), 4);
}

TEST_F(ObjectTest, SetOidEvents)
{
    TarvelObject* object = new TarvelObject(set);
    EXPECT_EQ(object->SetOid("00AB", 1), QEL_S_OK);
    Reopen(root);
    // Setting the same OID succeeds but records nothing; only the different value below counts as
    // a change.
    EXPECT_EQ(object->SetOid("00AB", 1), QEL_S_OK);
    EXPECT_EQ(EventsOf(object), 0);
    EXPECT_EQ(object->SetOid("00AC", 1), QEL_S_OK);
    EXPECT_EQ(EventsOf(object), 4);
    EXPECT_EQ(std::string(object->GetOid().CastToCharPtr()), "00AC");
    // A fresh record, so the 4 from the change to "00AC" cannot pass for the event of the reset.
    Reopen(root);
    EXPECT_EQ(object->ResetOid(1), QEL_S_OK);
    EXPECT_TRUE(object->GetOid().IsNull());
    EXPECT_EQ(EventsOf(object), 4);
}

TEST_F(ObjectTest, SetObjectClassPropagatesTypeNameAndAttributes)
{
    PartClass part;
    TarvelObject* object = new TarvelObject(set);
    object->SetName("Before");
    // With 1 as second argument the object takes over the type and name of the class and gets one
    // attribute for each class attribute. The earlier name "Before" is overwritten.
    object->SetObjectClass(part.cls, 1);
    EXPECT_EQ(object->GetObjectClass(), part.cls);
    EXPECT_EQ(object->GetObjectType(), TarvelNode::Entity);
    EXPECT_EQ(Text(object->GetName()), "Part");
    // Counter 2 gives the number of entries in the node's usage list, here the one object that
    // points at the class.
    EXPECT_EQ(part.cls->GetObjectCounter(2), 1);
    ASSERT_EQ(Shape(object), "Part(Weight Colour)");
    TarvelAttribute* weight = object->SearchAttributeByName("Weight");
    ASSERT_NE(weight, nullptr);
    // The new attribute is linked back to the class attribute it came from and takes its value
    // type.
    EXPECT_EQ(weight->GetAttributeClass(), part.weight);
    EXPECT_EQ(weight->GetValueType(), 4);
    // The search by name is case sensitive.
    EXPECT_EQ(object->SearchAttributeByName("weight"), nullptr);

    // A second propagation adds a fresh attribute per class attribute.
    object->SetObjectClass(part.cls, 1);
    EXPECT_EQ(Shape(object), "Part(Weight Colour Weight Colour)");
    // The object already pointed at this class, so no second entry is added. The class attribute
    // does go to 2, since two separate attributes now point at it.
    EXPECT_EQ(part.cls->GetObjectCounter(2), 1);
    EXPECT_EQ(part.weight->GetObjectCounter(2), 2);
    EXPECT_EQ(object->SearchAttributeByName("Weight"), weight);  // the first in child order
}

TEST_F(ObjectTest, SetObjectClassWithoutPropagationOrNull)
{
    PartClass part;
    TarvelObject* object = new TarvelObject(set);
    object->SetName("Mine");
    Reopen(root);
    // With 0 only the link is set: name, type and children stay as they were. The change of link
    // is still recorded as a 4.
    object->SetObjectClass(part.cls, 0);
    EXPECT_EQ(object->GetObjectClass(), part.cls);
    EXPECT_EQ(object->GetObjectType(), TarvelNode::Unknown);
    EXPECT_EQ(Shape(object), "Mine");
    EXPECT_EQ(EventsOf(object), 4);

    Reopen(root);
    // Null removes the link and takes the object off the usage list of the class. Propagation is
    // asked for but has nothing to draw on.
    object->SetObjectClass(nullptr, 1);
    EXPECT_EQ(object->GetObjectClass(), nullptr);
    EXPECT_EQ(part.cls->GetObjectCounter(2), 0);
    EXPECT_EQ(EventsOf(object), 4);
}

TEST_F(ObjectTest, CopyKeepsLinksButNotTheOid)
{
    PartClass part;
    TarvelObject* owner = new TarvelObject(set);
    TarvelObject* model = new TarvelObject(set);
    TarvelObject* source = new TarvelObject(set);
    // Linked without propagation, so the type that the copy must carry is the Port set below and
    // not the Entity of the class.
    source->SetObjectClass(part.cls, 0);
    source->SetFromObject(owner);
    source->SetToObject(model);
    source->SetProperty(TarvelBaseObject::ImportProperty, 1);
    source->SetOperation("Update");
    source->SetObjectType(TarvelNode::Port);
    source->SetOid("OID-1", 1);

    TarvelObject* copy = new TarvelObject(*source);
    EXPECT_EQ(copy->GetAllFather(), set);
    // The OID stays with the source. Were it copied, two nodes would claim "OID-1", and the search
    // could no longer give one certain answer.
    EXPECT_TRUE(copy->GetOid().IsNull());
    EXPECT_EQ(execution->SearchByOid("OID-1"), source);
    // The OID index of the execution must not hold an entry for the copy either.
    EXPECT_EQ(EntriesFor(ServingIndex(execution), copy), 0);
    EXPECT_EQ(copy->GetObjectClass(), part.cls);
    EXPECT_EQ(copy->GetFromObject(), owner);
    EXPECT_EQ(copy->GetToObject(), model);
    EXPECT_EQ(copy->GetObjectType(), TarvelNode::Port);
    EXPECT_EQ(copy->IsPropertySupported(TarvelBaseObject::ImportProperty), 1);
    EXPECT_EQ(Text(copy->GetOperation()), "Update");
    // The copy enters itself in the usage lists of all three targets, so each now counts the
    // source and the copy.
    EXPECT_EQ(part.cls->GetObjectCounter(2), 2);
    EXPECT_EQ(owner->GetObjectCounter(2), 2);
    EXPECT_EQ(model->GetObjectCounter(2), 2);

    // Deleting the copy must take back exactly its own entries. One left behind would point at
    // freed memory, and one too many would lose the source's.
    copy->Delete();
    EXPECT_EQ(part.cls->GetObjectCounter(2), 1);
    EXPECT_EQ(owner->GetObjectCounter(2), 1);
    EXPECT_EQ(model->GetObjectCounter(2), 1);
}

TEST_F(ObjectTest, AssignmentReappliesTheClassAndMovesLinks)
{
    PartClass part;
    TarvelObject* owner = new TarvelObject(set);
    TarvelObject* other = new TarvelObject(set);
    TarvelObject* source = new TarvelObject(set);
    // Without propagation the source itself keeps type Unknown and has no attributes, which
    // matters for the checks on the target.
    source->SetObjectClass(part.cls, 0);
    source->SetFromObject(owner);
    // Built under the root, outside the execution, so that the assignment has to move it.
    TarvelObject* target = new TarvelObject(root);
    target->SetOid("KEEP", 1);
    target->SetFromObject(other);

    *target = *source;
    EXPECT_EQ(target->GetAllFather(), set);  // moved under the source's father
    EXPECT_EQ(std::string(target->GetOid().CastToCharPtr()), "KEEP");
    // The target keeps its own OID, and after the move into the execution it must be found there
    // by that OID.
    EXPECT_EQ(execution->SearchByOid("KEEP"), target);
    EXPECT_EQ(target->GetObjectClass(), part.cls);
    // This type comes from the class and not from the source, whose own type is Unknown.
    // Assignment sets the class with propagation, which also explains the two attributes that the
    // source does not have.
    EXPECT_EQ(target->GetObjectType(), TarvelNode::Entity);
    EXPECT_EQ(Shape(target), "Part(Weight Colour)");
    EXPECT_EQ(target->GetFromObject(), owner);
    // The old link is given up properly: "other" loses its entry when the target starts pointing
    // at "owner".
    EXPECT_EQ(other->GetObjectCounter(2), 0);
    EXPECT_EQ(owner->GetObjectCounter(2), 2);
}
