// The named node: identity, children searches, walks, usage links, ordering,
// OID index, replacement and the application object.

#include "TarvelTreeCheck.h"

#include <TarvelModel/QelBaseUnknown.h>
#include <TarvelModel/QelHashTableMultiple.h>
#include <TarvelModel/QelListPtrTarvelNode.h>
#include <TarvelModel/QelResult.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{


// Joins the names with single blanks, in list order. The list is indexed from 1 up to and
// including Size, unlike the standard containers.
std::string Names(const QelListPtrTarvelNode& list)
{
    std::string out;
    for (int i = 1; i <= list.Size(); ++i)
    {
        if (!out.empty())
            out += ' ';
        out += list[i]->GetName().CastToCharPtr();
    }
    return out;
}

// A node with an OID, as objects have.
class OidNode : public TarvelNode
{
public:
    // The base constructor runs before _oid is set, and a virtual call made from it would reach
    // the base GetOid, not the override below. The OID can be read once construction is complete.
    OidNode(const char* name, const char* oid, TarvelBasicNode* father, int type = 1282)
        : TarvelNode(type, father), _oid(oid)
    {
        SetName(name);
    }
    QelString GetOid() const override { return _oid; }

private:
    QelString _oid;
};


// The protected hash and compare functions of the OID index.
struct OidFunctions : TarvelNode
{
    using TarvelNode::CompareOid;
    using TarvelNode::ComputeHashOid;
};

// Adds 1 to the caller's counter when the last reference is released, which lets a test see the
// exact moment of destruction. The counter must outlive the object.
class CountedObject : public QelBaseUnknown
{
public:
    explicit CountedObject(int* destroyed) : _destroyed(destroyed) {}
    ~CountedObject() override { ++*_destroyed; }

private:
    int* _destroyed;
};
} // namespace

TEST(NamedNode, CreatedAloneGetsATransactionOfItsOwn)
{
    TarvelNode* n = new TarvelNode();
    EXPECT_EQ(n->GetType(), 2);
    EXPECT_EQ(IdOf(n), 1);
    EXPECT_EQ(n->GetNumberOfNodesInSession(), 1);
    TarvelTransaction* t = n->GetCurrentTransaction();
    ASSERT_NE(t, nullptr);
    // The transaction is placed above the node as its topmost father; the node did not have to be
    // given one.
    EXPECT_EQ(n->GetAllFather(), t);
    EXPECT_EQ(t->GetTransactionState(), 0);

    // A child of a node that has a transaction joins that one and takes the next id, instead of
    // getting its own.
    TarvelNode* child = Named("C", n);
    EXPECT_EQ(IdOf(child), 2);
    EXPECT_EQ(child->GetCurrentTransaction(), t);
    EXPECT_EQ(n->GetNumberOfNodesInSession(), 2);
    ASSERT_TRUE(TreeIsSound(t));
    EXPECT_EQ(n->Delete(), 0); // the transaction goes with its last node
}

TEST(NamedNode, CreatedUnderATreeWithoutTransaction)
{
    TarvelNode* model = Named("M", nullptr);
    TarvelNode* cut = Named("Cut", model);
    // Cutting takes the node out of its session too, which shows as a count of -1 and no
    // transaction.
    cut->CutFromFather();
    EXPECT_EQ(cut->GetNumberOfNodesInSession(), -1);
    EXPECT_EQ(cut->GetCurrentTransaction(), nullptr);

    // The node stays a child of its father: the cut-out tree gets its own
    // transaction, whose session takes both with ids of their own.
    TarvelNode* n = Named("N", cut);
    EXPECT_EQ(n->GetAllFather(), cut);
    TarvelTransaction* t = cut->GetCurrentTransaction();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(cut->GetAllFather(), t);
    EXPECT_EQ(n->GetCurrentTransaction(), t);
    EXPECT_EQ(t->GetNumberOfNodesInSession(), 2);
    EXPECT_NE(IdOf(n), IdOf(cut));

    TarvelBasicNode* plain = new TarvelBasicNode(cut);
    EXPECT_EQ(plain->GetAllFather(), cut); // unnamed nodes stay where they are put
    n->Delete();
    // The cut node is no longer below the model, so deleting the model would not reach it.
    cut->Delete();
    model->Delete();
}

TEST(NamedNode, CopyAndAssignment)
{
    TarvelNode* r = Named("R", nullptr);
    TarvelNode* a = Named("A", r, 22);
    a->SetLockStatus(1);
    // The copy takes type and lock status but not the name, and becomes a child of the same
    // father. Its id is new: 3, after 1 for the root and 2 for the original.
    TarvelNode* copy = new TarvelNode(*a);
    EXPECT_TRUE(copy->GetName().IsNull());
    EXPECT_EQ(copy->GetType(), 22);
    EXPECT_NE(copy->IsLocked(), 0);
    EXPECT_EQ(copy->GetFather(), r);
    EXPECT_EQ(IdOf(copy), 3);
    EXPECT_EQ(r->GetNumberOfNodesInSession(), 3);

    // Placed below another father and created before the transaction opens, so that the assignment
    // has to move it and its creation is not among the events.
    TarvelNode* other = Named("O", a);
    TarvelTransaction* t = r->GetCurrentTransaction();
    t->OpenTransaction();
    *other = *copy; // moves under copy's father, takes the name, keeps its type
    EXPECT_EQ(other->GetFather(), r);
    EXPECT_TRUE(other->GetName().IsNull());
    EXPECT_EQ(other->GetType(), 2);
    TarvelTransaction::TarvelEventTransactionIterator it;
    int order = 0, events = 0;
    TarvelNode* node = nullptr;
    ASSERT_EQ(t->GetNextEvent(it, order, events, node), 0);
    EXPECT_EQ(node, other);
    // Both bits come in a single event of the node: 8 for the change of its place and 4 for the
    // change of its own data, together 12.
    EXPECT_EQ(events, 8 | 4);
    ASSERT_TRUE(TreeIsSound(t));
    t->CloseTransaction(1);
    r->Delete();
}

TEST(NamedNode, ChildrenSearchesListNamedChildrenOnly)
{
    TarvelNode* r = Named("R", nullptr);
    Named("a", r, 6);
    new TarvelBasicNode(r); // unnamed child
    Named("b", r, 1282);
    Named("a", r, 1282);

    // The returned list belongs to the caller, who must delete it. Type 2 and type 0 both give all
    // named children, in the order of their creation.
    QelListPtrTarvelNode* all = r->GetChildren(2);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(Names(*all), "a b a");
    delete all;
    QelListPtrTarvelNode* zero = r->GetChildren(0);
    EXPECT_EQ(Names(*zero), "a b a");
    delete zero;
    QelListPtrTarvelNode* objects = r->GetChildren(1282);
    EXPECT_EQ(Names(*objects), "b a");
    delete objects;

    std::string walked;
    // Null starts the scan, and passing back the last child continues after it.
    for (TarvelNode* c = r->ScanChildren(nullptr); c; c = r->ScanChildren(c))
        walked += c->GetName().CastToCharPtr();
    EXPECT_EQ(walked, "aba");

    TarvelNode* first = r->ScanChildren(2, nullptr);
    // The search starts after the given child and not at it. Since "first" is itself called "a",
    // the result is the other one, of type 1282.
    TarvelNode* secondA = r->ScanChildrenByName(2, "a", first);
    ASSERT_NE(secondA, nullptr);
    EXPECT_EQ(secondA->GetType(), 1282);
    EXPECT_EQ(r->ScanChildrenByName(6, "a", nullptr), first);
    EXPECT_EQ(r->ScanChildrenByName(2, "A", nullptr), nullptr); // exact match only
    EXPECT_EQ(r->ScanChildren(2, secondA), nullptr);

    TarvelNode* elsewhere = Named("x", first);
    // A start node that is not a direct child ends the scan, even if it lies deeper in the same
    // tree.
    EXPECT_EQ(r->ScanChildren(2, elsewhere), nullptr); // not a child of r
    r->Delete();
}

TEST(NamedNode, TypedScanTree)
{
    // R(2) -> S(6) -> [O1(1282) -> N(66)], M(12290) -> O2(1282); S2(6)
    TarvelNode* r = Named("R", nullptr);
    TarvelNode* s = Named("S", r, 6);
    TarvelNode* o1 = Named("O1", s, 1282);
    Named("N", o1, 66);
    TarvelNode* m = Named("M", s, 12290);
    Named("O2", m, 1282);
    Named("S2", r, 6);
    new TarvelBasicNode(s);

    // Collects name and depth of each node a scan returns. Each call gets the node returned before
    // and the same depth variable, which the scan updates, so the two must be passed on together
    // through one walk.
    auto walk = [](TarvelNode* root, int type) {
        std::vector<std::pair<std::string, int>> seen;
        int depth = -1;
        for (TarvelNode* n = root->ScanTree(type, nullptr, depth); n; n = root->ScanTree(type, n, depth))
            seen.emplace_back(n->GetName().CastToCharPtr(), depth);
        return seen;
    };
    using Seen = std::vector<std::pair<std::string, int>>;
    // A father comes before its children, and a whole branch before the next sibling: N at depth 3
    // is followed by M at depth 2. The unnamed child of S does not appear.
    EXPECT_EQ(walk(r, 2), (Seen{{"R", 0}, {"S", 1}, {"O1", 2}, {"N", 3}, {"M", 2}, {"O2", 3}, {"S2", 1}}));
    // The root is not of the type: its matching children at depth 1; a
    // metric hides the object below it.
    EXPECT_EQ(walk(r, 6), (Seen{{"S", 1}, {"S2", 1}}));
    EXPECT_EQ(walk(s, 1282), (Seen{{"O1", 1}}));
    // A childless walk root with siblings yields itself and stops.
    EXPECT_EQ(walk(o1->ScanChildren(nullptr), 2), (Seen{{"N", 0}}));
    // The metric hides its object only from walks that start above it; started at the metric
    // itself, the walk finds O2.
    EXPECT_EQ(walk(m, 1282), (Seen{{"O2", 1}}));
    // Type 0 lists named nodes only.
    EXPECT_EQ(walk(s, 0).size(), 5u);
    r->Delete();
}

TEST(NamedNode, UsageLinksCountEveryLink)
{
    TarvelNode* r = Named("R", nullptr);
    TarvelNode* target = Named("T", r);
    Holder* h1 = new Holder("H1", r);
    TarvelNode* object = Named("Obj", r, 1282);

    EXPECT_EQ(target->AddOneObjectUsage(nullptr), 1);
    // Without a list the result is 1, but with a list that lacks the node it is 0, as checked
    // further down. A result of 0 therefore does not prove that an entry was removed.
    EXPECT_EQ(target->SuppressObjectUsage(h1), 1); // no list yet
    EXPECT_EQ(target->GetObjectCounter(2), 0);
    EXPECT_EQ(target->GetUsageObject(1), nullptr);

    EXPECT_EQ(target->AddOneObjectUsage(h1), 0);
    EXPECT_EQ(target->AddOneObjectUsage(object), 0);
    EXPECT_EQ(target->AddOneObjectUsage(h1), 0); // two links from h1
    EXPECT_EQ(target->GetObjectCounter(2), 3);
    // The counter filters by type: of the three entries, only the one of "object" is of type 1282.
    EXPECT_EQ(target->GetObjectCounter(1282), 1);
    // Entries are counted from 1 in the order they were added; indexes outside 1 to 3 give null.
    EXPECT_EQ(target->GetUsageObject(3), h1);
    EXPECT_EQ(target->GetUsageObject(0), nullptr);
    EXPECT_EQ(target->GetUsageObject(4), nullptr);

    QelListPtrTarvelNode found(0);
    // Put in beforehand to show that the search empties the list it is given before filling it.
    found.Append(r);
    EXPECT_EQ(target->GetUsageObjectByType(2, found), 3);
    EXPECT_EQ(Names(found), "H1 Obj H1");
    int count = -1;
    EXPECT_EQ(target->GetPointingNode(1282, found, count), 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(Names(found), "Obj");

    // One call takes out one entry, here the first of the two from h1, so "object" moves up to
    // index 1.
    EXPECT_EQ(target->SuppressObjectUsage(h1), 0);
    EXPECT_EQ(target->GetObjectCounter(2), 2);
    EXPECT_EQ(target->GetUsageObject(1), object);
    EXPECT_EQ(target->SuppressObjectUsage(r), 0); // not listed: still 0

    // Deleting the target notifies each remaining entry once.
    h1->Target = target;
    target->Delete();
    EXPECT_EQ(h1->Log, (std::vector<std::string>{"del:T"}));
    EXPECT_EQ(h1->Target, nullptr);
    r->Delete();
}

TEST(NamedNode, OrderDirectChildrenAndOrderTree)
{
    TarvelNode* r = Named("R", nullptr);
    TarvelNode* b = Named("b", r);
    Named("a", r);
    TarvelNode* c = Named("c", r);
    Named("z", b);
    Named("y", b);
    Named("q", c);
    TarvelTransaction* t = r->GetCurrentTransaction();
    // Opened after the tree is built, so that only the ordering is recorded.
    t->OpenTransaction();
    // Sorts one level only: the children of b stay "z y".
    r->OrderDirectChildren();
    EXPECT_EQ(ChildNames(r), "a b c");
    EXPECT_EQ(ChildNames(b), "z y");
    TarvelTransaction::TarvelEventTransactionIterator it;
    int order = 0, events = 0, n = 0;
    TarvelNode* node = nullptr;
    while (t->GetNextEvent(it, order, events, node) == 0)
    {
        EXPECT_EQ(events, 8);
        ++n;
    }
    // Each of the three children of r has an event, c included, though c was already last.
    EXPECT_EQ(n, 3);
    t->CloseTransaction(1);

    t->OpenTransaction();
    c->OrderDirectChildren(); // one child: nothing recorded
    // The iterator was run to its end above and has to be reset before it reads another
    // transaction.
    it.Init();
    EXPECT_EQ(t->GetNextEvent(it, order, events, node), 1);

    // A childless node is left alone, and so are its unsorted siblings.
    TarvelNode* y = b->ScanChildrenByName(2, "y", nullptr);
    Named("x2", b);
    y->OrderTree();
    EXPECT_EQ(ChildNames(b), "z y x2");

    b->OrderTree();
    EXPECT_EQ(ChildNames(b), "x2 y z");
    Named("b0", r);
    // The empty name sorts before the others, which explains the leading blank in the expected "
    // x2 y z".
    new TarvelBasicNode(b); // unnamed: sorts by its empty name
    // Works on the whole subtree: the children of r are sorted, and those of b again with the new
    // unnamed one.
    r->OrderTree();
    EXPECT_EQ(ChildNames(r), "a b b0 c");
    EXPECT_EQ(ChildNames(b), " x2 y z");
    ASSERT_TRUE(TreeIsSound(t));
    t->CloseTransaction(1);
    r->Delete();
}

// The arguments are addresses of node pointers, the form in which a sort on an array of pointers
// passes its elements. Both a null pointer and a pointer to null are handled.
TEST(NamedNode, CompareNode)
{
    TarvelNode* r = Named("R", nullptr);
    TarvelNode* a = Named("a", r);
    TarvelNode* b = Named("b", r);
    TarvelNode* a2 = Named("a", r);
    TarvelNode* none = nullptr;
    EXPECT_EQ(TarvelNode::CompareNode(&a, &b), -1);
    EXPECT_EQ(TarvelNode::CompareNode(&b, &a), 1);
    EXPECT_EQ(TarvelNode::CompareNode(&a, &a2), 0);
    // A null on either side gives 1 whichever way round, so this result says nothing about the
    // order.
    EXPECT_EQ(TarvelNode::CompareNode(&a, &none), 1);
    EXPECT_EQ(TarvelNode::CompareNode(&none, &a), 1);
    EXPECT_EQ(TarvelNode::CompareNode(nullptr, &a), 1);
    r->Delete();
}

TEST(NamedNode, OidIndexServesTheSubtree)
{
    TarvelNode* r = Named("R", nullptr);
    TarvelNode* execution = Named("E", r, 22);
    TarvelNode* set = Named("S", execution, 6);
    // Two nodes share the OID "00AB" on purpose: the index must hold several entries for one key.
    OidNode* o1 = new OidNode("o1", "00AB", set);
    OidNode* o2 = new OidNode("o2", "00AB", set);
    OidNode* o3 = new OidNode("o3", "00CD", set, 770);

    QelListPtrTarvelNode found(0);
    // A pointer value that is not null and never dereferenced, to show that a failed lookup sets
    // it to null.
    QelHashTableMultiple* index = reinterpret_cast<QelHashTableMultiple*>(1);
    EXPECT_EQ(set->_getOidHashList(index), 1);
    EXPECT_EQ(index, nullptr);
    EXPECT_EQ(set->SearchByOid(2, QelString("00AB"), found), 1);
    EXPECT_EQ(found.Size(), 0);
    EXPECT_EQ(set->SearchByOid(QelString("00AB")), nullptr);

    EXPECT_EQ(execution->InitOidAccess(), 0);
    EXPECT_EQ(execution->InitOidAccess(), 0); // kept
    // The node that owns the index gets it together with the result 1, the same result as for no
    // index at all. The result 0 is for an index found on a node further up, so the pointer is
    // what tells whether there is one.
    EXPECT_EQ(execution->_getOidHashList(index), 1);
    QelHashTableMultiple* own = index;
    EXPECT_EQ(o1->_getOidHashList(index), 0);
    EXPECT_EQ(index, own);
    // The walk up stops at the transaction: the root finds none.
    EXPECT_EQ(r->_getOidHashList(index), 1);
    EXPECT_EQ(index, nullptr);

    // The test inserts the nodes itself. The size of 3 checked later shows that InitOidAccess had
    // not added them. The casts give the braced list a single element type.
    for (TarvelBasicNode* o : {static_cast<TarvelBasicNode*>(o1), static_cast<TarvelBasicNode*>(o2),
                               static_cast<TarvelBasicNode*>(o3)})
        own->Insert(o);
    EXPECT_EQ(set->SearchByOid(2, QelString("00AB"), found), 0);
    EXPECT_EQ(Names(found), "o1 o2");
    // The OID exists in the index, but only on nodes of type 1282, so the type filter leaves
    // nothing.
    EXPECT_EQ(set->SearchByOid(770, QelString("00AB"), found), 1);
    EXPECT_EQ(set->SearchByOid(770, QelString("00CD"), found), 0);
    EXPECT_EQ(Names(found), "o3");
    // This form returns a single node; of the two with this OID it is the one inserted first.
    EXPECT_EQ(o1->SearchByOid(QelString("00AB")), o1);
    EXPECT_EQ(own->Size(), 3); // the search key never enters the index

    // Hash and compare of the index.
    EXPECT_EQ(OidFunctions::CompareOid(o1, o1), 0);
    EXPECT_EQ(OidFunctions::CompareOid(o1, o2), 0);
    // 1 means different and not greater; the function gives no order.
    EXPECT_EQ(OidFunctions::CompareOid(o1, o3), 1);
    EXPECT_EQ(OidFunctions::CompareOid(nullptr, o3), 1);
    EXPECT_EQ(OidFunctions::ComputeHashOid(nullptr), 0u);
    EXPECT_EQ(OidFunctions::ComputeHashOid(o1), QelString("00AB").ComputeHashKey());
    // Emptied before the nodes are deleted, so that the index keeps no pointers to them.
    own->RemoveAll();
    r->Delete();
}

TEST(NamedNode, ReplaceOneNodebyAnother)
{
    TarvelNode* r = Named("R", nullptr);
    TarvelNode* old = Named("Old", r);
    TarvelNode* fresh = Named("New", r);
    EXPECT_EQ(TarvelNode::ReplaceOneNodebyAnother(nullptr, fresh), QEL_E_FAIL);
    EXPECT_EQ(TarvelNode::ReplaceOneNodebyAnother(old, nullptr), QEL_E_FAIL);
    EXPECT_EQ(TarvelNode::ReplaceOneNodebyAnother(old, fresh), 0); // nothing to move
    EXPECT_EQ(ChildNames(r), "Old New");

    // Gives the replacement a child of its own, to show that the moved children are added after it
    // and do not take its place.
    Named("k", fresh);
    Named("c1", old);
    TarvelNode* c2 = Named("c2", old);
    Named("c21", c2);
    Holder* h = new Holder("H", r);
    h->Link(old);
    h->Link(old); // two links: notified twice
    EXPECT_EQ(TarvelNode::ReplaceOneNodebyAnother(old, fresh), 0);
    EXPECT_EQ(ChildNames(fresh), "k c1 c2");
    // Only the direct children are moved; each brings its own subtree along.
    EXPECT_EQ(ChildNames(c2), "c21");
    EXPECT_EQ(ChildNames(old), "");
    EXPECT_EQ(old->GetObjectCounter(2), 0);
    EXPECT_EQ(fresh->GetObjectCounter(2), 2);
    EXPECT_EQ(h->Log, (std::vector<std::string>{"rep:Old>New", "rep:Old>New"}));
    ASSERT_TRUE(TreeIsSound(r->GetRoot()));

    // A child holding the replacement in its subtree cannot move below it.
    TarvelNode* p = Named("P", r);
    TarvelNode* p1 = Named("p1", p);
    TarvelNode* p2 = Named("p2", p);
    TarvelNode* p3 = Named("p3", p);
    TarvelNode* inner = Named("inner", p2);
    // Moving p2 would put it below its own descendant and close a loop. It stays with p, while p1
    // and p3 move, and the result is still 0.
    EXPECT_EQ(TarvelNode::ReplaceOneNodebyAnother(p, inner), 0);
    EXPECT_EQ(ChildNames(p), "p2");
    EXPECT_EQ(ChildNames(inner), "p1 p3");
    // Replacing a node by itself is accepted and changes nothing.
    EXPECT_EQ(TarvelNode::ReplaceOneNodebyAnother(p, p), 0);
    EXPECT_EQ(ChildNames(p), "p2");
    ASSERT_TRUE(TreeIsSound(r->GetRoot()));
    (void)p1;
    (void)p3;
    // Clears the holder's pointer before the whole tree, with the node it was linked to, is
    // deleted.
    h->Target = nullptr;
    r->Delete();
}

TEST(NamedNode, ApplicationObject)
{
    int destroyed = 0;
    TarvelNode* n = Named("N", nullptr);
    // Any value but null would do: it shows that the failing call sets the output to null.
    QelBaseUnknown* got = reinterpret_cast<QelBaseUnknown*>(1);
    EXPECT_EQ(n->GetApplicationObject(&got), QEL_E_FAIL);
    EXPECT_EQ(got, nullptr);

    // The creation reference belongs to the test, which gives it up once the node holds its own.
    CountedObject* object = new CountedObject(&destroyed);
    EXPECT_EQ(n->SetApplicationObject(object), 0);
    EXPECT_EQ(n->SetApplicationObject(object), 0); // the same object is kept
    object->Release();                              // the node holds the last reference
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(n->GetApplicationObject(&got), 0);
    EXPECT_EQ(got, object);
    // GetApplicationObject hands out a reference of its own, which the caller must release;
    // otherwise the count below would stay 0.
    got->Release();
    // Setting null drops the node's reference. That the object is destroyed here also shows that
    // setting it twice above took only one reference.
    EXPECT_EQ(n->SetApplicationObject(nullptr), 0);
    EXPECT_EQ(destroyed, 1);

    CountedObject* second = new CountedObject(&destroyed);
    n->SetApplicationObject(second);
    second->Release();
    n->Delete(); // released when the node is isolated
    EXPECT_EQ(destroyed, 2);
}
