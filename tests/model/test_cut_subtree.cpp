// A subtree cut out of its tree is a tree of its own: what is made or put in
// it stays where it is put, with ids that no other node of it carries, and
// nothing made there leaks (the sanitizer build reports leaks).

#include <TarvelModel/TarvelAttribute.h>
#include <TarvelModel/TarvelClassAttribute.h>
#include <TarvelModel/TarvelClassObject.h>
#include <TarvelModel/TarvelEnum.h>
#include <TarvelModel/TarvelMetric.h>
#include <TarvelModel/TarvelObject.h>
#include <TarvelModel/TarvelSet.h>
#include <TarvelModel/TarvelTransaction.h>
#include <TarvelModel/TarvelXMLHandler.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <unistd.h>

namespace
{

int IdOf(const TarvelBasicNode* node)
{
    int id = 0;
    node->GetInstanceId(id);
    return id;
}

// True when every named node of node's whole tree has an id of its own.
bool IdsAreUnique(const TarvelBasicNode* node)
{
    std::set<int> ids;
    const TarvelBasicNode* top = node->GetRoot();
    int depth = 0;
    for (TarvelBasicNode* n = top->ScanTree(nullptr, depth); n; n = top->ScanTree(n, depth))
        if (n->IsOfType(TarvelBasicNode::NodeCode) && !ids.insert(IdOf(n)).second)
            return false;
    return true;
}

// Model > Cut (an object set) > Part (an object), with a class of two class
// attributes elsewhere; Cut is then cut out.
struct CutTree
{
    CutTree()
    {
        model = new TarvelNode(2, nullptr);
        cut = new TarvelSet(model);
        object = new TarvelObject(cut);
        objectClass = new TarvelClassObject(model);
        objectClass->SetName(QelUnicodeString("Part"));
        new TarvelClassAttribute(objectClass);
        new TarvelClassAttribute(objectClass);
        cut->CutFromFather();
    }
    ~CutTree()
    {
        cut->Delete();
        model->Delete();
    }
    TarvelNode* model;
    TarvelSet* cut;
    TarvelObject* object;
    TarvelClassObject* objectClass;
};

} // namespace

TEST(CutSubtree, WhatIsMadeOrPutInItStaysThere)
{
    const struct
    {
        const char* Name;
        // Makes or puts nodes in the cut tree; answers those nodes with the
        // father each must have.
        std::function<std::vector<std::pair<TarvelBasicNode*, TarvelBasicNode*>>(CutTree&)> Act;
    } cases[] = {
        {"named node created under it",
         [](CutTree& t) -> std::vector<std::pair<TarvelBasicNode*, TarvelBasicNode*>> {
             TarvelNode* a = new TarvelNode(2, t.object);
             TarvelNode* b = new TarvelNode(2, t.cut);
             return {{a, t.object}, {b, t.cut}};
         }},
        {"copy of a node of it",
         [](CutTree& t) -> std::vector<std::pair<TarvelBasicNode*, TarvelBasicNode*>> {
             return {{new TarvelObject(*t.object), t.cut}};
         }},
        {"nodes of other trees appended",
         [](CutTree& t) -> std::vector<std::pair<TarvelBasicNode*, TarvelBasicNode*>> {
             // Each alone in its own tree: both carry the same id there.
             TarvelNode* first = new TarvelNode(2, nullptr);
             TarvelNode* second = new TarvelNode(2, nullptr);
             t.cut->Append(first);
             t.object->Append(second);
             return {{first, t.cut}, {second, t.object}};
         }},
        {"attributes of a propagated class",
         [](CutTree& t) -> std::vector<std::pair<TarvelBasicNode*, TarvelBasicNode*>> {
             t.object->SetObjectClass(t.objectClass, 1);
             std::vector<std::pair<TarvelBasicNode*, TarvelBasicNode*>> made;
             const TarvelBasicNode* object = t.object;
             for (TarvelBasicNode* c = object->ScanChildren(nullptr); c; c = object->ScanChildren(c))
                 made.push_back({c, t.object});
             EXPECT_EQ(2u, made.size());
             return made;
         }},
        {"object values and enumeration constraint of a metric",
         [](CutTree& t) -> std::vector<std::pair<TarvelBasicNode*, TarvelBasicNode*>> {
             TarvelMetric* metric = new TarvelMetric(t.object);
             TarvelObject* value = nullptr;
             EXPECT_EQ(0, metric->AddNewObjectValue(value));
             TarvelEnum* constraint = nullptr;
             TarvelMetric* other = new TarvelMetric(t.cut);
             EXPECT_EQ(0, other->AddEnumConstraint(constraint));
             TarvelMetric* third = new TarvelMetric(t.cut);
             EXPECT_EQ(0, third->InitializeObjectValue());
             return {{metric, t.object}, {value, metric}, {other, t.cut}, {constraint, other},
                     {third->ScanChildren(nullptr), third}};
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.Name);
        CutTree tree;
        for (const auto& made : c.Act(tree))
        {
            ASSERT_NE(nullptr, made.first);
            EXPECT_EQ(made.second, made.first->GetAllFather());
            EXPECT_EQ(tree.cut->GetRoot(), made.first->GetRoot());
        }
        EXPECT_NE(nullptr, tree.cut->GetCurrentTransaction());
        EXPECT_TRUE(IdsAreUnique(tree.cut));
    }
}

TEST(CutSubtree, LoadingIntoItKeepsTheLoadedNodes)
{
    char path[] = "/tmp/tarvel-cut-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const std::string report = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<Set Name=\"Loaded\"><Object Id=\"20\" Name=\"A\"/><Object Id=\"21\" Name=\"B\" from=\"20\"/></Set>\n";
    ASSERT_EQ(static_cast<ssize_t>(report.size()), write(fd, report.data(), report.size()));
    close(fd);
    {
        CutTree tree;
        EXPECT_EQ(0, tree.cut->LoadFromFile(QelUnicodeString(path), 0));
        int objects = 0;
        int depth = 0;
        for (TarvelBasicNode* n = tree.cut->ScanTree(nullptr, depth); n; n = tree.cut->ScanTree(n, depth))
            objects += n->IsOfType(TarvelBasicNode::ObjectCode);
        EXPECT_EQ(3, objects);
        EXPECT_TRUE(IdsAreUnique(tree.cut));
    }
    {
        // The same text read from memory, into a cut-out object.
        CutTree tree;
        tree.object->CutFromFather();
        TarvelXMLHandler* handler = new TarvelXMLHandler();
        EXPECT_EQ(0, handler->ParseStream(TarvelXMLHandler::cSourceInMemory, QelUnicodeString(report.c_str()),
                                          QelUnicodeString("TarvelMemoryNodeReader"), tree.object));
        handler->Release();
        EXPECT_NE(nullptr, tree.object->GetCurrentTransaction());
        EXPECT_TRUE(IdsAreUnique(tree.object));
        tree.object->Delete();
    }
    unlink(path);
}
