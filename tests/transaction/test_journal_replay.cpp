// Replaying a journal: the snapshot and then every partial file, in the order
// of their numbers, loaded onto a fresh model root give a model that saves
// to the same bytes as the live model, after every closing of a run of
// openings that create, modify, move, hide and delete nodes.

#include "test_journal_support.h"

#include <TarvelModel/QelResult.h>
#include <TarvelModel/TarvelAttribute.h>
#include <TarvelModel/TarvelBasicNode.h>
#include <TarvelModel/TarvelClassAttribute.h>
#include <TarvelModel/TarvelClassObject.h>
#include <TarvelModel/TarvelDataSource.h>
#include <TarvelModel/TarvelExecution.h>
#include <TarvelModel/TarvelMetric.h>
#include <TarvelModel/TarvelNode.h>
#include <TarvelModel/TarvelNotification.h>
#include <TarvelModel/TarvelObject.h>
#include <TarvelModel/TarvelOption.h>
#include <TarvelModel/TarvelSet.h>
#include <TarvelModel/TarvelTransaction.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using journal_test::Named;
using journal_test::ScratchDirectory;

namespace
{

// The filters the live and the replayed model are compared under: the one
// of the journal itself (private nodes as blocks) and private nodes in clear.
const int cCompareFilters[] = {127, 127 | 0x100};

std::string SavedText(TarvelNode* root, const ScratchDirectory& dir, const std::string& file, int filter)
{
    const std::string path = dir.File(file);
    if (root->SaveStreamAsFile(QelUnicodeString(path.c_str()), filter, QelUnicodeString(), 1) != 0)
        return "(save failed)";
    return ScratchDirectory::ReadFile(path);
}

template <class Metric>
Metric* MakeMetric(const char* name, TarvelBasicNode* father)
{
    Metric* metric = new Metric(father);
    metric->SetName(name);
    return metric;
}

TarvelObject* MakeObject(const char* name, const char* oid, TarvelBasicNode* father, TarvelClassObject* objectClass)
{
    TarvelObject* object = new TarvelObject(father);
    object->SetName(name);
    object->SetOid(QelString(oid), 1);
    if (objectClass)
        object->SetObjectClass(objectClass, 0);
    return object;
}

class JournalReplay : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Closed first: a deletion in an open transaction is kept until its
        // close.
        if (live)
        {
            live->CloseTransaction(1);
            live->Delete();
        }
    }

    // The journal files in the order of their numbers.
    std::vector<std::string> JournalFiles() const
    {
        std::map<long, std::string> numbered;
        for (const std::string& entry : journal.Entries())
            numbered[std::stol(entry.substr(4, entry.size() - 8))] = entry;
        std::vector<std::string> files;
        for (const auto& file : numbered)
            files.push_back(file.second);
        return files;
    }

    // Loads the snapshot and then every partial file onto a fresh root and
    // compares what it saves with what the live model saves.
    void ExpectReplayMatches(int closings)
    {
        SCOPED_TRACE("after closing " + std::to_string(closings));
        TarvelNode* fresh = Named("Root", nullptr);
        const std::vector<std::string> files = JournalFiles();
        ASSERT_FALSE(files.empty());
        EXPECT_EQ(files.front(), "run_0.xml");
        for (const std::string& file : files)
            EXPECT_EQ(fresh->LoadFromFile(QelUnicodeString(journal.File(file).c_str()), 1), 0) << file;
        for (int filter : cCompareFilters)
        {
            const std::string expected = SavedText(live, work, "live.xml", filter);
            const std::string replayed = SavedText(fresh, work, "replayed.xml", filter);
            EXPECT_EQ(replayed, expected) << "filter " << filter;
        }
        fresh->Delete();
    }

    void Close(int closings)
    {
        ASSERT_EQ(live->CloseTransaction(1), QEL_S_OK);
        ExpectReplayMatches(closings);
        live->OpenTransaction();
    }

    ScratchDirectory journal;
    ScratchDirectory work;
    TarvelNode* live = nullptr;
};

TEST_F(JournalReplay, SnapshotAndPartialFilesGiveTheLiveModelBack)
{
    // The model before the journal starts.
    live = Named("Root", nullptr);
    TarvelExecution* execution = new TarvelExecution(live);
    execution->SetName("Run");
    TarvelSet* objects = new TarvelSet(execution);
    objects->SetName("ObjectSet");
    TarvelSet* others = new TarvelSet(execution);
    others->SetName("Others");
    TarvelDataSource* source = new TarvelDataSource(execution);
    source->SetName("DefaultDataSource");
    source->SetRepositoryType("Rendal");
    TarvelOption* option = MakeMetric<TarvelOption>("Mode", execution);
    option->SetValue(QelUnicodeString("fast"));

    TarvelClassObject* part = new TarvelClassObject(execution);
    part->SetName("Part");
    TarvelClassAttribute* weightClass = MakeMetric<TarvelClassAttribute>("Weight", part);
    weightClass->SetValueType(4);

    TarvelObject* p1 = MakeObject("P1", "00AB", objects, part);
    TarvelAttribute* weight = MakeMetric<TarvelAttribute>("Weight", p1);
    weight->SetAttributeClass(weightClass, 0);
    weight->SetValue(2.5);
    TarvelNotification* note = new TarvelNotification(p1);
    note->SetNotification(8, "Check", "careful");
    TarvelMetric* duration = MakeMetric<TarvelMetric>("Duration", execution);
    duration->SetValue(12);
    TarvelMetric* samples = MakeMetric<TarvelMetric>("Samples", execution);
    samples->SetValue(1, 3);
    samples->SetValue(2, 5);
    samples->SetValue(-1, 8);
    TarvelNode* secret = Named("Secret", execution);
    secret->SetPrivate(1);
    MakeMetric<TarvelMetric>("Hidden", secret)->SetValue(QelUnicodeString("inside"));

    ASSERT_EQ(live->SaveAtCloseTransaction(journal.Text(), "run"), QEL_S_OK);
    ExpectReplayMatches(0);

    // Opening 1: values changed and added, new objects linked to older and
    // to later nodes, node values, a node inside the private subtree, a
    // status turned on.
    duration->SetValue(15);
    samples->SetValue(2, 6);
    samples->SetValue(-1, 13);
    TarvelObject* p2 = MakeObject("P2", "00AC", objects, part);
    p2->SetFromObject(p1);
    TarvelObject* p3 = MakeObject("P3", "00AD", objects, nullptr);
    TarvelClassObject* assembly = new TarvelClassObject(execution);
    assembly->SetName("Assembly");
    p3->SetObjectClass(assembly, 0);
    p3->SetToObject(p2);
    TarvelMetric* refs = MakeMetric<TarvelMetric>("Refs", execution);
    refs->SetValue(1, static_cast<TarvelNode*>(p1));
    refs->SetValue(2, static_cast<TarvelNode*>(p2));
    Named("Deep", secret);
    note->SetHideStatus(1);
    Close(1);

    // Opening 2: moves (appended under their new father), statuses turned
    // off and on, values removed, a deletion, a node made and deleted in
    // the same opening, a node made and moved with a child made under it.
    others->Append(p2);
    execution->Append(duration);
    note->SetHideStatus(0);
    p1->SetInactiveStatus(1);
    weight->Delete();
    samples->RemoveValue(1);
    p3->Delete();
    Named("Transient", objects)->Delete();
    TarvelNode* x = Named("X", objects);
    Named("Y", x);
    others->Append(x);
    Close(2);

    // Opening 3: an object that links and node values point at goes, names
    // change, statuses turn on, a subtree goes, a multi-valued metric
    // becomes single-valued, new nodes under nodes of this opening.
    p1->Delete();
    others->SetName("Moved");
    assembly->SetLockStatus(1);
    option->SetSensitiveStatus(1);
    x->Delete();
    samples->SetValue(42);
    TarvelSet* late = new TarvelSet(live);
    late->SetName("Late");
    TarvelMetric* many = MakeMetric<TarvelMetric>("Many", late);
    many->SetValue(1, QelUnicodeString("a"));
    many->SetValue(2, QelUnicodeString("b|c"));
    p2->SetOid(QelString("00FF"), 1);
    Close(3);

    // Opening 4: nothing happens.
    Close(4);

    // A new snapshot starts the journal again; the old files are gone.
    ASSERT_EQ(live->SaveAtCloseTransaction(journal.Text(), "run"), QEL_S_OK);
    EXPECT_EQ(JournalFiles(), (std::vector<std::string>{"run_0.xml"}));
    ExpectReplayMatches(5);

    // Opening 6: a class that an object links to goes with its class
    // attribute; a hidden node goes.
    part->Delete();
    note = new TarvelNotification(p2);
    note->SetNotification(16, "Broken", "no class");
    note->SetHideStatus(1);
    many->RemoveAllValues();
    // Nodes moved under fathers that are made after them: their entries
    // come first and name a father that the listing holds further down.
    TarvelNode* early = Named("Early", objects);
    p2->SetName("P2b");
    TarvelSet* holder = new TarvelSet(late);
    holder->SetName("Holder");
    holder->Append(early);
    holder->Append(p2);
    Close(6);
    EXPECT_EQ(JournalFiles(), (std::vector<std::string>{"run_0.xml", "run_6.xml"}));

    note->Delete();
    Close(7);
}

} // namespace
