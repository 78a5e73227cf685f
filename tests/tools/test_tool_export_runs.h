// Two reports of one nightly run, a night apart, built with the library and
// saved as a client saves them. Between the first and the second night one
// object changed (P1's mass), one was added (P4), one removed (P2) and one
// notification added (a warning on P1); everything else is the same. With
// started, each report also says when its run started, a week apart.
#pragma once

#include <TarvelModel/TarvelModel.h>

#include <string>

namespace tooltest
{
// What the reports hold: attributes (2), classes (4), OIDs (8) and data
// sources (16).
constexpr int cRunReportFilter = 2 | 4 | 8 | 16;

struct RunParts
{
    TarvelNode* root = nullptr;
    TarvelExecution* execution = nullptr;
    TarvelSet* objects = nullptr;
    TarvelClassObject* part = nullptr;
};

// An execution "Nightly" with an object set and a data source holding the
// class "Part".
inline RunParts NewRun(const char* name = "Nightly")
{
    RunParts run;
    run.root = new TarvelNode(2, nullptr);
    run.root->SetName("Root");
    run.execution = new TarvelExecution(run.root);
    run.execution->SetName(name);
    run.execution->SetStatus(2);
    run.objects = new TarvelSet(run.execution);
    run.objects->SetName("ObjectSet");
    TarvelDataSource* source = new TarvelDataSource(run.execution);
    source->SetName("DefaultDataSource");
    run.part = new TarvelClassObject(source);
    run.part->SetName("Part");
    run.part->SetObjectType(TarvelNode::Entity);
    return run;
}

inline TarvelObject* AddPart(const RunParts& run, const char* oid, const char* operation, double mass)
{
    TarvelObject* object = new TarvelObject(run.objects);
    object->SetName("Part");
    object->SetOid(QelString(oid), 1);
    object->SetObjectClass(run.part, 0);
    object->SetObjectType(TarvelNode::Entity);
    object->SetOperation(operation);
    object->SetProperty(TarvelBaseObject::ByCompletionProperty, 1);
    TarvelAttribute* attribute = new TarvelAttribute(object);
    attribute->SetName("Mass");
    attribute->SetValue(mass);
    TarvelAttribute* material = new TarvelAttribute(object);
    material->SetName("Material");
    material->SetValue(QelUnicodeString("steel"));
    return object;
}

inline TarvelNotification* Notify(TarvelNode* father, int severity, const char* code, const char* message)
{
    TarvelNotification* notification = new TarvelNotification(father);
    notification->SetNotification(severity, code, message);
    return notification;
}

// The night's report: night 1 or 2.
inline bool SaveNightlyRun(int night, const std::string& path, bool started = false)
{
    RunParts run = NewRun();
    TarvelEngine* engine = new TarvelEngine(run.execution);
    engine->SetName("CopyEngine");
    engine->SetStatus(1);
    TarvelMetric* threads = new TarvelMetric(engine);
    threads->SetKey("Threads");
    threads->SetValue(4);

    TarvelObject* p1 = AddPart(run, "P1", "Update", night == 1 ? 0.25 : 0.5);
    if (night == 1)
        AddPart(run, "P2", "Create", 1.5);
    TarvelObject* p3 = AddPart(run, "P3", "Update", 3);
    Notify(p3, 16, "LockedInTarget", "The part is checked out in the target");
    if (night == 2)
    {
        AddPart(run, "P4", "Create", 2);
        Notify(p1, 8, "MassEstimated", "Mass taken from the drawing");
    }

    if (started)
    {
        // Reports carry no time of their own: the client records when it started.
        TarvelMetric* start = new TarvelMetric(run.execution);
        start->SetKey("Started");
        start->SetValueAndType(32, night == 1 ? "2026.12.21 22:00:00" : "2026.12.28 22:00:00");
    }
    TarvelMetric* read = new TarvelMetric(run.execution);
    read->SetKey("ObjectsRead");
    read->SetValue(3);
    TarvelMetric* formats = new TarvelMetric(run.execution);
    formats->SetKey("Formats");
    formats->SetValue(-1, QelUnicodeString("STEP"));
    formats->SetValue(-1, QelUnicodeString("JT"));
    Notify(run.execution, 4, "Started", "Transfer of 3 parts");

    const int saved = run.root->SaveStreamAsFile(path.c_str(), cRunReportFilter, QelUnicodeString(), 1);
    run.root->Delete();
    return saved == 0;
}
} // namespace tooltest
