// The report service: results and trace lines of every operation in the three
// states of the facade, the shape of the model it builds, and what becomes of
// the facade when nodes it designates are deleted.

#include "test_service_support.h"

#include "../foundation/TempDir.h"

#include <TarvelModel/QelResult.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
using Service = TarvelReportService;

// What a state offers to the operations: a father (none, the root, the
// current execution), the current execution and an object class.
struct StateContext
{
    // Depends on the state entered: null in NoModel, the root in NoExecution, the execution in
    // WithExecution. Rows that need only a father, such as CreateAttribute, CreateMetric and
    // CreateNotification, therefore expect success as soon as a model exists.
    TarvelNode* Father = nullptr;
    // Null in the first two states. SetExecutionAsCurrent and both CreateOption rows pass it on,
    // and for that reason expect a failure even when a model with a root is there.
    TarvelExecution* Execution = nullptr;
    // Filled in the last state alone, so the CreateAttributeClass row hands over a null class in
    // the other two and expects a failure.
    TarvelClassObject* ObjectClass = nullptr;
};

// The values are used as indexes into Expected and stateNames, and their order matters as well:
// EnterState compares with >=, so a later state must include everything that an earlier one sets
// up. A new state needs an entry in both arrays and a place in this order.
enum ServiceState
{
    NoModel = 0,
    NoExecution = 1,
    WithExecution = 2
};

// Builds the state cumulatively, from no model up to a current execution. The subject must have no
// open model on entry, because InitTarvelModel answers 1 instead of 0 when one exists; the caller
// closes the model after each run to keep that true.
template <class R>
StateContext EnterState(R& r, int state)
{
    StateContext context;
    if (state >= NoExecution)
    {
        EXPECT_EQ(r.InitTarvelModel(), 0);
        context.Father = r.GetRoot();
    }
    if (state >= WithExecution)
    {
        EXPECT_EQ(r.CreateExecution("Run", context.Execution), 0);
        context.Father = context.Execution;
        // The null data source places the class under the default data source that CreateExecution
        // has just made, so this step has to come after the execution is created.
        EXPECT_EQ(r.CreateObjectClass(TarvelNode::Entity, "Part", context.ObjectClass, nullptr), 0);
    }
    return context;
}

// A created node is handed out exactly when the operation did not fail for
// want of a model, an execution or a father.
template <class T>
long Handed(long result, T* const& node)
{
    // The node arrives by reference to the very variable that the operation fills. The call and
    // the reference are arguments of one expression with no fixed order between them; a pointer
    // passed by value could be copied before the operation had written it. A positive result such
    // as 1 counts as not failed. The rule holds for the rows of this table, but not for refused
    // values, where a node comes back with a negative result.
    EXPECT_EQ(result < 0, node == nullptr) << "result " << std::hex << result;
    return result;
}

// A trace line as the facade writes it; a recorder names its own class.
template <class R>
struct OperationRow
{
    const char* Name;
    // Written with the facade's class name and turned into the subject's by TraceOf. It is the
    // whole output expected, except for DumpTarvelModel, where it is only the beginning.
    std::string Trace;
    std::function<long(R&, const StateContext&)> Run;
    // One result per state, indexed by ServiceState. InitTarvelModel has {0, 1, 1}: 0 when it
    // makes the model, 1 when a model is already open.
    long Expected[3];
};

// A negative value, which Handed depends on to tell a failure from the results 0 and 1.
const long F = QEL_E_FAIL;
// Used both as the argument of LoadReport and inside its expected trace line, so the two cannot
// drift apart.
const char* const cMissingReport = "/nonexistent/tarvel/report.xml";

// A template because the facade and the recorder are different types while the expectations are
// the same. Each row runs on a model entered just for it, so no row may count on what another one
// created.
template <class R>
std::vector<OperationRow<R>> OperationRows()
{
    return {
        {"InitTarvelModel", "Tarvel_XML: Start TarvelReportService::InitTarvelModel()\n",
         [](R& r, const StateContext&) { return r.InitTarvelModel(); }, {0, 1, 1}},
        {"CloseTarvelModel", "Tarvel_XML: Start TarvelReportService::CloseTarvelModel()\n",
         [](R& r, const StateContext&) { return r.CloseTarvelModel(); }, {1, 0, 0}},
        {"DumpTarvelModel", "Tarvel_XML: Start TarvelReportService::DumpTarvelModel()\n",
         [](R& r, const StateContext&) { return r.DumpTarvelModel(); }, {1, 0, 0}},
        {"LoadReport of a missing file",
         std::string("Tarvel_XML: Start TarvelReportService::LoadReport(") + cMissingReport + ")\n",
         [](R& r, const StateContext&) {
             // The load fails in each of the three states and must also fill the message, which
             // starts out null here. The file name is echoed in the trace line before the failure
             // comes back.
             QelUnicodeString message;
             const long result = r.LoadReport(cMissingReport, message);
             EXPECT_FALSE(message.IsNull());
             return result;
         },
         {F, F, F}},
        {"CreateExecution", "Tarvel_XML: Start TarvelReportService::CreateExecution()\n",
         [](R& r, const StateContext&) {
             // The address 1 is a marker that is never dereferenced. If a failing operation left
             // its output argument alone, the marker would still be there and Handed would report
             // it; starting from null would hide that. The other rows that create a node do the
             // same.
             TarvelExecution* e = reinterpret_cast<TarvelExecution*>(1);
             return Handed(r.CreateExecution("Second", e), e);
         },
         {F, 0, 0}},
        {"SetExecutionAsCurrent", "Tarvel_XML: Start TarvelReportService::SetExecutionAsCurrent()\n",
         [](R& r, const StateContext& c) { return r.SetExecutionAsCurrent(c.Execution); }, {F, F, 0}},
        {"CreateEngine", "Tarvel_XML: Start TarvelReportService::CreateEngine()\n",
         [](R& r, const StateContext&) {
             TarvelEngine* e = reinterpret_cast<TarvelEngine*>(1);
             return Handed(r.CreateEngine(nullptr, "Copy", e), e);
         },
         {F, F, 0}},
        {"CreateObject", "Tarvel_XML: Start TarvelReportService::CreateObject()\n",
         [](R& r, const StateContext&) {
             // A root alone is not enough here: the object goes into the object set of the current
             // execution, so the result in the middle state is a failure, unlike that of
             // CreateAttribute.
             TarvelObject* o = reinterpret_cast<TarvelObject*>(1);
             return Handed(r.CreateObject(TarvelNode::Entity, "0A1", o, nullptr), o);
         },
         {F, F, 0}},
        {"CreateObjectClass", "Tarvel_XML: Start TarvelReportService::CreateObjectClass()\n",
         [](R& r, const StateContext&) {
             TarvelClassObject* c = reinterpret_cast<TarvelClassObject*>(1);
             return Handed(r.CreateObjectClass(TarvelNode::Entity, "Assembly", c, nullptr), c);
         },
         {F, F, 0}},
        {"CreateAttributeClass", "Tarvel_XML: Start TarvelReportService::CreateAttributeClass()\n",
         [](R& r, const StateContext& c) {
             TarvelClassAttribute* a = reinterpret_cast<TarvelClassAttribute*>(1);
             return Handed(r.CreateAttributeClass(c.ObjectClass, "Mass", 4, a), a);
         },
         {F, F, 0}},
        {"CreateAttribute", "Tarvel_XML: Start TarvelReportService::CreateAttribute()\n",
         [](R& r, const StateContext& c) {
             // The father is the root in the middle state, which shows that attributes need no
             // current execution. The text 12 suits value type 2, so the result is 0 and not that
             // of a refused value.
             TarvelAttribute* a = reinterpret_cast<TarvelAttribute*>(1);
             return Handed(r.CreateAttribute(c.Father, "Length", 2, "12", 1, a), a);
         },
         {F, 0, 0}},
        {"CreateAttribute list", "Tarvel_XML: Start TarvelReportService::CreateAttribute() ==> list of values\n",
         [](R& r, const StateContext& c) {
             QelListValQelUnicodeString values;
             values.Append("a");
             values.Append("b");
             TarvelAttribute* a = reinterpret_cast<TarvelAttribute*>(1);
             return Handed(r.CreateAttribute(c.Father, "Tags", values, 1, a), a);
         },
         {F, 0, 0}},
        {"CreateMetric with value", "Tarvel_XML: Start TarvelReportService::CreateMetric()\n",
         [](R& r, const StateContext& c) {
             TarvelMetric* m = reinterpret_cast<TarvelMetric*>(1);
             return Handed(r.CreateMetric(c.Father, "Count", 2, "3", 1, m), m);
         },
         {F, 0, 0}},
        {"CreateMetric", "Tarvel_XML: Start TarvelReportService::CreateMetric()\n",
         [](R& r, const StateContext& c) {
             TarvelMetric* m = reinterpret_cast<TarvelMetric*>(1);
             return Handed(r.CreateMetric(c.Father, "Count", 2, m), m);
         },
         {F, 0, 0}},
        {"CreateNotification", "Tarvel_XML: Start TarvelReportService::CreateNotification()\n",
         [](R& r, const StateContext& c) {
             TarvelNotification* n = reinterpret_cast<TarvelNotification*>(1);
             return Handed(r.CreateNotification(c.Father, 8, "W1", "careful", n), n);
         },
         {F, 0, 0}},
        {"CreateOption", "Tarvel_XML: Start TarvelReportService::CreateOption(Group: <Transfer> , Option: <Mode>)\n",
         [](R& r, const StateContext& c) {
             // The option group is made below the execution passed in. That is null until the last
             // state, hence the failure with a model but no execution.
             TarvelOption* o = reinterpret_cast<TarvelOption*>(1);
             return Handed(r.CreateOption(c.Execution, "Transfer", "Mode", 8, "copy", "move", 1, 0, o), o);
         },
         {F, F, 0}},
        {"CreateOption default group",
         "Tarvel_XML: Start TarvelReportService::CreateOption()\n"
         "Tarvel_XML: Start TarvelReportService::CreateOption(Group: <Default_OptionSet> , Option: <Mode>)\n",
         [](R& r, const StateContext& c) {
             // The short form writes its own line and then goes through the long form with the
             // group Default_OptionSet, which writes a second one. Both lines are expected in the
             // failing states too, since the trace comes before the checks.
             TarvelOption* o = reinterpret_cast<TarvelOption*>(1);
             return Handed(r.CreateOption(c.Execution, "Mode", 8, "copy", "move", 1, 0, o), o);
         },
         {F, F, 0}},
        {"SearchByOid", "Tarvel_XML: Start TarvelReportService::SearchByOid(0x0A1)\n",
         [](R& r, const StateContext&) {
             QelListPtrTarvelNode found;
             // The list starts with one entry, so a size of 0 afterwards proves that the search
             // empties it, even when it fails for want of an execution.
             found.Append(nullptr);
             // The result is 1 in the last state because this model was entered for this row and
             // holds no objects; the 0A1 made by the CreateObject row went away with its own
             // model. The 0x in the trace is put in front of the text given.
             long result = r.SearchByOid(2, "0A1", found);
             EXPECT_EQ(found.Size(), 0);
             return result;
         },
         {F, F, 1}},
    };
}

void TraceOn()
{
    // Replaces the whole mask, so no other trace bit can add lines to the captured output. The
    // mask is static and acts on the facade and the recorders alike.
    TarvelBasicNode::nDebugMask = 0x40;
}

void TraceOff()
{
    TarvelBasicNode::nDebugMask = 0;
}

// The trace of a row with the class name of the subject.
std::string TraceOf(std::string trace, const std::string& className)
{
    // For the recorder, each "TarvelReportService::" becomes "TarvelReportRecorder::". The loop is
    // needed because the default group row holds the name twice.
    const std::string facade = "TarvelReportService::";
    for (std::size_t at = trace.find(facade); at != std::string::npos; at = trace.find(facade, at))
    {
        trace.replace(at, facade.size(), className + "::");
        // Steps over the text just inserted, the class name and its two colons. For the facade the
        // replacement equals the text searched for, so without this step the search would find the
        // same place for ever.
        at += className.size() + 2;
    }
    return trace;
}

// Runs each row once in each state, with a model built before and closed after. The result, the
// trace and, through Handed, the node handed out are all checked in that one run.
template <class R>
void ExpectEveryOperationInEveryState(R& r, const std::string& className)
{
    const char* stateNames[] = {"no model", "no current execution", "current execution"};
    for (const OperationRow<R>& row : OperationRows<R>())
        for (int state = NoModel; state <= WithExecution; ++state)
        {
            SCOPED_TRACE(className + " " + row.Name + " / " + stateNames[state]);
            // Comes before TraceOn and outside Captured, so that the calls which build the state
            // leave nothing in the output compared below.
            StateContext context = EnterState(r, state);
            long result = 0;
            TraceOn();
            std::string out = Captured([&] { result = row.Run(r, context); });
            TraceOff();
            EXPECT_EQ(result, row.Expected[state]);
            const std::string trace = TraceOf(row.Trace, className);
            // The dump prints the model after its trace line, so only the beginning is compared.
            // Where there is no model the output may be just that line, and substr copes with this
            // because it starts at 0.
            if (std::string(row.Name) == "DumpTarvelModel")
                EXPECT_EQ(out.substr(0, trace.size()), trace);
            else
                EXPECT_EQ(out, trace);
            // The result is ignored on purpose, as there may be nothing to close: in the first
            // state most rows make no model, and the CloseTarvelModel row has already closed its
            // own. The InitTarvelModel row does leave one even from the first state, and without
            // this call the next EnterState would get 1.
            r.CloseTarvelModel();
        }
}

class ReportServiceTest : public ServiceTest
{
};
} // namespace

// The facade and a recorder answer every operation alike, each with its own
// trace lines.
TEST_F(ReportServiceTest, EveryOperationInEveryState)
{
    FacadeCalls facade;
    ExpectEveryOperationInEveryState(facade, "TarvelReportService");
    TarvelReportRecorder recorder;
    ExpectEveryOperationInEveryState(recorder, "TarvelReportRecorder");
}

TEST_F(ReportServiceTest, NoTraceWithoutTheServiceBit)
{
    // Every bit except the service one is set, which is stricter than a mask of 0: a trace that
    // tested for any bit at all, or for the wrong one, would show up in the output.
    TarvelBasicNode::nDebugMask = ~0x40;
    std::string out = Captured([] {
        TarvelExecution* e = nullptr;
        TarvelOption* o = nullptr;
        QelListPtrTarvelNode found;
        Service::InitTarvelModel();
        Service::CreateExecution("Run", e);
        Service::CreateOption(e, "Mode", 8, "", "x", 1, 0, o);
        Service::SearchByOid(2, "1", found);
        Service::CloseTarvelModel();
    });
    EXPECT_EQ(out, "");
}

TEST_F(ReportServiceTest, CallerTextsAreNeverFormats)
{
    TarvelExecution* e = ModelWithExecution();
    TarvelOption* o = nullptr;
    QelListPtrTarvelNode found;
    TraceOn();
    std::string out = Captured([&] {
        // Group and option name hold conversions such as %s and %n. Used as a printf format they
        // would read arguments that do not exist, and %n would even write through one. The
        // expected text has them back unchanged, in the order group, then option.
        Service::CreateOption(e, "%s%n%d", "%x%s", 8, "", "", 0, 0, o);
        Service::SearchByOid(2, "%n%s", found);
    });
    EXPECT_EQ(out, "Tarvel_XML: Start TarvelReportService::CreateOption(Group: <%s%n%d> , Option: <%x%s>)\n"
                   "Tarvel_XML: Start TarvelReportService::SearchByOid(0x%n%s)\n");
}

TEST_F(ReportServiceTest, InitAndCloseTwice)
{
    EXPECT_EQ(Service::InitTarvelModel(), 0);
    TarvelNode* root = Service::_xTarvelModelRoot;
    // The second call answers 1 and must keep the same root; a fresh root here would leave callers
    // with pointers into a lost model.
    EXPECT_EQ(Service::InitTarvelModel(), 1);
    EXPECT_EQ(Service::_xTarvelModelRoot, root);
    EXPECT_EQ(Service::CloseTarvelModel(), 0);
    EXPECT_EQ(Service::_xTarvelModelRoot, nullptr);
    EXPECT_EQ(Service::CloseTarvelModel(), 1);
    // 0 again, not 1: a close brings the facade back to its first state, from which a new model
    // can be opened.
    EXPECT_EQ(Service::InitTarvelModel(), 0);
}

TEST_F(ReportServiceTest, ShapeOfTheModel)
{
    EXPECT_EQ(Service::InitTarvelModel(), 0);
    TarvelNode* root = Service::_xTarvelModelRoot;
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetName(), QelUnicodeString("Root"));
    EXPECT_EQ(root->GetType(), 6);
    // The root is not the top of the tree. It hangs below a node of type 1, which ReplacedNodes
    // uses as the father of a second root.
    ASSERT_NE(root->GetAllFather(), nullptr);
    EXPECT_EQ(root->GetAllFather()->GetType(), 1);
    // Opening the model makes the root only. The object set and the default data source come with
    // an execution, which is why the operations that need them fail until one exists.
    EXPECT_EQ(Service::_xObjectSet, nullptr);
    EXPECT_EQ(Service::_xDefaultDataSource, nullptr);

    TarvelExecution* first = nullptr;
    ASSERT_EQ(Service::CreateExecution("First", first), 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetFather(), root);
    EXPECT_EQ(first->GetName(), QelUnicodeString("First"));
    TarvelSet* set = Service::_xObjectSet;
    TarvelDataSource* source = Service::_xDefaultDataSource;
    ASSERT_NE(set, nullptr);
    ASSERT_NE(source, nullptr);
    // ScanChildren gives the first child for null and otherwise the child after the one passed.
    // Together with the next line this fixes the order below a new execution: object set first,
    // data source second.
    EXPECT_EQ(first->ScanChildren(nullptr), set);
    EXPECT_EQ(first->ScanChildren(set), source);
    EXPECT_EQ(set->GetType(), 6);
    EXPECT_EQ(set->GetName(), QelUnicodeString("ObjectSet"));
    EXPECT_EQ(source->GetName(), QelUnicodeString("DefaultDataSource"));
    EXPECT_EQ(source->GetRepositoryType(), QelUnicodeString("Rendal"));

    // A second execution becomes current; the first one stays in the model.
    TarvelExecution* second = nullptr;
    ASSERT_EQ(Service::CreateExecution("Second", second), 0);
    EXPECT_EQ(Service::_xObjectSet->GetFather(), second);
    EXPECT_EQ(Service::_xDefaultDataSource->GetFather(), second);
    EXPECT_EQ(root->ScanChildren(first), second);
    // Going back to the first execution must bring back the very same set and data source, found
    // among its children and not created anew.
    ASSERT_EQ(Service::SetExecutionAsCurrent(first), 0);
    EXPECT_EQ(Service::_xObjectSet, set);
    EXPECT_EQ(Service::_xDefaultDataSource, source);
}

TEST_F(ReportServiceTest, ObjectsTakeTheirClass)
{
    TarvelExecution* e = ModelWithExecution();
    TarvelClassObject* link = nullptr;
    ASSERT_EQ(Service::CreateObjectClass(TarvelNode::Relation, "Link", link, nullptr), 0);
    // No data source was given, so the class went under the default one of the current execution.
    EXPECT_EQ(link->GetFather(), Service::_xDefaultDataSource);
    EXPECT_EQ(link->GetObjectType(), TarvelNode::Relation);
    TarvelClassAttribute* weight = nullptr;
    TarvelClassAttribute* colour = nullptr;
    ASSERT_EQ(Service::CreateAttributeClass(link, "Weight", 4, weight), 0);
    ASSERT_EQ(Service::CreateAttributeClass(link, "Colour", 8, colour), 0);
    EXPECT_EQ(weight->GetFather(), link);
    EXPECT_EQ(weight->GetValueType(), 4);

    // A class of type Relation given to an object asked as an Entity.
    TarvelObject* object = nullptr;
    // The class wins over the type asked for: the call says Entity, the object becomes a Relation.
    // It also takes the name Link from the class and gets one attribute for each of the two
    // attribute classes, each linked back to the class it came from.
    ASSERT_EQ(Service::CreateObject(TarvelNode::Entity, "00FF", object, link), 0);
    EXPECT_EQ(object->GetFather(), Service::_xObjectSet);
    EXPECT_EQ(object->GetObjectType(), TarvelNode::Relation);
    EXPECT_EQ(object->GetName(), QelUnicodeString("Link"));
    EXPECT_EQ(object->GetObjectClass(), link);
    EXPECT_EQ(object->GetOid(), QelString("00FF"));
    TarvelAttribute* a = object->SearchAttributeByName("Weight");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetAttributeClass(), weight);
    EXPECT_NE(object->SearchAttributeByName("Colour"), nullptr);

    // Without a class the object keeps the type asked for.
    TarvelObject* plain = nullptr;
    ASSERT_EQ(Service::CreateObject(TarvelNode::Port, "0100", plain, nullptr), 0);
    EXPECT_EQ(plain->GetObjectType(), TarvelNode::Port);
    EXPECT_EQ(plain->GetObjectClass(), nullptr);

    // A class under a data source of the caller's.
    TarvelDataSource* other = new TarvelDataSource(e);
    TarvelClassObject* elsewhere = nullptr;
    ASSERT_EQ(Service::CreateObjectClass(TarvelNode::Port, "Pin", elsewhere, other), 0);
    EXPECT_EQ(elsewhere->GetFather(), other);
}

TEST_F(ReportServiceTest, SearchByOid)
{
    ModelWithExecution();
    TarvelObject* a = nullptr;
    TarvelObject* b = nullptr;
    TarvelObject* c = nullptr;
    ASSERT_EQ(Service::CreateObject(TarvelNode::Entity, "0A", a, nullptr), 0);
    ASSERT_EQ(Service::CreateObject(TarvelNode::Entity, "0A", b, nullptr), 0);
    ASSERT_EQ(Service::CreateObject(TarvelNode::Entity, "0B", c, nullptr), 0);

    QelListPtrTarvelNode found;
    EXPECT_EQ(Service::SearchByOid(2, "0A", found), 0);
    ASSERT_EQ(found.Size(), 2);
    // Locate gives 0 for a node that is not in the list. Testing membership this way leaves the
    // order of the two matches open.
    EXPECT_NE(found.Locate(a), 0);
    EXPECT_NE(found.Locate(b), 0);
    EXPECT_EQ(Service::SearchByOid(TarvelBasicNode::ObjectCode, "0B", found), 0);
    // The same list still held two nodes from the search before, so a size of 1 shows that results
    // replace the old content and are not added to it.
    ASSERT_EQ(found.Size(), 1);
    EXPECT_EQ(static_cast<const QelListPtrTarvelNode&>(found)[1], c);
    // A type that no object carries, and an OID that nobody carries.
    EXPECT_EQ(Service::SearchByOid(TarvelBasicNode::MappingCode, "0B", found), 1);
    // Finding nothing is the result 1 and an empty list, not a failure; QEL_E_FAIL is kept for a
    // search without a current execution.
    EXPECT_EQ(found.Size(), 0);
    EXPECT_EQ(Service::SearchByOid(2, "0C", found), 1);
    EXPECT_EQ(found.Size(), 0);
}

TEST_F(ReportServiceTest, OptionGroups)
{
    TarvelExecution* e = ModelWithExecution();
    TarvelOption* mode = nullptr;
    TarvelOption* depth = nullptr;
    ASSERT_EQ(Service::CreateOption(e, "Transfer", "Mode", 8, "copy", "move", 1, 1, mode), 0);
    ASSERT_EQ(Service::CreateOption(e, "Transfer", "Depth", 2, "1", "", 0, 0, depth), 0);
    // The first call made the option set and the second found it by name, so both options must
    // share this father.
    TarvelNode* group = mode->GetFather();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetType(), TarvelBasicNode::OptionSetCode);
    EXPECT_EQ(group->GetFather(), e);
    EXPECT_EQ(group->GetName(), QelUnicodeString("Transfer"));
    EXPECT_EQ(depth->GetFather(), group);

    EXPECT_EQ(mode->GetName(), QelUnicodeString("Mode"));
    EXPECT_EQ(mode->GetDefaultValue(), QelUnicodeString("copy"));
    EXPECT_EQ(mode->GetValue(), QelUnicodeString("move"));
    // The last two numbers of the call are the flags for setting the value and for locking. Mode
    // was created with 1, 1 and Depth with 0, 0, so the checks on Depth below expect neither.
    EXPECT_NE(mode->IsValueSet(), 0);
    EXPECT_NE(mode->IsLocked(), 0);
    EXPECT_EQ(depth->IsValueSet(), 0);
    EXPECT_EQ(depth->GetValueType(), 2);
    EXPECT_EQ(depth->IsLocked(), 0);

    // The short form uses one group of its own, found again too.
    TarvelOption* x = nullptr;
    TarvelOption* y = nullptr;
    ASSERT_EQ(Service::CreateOption(e, "X", 8, "", "1", 1, 0, x), 0);
    ASSERT_EQ(Service::CreateOption(e, "Y", 8, "", "2", 1, 0, y), 0);
    EXPECT_EQ(x->GetFather()->GetName(), QelUnicodeString("Default_OptionSet"));
    EXPECT_EQ(x->GetFather(), y->GetFather());

    // A group given with blanks is stored stripped, so it is never found
    // again: every call makes a new option set.
    TarvelOption* p1 = nullptr;
    TarvelOption* p2 = nullptr;
    ASSERT_EQ(Service::CreateOption(e, " Padded ", "A", 8, "", "", 0, 0, p1), 0);
    // The lookup compares " Padded " with the stored "Padded" and misses, so this second call
    // creates another set of the same stripped name.
    ASSERT_EQ(Service::CreateOption(e, " Padded ", "B", 8, "", "", 0, 0, p2), 0);
    EXPECT_NE(p1->GetFather(), p2->GetFather());
    EXPECT_EQ(p1->GetFather()->GetName(), QelUnicodeString("Padded"));
    EXPECT_EQ(p2->GetFather()->GetName(), QelUnicodeString("Padded"));
    // ... while the stripped name finds the first of them.
    TarvelOption* p3 = nullptr;
    ASSERT_EQ(Service::CreateOption(e, "Padded", "C", 8, "", "", 0, 0, p3), 0);
    EXPECT_EQ(p3->GetFather(), p1->GetFather());

    // A value that the kind refuses: its result comes back, the option stays.
    TarvelOption* bad = nullptr;
    // The text "many" is no value of type 2. The negative result does not mean that nothing was
    // created: the option is handed out, sits in its group and is locked as asked, so the lock
    // must not depend on the value being accepted.
    long r = Service::CreateOption(e, "Transfer", "Count", 2, "", "many", 1, 1, bad);
    EXPECT_LT(r, 0);
    ASSERT_NE(bad, nullptr);
    EXPECT_EQ(bad->GetFather(), group);
    EXPECT_NE(bad->IsLocked(), 0);
}

TEST_F(ReportServiceTest, ValuesAndNotifications)
{
    TarvelExecution* e = ModelWithExecution();
    TarvelAttribute* length = nullptr;
    ASSERT_EQ(Service::CreateAttribute(e, "Length", 2, "12", 1, length), 0);
    EXPECT_EQ(length->GetFather(), e);
    int number = 0;
    EXPECT_EQ(length->GetValue(number), 0);
    EXPECT_EQ(number, 12);

    TarvelAttribute* unset = nullptr;
    // With the flag 0 the text 1.5 is not stored, but the value type 4 still is.
    ASSERT_EQ(Service::CreateAttribute(e, "Width", 4, "1.5", 0, unset), 0);
    EXPECT_EQ(unset->IsValueSet(), 0);
    EXPECT_EQ(unset->GetValueType(), 4);

    TarvelAttribute* refused = nullptr;
    EXPECT_LT(Service::CreateAttribute(e, "Depth", 2, "deep", 1, refused), 0);
    // Unlike a call without a father, a refused value leaves a node in the tree and hands it out,
    // so a caller cannot take a negative result to mean a null pointer.
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->GetFather(), e);

    QelListValQelUnicodeString values;
    values.Append("red");
    // The bar inside the text would give three values instead of two if the list were joined and
    // split on it. Values are counted from 1, so the second is asked for with 2.
    values.Append("green|blue");
    TarvelAttribute* tags = nullptr;
    ASSERT_EQ(Service::CreateAttribute(e, "Tags", values, 1, tags), 0);
    EXPECT_EQ(tags->GetValueType(), 8);
    EXPECT_EQ(tags->GetNumberOfValues(), 2);
    QelUnicodeString second;
    EXPECT_EQ(tags->GetValue(2, second), 0);
    EXPECT_EQ(second, QelUnicodeString("green|blue"));
    TarvelAttribute* named = nullptr;
    ASSERT_EQ(Service::CreateAttribute(e, "Empty", values, 0, named), 0);
    EXPECT_EQ(named->GetName(), QelUnicodeString("Empty"));
    EXPECT_EQ(named->IsValueSet(), 0);

    TarvelMetric* count = nullptr;
    ASSERT_EQ(Service::CreateMetric(e, "Count", 2, "7", 1, count), 0);
    EXPECT_EQ(count->GetType(), 12290);
    EXPECT_EQ(count->GetName(), QelUnicodeString("Count"));
    EXPECT_EQ(count->GetValue(), QelUnicodeString("7"));
    TarvelMetric* elapsed = nullptr;
    ASSERT_EQ(Service::CreateMetric(e, "Elapsed", 4, elapsed), 0);
    EXPECT_EQ(elapsed->GetType(), 12290);
    EXPECT_EQ(elapsed->GetValueType(), 4);
    EXPECT_EQ(elapsed->IsValueSet(), 0);

    TarvelNotification* warning = nullptr;
    ASSERT_EQ(Service::CreateNotification(e, 8, "W1", "disk almost full", warning), 0);
    int severity = 0;
    QelUnicodeString name, message;
    warning->GetNotification(severity, name, message);
    EXPECT_EQ(severity, 8);
    EXPECT_EQ(name, QelUnicodeString("W1"));
    EXPECT_EQ(message, QelUnicodeString("disk almost full"));
    // A severity that is not one of the six stays in the tree, refused.
    TarvelNotification* odd = nullptr;
    // The notification is created before its severity is checked, so QEL_E_FAIL comes back
    // together with a node that stays below the execution.
    EXPECT_EQ(Service::CreateNotification(e, 3, "W2", "odd", odd), QEL_E_FAIL);
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(odd->GetFather(), e);
}

TEST_F(ReportServiceTest, SetExecutionAsCurrentFindsChildrenByName)
{
    ModelWithExecution();
    TarvelNode* root = Service::_xTarvelModelRoot;
    // An execution as a report loader leaves it: other children first, the
    // data source before the object set, and a decoy of another type.
    TarvelExecution* loaded = new TarvelExecution(root);
    loaded->SetName("Loaded");
    (new TarvelNotification(loaded))->SetNotification(4, "I", "info");
    (new TarvelDataSource(loaded))->SetName("OtherSource");
    // The second data source of this execution. Taking the first child of the right type would
    // give OtherSource, so the search has to look at the name as well.
    TarvelDataSource* source = new TarvelDataSource(loaded);
    source->SetName("DefaultDataSource");
    (new TarvelMetric(loaded))->SetName("ObjectSet");
    // Follows a metric that is also called ObjectSet. A search by name alone would stop at the
    // metric, so type and name must both match.
    TarvelSet* set = new TarvelSet(loaded, 6);
    set->SetName("ObjectSet");

    ASSERT_EQ(Service::SetExecutionAsCurrent(loaded), 0);
    EXPECT_EQ(Service::_xObjectSet, set);
    EXPECT_EQ(Service::_xDefaultDataSource, source);
    TarvelObject* object = nullptr;
    ASSERT_EQ(Service::CreateObject(TarvelNode::Entity, "77", object, nullptr), 0);
    EXPECT_EQ(object->GetFather(), set);
    QelListPtrTarvelNode found;
    EXPECT_EQ(Service::SearchByOid(2, "77", found), 0);

    // null changes nothing.
    EXPECT_EQ(Service::SetExecutionAsCurrent(nullptr), QEL_E_FAIL);
    EXPECT_EQ(Service::_xObjectSet, set);

    // A missing child: failure, the pointers keep what was found.
    TarvelExecution* half = new TarvelExecution(root);
    TarvelSet* halfSet = new TarvelSet(half, 6);
    halfSet->SetName("ObjectSet");
    // The failing call is not without effect. The object set now is the one of this execution, and
    // the default data source is null instead of still pointing into the execution that was
    // current before.
    EXPECT_EQ(Service::SetExecutionAsCurrent(half), QEL_E_FAIL);
    EXPECT_EQ(Service::_xObjectSet, halfSet);
    EXPECT_EQ(Service::_xDefaultDataSource, nullptr);
    TarvelClassObject* c = nullptr;
    EXPECT_EQ(Service::CreateObjectClass(TarvelNode::Entity, "C", c, nullptr), QEL_E_FAIL);
    EXPECT_EQ(c, nullptr);
}

// ---- Deleted nodes ------------------------------------------------------------

namespace
{
// The node that a row deletes. DeleteAncestor stands for a node placed between the root and the
// execution, so that the execution goes only as part of a larger subtree.
enum Victim
{
    DeleteExecution,
    DeleteObjectSet,
    DeleteDataSource,
    DeleteAncestor,
    DeleteRoot
};

struct DeletionRow
{
    const char* Name;
    Victim What;
    // 1 opens a transaction before the deletion. The nodes then stay in memory until the close,
    // yet the facade must let go of them at once, so both kinds of row share the same checks.
    int OpenTransaction;
};

// For rows where the whole execution is gone. It leaves the root unchecked, because the root is
// still alive after deleting an execution or an ancestor and null only after deleting the root
// itself.
void ExpectNoCurrentExecution()
{
    EXPECT_EQ(TarvelReportService::_xObjectSet, nullptr);
    EXPECT_EQ(TarvelReportService::_xDefaultDataSource, nullptr);
    TarvelObject* o = reinterpret_cast<TarvelObject*>(1);
    EXPECT_EQ(TarvelReportService::CreateObject(TarvelNode::Entity, "1", o, nullptr), QEL_E_FAIL);
    EXPECT_EQ(o, nullptr);
    TarvelClassObject* c = reinterpret_cast<TarvelClassObject*>(1);
    EXPECT_EQ(TarvelReportService::CreateObjectClass(TarvelNode::Entity, "C", c, nullptr), QEL_E_FAIL);
    EXPECT_EQ(c, nullptr);
    QelListPtrTarvelNode found;
    EXPECT_EQ(TarvelReportService::SearchByOid(2, "1", found), QEL_E_FAIL);
}
} // namespace

TEST_F(ReportServiceTest, DeletingWhatTheFacadeDesignates)
{
    const DeletionRow rows[] = {
        {"execution", DeleteExecution, 0},     {"execution, open", DeleteExecution, 1},
        {"object set", DeleteObjectSet, 0},    {"object set, open", DeleteObjectSet, 1},
        {"data source", DeleteDataSource, 0},  {"data source, open", DeleteDataSource, 1},
        {"ancestor", DeleteAncestor, 0},       {"ancestor, open", DeleteAncestor, 1},
        {"root", DeleteRoot, 0},               {"root, open", DeleteRoot, 1},
    };
    for (const DeletionRow& row : rows)
    {
        SCOPED_TRACE(row.Name);
        TarvelExecution* e = ModelWithExecution();
        TarvelNode* root = Service::_xTarvelModelRoot;
        TarvelObject* object = nullptr;
        ASSERT_EQ(Service::CreateObject(TarvelNode::Entity, "1", object, nullptr), 0);
        TarvelNode* holder = nullptr;
        if (row.What == DeleteAncestor)
        {
            holder = new TarvelNode(2, root);
            // Puts the execution below the extra node, so that deleting this node reaches the
            // execution from above.
            holder->Append(e);
        }
        // Fetched while the root is alive, since the root cannot be asked for it once deleted, and
        // the DeleteRoot row needs it for the close.
        TarvelTransaction* transaction = root->GetCurrentTransaction();
        if (row.OpenTransaction)
        {
            ASSERT_EQ(root->OpenTransaction(), 0);
        }
        switch (row.What)
        {
        case DeleteExecution: e->Delete(); break;
        case DeleteObjectSet: Service::_xObjectSet->Delete(); break;
        case DeleteDataSource: Service::_xDefaultDataSource->Delete(); break;
        case DeleteAncestor: holder->Delete(); break;
        case DeleteRoot: root->Delete(); break;
        }
        if (row.What == DeleteObjectSet)
        {
            // The default data source is alive and stays current.
            EXPECT_EQ(Service::_xObjectSet, nullptr);
            ASSERT_NE(Service::_xDefaultDataSource, nullptr);
            TarvelClassObject* c = nullptr;
            EXPECT_EQ(Service::CreateObjectClass(TarvelNode::Entity, "C", c, nullptr), 0);
            ASSERT_NE(c, nullptr);
            EXPECT_EQ(c->GetFather(), Service::_xDefaultDataSource);
            // The data source that is left is enough for a class but not for an object, which
            // needs the set. The DeleteDataSource branch shows the reverse.
            EXPECT_EQ(Service::CreateObject(TarvelNode::Entity, "3", object, nullptr), QEL_E_FAIL);
        }
        else if (row.What == DeleteDataSource)
        {
            // The object set stays current without it.
            EXPECT_EQ(Service::_xDefaultDataSource, nullptr);
            ASSERT_NE(Service::_xObjectSet, nullptr);
            TarvelClassObject* c = nullptr;
            EXPECT_EQ(Service::CreateObjectClass(TarvelNode::Entity, "C", c, nullptr), QEL_E_FAIL);
            TarvelObject* more = nullptr;
            EXPECT_EQ(Service::CreateObject(TarvelNode::Entity, "3", more, nullptr), 0);
        }
        else
            ExpectNoCurrentExecution();
        if (row.What == DeleteRoot)
        {
            // An open transaction keeps the deleted root until the close of
            // the caller that opened it, which destroys both (the sanitizer
            // build reports any leak or use after the close).
            if (row.OpenTransaction)
            {
                // The last use of this transaction: the close destroys it along with the root it
                // kept.
                EXPECT_EQ(transaction->CloseTransaction(1), QEL_S_OK);
            }
            EXPECT_EQ(Service::_xTarvelModelRoot, nullptr);
            TarvelExecution* again = nullptr;
            EXPECT_EQ(Service::CreateExecution("Again", again), QEL_E_FAIL);
            // Dump and close answer 1, as they do when no model was ever opened, while creating an
            // execution is a failure.
            EXPECT_EQ(Service::DumpTarvelModel(), 1);
            EXPECT_EQ(Service::CloseTarvelModel(), 1);
            // Opens a new model so that the common close at the end of the loop finds one and
            // returns 0 for these rows too.
            EXPECT_EQ(Service::InitTarvelModel(), 0);
        }
        else
        {
            EXPECT_EQ(Service::_xTarvelModelRoot, root);
            // The model goes on with a new execution.
            TarvelExecution* again = nullptr;
            // The root outlived the deletion, so a new execution is enough to bring back an object
            // set and a data source, even while the transaction of the row is still open.
            ASSERT_EQ(Service::CreateExecution("Again", again), 0);
            ASSERT_EQ(Service::CreateObject(TarvelNode::Entity, "2", object, nullptr), 0);
            EXPECT_EQ(object->GetFather(), Service::_xObjectSet);
            // Walks the whole tree once after the deletion. Captured merely keeps the text out of
            // the test output, and the result is dropped.
            Captured([] { Service::DumpTarvelModel(); });
        }
        EXPECT_EQ(Service::CloseTarvelModel(), 0);
    }
}

TEST_F(ReportServiceTest, DeletingAnotherExecutionKeepsTheCurrentOne)
{
    TarvelExecution* old = ModelWithExecution();
    TarvelExecution* current = nullptr;
    ASSERT_EQ(Service::CreateExecution("Current", current), 0);
    TarvelSet* set = Service::_xObjectSet;
    // Only the deletion of what the facade points to may clear its pointers; an execution that is
    // no longer current must go without touching them.
    old->Delete();
    EXPECT_EQ(Service::_xObjectSet, set);
    TarvelObject* o = nullptr;
    EXPECT_EQ(Service::CreateObject(TarvelNode::Entity, "5", o, nullptr), 0);

    // The current execution made current again, then its set alone deleted.
    ASSERT_EQ(Service::SetExecutionAsCurrent(current), 0);
    set->Delete();
    // The data source is still there and stays current; making the
    // execution current again finds it but not the set.
    EXPECT_EQ(Service::_xObjectSet, nullptr);
    EXPECT_NE(Service::_xDefaultDataSource, nullptr);
    // Fails for the missing set but still assigns the data source it finds, so the facade is left
    // exactly as it was before the call.
    EXPECT_EQ(Service::SetExecutionAsCurrent(current), QEL_E_FAIL);
    EXPECT_EQ(Service::_xObjectSet, nullptr);
    ASSERT_NE(Service::_xDefaultDataSource, nullptr);
    current->Delete();
    EXPECT_EQ(Service::_xDefaultDataSource, nullptr);
}

TEST_F(ReportServiceTest, ReplacedNodes)
{
    TarvelExecution* e = ModelWithExecution();
    TarvelNode* root = Service::_xTarvelModelRoot;
    // The object set replaced by another node: the facade lets it go.
    TarvelSet* other = new TarvelSet(e, 6);
    TarvelSet* set = Service::_xObjectSet;
    EXPECT_EQ(TarvelNode::ReplaceOneNodebyAnother(set, other), 0);
    EXPECT_EQ(Service::_xObjectSet, nullptr);
    EXPECT_NE(Service::_xDefaultDataSource, nullptr);   // not replaced: stays current
    // Replacing a node does not destroy it. The test still holds the old set and has to delete it
    // itself.
    set->Delete();

    // The root replaced: the model follows its children to the new root.
    TarvelNode* newRoot = new TarvelNode(6, root->GetAllFather());
    EXPECT_EQ(TarvelNode::ReplaceOneNodebyAnother(root, newRoot), 0);
    // A replaced root is followed to its successor, whereas the replaced object set above was let
    // go.
    EXPECT_EQ(Service::_xTarvelModelRoot, newRoot);
    EXPECT_EQ(e->GetFather(), newRoot);
    root->Delete();
    // Deleting the old root must not clear the pointer, which already belongs to the new one. The
    // same deletion without a replacement sets it to null.
    EXPECT_EQ(Service::_xTarvelModelRoot, newRoot);
    // Its object set was replaced by an unnamed one.
    EXPECT_EQ(Service::SetExecutionAsCurrent(e), QEL_E_FAIL);
    EXPECT_EQ(Service::CloseTarvelModel(), 0);
}

TEST_F(ReportServiceTest, CloseWithAnOpenTransaction)
{
    TarvelExecution* e = ModelWithExecution();
    TarvelTransaction* transaction = Service::_xTarvelModelRoot->GetCurrentTransaction();
    ASSERT_NE(transaction, nullptr);
    ASSERT_EQ(transaction->OpenTransaction(), 0);
    TarvelObject* o = nullptr;
    ASSERT_EQ(Service::CreateObject(TarvelNode::Entity, "9", o, nullptr), 0);
    TarvelMetric* m = nullptr;
    ASSERT_EQ(Service::CreateMetric(e, "Kept", 2, m), 0);
    // A deletion the open transaction keeps until its close.
    m->Delete();
    // Everything is freed (the sanitizer build reports what is not).
    EXPECT_EQ(Service::CloseTarvelModel(), 0);
    EXPECT_EQ(Service::_xTarvelModelRoot, nullptr);

    // Stopped recording is an open transaction as well; with save
    // information the close writes the partial file of the opening.
    TempDir dir;
    ASSERT_TRUE(dir.Valid());
    ModelWithExecution();
    // Has to be fetched again, because the earlier pointer belongs to the model that was just
    // closed.
    transaction = Service::_xTarvelModelRoot->GetCurrentTransaction();
    transaction->SetTransactionSaveInformation(dir.Path().c_str(), "journal");
    ASSERT_EQ(transaction->OpenTransaction(), 0);
    ASSERT_EQ(Service::CreateObject(TarvelNode::Entity, "10", o, nullptr), 0);
    ASSERT_EQ(transaction->StopEventRecording(), 0);
    EXPECT_EQ(Service::CloseTarvelModel(), 0);
    // The file takes the name given above with _1.xml added. Finding object 10 in it shows that
    // the close wrote the journal although recording had been stopped.
    EXPECT_NE(ReadFile(dir.Path() + "/journal_1.xml").find("Oid=\"10\""), std::string::npos);
}

TEST_F(ReportServiceTest, CloseWithDataSourcesEverywhere)
{
    // Data sources inside data sources, under the root and under an object,
    // with classes that objects and attributes link to.
    ModelWithExecution();
    TarvelNode* root = Service::_xTarvelModelRoot;
    TarvelDataSource* outer = new TarvelDataSource(root);
    TarvelDataSource* inner = new TarvelDataSource(outer);
    TarvelDataSource* innermost = new TarvelDataSource(inner);
    TarvelClassObject* c = nullptr;
    TarvelClassAttribute* ca = nullptr;
    ASSERT_EQ(Service::CreateObjectClass(TarvelNode::Entity, "Deep", c, innermost), 0);
    ASSERT_EQ(Service::CreateAttributeClass(c, "A", 8, ca), 0);
    TarvelObject* o = nullptr;
    // The class lies three data sources deep under the root, while the object is in the set of the
    // execution. The link crosses from one subtree into another, and the close must cope whichever
    // side is destroyed first.
    ASSERT_EQ(Service::CreateObject(TarvelNode::Entity, "1", o, c), 0);
    TarvelDataSource* underObject = new TarvelDataSource(o);
    ASSERT_EQ(Service::CreateObjectClass(TarvelNode::Port, "Local", c, underObject), 0);
    TarvelObject* p = nullptr;
    // This object links to a class that belongs to its sibling: object 1 owns the data source
    // holding Local. Destroying object 1 takes away the class that object 2 still refers to, so
    // the close has to undo such links in any order.
    ASSERT_EQ(Service::CreateObject(TarvelNode::Entity, "2", p, c), 0);
    EXPECT_EQ(Service::CloseTarvelModel(), 0);
}
