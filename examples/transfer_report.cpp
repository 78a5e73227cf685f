// transfer_report: records one transfer run through TarvelReportService and
// writes it as transfer_report.xml (with the default style sheet) and
// transfer_report.json.
//
//     transfer_report [--dump] [output-directory]
//
// The run copies a small product structure from a source repository to a
// target one: an execution with its options, an engine, two data sources,
// object classes with their attributes, a few hundred objects with OIDs,
// attributes, operations, properties and links, a mapping, metrics and
// notifications. The program then finds objects again by their OIDs, prints
// the model when asked (--dump), saves both reports, loads the XML report
// back into a second model to check that it saves to the same bytes, and
// closes the model. Set QelInstallPath to the library's installation (or
// source) directory so that the default style sheet is found.
//
// The output directory is created when missing. The exit code is 0 when
// everything was written and checked.

#include <TarvelModel/TarvelModel.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
using Service = TarvelReportService;

// Value kinds of the report (see TarvelBasicNode::GetValueTypeName).
const int cBoolean = 1;
const int cInteger = 2;
const int cFloat = 4;
const int cString = 8;

// Notification severities and execution status codes.
const int cInfo = 4;
const int cWarning = 8;
const int cError = 16;
const int cStatusWarning = 2;

// What the reports hold: attributes (2), classes (4), OIDs (8) and data
// sources (16).
const int cReportFilter = 2 | 4 | 8 | 16;
// Report file formats.
const int cXmlFormat = 1;
const int cJsonFormat = 2;

const int cAssemblies = 20;
const int cPartsPerAssembly = 12;

// Failures are negative result codes (0x80004005 and the like).
bool Failed(long result, const char* what)
{
    if (result >= 0)
        return false;
    std::fprintf(stderr, "transfer_report: %s failed (0x%08X)\n", what, static_cast<unsigned int>(result));
    return true;
}

// The OID of the n-th object: 16 hexadecimal digits.
QelString Oid(int n)
{
    char text[24];
    std::snprintf(text, sizeof text, "%016X", 0xA0000 + n);
    return QelString(text);
}

QelUnicodeString Number(int value)
{
    QelUnicodeString text;
    text.BuildFromNum(value, "%d");
    return text;
}

// Sets the value of the attribute that the object's class gave it.
void SetClassAttribute(TarvelObject* object, const char* name, int kind, const QelUnicodeString& value)
{
    if (TarvelAttribute* attribute = object->SearchAttributeByName(name))
        attribute->SetValueAndType(kind, value);
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Records the run; oids gets the OIDs of the assemblies and parts, objects
// the number of objects. Answers false when the model could not be built.
bool RecordTheRun(std::vector<QelString>& oids, int& objects)
{
    TarvelExecution* run = nullptr;
    if (Failed(Service::InitTarvelModel(), "InitTarvelModel") ||
        Failed(Service::CreateExecution("NightlyTransfer", run), "CreateExecution"))
        return false;

    // Options in two groups; the security options cannot be changed.
    TarvelOption* option = nullptr;
    Service::CreateOption(run, "Transfer", "Mode", cString, "copy", "synchronise", 1, 0, option);
    Service::CreateOption(run, "Transfer", "BatchSize", cInteger, "100", "250", 1, 0, option);
    Service::CreateOption(run, "Transfer", "DryRun", cBoolean, "false", "", 0, 0, option);
    Service::CreateOption(run, "Security", "CheckAccess", cBoolean, "true", "true", 1, 1, option);
    Service::CreateOption(run, "Security", "Owner", cString, "", "transfer-bot", 1, 1, option);

    // The engine that did the work, and the target repository next to the
    // default (source) data source.
    TarvelEngine* engine = new TarvelEngine(run);
    engine->SetName("CopyEngine");
    engine->SetStatus(cStatusWarning);
    TarvelDataSource* target = new TarvelDataSource(run);
    target->SetName("TargetRepository");
    target->SetRepositoryType("Vault");

    // Object classes of the source repository, and one of the target.
    TarvelClassObject* assemblyClass = nullptr;
    TarvelClassObject* partClass = nullptr;
    TarvelClassObject* usageClass = nullptr;
    TarvelClassObject* documentClass = nullptr;
    TarvelClassAttribute* classAttribute = nullptr;
    Service::CreateObjectClass(TarvelNode::Entity, "Assembly", assemblyClass, nullptr);
    Service::CreateAttributeClass(assemblyClass, "Revision", cString, classAttribute);
    Service::CreateObjectClass(TarvelNode::Entity, "Part", partClass, nullptr);
    Service::CreateAttributeClass(partClass, "Mass", cFloat, classAttribute);
    Service::CreateAttributeClass(partClass, "Material", cString, classAttribute);
    Service::CreateObjectClass(TarvelNode::Relation, "Usage", usageClass, nullptr);
    Service::CreateAttributeClass(usageClass, "Quantity", cInteger, classAttribute);
    Service::CreateObjectClass(TarvelNode::Entity, "Document", documentClass, target);
    Service::CreateAttributeClass(documentClass, "Format", cString, classAttribute);
    if (!assemblyClass || !partClass || !usageClass || !documentClass)
        return false;

    // The objects: assemblies, their parts, and one usage link per part that
    // goes from the assembly to the part.
    const char* materials[] = {"steel", "aluminium", "copper", "polyamide"};
    int n = 0;
    TarvelNotification* notification = nullptr;
    TarvelAttribute* attribute = nullptr;
    for (int a = 0; a < cAssemblies; ++a)
    {
        TarvelObject* assembly = nullptr;
        oids.push_back(Oid(n++));
        if (Failed(Service::CreateObject(TarvelNode::Entity, oids.back(), assembly, assemblyClass), "CreateObject"))
            return false;
        SetClassAttribute(assembly, "Revision", cString, a % 3 ? "B" : "A");
        assembly->SetOperation("Update");
        assembly->SetProperty(TarvelBaseObject::UpdateProperty, 1);
        assembly->SetProperty(TarvelBaseObject::BySelectionProperty, 1);
        for (int p = 0; p < cPartsPerAssembly; ++p)
        {
            TarvelObject* part = nullptr;
            oids.push_back(Oid(n++));
            if (Failed(Service::CreateObject(TarvelNode::Entity, oids.back(), part, partClass), "CreateObject"))
                return false;
            QelUnicodeString mass;
            mass.BuildFromNum(0.25 * (p + 1), "%g");
            SetClassAttribute(part, "Mass", cFloat, mass);
            SetClassAttribute(part, "Material", cString, materials[(a + p) % 4]);
            const std::string path = "/vault/parts/P" + std::to_string(a) + "-" + std::to_string(p);
            Service::CreateAttribute(part, "SourcePath", cString, path.c_str(), 1, attribute);
            part->SetOperation(p % 5 ? "Create" : "Update");
            part->SetProperty(p % 5 ? TarvelBaseObject::CreateProperty : TarvelBaseObject::UpdateProperty, 1);
            part->SetProperty(TarvelBaseObject::ByCompletionProperty, 1);
            part->SetFromObject(assembly);

            TarvelObject* usage = nullptr;
            if (Failed(Service::CreateObject(TarvelNode::Relation, Oid(n++), usage, usageClass), "CreateObject"))
                return false;
            SetClassAttribute(usage, "Quantity", cInteger, Number(1 + p % 4));
            usage->SetOperation("Create");
            usage->SetFromObject(assembly);
            usage->SetToObject(part);

            // Parts that could not be read whole, and one that failed.
            if (p == 7)
                Service::CreateNotification(part, cWarning, "MassEstimated", "Mass taken from the drawing",
                                            notification);
            if (a == 13 && p == 3)
                Service::CreateNotification(part, cError, "LockedInTarget", "The part is checked out in the target",
                                            notification);
        }
    }

    // The first assembly, mapped by its OID into the target repository.
    TarvelMapping* mapping = new TarvelMapping(target);
    mapping->SetName("Assembly-0");
    mapping->SetOid(oids.front(), 1);
    mapping->SetObjectType(TarvelNode::Reference);
    mapping->SetOperation("Publish");

    // What was measured.
    TarvelMetric* metric = nullptr;
    Service::CreateMetric(run, "ObjectsRead", cInteger, Number(n), 1, metric);
    Service::CreateMetric(run, "ElapsedSeconds", cFloat, "12.5", 1, metric);
    Service::CreateMetric(engine, "Threads", cInteger, "4", 1, metric);
    Service::CreateMetric(run, "Formats", cString, metric);
    QelListValQelUnicodeString formats;
    formats.Append("STEP");
    formats.Append("JT");
    formats.Append("PDF");
    if (metric)
        metric->SetValue(formats, cString);

    // The run's own notifications and its status.
    Service::CreateNotification(run, cInfo, "Started", "Transfer of 20 assemblies", notification);
    Service::CreateNotification(engine, cWarning, "SlowTarget", "The target answered slowly", notification);
    Service::CreateNotification(run, cInfo, "Finished", "Done with warnings", notification);
    run->SetStatus(cStatusWarning);
    objects = n;
    return true;
}

// Finds a few objects again by their OIDs, as a run does while it goes on.
bool FindObjectsAgain(const std::vector<QelString>& oids)
{
    QelListPtrTarvelNode found;
    for (std::size_t i = 0; i < oids.size(); i += 50)
    {
        if (Service::SearchByOid(TarvelBasicNode::ObjectCode, oids[i], found) != 0 || found.Size() != 1)
        {
            std::fprintf(stderr, "transfer_report: object %s not found again\n", oids[i].CastToCharPtr());
            return false;
        }
    }
    // An OID that no object carries.
    return Service::SearchByOid(TarvelBasicNode::ObjectCode, "FFFFFFFFFFFFFFFF", found) == 1;
}

// Loads the XML report into a second model and saves that one next to it:
// both files must hold the same bytes. The second file is removed afterwards.
bool CheckReload(const std::string& xmlPath, const QelUnicodeString& styleSheet)
{
    TarvelNode* copy = new TarvelNode(TarvelBasicNode::SetCode);
    const std::string reloaded = xmlPath + ".reloaded";
    bool same = copy->LoadFromFile(xmlPath.c_str(), 1) == 0 &&
                copy->SaveStreamAsFile(reloaded.c_str(), cReportFilter, styleSheet, cXmlFormat) == 0 &&
                ReadAll(reloaded) == ReadAll(xmlPath);
    copy->Delete();
    std::remove(reloaded.c_str());
    return same;
}
} // namespace

int main(int argc, char** argv)
{
    bool dump = false;
    std::string directory = ".";
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--dump") == 0)
            dump = true;
        else if (argv[i][0] == '-')
        {
            std::fprintf(stderr, "usage: transfer_report [--dump] [output-directory]\n");
            return 2;
        }
        else
            directory = argv[i];
    }
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    const std::string xmlPath = directory + "/transfer_report.xml";
    const std::string jsonPath = directory + "/transfer_report.json";

    std::vector<QelString> oids;
    int objects = 0;
    bool ok = RecordTheRun(oids, objects) && FindObjectsAgain(oids);
    if (ok && dump)
        Service::DumpTarvelModel();

    // The XML report refers to the installed style sheet (none when it is
    // not installed); the reloaded copy must refer to the same one.
    QelUnicodeString styleSheet;
    TarvelBasicNode::GetDefaultReportStyleSheet(styleSheet);
    ok = ok && !Failed(Service::SaveReport(xmlPath.c_str(), cReportFilter, cXmlFormat), "SaveReport (XML)") &&
         !Failed(Service::SaveReport(jsonPath.c_str(), cReportFilter, cJsonFormat), "SaveReport (JSON)");
    bool reloaded = ok && CheckReload(xmlPath, styleSheet);
    Service::CloseTarvelModel();

    if (!ok)
        return 1;
    std::printf("transfer_report: recorded %d objects\n", objects);
    std::printf("transfer_report: wrote %s (%s)\n", xmlPath.c_str(),
                styleSheet.IsNull() ? "no style sheet installed" : styleSheet.CastToCharPtr());
    std::printf("transfer_report: wrote %s\n", jsonPath.c_str());
    if (!reloaded)
    {
        std::fprintf(stderr, "transfer_report: the reloaded XML report does not save to the same bytes\n");
        return 1;
    }
    std::printf("transfer_report: loaded %s back: it saves to the same bytes\n", xmlPath.c_str());
    return 0;
}
