#ifndef TARVEL_TREE_CHECK_H
#define TARVEL_TREE_CHECK_H

// Invariant checks of node trees shared by the tests: the sibling rings, the
// transaction every node sees, and the session count of the transaction.

#include <TarvelModel/TarvelBasicNode.h>
#include <TarvelModel/TarvelNode.h>
#include <TarvelModel/QelResult.h>
#include <TarvelModel/TarvelTransaction.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>
#include <unistd.h>
#include <fcntl.h>

struct TarvelTreeInspector
{
    static TarvelBasicNode* Next(const TarvelBasicNode* n) { return n->_nextSibling; }
    static TarvelBasicNode* Previous(const TarvelBasicNode* n) { return n->_previousSibling; }
    static TarvelBasicNode* FirstChild(const TarvelBasicNode* n) { return n->_firstChild; }
    static TarvelBasicNode* Father(const TarvelBasicNode* n) { return n->_father; }
};

// A named node of the given type under father.
inline TarvelNode* Named(const char* name, TarvelBasicNode* father, int type = 2)
{
    TarvelNode* n = new TarvelNode(type, father);
    n->SetName(name);
    return n;
}

// The instance id of a node.
inline int IdOf(const TarvelBasicNode* n)
{
    int id = 0;
    n->GetInstanceId(id);
    return id;
}

// A link holder (as a metric of node type is) that records the
// notifications it receives.
class Holder : public TarvelNode
{
public:
    Holder(const char* name, TarvelBasicNode* father) : TarvelNode(2, father) { SetName(name); }
    // A holder leaves the usage list of its target when it goes, so that
    // the target never notifies a destroyed node.
    ~Holder() override
    {
        while (Target && Links-- > 0)
            Target->SuppressObjectUsage(this);
    }
    void Link(TarvelNode* target)
    {
        if (target != Target)
            Links = 0;
        Target = target;
        ++Links;
        target->AddOneObjectUsage(this);
    }
    int Links = 0;
    int NotifyObjectDeletion(const TarvelNode* deleted) override
    {
        Log.push_back(std::string("del:") + deleted->GetName().CastToCharPtr());
        if (deleted == Target)
            Target = nullptr;
        return 0;
    }
    int NotifyObjectReplace(const TarvelNode* old, TarvelNode* replacement) override
    {
        Log.push_back(std::string("rep:") + old->GetName().CastToCharPtr() + ">" +
                      replacement->GetName().CastToCharPtr());
        Link(replacement); // one call per link held
        return 0;
    }
    TarvelNode* Target = nullptr;
    std::vector<std::string> Log;
};

// The events recorded for node in the open transaction of its tree; 0 when
// there is no record, -1 without a transaction.
inline int EventsOf(const TarvelBasicNode* node)
{
    TarvelTransaction* transaction = node->GetCurrentTransaction();
    if (!transaction)
        return -1;
    TarvelTransaction::TarvelEventTransactionIterator it;
    int order = 0;
    int events = 0;
    TarvelNode* found = nullptr;
    while (transaction->GetNextEvent(it, order, events, found) == QEL_S_OK)
        if (found == node)
            return events;
    return 0;
}

// The ring of the children of node: every child names node as its father,
// next and previous links mirror each other, the first child's previous is
// the last one. A node without father has no sibling links.
inline ::testing::AssertionResult RingIsSound(const TarvelBasicNode* node)
{
    typedef TarvelTreeInspector I;
    if (!I::Father(node) && (I::Next(node) || I::Previous(node)))
        return ::testing::AssertionFailure() << "root with sibling links";
    const TarvelBasicNode* first = I::FirstChild(node);
    if (!first)
        return ::testing::AssertionSuccess();
    const TarvelBasicNode* c = first;
    long count = 0;
    do
    {
        if (I::Father(c) != node)
            return ::testing::AssertionFailure() << "child " << count << " names another father";
        if (!I::Next(c) || I::Previous(I::Next(c)) != c)
            return ::testing::AssertionFailure() << "broken next/previous pair at child " << count;
        c = I::Next(c);
        if (++count > 100000000L)
            return ::testing::AssertionFailure() << "ring does not close";
    } while (c != first);
    return ::testing::AssertionSuccess();
}

// Every ring of the tree of root is sound; every node sees root as its
// transaction when root is one (none otherwise), and the session count of
// that transaction is the number of named nodes of the tree.
inline ::testing::AssertionResult TreeIsSound(const TarvelBasicNode* root)
{
    const TarvelTransaction* t = dynamic_cast<const TarvelTransaction*>(root);
    long named = 0;
    int depth = 0;
    for (TarvelBasicNode* n = root->ScanTree(nullptr, depth); n; n = root->ScanTree(n, depth))
    {
        ::testing::AssertionResult ring = RingIsSound(n);
        if (!ring)
            return ring;
        if (n->GetCurrentTransaction() != t)
            return ::testing::AssertionFailure() << "node sees another transaction";
        if (n->IsOfType(2))
            ++named;
    }
    if (t && t->GetNumberOfNodesInSession() != named)
        return ::testing::AssertionFailure()
               << "session counts " << t->GetNumberOfNodesInSession() << " for " << named << " named nodes";
    return ::testing::AssertionSuccess();
}

// The names of the children of node, in order, joined by blanks.
inline std::string ChildNames(const TarvelBasicNode* node)
{
    std::string names;
    bool first = true;
    for (TarvelBasicNode* c = node->ScanChildren(nullptr); c; c = node->ScanChildren(c))
    {
        if (!first)
            names += ' ';
        first = false;
        names += c->GetName().CastToCharPtr();
    }
    return names;
}

// Sends the standard output to /dev/null while alive (for huge listings).
class DiscardStdout
{
public:
    DiscardStdout()
    {
        std::fflush(stdout);
        _saved = dup(1);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        close(null);
    }
    ~DiscardStdout()
    {
        std::fflush(stdout);
        dup2(_saved, 1);
        close(_saved);
    }

private:
    int _saved;
};

#endif
