#ifndef TARVEL_TEST_SERVICE_RUNS_H
#define TARVEL_TEST_SERVICE_RUNS_H

// Runs recorded the same way through anything that offers the facade's
// operations: FacadeCalls (the static facade) or a TarvelReportRecorder.

#include <TarvelModel/TarvelModel.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace service_runs
{
const int cBoolean = 1;
const int cInteger = 2;
const int cFloat = 4;
const int cString = 8;

inline QelString Oid(int n)
{
    char text[24];
    std::snprintf(text, sizeof text, "%016X", 0xA0000 + n);
    return QelString(text);
}

inline QelUnicodeString Number(int value)
{
    QelUnicodeString text;
    text.BuildFromNum(value, "%d");
    return text;
}

inline void SetClassAttribute(TarvelObject* object, const char* name, int kind, const QelUnicodeString& value)
{
    if (TarvelAttribute* attribute = object->SearchAttributeByName(name))
        attribute->SetValueAndType(kind, value);
}

// The run of the sample client (examples/transfer_report.cpp), built the
// same way.
template <class R>
void RecordTheSampleRun(R& r)
{
    const int cInfo = 4, cWarning = 8, cError = 16, cStatusWarning = 2;
    TarvelExecution* run = nullptr;
    ASSERT_EQ(r.InitTarvelModel(), 0);
    ASSERT_EQ(r.CreateExecution("NightlyTransfer", run), 0);
    TarvelOption* option = nullptr;
    r.CreateOption(run, "Transfer", "Mode", cString, "copy", "synchronise", 1, 0, option);
    r.CreateOption(run, "Transfer", "BatchSize", cInteger, "100", "250", 1, 0, option);
    r.CreateOption(run, "Transfer", "DryRun", cBoolean, "false", "", 0, 0, option);
    r.CreateOption(run, "Security", "CheckAccess", cBoolean, "true", "true", 1, 1, option);
    r.CreateOption(run, "Security", "Owner", cString, "", "transfer-bot", 1, 1, option);
    TarvelEngine* engine = nullptr;
    ASSERT_EQ(r.CreateEngine(nullptr, "CopyEngine", engine), 0);
    engine->SetStatus(cStatusWarning);
    TarvelDataSource* target = new TarvelDataSource(run);
    target->SetName("TargetRepository");
    target->SetRepositoryType("Vault");

    TarvelClassObject *assemblyClass = nullptr, *partClass = nullptr, *usageClass = nullptr, *documentClass = nullptr;
    TarvelClassAttribute* classAttribute = nullptr;
    r.CreateObjectClass(TarvelNode::Entity, "Assembly", assemblyClass, nullptr);
    r.CreateAttributeClass(assemblyClass, "Revision", cString, classAttribute);
    r.CreateObjectClass(TarvelNode::Entity, "Part", partClass, nullptr);
    r.CreateAttributeClass(partClass, "Mass", cFloat, classAttribute);
    r.CreateAttributeClass(partClass, "Material", cString, classAttribute);
    r.CreateObjectClass(TarvelNode::Relation, "Usage", usageClass, nullptr);
    r.CreateAttributeClass(usageClass, "Quantity", cInteger, classAttribute);
    r.CreateObjectClass(TarvelNode::Entity, "Document", documentClass, target);
    r.CreateAttributeClass(documentClass, "Format", cString, classAttribute);
    ASSERT_TRUE(assemblyClass && partClass && usageClass && documentClass);

    const char* materials[] = {"steel", "aluminium", "copper", "polyamide"};
    int n = 0;
    TarvelNotification* notification = nullptr;
    TarvelAttribute* attribute = nullptr;
    QelString first;
    for (int a = 0; a < 20; ++a)
    {
        TarvelObject* assembly = nullptr;
        if (a == 0)
            first = Oid(n);
        ASSERT_EQ(r.CreateObject(TarvelNode::Entity, Oid(n++), assembly, assemblyClass), 0);
        SetClassAttribute(assembly, "Revision", cString, a % 3 ? "B" : "A");
        assembly->SetOperation("Update");
        assembly->SetProperty(TarvelBaseObject::UpdateProperty, 1);
        assembly->SetProperty(TarvelBaseObject::BySelectionProperty, 1);
        for (int p = 0; p < 12; ++p)
        {
            TarvelObject* part = nullptr;
            ASSERT_EQ(r.CreateObject(TarvelNode::Entity, Oid(n++), part, partClass), 0);
            QelUnicodeString mass;
            mass.BuildFromNum(0.25 * (p + 1), "%g");
            SetClassAttribute(part, "Mass", cFloat, mass);
            SetClassAttribute(part, "Material", cString, materials[(a + p) % 4]);
            const std::string path = "/vault/parts/P" + std::to_string(a) + "-" + std::to_string(p);
            r.CreateAttribute(part, "SourcePath", cString, path.c_str(), 1, attribute);
            part->SetOperation(p % 5 ? "Create" : "Update");
            part->SetProperty(p % 5 ? TarvelBaseObject::CreateProperty : TarvelBaseObject::UpdateProperty, 1);
            part->SetProperty(TarvelBaseObject::ByCompletionProperty, 1);
            part->SetFromObject(assembly);
            TarvelObject* usage = nullptr;
            ASSERT_EQ(r.CreateObject(TarvelNode::Relation, Oid(n++), usage, usageClass), 0);
            SetClassAttribute(usage, "Quantity", cInteger, Number(1 + p % 4));
            usage->SetOperation("Create");
            usage->SetFromObject(assembly);
            usage->SetToObject(part);
            if (p == 7)
                r.CreateNotification(part, cWarning, "MassEstimated", "Mass taken from the drawing", notification);
            if (a == 13 && p == 3)
                r.CreateNotification(part, cError, "LockedInTarget", "The part is checked out in the target",
                                     notification);
        }
    }
    TarvelMapping* mapping = new TarvelMapping(target);
    mapping->SetName("Assembly-0");
    mapping->SetOid(first, 1);
    mapping->SetObjectType(TarvelNode::Reference);
    mapping->SetOperation("Publish");
    TarvelMetric* metric = nullptr;
    r.CreateMetric(run, "ObjectsRead", cInteger, Number(n), 1, metric);
    r.CreateMetric(run, "ElapsedSeconds", cFloat, "12.5", 1, metric);
    r.CreateMetric(engine, "Threads", cInteger, "4", 1, metric);
    r.CreateMetric(run, "Formats", cString, metric);
    QelListValQelUnicodeString formats;
    formats.Append("STEP");
    formats.Append("JT");
    formats.Append("PDF");
    if (metric)
        metric->SetValue(formats, cString);
    r.CreateNotification(run, cInfo, "Started", "Transfer of 20 assemblies", notification);
    r.CreateNotification(engine, cWarning, "SlowTarget", "The target answered slowly", notification);
    r.CreateNotification(run, cInfo, "Finished", "Done with warnings", notification);
    run->SetStatus(cStatusWarning);
}

// Objects of the shape of a large run: a class of two class attributes, an
// OID, one attribute, a notification on every tenth.
template <class R>
void RecordTheGeneratedRun(R& r, int objects)
{
    TarvelExecution* run = nullptr;
    ASSERT_EQ(r.InitTarvelModel(), 0);
    ASSERT_EQ(r.CreateExecution("Generated", run), 0);
    TarvelClassObject* objectClass = nullptr;
    TarvelClassAttribute* classAttribute = nullptr;
    r.CreateObjectClass(TarvelNode::Entity, "Part", objectClass, nullptr);
    r.CreateAttributeClass(objectClass, "Mass", cFloat, classAttribute);
    r.CreateAttributeClass(objectClass, "Name", cString, classAttribute);
    TarvelAttribute* attribute = nullptr;
    TarvelNotification* notification = nullptr;
    for (int i = 0; i < objects; ++i)
    {
        TarvelObject* object = nullptr;
        ASSERT_EQ(r.CreateObject(TarvelNode::Entity, Oid(i), object, objectClass), 0);
        r.CreateAttribute(object, "Index", cInteger, Number(i), 1, attribute);
        if (i % 10 == 0)
            r.CreateNotification(object, 8, "Checked", "Looked at twice", notification);
    }
}
} // namespace service_runs

#endif
