// Metrics with keys and labels, options, attributes and their class
// attributes: links kept in the usage lists, kind and name taken over, and
// the events of the setters.

#include <TarvelModel/QelResult.h>
#include <TarvelModel/TarvelAttribute.h>
#include <TarvelModel/TarvelClassAttribute.h>
#include <TarvelModel/TarvelMetric.h>
#include <TarvelModel/TarvelNode.h>
#include <TarvelModel/TarvelOption.h>
#include <TarvelModel/TarvelTransaction.h>

#include <gtest/gtest.h>

#include "TarvelTreeCheck.h"

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace
{

// Copies the characters into a std::string, so that EXPECT_EQ compares text and not addresses.
// Where a test expects no string at all, it asks IsNull instead of going through here.
std::string Text(const QelUnicodeString& text)
{
    return text.CastToCharPtr();
}

// Gives each test a fresh root. The nodes are created below it, and TearDown deletes the root
// alone, so a test deletes a node itself only where the deletion is part of what it checks.
class SubclassTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before the first node is created, and with 1 so that a value from the environment is
        // replaced.
        setenv("QelInstallPath", TARVEL_SOURCE_DIR, 1);
        root = new TarvelNode();
    }
    void TearDown() override { root->Delete(); }

    TarvelNode* root = nullptr;
};

}  // namespace

// The results agree with a test on bits: a node is of a type when its code holds all bits of that
// type. 36866 is 32768 + 4096 + 2, so it holds 4098 (4096 + 2) but not 12290, which also needs
// 8192. 131074 is 131072 + 2 and lacks the 4096.
TEST_F(SubclassTest, TypeCodesFollowTheKinds)
{
    TarvelMetric* metric = new TarvelMetric(root);
    TarvelOption* option = new TarvelOption(root);
    TarvelAttribute* attribute = new TarvelAttribute(root);
    TarvelClassAttribute* classAttribute = new TarvelClassAttribute(root);
    EXPECT_EQ(metric->GetType(), 12290);
    EXPECT_EQ(option->GetType(), 36866);
    EXPECT_EQ(attribute->GetType(), 20482);
    EXPECT_EQ(classAttribute->GetType(), 131074);
    EXPECT_EQ(option->IsOfType(12290), 0);
    EXPECT_EQ(option->IsOfType(4098), 1);
    EXPECT_EQ(attribute->IsOfType(4098), 1);
    EXPECT_EQ(classAttribute->IsOfType(4098), 0);
    // A new metric starts as string, kind 8, whereas a class attribute starts at 0, meaning that
    // no kind was set.
    EXPECT_EQ(metric->GetValueType(), 8);
    EXPECT_EQ(classAttribute->GetValueType(), 0);
}

// The result of SetKey tells whether a label text was found: QEL_S_OK with the translated label,
// QEL_S_FALSE with the key itself as label. Key and name are set in both cases, so a false result
// does not mean that the call had no effect.
TEST_F(SubclassTest, KeysNameTheMetricAndTranslateTheLabel)
{
    struct Row
    {
        const char* key;
        long result;
        const char* name;
        const char* label;
    };
    // The rows cover a key with blanks around it, which are trimmed, a key with a dot but no text,
    // a key without a dot, and an empty key.
    const Row rows[] = {
        {"  Units.Length  ", QEL_S_OK, "Units.Length", "Length in metres"},
        {"Units.Missing", QEL_S_FALSE, "Units.Missing", "Units.Missing"},
        {"NoDot", QEL_S_FALSE, "NoDot", "NoDot"},
        {"", QEL_S_FALSE, "", ""},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.key);
        // A new metric for each row, so that a label left by an earlier key cannot hide a missing
        // one.
        TarvelMetric* metric = new TarvelMetric(root);
        EXPECT_EQ(metric->SetKey(QelUnicodeString(row.key)), row.result);
        EXPECT_EQ(Text(metric->GetKey()), row.name);
        EXPECT_EQ(Text(metric->GetName()), row.name);
        EXPECT_EQ(Text(metric->GetNlsLabel()), row.label);
    }
}

TEST_F(SubclassTest, CopiesCarryTheirOwnFields)
{
    TarvelMetric* metric = new TarvelMetric(root);
    metric->SetKey(QelUnicodeString("Units.Weight"));
    metric->SetValue(3);
    // The copy constructor and the assignment differ: the constructor takes the label but leaves
    // key and values behind, while the assignment further down takes the key as well.
    TarvelMetric* copy = new TarvelMetric(*metric);
    EXPECT_EQ(Text(copy->GetNlsLabel()), "Weight in kilograms");
    EXPECT_TRUE(copy->GetKey().IsNull());
    EXPECT_EQ(copy->GetNumberOfValues(), 0);
    TarvelMetric* assigned = new TarvelMetric(root);
    *assigned = *metric;
    EXPECT_EQ(Text(assigned->GetKey()), "Units.Weight");
    EXPECT_EQ(Text(assigned->GetNlsLabel()), "Weight in kilograms");

    TarvelOption* option = new TarvelOption(root);
    EXPECT_TRUE(option->GetDefaultValue().IsNull());
    // The default is kept as plain text: its blanks are not trimmed and it is not checked against
    // the kind. Setting the integer 4 afterwards leaves it as it is.
    EXPECT_EQ(option->SetDefaultValue(QelUnicodeString(" not an integer ")), QEL_S_OK);
    EXPECT_EQ(option->SetFilteringTag(QelUnicodeString("Import")), QEL_S_OK);
    option->SetValue(4);
    EXPECT_EQ(Text(option->GetDefaultValue()), " not an integer ");
    TarvelOption* optionCopy = new TarvelOption(*option);
    EXPECT_EQ(optionCopy->GetType(), 36866);
    EXPECT_EQ(Text(optionCopy->GetFilteringTag()), "Import");
    EXPECT_EQ(Text(optionCopy->GetDefaultValue()), " not an integer ");
    TarvelOption* optionAssigned = new TarvelOption(root);
    *optionAssigned = *option;
    EXPECT_EQ(Text(optionAssigned->GetFilteringTag()), "Import");

    TarvelClassAttribute* classAttribute = new TarvelClassAttribute(root);
    classAttribute->SetValueType(4);
    classAttribute->SetAlias(QelUnicodeString("alias"));
    TarvelClassAttribute* classCopy = new TarvelClassAttribute(*classAttribute);
    EXPECT_EQ(classCopy->GetValueType(), 4);
    EXPECT_EQ(Text(classCopy->GetAlias()), "alias");
}

// Follows one class attribute through a series of kinds, each set over the one before, so the
// order of the calls matters for the lock check at the end.
TEST_F(SubclassTest, ClassAttributeKind)
{
    TarvelClassAttribute* classAttribute = new TarvelClassAttribute(root);
    EXPECT_EQ(classAttribute->GetValueType(), 0);
    // 3 is not a kind, and the setter falls back to string (8) instead of keeping the old kind or
    // storing 3.
    classAttribute->SetValueType(3);
    EXPECT_EQ(classAttribute->GetValueType(), 8);
    // 65537 is 65536 + 1 and reads back as 1, which is what remains when only the low 16 bits
    // count.
    classAttribute->SetValueType(65537);
    EXPECT_EQ(classAttribute->GetValueType(), 1);
    // The lock does not stop SetValueType, and changing the kind does not clear the lock.
    classAttribute->SetLockStatus(1);
    classAttribute->SetValueType(2);
    EXPECT_EQ(classAttribute->GetValueType(), 2);
    EXPECT_NE(classAttribute->IsLocked(), 0);
}

// The second argument of SetAttributeClass decides whether the attribute also takes over the name
// and, as long as it holds no values, the kind. The link itself and the usage list of the class
// attribute change in both modes.
TEST_F(SubclassTest, SetAttributeClassWithAndWithoutUpdate)
{
    TarvelClassAttribute* weight = new TarvelClassAttribute(root);
    weight->SetName(QelUnicodeString("Weight"));
    weight->SetValueType(8);
    weight->SetAlias(QelUnicodeString("Mass"));

    // An attribute holding integers is renamed but keeps its kind.
    TarvelAttribute* holding = new TarvelAttribute(root);
    holding->SetName(QelUnicodeString("old"));
    // Appending to an empty attribute makes 5 its first value and integer (2) its kind. That value
    // is what later keeps the kind from following the class, which is string.
    holding->SetValue(-1, 5);
    holding->SetAttributeClass(weight, 1);
    EXPECT_EQ(holding->GetAttributeClass(), weight);
    EXPECT_EQ(Text(holding->GetName()), "Weight");
    EXPECT_EQ(holding->GetValueType(), 2);
    // The alias was never set on the attribute; it is read from the class attribute through the
    // link.
    EXPECT_EQ(Text(holding->GetAlias()), "Mass");

    // Without update only the link changes.
    TarvelAttribute* linked = new TarvelAttribute(root);
    linked->SetName(QelUnicodeString("mine"));
    linked->SetValueType(4);
    linked->SetAttributeClass(weight, 0);
    EXPECT_EQ(Text(linked->GetName()), "mine");
    EXPECT_EQ(linked->GetValueType(), 4);

    // Without values the kind follows; a class kind never set gives string.
    TarvelClassAttribute* unset = new TarvelClassAttribute(root);
    unset->SetName(QelUnicodeString("Unset"));
    TarvelAttribute* empty = new TarvelAttribute(root);
    // Starts from integer so that the change to string below can be seen; a new attribute would be
    // string already.
    empty->SetValueType(2);
    empty->SetAttributeClass(unset, 1);
    EXPECT_EQ(empty->GetValueType(), 8);
    EXPECT_EQ(Text(empty->GetName()), "Unset");
    TarvelClassAttribute* floats = new TarvelClassAttribute(root);
    floats->SetValueType(4);
    // Linking to another class attribute replaces the link to the first one, as the counters below
    // confirm.
    empty->SetAttributeClass(floats, 1);
    EXPECT_EQ(empty->GetValueType(), 4);

    // Each attribute is listed once, in the class attribute it links to.
    EXPECT_EQ(weight->GetObjectCounter(2), 2);
    // Setting the same class again, in either mode, must not add a second entry. AddOneObjectUsage
    // alone would not prevent this, since it lists a user once per call.
    holding->SetAttributeClass(weight, 1);
    holding->SetAttributeClass(weight, 0);
    EXPECT_EQ(weight->GetObjectCounter(2), 2);
    // The attribute "empty" moved from one class attribute to the other, so its old entry is gone
    // and one new entry exists.
    EXPECT_EQ(unset->GetObjectCounter(2), 0);
    EXPECT_EQ(floats->GetObjectCounter(2), 1);
    // A null class removes the link even with update 1, and the alias goes with it. Of the two
    // users of "weight", only "holding" is left.
    linked->SetAttributeClass(nullptr, 1);
    EXPECT_EQ(linked->GetAttributeClass(), nullptr);
    EXPECT_TRUE(linked->GetAlias().IsNull());
    EXPECT_EQ(weight->GetObjectCounter(2), 1);
}

TEST_F(SubclassTest, DeletingTheClassAttributeClearsTheLinks)
{
    TarvelClassAttribute* classAttribute = new TarvelClassAttribute(root);
    classAttribute->SetAlias(QelUnicodeString("alias"));
    TarvelAttribute* first = new TarvelAttribute(root);
    TarvelAttribute* second = new TarvelAttribute(root);
    first->SetAttributeClass(classAttribute, 0);
    second->SetAttributeClass(classAttribute, 0);
    // The class attribute is also a node value of the second attribute.
    second->SetValue(-1, static_cast<TarvelNode*>(classAttribute));
    // The root is appended as a second value to show that the deletion removes just the value
    // pointing to the deleted node. The cast selects the node overload.
    second->SetValue(-1, static_cast<TarvelNode*>(root));

    // The second attribute refers to this node twice, as its class and as a value, and the
    // deletion has to clear both.
    classAttribute->Delete();
    EXPECT_EQ(first->GetAttributeClass(), nullptr);
    EXPECT_EQ(second->GetAttributeClass(), nullptr);
    EXPECT_TRUE(first->GetAlias().IsNull());
    EXPECT_EQ(second->GetNumberOfValues(), 1);
    TarvelNode* held = nullptr;
    // Values are counted from 1. The root was at index 2 and has moved up to 1, now that the value
    // before it is gone.
    second->GetValue(1, held);
    EXPECT_EQ(held, root);

    // Deleting an attribute gives up its entry in the class attribute.
    TarvelClassAttribute* other = new TarvelClassAttribute(root);
    // The attribute whose class was deleted can be linked again, so nothing of the old link stands
    // in the way.
    first->SetAttributeClass(other, 0);
    first->Delete();
    EXPECT_EQ(other->GetObjectCounter(2), 0);
    other->Delete();
}

TEST_F(SubclassTest, AttributeCopyAssignmentAndReplacement)
{
    TarvelClassAttribute* length = new TarvelClassAttribute(root);
    length->SetName(QelUnicodeString("Length"));
    length->SetValueType(4);
    TarvelClassAttribute* width = new TarvelClassAttribute(root);
    width->SetName(QelUnicodeString("Width"));
    width->SetValueType(2);

    TarvelAttribute* source = new TarvelAttribute(root);
    source->SetAttributeClass(length, 1);
    // The copy constructor registers the copy as a user too: source and copy make 2 entries. A
    // copied pointer without its entry would not be cleared when the class attribute is deleted.
    TarvelAttribute* copy = new TarvelAttribute(*source);
    EXPECT_EQ(copy->GetAttributeClass(), length);
    EXPECT_EQ(length->GetObjectCounter(2), 2);

    TarvelAttribute* target = new TarvelAttribute(root);
    // The target first takes the name and kind of another class, so that the assignment has a link
    // to give up and values to change.
    target->SetAttributeClass(width, 1);
    *target = *source;
    EXPECT_EQ(target->GetAttributeClass(), length);
    EXPECT_EQ(Text(target->GetName()), "Length");
    EXPECT_EQ(target->GetValueType(), 4);
    // The assignment moved the target's entry: "width" goes from 1 to 0, "length" from 2 to 3 with
    // source, copy and target.
    EXPECT_EQ(width->GetObjectCounter(2), 0);
    EXPECT_EQ(length->GetObjectCounter(2), 3);

    // A replaced class attribute hands its attributes over.
    EXPECT_EQ(TarvelNode::ReplaceOneNodebyAnother(length, width), QEL_S_OK);
    EXPECT_EQ(source->GetAttributeClass(), width);
    EXPECT_EQ(copy->GetAttributeClass(), width);
    EXPECT_EQ(width->GetObjectCounter(2), 3);
    // After the replacement no attribute points to "length", so deleting it must leave the new
    // links alone.
    length->Delete();
    EXPECT_EQ(target->GetAttributeClass(), width);

    // A node of another class cannot stand in for a class attribute.
    TarvelNode* plain = new TarvelNode(2, root);
    // The call still returns QEL_S_OK, although the links are dropped and not moved. A caller
    // cannot tell from the result whether the users were handed over.
    EXPECT_EQ(TarvelNode::ReplaceOneNodebyAnother(width, plain), QEL_S_OK);
    EXPECT_EQ(source->GetAttributeClass(), nullptr);
    EXPECT_EQ(plain->GetObjectCounter(2), 0);
}

// Runs each setter in a transaction of its own and looks for bit 4 in the events of the node
// concerned. The nodes are created before the first transaction opens, so their creation is not
// among what is read.
TEST_F(SubclassTest, WhichSettersRecordEvents)
{
    TarvelMetric* metric = new TarvelMetric(root);
    TarvelOption* option = new TarvelOption(root);
    TarvelAttribute* attribute = new TarvelAttribute(root);
    TarvelClassAttribute* classAttribute = new TarvelClassAttribute(root);

    struct Row
    {
        const char* name;
        const TarvelBasicNode* node;
        std::function<void()> action;
        bool records;
    };
    // The actions capture by reference and run later, in the loop below, so the node pointers must
    // stay in scope and unchanged until then. SetAlias changes its node and yet records no event.
    const std::vector<Row> rows = {
        {"SetKey", metric, [&] { metric->SetKey(QelUnicodeString("Units.Length")); }, true},
        {"SetDefaultValue", option, [&] { option->SetDefaultValue(QelUnicodeString("1")); }, true},
        {"SetFilteringTag", option, [&] { option->SetFilteringTag(QelUnicodeString("t")); }, true},
        {"SetAttributeClass", attribute, [&] { attribute->SetAttributeClass(classAttribute, 0); }, true},
        {"SetAttributeClass null", attribute, [&] { attribute->SetAttributeClass(nullptr, 1); }, true},
        {"class SetValueType", classAttribute, [&] { classAttribute->SetValueType(3); }, true},
        {"SetAlias", classAttribute, [&] { classAttribute->SetAlias(QelUnicodeString("a")); }, false},
        {"getters", metric, [&] {
             metric->GetKey();
             metric->GetNlsLabel();
             option->GetDefaultValue();
             attribute->GetAlias();
         }, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // ASSERT ends the test here, because without an open transaction the events read below
        // would mean nothing.
        ASSERT_EQ(root->OpenTransaction(), QEL_S_OK);
        row.action();
        // The events are a set of bits, so other bits may be set beside 4. The inner parentheses
        // are needed because != binds tighter than &.
        EXPECT_EQ((EventsOf(row.node) & 4) != 0, row.records);
        // Closing in each turn keeps the events of one row out of the next.
        root->CloseTransaction(0);
    }
}
