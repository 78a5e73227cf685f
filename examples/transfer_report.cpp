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
// the model when asked (--dump), saves both reports, reads the XML report
// back (LoadReport) in place of the recorded model, finds an object in it by
// OID and checks that it saves to the same bytes, and closes the model.
//
// Every call is checked: the first one that fails stops the program with a
// line naming the call and its result code. The default style sheet is found
// without configuration (beside the installed library, or in the source tree
// for a library used from its build tree); QelInstallPath, when set to a
// directory holding resources/xsl/TarvelReport.xsl, comes first.
//
// The output directory is created when missing. The exit code is 0 when
// everything was written and checked, 1 when a call failed.

#include <TarvelModel/TarvelModel.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

namespace
{
using Service = TarvelReportService;
using Node = TarvelBasicNode;

// What the reports hold: attributes, classes, OIDs and data sources.
const int cReportFilter = Node::AttributesFilter | Node::ClassesFilter | Node::OidsFilter | Node::DataSourcesFilter;

const int cAssemblies = 20;
const int cPartsPerAssembly = 12;

// The name of a result code, for the messages.
const char* ResultName(long result)
{
    switch (result)
    {
    case QEL_S_OK:
        return "QEL_S_OK";
    case QEL_S_FALSE:
        return "QEL_S_FALSE (nothing done)";
    case QEL_E_FAIL:
        return "QEL_E_FAIL";
    case QEL_E_INVALIDARG:
        return "QEL_E_INVALIDARG (a value text its kind cannot take)";
    case QEL_E_NOTIMPL:
        return "QEL_E_NOTIMPL";
    case QEL_E_ACCESSDENIED:
        return "QEL_E_ACCESSDENIED";
    case QEL_E_NOTFOUND:
        return "QEL_E_NOTFOUND";
    default:
        return "unknown code";
    }
}

// True when result is the one expected (QEL_S_OK unless told); otherwise
// says which call failed and answers false.
bool Check(long result, const std::string& what, long expected = QEL_S_OK)
{
    if (result == expected)
        return true;
    std::fprintf(stderr, "transfer_report: %s failed: %s (0x%08X)\n", what.c_str(), ResultName(result),
                 static_cast<unsigned int>(result));
    return false;
}

// True when node was made; otherwise says which node is missing.
template <class T>
bool Made(T* node, const char* what)
{
    if (node)
        return true;
    std::fprintf(stderr, "transfer_report: %s: no memory for the node\n", what);
    return false;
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
bool SetClassAttribute(TarvelObject* object, const char* name, int kind, const QelUnicodeString& value)
{
    TarvelAttribute* attribute = object->SearchAttributeByName(name);
    if (!attribute)
    {
        std::fprintf(stderr, "transfer_report: the class gave no attribute %s\n", name);
        return false;
    }
    return Check(attribute->SetValueAndType(kind, value), std::string("SetValueAndType ") + name);
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The run's options: a boolean value is the text "T" or "F".
struct OptionRow
{
    const char* Group;
    const char* Key;
    int Kind;
    const char* Default;
    const char* Value;
    int Locked;
};
const OptionRow cOptions[] = {
    {"Transfer", "Mode", Node::StringKind, "copy", "synchronise", 0},
    {"Transfer", "BatchSize", Node::IntegerKind, "100", "250", 0},
    {"Transfer", "DryRun", Node::BooleanKind, "F", "F", 0},
    // The security options cannot be changed.
    {"Security", "CheckAccess", Node::BooleanKind, "T", "T", 1},
    {"Security", "Owner", Node::StringKind, "", "transfer-bot", 1},
};

// Object classes with their class attributes.
struct ClassRow
{
    TarvelNode::TarvelObjectType Type;
    const char* Name;
    const char* Attribute;
    int Kind;
    const char* SecondAttribute;
    int SecondKind;
};

// Records the run; oids gets the OIDs of the assemblies and parts, objects
// the number of objects. Answers false when a call failed.
bool RecordTheRun(std::vector<QelString>& oids, int& objects)
{
    TarvelExecution* run = nullptr;
    if (!Check(Service::InitTarvelModel(), "InitTarvelModel") ||
        !Check(Service::CreateExecution("NightlyTransfer", run), "CreateExecution"))
        return false;

    TarvelOption* option = nullptr;
    for (const OptionRow& row : cOptions)
        if (!Check(Service::CreateOption(run, row.Group, row.Key, row.Kind, row.Default, row.Value, 1, row.Locked,
                                         option),
                   std::string("CreateOption ") + row.Group + "/" + row.Key))
            return false;

    // The engine that did the work (in the current execution), and the
    // target repository next to the default (source) data source.
    TarvelEngine* engine = nullptr;
    if (!Check(Service::CreateEngine(nullptr, "CopyEngine", engine), "CreateEngine"))
        return false;
    TarvelDataSource* target = new (std::nothrow) TarvelDataSource(run);
    if (!Made(target, "TarvelDataSource") ||
        !Check(engine->SetStatus(TarvelEngine::WarningStatus), "TarvelEngine::SetStatus") ||
        !Check(target->SetName("TargetRepository"), "SetName TargetRepository"))
        return false;
    target->SetRepositoryType("Vault");

    // Object classes of the source repository, and one of the target.
    TarvelClassObject* assemblyClass = nullptr;
    TarvelClassObject* partClass = nullptr;
    TarvelClassObject* usageClass = nullptr;
    TarvelClassObject* documentClass = nullptr;
    TarvelClassAttribute* classAttribute = nullptr;
    const struct
    {
        TarvelClassObject** Class;
        TarvelDataSource* Source;
        ClassRow Row;
    } classes[] = {
        {&assemblyClass, nullptr, {TarvelNode::Entity, "Assembly", "Revision", Node::StringKind, nullptr, 0}},
        {&partClass, nullptr, {TarvelNode::Entity, "Part", "Mass", Node::FloatKind, "Material", Node::StringKind}},
        {&usageClass, nullptr, {TarvelNode::Relation, "Usage", "Quantity", Node::IntegerKind, nullptr, 0}},
        {&documentClass, target, {TarvelNode::Entity, "Document", "Format", Node::StringKind, nullptr, 0}},
    };
    for (const auto& c : classes)
    {
        const std::string name = c.Row.Name;
        if (!Check(Service::CreateObjectClass(c.Row.Type, c.Row.Name, *c.Class, c.Source), "CreateObjectClass " + name) ||
            !Check(Service::CreateAttributeClass(*c.Class, c.Row.Attribute, c.Row.Kind, classAttribute),
                   "CreateAttributeClass " + name + "." + c.Row.Attribute))
            return false;
        if (c.Row.SecondAttribute &&
            !Check(Service::CreateAttributeClass(*c.Class, c.Row.SecondAttribute, c.Row.SecondKind, classAttribute),
                   "CreateAttributeClass " + name + "." + c.Row.SecondAttribute))
            return false;
    }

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
        if (!Check(Service::CreateObject(TarvelNode::Entity, oids.back(), assembly, assemblyClass), "CreateObject") ||
            !SetClassAttribute(assembly, "Revision", Node::StringKind, a % 3 ? "B" : "A") ||
            !Check(assembly->SetOperation("Update"), "SetOperation"))
            return false;
        assembly->SetProperty(TarvelBaseObject::UpdateProperty, 1);
        assembly->SetProperty(TarvelBaseObject::BySelectionProperty, 1);
        for (int p = 0; p < cPartsPerAssembly; ++p)
        {
            TarvelObject* part = nullptr;
            oids.push_back(Oid(n++));
            if (!Check(Service::CreateObject(TarvelNode::Entity, oids.back(), part, partClass), "CreateObject"))
                return false;
            QelUnicodeString mass;
            mass.BuildFromNum(0.25 * (p + 1), "%g");
            const std::string path = "/vault/parts/P" + std::to_string(a) + "-" + std::to_string(p);
            if (!SetClassAttribute(part, "Mass", Node::FloatKind, mass) ||
                !SetClassAttribute(part, "Material", Node::StringKind, materials[(a + p) % 4]) ||
                !Check(Service::CreateAttribute(part, "SourcePath", Node::StringKind, path.c_str(), 1, attribute),
                       "CreateAttribute SourcePath") ||
                !Check(part->SetOperation(p % 5 ? "Create" : "Update"), "SetOperation"))
                return false;
            part->SetProperty(p % 5 ? TarvelBaseObject::CreateProperty : TarvelBaseObject::UpdateProperty, 1);
            part->SetProperty(TarvelBaseObject::ByCompletionProperty, 1);
            part->SetFromObject(assembly);

            TarvelObject* usage = nullptr;
            if (!Check(Service::CreateObject(TarvelNode::Relation, Oid(n++), usage, usageClass), "CreateObject") ||
                !SetClassAttribute(usage, "Quantity", Node::IntegerKind, Number(1 + p % 4)) ||
                !Check(usage->SetOperation("Create"), "SetOperation"))
                return false;
            usage->SetFromObject(assembly);
            usage->SetToObject(part);

            // Parts that could not be read whole, and one that failed.
            if (p == 7 && !Check(Service::CreateNotification(part, TarvelNotification::WarningSeverity, "MassEstimated",
                                                              "Mass taken from the drawing", notification),
                                 "CreateNotification MassEstimated"))
                return false;
            if (a == 13 && p == 3 &&
                !Check(Service::CreateNotification(part, TarvelNotification::ErrorSeverity, "LockedInTarget",
                                                   "The part is checked out in the target", notification),
                       "CreateNotification LockedInTarget"))
                return false;
        }
    }

    // The first assembly, mapped by its OID into the target repository.
    TarvelMapping* mapping = new (std::nothrow) TarvelMapping(target);
    if (!Made(mapping, "TarvelMapping") || !Check(mapping->SetName("Assembly-0"), "SetName Assembly-0") ||
        !Check(mapping->SetOid(oids.front(), 1), "TarvelMapping::SetOid") ||
        !Check(mapping->SetOperation("Publish"), "SetOperation"))
        return false;
    mapping->SetObjectType(TarvelNode::Reference);

    // What was measured.
    TarvelMetric* metric = nullptr;
    QelListValQelUnicodeString formats;
    formats.Append("STEP");
    formats.Append("JT");
    formats.Append("PDF");
    if (!Check(Service::CreateMetric(run, "ObjectsRead", Node::IntegerKind, Number(n), 1, metric),
               "CreateMetric ObjectsRead") ||
        !Check(Service::CreateMetric(run, "ElapsedSeconds", Node::FloatKind, "12.5", 1, metric),
               "CreateMetric ElapsedSeconds") ||
        !Check(Service::CreateMetric(engine, "Threads", Node::IntegerKind, "4", 1, metric), "CreateMetric Threads") ||
        !Check(Service::CreateMetric(run, "Formats", Node::StringKind, metric), "CreateMetric Formats") ||
        !Check(metric->SetValue(formats, Node::StringKind), "SetValue Formats"))
        return false;

    // The run's own notifications and its status.
    if (!Check(Service::CreateNotification(run, TarvelNotification::InfoSeverity, "Started", "Transfer of 20 assemblies",
                                           notification),
               "CreateNotification Started") ||
        !Check(Service::CreateNotification(engine, TarvelNotification::WarningSeverity, "SlowTarget",
                                           "The target answered slowly", notification),
               "CreateNotification SlowTarget") ||
        !Check(Service::CreateNotification(run, TarvelNotification::InfoSeverity, "Finished", "Done with warnings",
                                           notification),
               "CreateNotification Finished") ||
        !Check(run->SetStatus(TarvelExecution::WarningStatus), "TarvelExecution::SetStatus"))
        return false;
    objects = n;
    return true;
}

// Finds a few objects again by their OIDs, as a run does while it goes on.
bool FindObjectsAgain(const std::vector<QelString>& oids)
{
    QelListPtrTarvelNode found;
    for (std::size_t i = 0; i < oids.size(); i += 50)
    {
        if (!Check(Service::SearchByOid(Node::ObjectCode, oids[i], found),
                   std::string("SearchByOid ") + oids[i].CastToCharPtr()))
            return false;
        if (found.Size() != 1)
        {
            std::fprintf(stderr, "transfer_report: object %s found %d times\n", oids[i].CastToCharPtr(), found.Size());
            return false;
        }
    }
    // An OID that no object carries: nothing found.
    return Check(Service::SearchByOid(Node::ObjectCode, "FFFFFFFFFFFFFFFF", found), "SearchByOid of an unknown OID",
                 QEL_S_FALSE);
}

// Reads the XML report back in place of the recorded model, finds its first
// object again by OID, and saves it next to the report: both files must
// hold the same bytes. The second file is removed afterwards.
bool CheckReload(const std::string& xmlPath, const QelString& firstOid)
{
    QelUnicodeString message;
    if (!Check(Service::LoadReport(xmlPath.c_str(), message), "LoadReport " + xmlPath))
    {
        std::fprintf(stderr, "transfer_report: %s\n", message.CastToCharPtr());
        return false;
    }
    QelListPtrTarvelNode found;
    if (!Check(Service::SearchByOid(Node::ObjectCode, firstOid, found), "SearchByOid in the loaded report"))
        return false;
    const std::string reloaded = xmlPath + ".reloaded";
    bool same = Check(Service::SaveReport(reloaded.c_str(), cReportFilter, Node::XmlFormat), "SaveReport " + reloaded);
    if (same && ReadAll(reloaded) != ReadAll(xmlPath))
    {
        std::fprintf(stderr, "transfer_report: the reloaded XML report does not save to the same bytes\n");
        same = false;
    }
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
        ok = Check(Service::DumpTarvelModel(), "DumpTarvelModel");

    // The XML report refers to the default style sheet (none when it is not
    // found).
    QelUnicodeString styleSheet;
    const bool haveSheet = Node::GetDefaultReportStyleSheet(styleSheet) == QEL_S_OK;
    ok = ok && Check(Service::SaveReport(xmlPath.c_str(), cReportFilter, Node::XmlFormat), "SaveReport " + xmlPath) &&
         Check(Service::SaveReport(jsonPath.c_str(), cReportFilter, Node::JsonFormat), "SaveReport " + jsonPath);
    if (ok)
    {
        std::printf("transfer_report: recorded %d objects\n", objects);
        std::printf("transfer_report: wrote %s (%s)\n", xmlPath.c_str(),
                    haveSheet ? styleSheet.CastToCharPtr() : "no style sheet found");
        std::printf("transfer_report: wrote %s\n", jsonPath.c_str());
    }
    ok = ok && CheckReload(xmlPath, oids.front());
    const bool closed = Check(Service::CloseTarvelModel(), "CloseTarvelModel");
    if (!ok || !closed)
        return 1;
    std::printf("transfer_report: loaded %s back: it saves to the same bytes\n", xmlPath.c_str());
    return 0;
}
