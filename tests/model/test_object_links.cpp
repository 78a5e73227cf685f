// Non-owning links and their usage lists: deleting or replacing a node that
// others point at, for each kind of link; objects whose from and to are the
// same node; the usage queries by from and by to.

#include <TarvelModel/QelListPtrTarvelNode.h>
#include <TarvelModel/QelResult.h>
#include <TarvelModel/TarvelAttribute.h>
#include <TarvelModel/TarvelBasicMetric.h>
#include <TarvelModel/TarvelClassAttribute.h>
#include <TarvelModel/TarvelClassObject.h>
#include <TarvelModel/TarvelObject.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "test_domain_support.h"

using namespace domain_test;

namespace
{

// One kind of link: how to make a holder and a target (both under father),
// how to link them and what the holder points at now.
struct LinkKind
{
    // Put into the failure trace, so a failing loop pass says which kind of link it was on.
    const char* name;
    std::function<TarvelNode*(TarvelNode* father)> makeHolder;
    std::function<TarvelNode*(TarvelNode* father)> makeTarget;
    // Makes holder point at target and thereby enters holder in the target's usage list. Both
    // nodes must come from the same row, because the casts behind it are not checked.
    std::function<void(TarvelNode* holder, TarvelNode* target)> link;
    std::function<TarvelNode*(TarvelNode* holder)> linked;
};

std::vector<LinkKind> LinkKinds()
{
    auto object = [](TarvelNode* father) -> TarvelNode* { return new TarvelObject(father); };
    // Captured by value in the lambdas below, as they outlive this function inside the returned
    // table.
    auto asObject = [](TarvelNode* node) { return static_cast<TarvelObject*>(node); };
    return {
        {"class", object, [](TarvelNode* f) -> TarvelNode* { return new TarvelClassObject(f); },
         [](TarvelNode* h, TarvelNode* t) { static_cast<TarvelObject*>(h)->SetObjectClass(static_cast<TarvelClassObject*>(t), 0); },
         [](TarvelNode* h) -> TarvelNode* { return static_cast<TarvelObject*>(h)->GetObjectClass(); }},
        {"from", object, object,
         [asObject](TarvelNode* h, TarvelNode* t) { asObject(h)->SetFromObject(asObject(t)); },
         [asObject](TarvelNode* h) -> TarvelNode* { return asObject(h)->GetFromObject(); }},
        {"to", object, object,
         [asObject](TarvelNode* h, TarvelNode* t) { asObject(h)->SetToObject(asObject(t)); },
         [asObject](TarvelNode* h) -> TarvelNode* { return asObject(h)->GetToObject(); }},
        {"attribute class", [](TarvelNode* f) -> TarvelNode* { return new TarvelAttribute(f); },
         [](TarvelNode* f) -> TarvelNode* { return new TarvelClassAttribute(f); },
         [](TarvelNode* h, TarvelNode* t) { static_cast<TarvelAttribute*>(h)->SetAttributeClass(static_cast<TarvelClassAttribute*>(t), 0); },
         [](TarvelNode* h) -> TarvelNode* { return static_cast<TarvelAttribute*>(h)->GetAttributeClass(); }},
        {"node value", [](TarvelNode* f) -> TarvelNode* { return new TarvelBasicMetric(f); }, object,
         [](TarvelNode* h, TarvelNode* t) { static_cast<TarvelBasicMetric*>(h)->SetValue(t); },
         [](TarvelNode* h) -> TarvelNode* {
             // Starts as null, so a metric whose value no longer refers to a node reads as not
             // linked.
             TarvelNode* node = nullptr;
             static_cast<TarvelBasicMetric*>(h)->GetValue(node);
             return node;
         }},
    };
}

class LinkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv("QelInstallPath", TARVEL_SOURCE_DIR, 1);
        // No transaction is opened here, so deletions in these tests are not held back unless a
        // test opens one.
        root = new TarvelNode();
    }
    // Frees whatever holders and targets a test has left under the root.
    void TearDown() override { root->Delete(); }

    TarvelNode* root = nullptr;
};

}  // namespace

TEST_F(LinkTest, DeletingATargetClearsEveryKindOfLink)
{
    for (const LinkKind& kind : LinkKinds())
    {
        SCOPED_TRACE(kind.name);
        TarvelNode* holder = kind.makeHolder(root);
        TarvelNode* target = kind.makeTarget(root);
        kind.link(holder, target);
        ASSERT_EQ(kind.linked(holder), target);
        // Checks the other side of the link too. The usage list is how a target finds its holders,
        // so without this entry the deletion below could not clear the link.
        ASSERT_EQ(target->GetObjectCounter(2), 1);
        target->Delete();
        // Had the pointer stayed, the holder would go on to use freed memory, at the latest when
        // it takes itself off the target's list.
        EXPECT_EQ(kind.linked(holder), nullptr);
        // The holder no longer reaches the freed target when it goes.
        holder->Delete();
    }
}

TEST_F(LinkTest, ATargetThatOnlyCarriesTheDeletedStatusStillClearsItsLinks)
{
    // A report can mark a live node deleted; cut out of its tree, it has
    // no father and no children, yet it was never deleted.
    for (const LinkKind& kind : LinkKinds())
    {
        SCOPED_TRACE(kind.name);
        TarvelNode* holder = kind.makeHolder(root);
        TarvelNode* target = kind.makeTarget(root);
        QelUnicodeString on("T");
        // Sets the deleted status the way a report would, through the stream reader, without
        // deleting anything.
        target->GetFromStream(QelUnicodeString("Deleted"), on);
        target->CutFromFather();
        // The link is made after the status is set and the node cut, so the target still has one
        // user to tell when it is deleted.
        kind.link(holder, target);
        ASSERT_EQ(target->GetObjectCounter(2), 1);
        // Delete must do its full work here. Status, father and children look just like those of a
        // node already gone, so they cannot serve as proof that it was deleted before.
        target->Delete();
        EXPECT_EQ(kind.linked(holder), nullptr);
        holder->Delete();
    }
}

TEST_F(LinkTest, DeletingAHolderLeavesNoUsageEntry)
{
    for (const LinkKind& kind : LinkKinds())
    {
        SCOPED_TRACE(kind.name);
        TarvelNode* holder = kind.makeHolder(root);
        TarvelNode* target = kind.makeTarget(root);
        kind.link(holder, target);
        // The reverse order: the holder goes first and must take itself off the target's list.
        // Otherwise the target would reach a freed holder when it is deleted in turn.
        holder->Delete();
        EXPECT_EQ(target->GetObjectCounter(2), 0);
        EXPECT_EQ(target->GetUsageObject(1), nullptr);
        target->Delete();
    }
}

TEST_F(LinkTest, ReplacingATargetRedirectsEveryKindOfLink)
{
    for (const LinkKind& kind : LinkKinds())
    {
        SCOPED_TRACE(kind.name);
        TarvelNode* holder = kind.makeHolder(root);
        TarvelNode* old = kind.makeTarget(root);
        TarvelNode* replacement = kind.makeTarget(root);
        kind.link(holder, old);
        // Moves the users of "old" over to "replacement": the pointer in the holder changes, and
        // the usage entry goes from one list to the other.
        ASSERT_EQ(TarvelNode::ReplaceOneNodebyAnother(old, replacement), QEL_S_OK);
        EXPECT_EQ(kind.linked(holder), replacement);
        EXPECT_EQ(old->GetObjectCounter(2), 0);
        EXPECT_EQ(replacement->GetObjectCounter(2), 1);
        // The old node has no users left, so its deletion must not clear the link that now leads
        // to the replacement.
        old->Delete();
        EXPECT_EQ(kind.linked(holder), replacement);
        // The holder leaves the replacement's list; the replacement then
        // goes without reaching the freed holder.
        holder->Delete();
        EXPECT_EQ(replacement->GetObjectCounter(2), 0);
        replacement->Delete();
    }
}

TEST_F(LinkTest, ReplacingByNullIsRefused)
{
    TarvelObject* holder = new TarvelObject(root);
    TarvelObject* target = new TarvelObject(root);
    holder->SetFromObject(target);
    // A refused call must not do half the work, so both the pointer and the usage entry are
    // checked afterwards.
    EXPECT_EQ(TarvelNode::ReplaceOneNodebyAnother(target, nullptr), QEL_E_FAIL);
    EXPECT_EQ(holder->GetFromObject(), target);
    EXPECT_EQ(target->GetObjectCounter(2), 1);
}

TEST_F(LinkTest, FromAndToOnTheSameNode)
{
    TarvelObject* object = new TarvelObject(root);
    TarvelObject* target = new TarvelObject(root);
    object->SetFromObject(target);
    object->SetToObject(target);
    // The usage list has one entry per link and not per user, so one object with two links to the
    // target appears twice.
    EXPECT_EQ(target->GetObjectCounter(2), 2);
    QelListPtrTarvelNode byFrom;
    QelListPtrTarvelNode byTo;
    // The object is listed twice, so each query finds it twice.
    EXPECT_EQ(target->GetObjectUsageByFrom(byFrom), 2);
    EXPECT_EQ(target->GetObjectUsageByTo(byTo), 2);
    // The list counts from 1, so this is its first element.
    EXPECT_EQ(byFrom[1], object);

    // Changing one link takes one entry away.
    object->SetFromObject(nullptr);
    EXPECT_EQ(target->GetObjectCounter(2), 1);
    // No user has this target as "from" any more. The count is 0 although byFrom was filled by the
    // earlier query.
    EXPECT_EQ(target->GetObjectUsageByFrom(byFrom), 0);
    EXPECT_EQ(target->GetObjectUsageByTo(byTo), 1);

    object->SetFromObject(target);
    // The same object is listed twice again, and the deletion has to clear both of its pointers.
    target->Delete();
    EXPECT_EQ(object->GetFromObject(), nullptr);
    EXPECT_EQ(object->GetToObject(), nullptr);
}

TEST_F(LinkTest, FromAndToOnTheSameNodeReplaced)
{
    TarvelObject* object = new TarvelObject(root);
    TarvelObject* old = new TarvelObject(root);
    TarvelObject* replacement = new TarvelObject(root);
    object->SetFromObject(old);
    object->SetToObject(old);
    // One call must redirect both pointers of the same user and carry over both entries, which the
    // counter of 2 confirms.
    ASSERT_EQ(TarvelNode::ReplaceOneNodebyAnother(old, replacement), QEL_S_OK);
    EXPECT_EQ(object->GetFromObject(), replacement);
    EXPECT_EQ(object->GetToObject(), replacement);
    EXPECT_EQ(replacement->GetObjectCounter(2), 2);
    // Both entries have to go with the object, not just the first one found.
    object->Delete();
    EXPECT_EQ(replacement->GetObjectCounter(2), 0);
}

TEST_F(LinkTest, ObjectLinkedToItself)
{
    TarvelObject* object = new TarvelObject(root);
    object->SetFromObject(object);
    object->SetToObject(object);
    // The object is in its own usage list twice, once for each link.
    EXPECT_EQ(object->GetObjectCounter(2), 2);
    // The node is holder and target at once, so its own list changes while the deletion clears the
    // links. Nothing can be checked afterwards, as the object is gone; the test is that Delete
    // gets through.
    object->Delete();
}

TEST_F(LinkTest, UsageByFromSkipsOtherUsers)
{
    TarvelObject* target = new TarvelObject(root);
    TarvelObject* owned = new TarvelObject(root);
    TarvelObject* instance = new TarvelObject(root);
    TarvelBasicMetric* metric = new TarvelBasicMetric(root);
    owned->SetFromObject(target);
    instance->SetToObject(target);
    // A third kind of user that has neither a from nor a to link; both queries have to pass over
    // it.
    metric->SetValue(target);
    QelListPtrTarvelNode found;
    EXPECT_EQ(target->GetObjectUsageByFrom(found), 1);
    EXPECT_EQ(found[1], owned);
    // The same list is used again, and its first element is now the new result, so a query starts
    // the list afresh.
    EXPECT_EQ(target->GetObjectUsageByTo(found), 1);
    EXPECT_EQ(found[1], instance);
    // The counter does include the metric: three users in all, of which each query finds one.
    EXPECT_EQ(target->GetObjectCounter(2), 3);
}

TEST_F(LinkTest, RelinkingRecordsOnlyRealChanges)
{
    TarvelObject* object = new TarvelObject(root);
    TarvelObject* target = new TarvelObject(root);
    object->SetFromObject(target);
    // Opened after the first link is made, so the record shows only the calls below.
    root->OpenTransaction();
    // Linking to the same target again, or clearing a link that is already null, records nothing
    // and adds no second usage entry.
    object->SetFromObject(target);
    object->SetToObject(nullptr);
    EXPECT_EQ(EventsOf(object), 0);
    EXPECT_EQ(target->GetObjectCounter(2), 1);
    // A real change of link: the object now gets a 4.
    object->SetToObject(target);
    EXPECT_EQ(EventsOf(object), 4);
    root->CloseTransaction(0);
}

TEST_F(LinkTest, DeferredDeletionKeepsLinksConsistent)
{
    // A holder whose deletion the transaction keeps until its close still
    // hears of its target's deletion, and leaves no entry when it goes.
    TarvelObject* holder = new TarvelObject(root);
    TarvelObject* target = new TarvelObject(root);
    TarvelObject* other = new TarvelObject(root);
    holder->SetFromObject(target);
    holder->SetToObject(other);
    root->OpenTransaction();
    // The holder goes first but is only marked for deletion while the transaction is open. When
    // the target goes next, the waiting holder still points at it and must have that link cleared.
    holder->Delete();
    target->Delete();
    // Closing lets go of the nodes kept back. By then the holder must not reach for the target any
    // more, yet it still has to leave the list of "other".
    root->CloseTransaction(0);
    EXPECT_EQ(other->GetObjectCounter(2), 0);
}
