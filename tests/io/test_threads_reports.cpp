// Reports of independent models on independent threads: each thread builds a
// model with national-language values from the catalog (looked up for the
// first time by all threads together), saves it in both formats into one
// folder shared by all, loads both back, searches the loaded model by OID
// and saves it again; all threads also save over one file of that folder.
// Every answer is checked; run in the normal build and under
// ThreadSanitizer.

#include "test_load_support.h"
#include "RunTogether.h"

#include <TarvelModel/QelMsgCatalog.h>

#include <atomic>
#include <dirent.h>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace loadtest;

namespace
{

const int cThreads = 4;
const int cObjects = 500;

std::vector<std::string> RunTogether(const std::function<std::string(int)>& body)
{
    return ::RunTogether(cThreads, body);
}

std::string Oid(int thread, int i)
{
    return "R" + std::to_string(thread) + "." + std::to_string(i);
}

// Units.nls of the resources; keys cycle through the three texts.
const char* const cKeys[] = {"Units.Length", "Units.Weight", "Units.Temperature"};
const char* const cTexts[] = {"Length in metres", "Weight in kilograms", "Temp\xC3\xA9rature en degr\xC3\xA9s"};

std::string Text(const QelUnicodeString& text)
{
    return text.CastToCharPtr();
}

// root > execution > object set with objects, each with an attribute holding
// a national-language value, every tenth with a warning.
TarvelNode* BuildModel(int thread, std::string& failure)
{
    TarvelNode* root = FreshRoot();
    TarvelExecution* execution = new TarvelExecution(root);
    execution->SetName(QelUnicodeString(("Run " + std::to_string(thread)).c_str()));
    TarvelSet* set = new TarvelSet(execution);
    set->SetName("ObjectSet");
    for (int i = 0; i < cObjects && failure.empty(); ++i)
    {
        TarvelObject* object = new TarvelObject(set);
        object->SetName(QelUnicodeString(("Part " + std::to_string(i)).c_str()));
        object->SetOid(QelString(Oid(thread, i).c_str()), 1);
        TarvelAttribute* unit = new TarvelAttribute(object);
        unit->SetName("Unit");
        if (unit->SetNlsValue(QelString(cKeys[i % 3])) != QEL_S_OK)
            failure = std::string("no text for ") + cKeys[i % 3];
        QelString key;
        QelUnicodeString text;
        unit->GetNlsValue(key, text);
        if (failure.empty() && Text(text) != cTexts[i % 3])
            failure = "text of " + std::string(cKeys[i % 3]) + ": " + Text(text);
        if (i % 10 == 0)
            (new TarvelNotification(object))->SetNotification(8, "W1", "checked twice");
    }
    return root;
}

// The loaded model: its execution, each object found by OID with its name
// and the text of its national-language value.
std::string CheckLoaded(TarvelNode* loaded, int thread)
{
    TarvelNode* execution = loaded->ScanChildren(TarvelBasicNode::ExecutionCode, nullptr);
    if (!execution)
        return "no execution loaded";
    if (Text(execution->GetName()) != "Run " + std::to_string(thread))
        return "execution of another thread: " + Text(execution->GetName());
    for (int i = 0; i < cObjects; ++i)
    {
        TarvelNode* object = execution->SearchByOid(QelString(Oid(thread, i).c_str()));
        if (!object || Text(object->GetName()) != "Part " + std::to_string(i))
            return Oid(thread, i) + " not found in the loaded model";
        TarvelAttribute* unit =
            dynamic_cast<TarvelAttribute*>(object->ScanChildren(TarvelBasicNode::AttributeCode, nullptr));
        QelString key;
        QelUnicodeString text;
        if (!unit || unit->GetNlsValue(key, text) != QEL_S_OK || Text(text) != cTexts[i % 3])
            return Oid(thread, i) + ": national-language value lost";
    }
    if (execution->SearchByOid(QelString(Oid(thread + 1, 0).c_str())))
        return "another thread's object found";
    return std::string();
}

std::string SaveLoadSearch(const Folder& folder, int thread, std::string& sharedBytes)
{
    std::string failure;
    TarvelNode* model = BuildModel(thread, failure);
    const int filter = TarvelBasicNode::EverythingFilter;
    for (int format : {TarvelBasicNode::XmlFormat, TarvelBasicNode::JsonFormat})
    {
        if (!failure.empty())
            break;
        const std::string name = "run" + std::to_string(thread) + (format == TarvelBasicNode::JsonFormat ? ".json" : ".xml");
        const QelUnicodeString path(folder.File(name).c_str());
        if (model->SaveStreamAsFile(path, filter, QelUnicodeString(), format) != 0)
        {
            failure = name + " not saved";
            break;
        }
        const std::string saved = ReadFile(folder.File(name));
        if (format == TarvelBasicNode::XmlFormat)
            sharedBytes = saved;
        TarvelNode* loaded = FreshRoot();
        QelUnicodeString message;
        if (loaded->LoadFromFile(path, 1, message) != 0)
            failure = name + " not loaded: " + Text(message);
        else
            failure = CheckLoaded(loaded, thread);
        // Saved again, the loaded model gives the same report.
        const std::string again = "again" + std::to_string(thread) + (format == TarvelBasicNode::JsonFormat ? ".json" : ".xml");
        if (failure.empty() &&
            (loaded->SaveStreamAsFile(QelUnicodeString(folder.File(again).c_str()), filter, QelUnicodeString(), format) != 0 ||
             ReadFile(folder.File(again)) != saved))
            failure = again + " differs from " + name;
        loaded->Delete();
    }
    // Every thread replaces the same file with the report it saved as
    // run<thread>.xml: each save is whole on its own.
    if (failure.empty() &&
        model->SaveStreamAsFile(QelUnicodeString(folder.File("shared.xml").c_str()), filter, QelUnicodeString(),
                                TarvelBasicNode::XmlFormat) != 0)
        failure = "shared.xml not saved";
    model->Delete();
    return failure;
}

} // namespace

TEST(ThreadsReports, ModelsSavedLoadedAndSearchedOnEveryThreadAtOnce)
{
    TarvelBasicNode::SetOptions(0);
    // The catalog is read again by the first look-ups, which the threads
    // make together.
    QelMsgCatalog::ClearCache();
    Folder folder;
    std::vector<std::string> shared(cThreads);
    const std::vector<std::string> failures =
        RunTogether([&](int t) { return SaveLoadSearch(folder, t, shared[t]); });
    for (int t = 0; t < cThreads; ++t)
        EXPECT_EQ(failures[t], "") << "thread " << t;

    // The file all threads replaced holds one of their reports, whole, and
    // no temporary file is left beside the reports.
    const std::string last = ReadFile(folder.File("shared.xml"));
    int matches = 0;
    for (const std::string& bytes : shared)
        matches += !bytes.empty() && bytes == last;
    EXPECT_GE(matches, 1);
    std::set<std::string> expected{"shared.xml"};
    for (int t = 0; t < cThreads; ++t)
        for (const char* stem : {"run", "again"})
            for (const char* extension : {".xml", ".json"})
                expected.insert(stem + std::to_string(t) + extension);
    EXPECT_EQ(FilesOf(folder.File("")), expected);
}
