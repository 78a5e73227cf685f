// States of metrics that calls reach, including calls that are refused: each
// row makes a state, checks the answers of the calls and what a caller reads
// of the metric, and that the report of its tree comes back from a load as
// the same report (XML and JSON) with the same state read from it.

#include <TarvelModel/TarvelModel.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace
{

// Typed as long to match the vectors of answers they are listed in.
const long cInvalid = QEL_E_INVALIDARG;
const long cFail = QEL_E_FAIL;

// The answer of the getter of the metric's own kind at position.
long OwnGetter(const TarvelBasicMetric* metric, int position)
{
    // Each case calls the getter whose output type fits the kind, so a refusal points to the
    // position or its content. The outputs are thrown away; only the answer counts.
    switch (metric->GetValueType())
    {
    case 1: { unsigned char flag = 0; return metric->GetValue(position, flag); }
    case 2: { int number = 0; return metric->GetValue(position, number); }
    case 4: { double number = 0; return metric->GetValue(position, number); }
    case 8: { QelUnicodeString text; return metric->GetValue(position, text); }
    case 16: { QelBinary bytes; return metric->GetValue(position, bytes); }
    case 32: { QelTime time; return metric->GetValue(position, time); }
    case 128: { QelUnicodeString path; return metric->GetFileName(position, path); }
    case 256: { QelUnicodeString path; return metric->GetDirectoryPath(position, path); }
    case 1024: { QelString key; QelUnicodeString text; return metric->GetNlsValue(position, key, text); }
    case 2048: { TarvelNode* node = nullptr; return metric->GetValue(position, node); }
    default: return 1;   // timestamp and Object have no getter of positions
    }
}

// What a caller reads: the kind's name, set or not, then each position as
// its text (its own kind's getter answering 0), "-" (answering 1, not set)
// or "!" with the answer (a refusal: a value of another kind); the object
// values last.
std::string State(const TarvelBasicMetric* metric)
{
    // Builds one line that an expected text can be compared with, such as: string set [-, "b"].
    // The kind and flag come first, because a metric can be set without holding any position.
    QelUnicodeString kind;
    metric->GetValueTypeName(kind);
    std::string state = std::string(kind.CastToCharPtr()) + (metric->IsValueSet() ? " set [" : " not set [");
    QelListValQelUnicodeString texts;
    metric->GetValue(texts);
    for (int p = 1; p <= metric->GetNumberOfValues(); ++p)
    {
        state += p > 1 ? ", " : "";
        const long answer = OwnGetter(metric, p);
        // The text comes from the list getter while the answer comes from the positioned one.
        // Should the list be shorter than the count, "?" shows the mismatch instead of reading
        // past its end.
        if (answer == 0)
            state += std::string("\"") + (p <= texts.Size() ? texts[p].CastToCharPtr() : "?") + "\"";
        else if (answer == 1)
            state += "-";
        else
            state += "!" + std::to_string(answer);
    }
    state += "]";
    QelListPtrTarvelNode objects;
    // Objects added with AddNewObjectValue are not counted as positions, so they are reported
    // apart: "Object set [] objects 1".
    if (metric->GetValue(objects) == 0)
        state += " objects " + std::to_string(objects.Size());
    return state;
}

// Binary mode keeps the bytes as written, since reports are compared as whole strings. A file that
// cannot be opened gives an empty string.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The stream is a temporary, so the file is flushed and closed when the statement ends and can be
// loaded straight afterwards.
void WriteAll(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// The prefix keeps these files apart from those of other tests using the same temporary directory.
std::string Path(const char* name)
{
    return ::testing::TempDir() + "metric_states_" + name;
}

// The report of node's tree in format (1 XML, 2 JSON), everything written.
std::string Report(TarvelBasicNode* node, int format)
{
    const std::string path = Path(format == 2 ? "report.json" : "report.xml");
    // An older file is removed first, so that a save that fails cannot pass off an earlier report
    // as its own.
    std::remove(path.c_str());
    // An EXPECT is used because the function returns a value, which the ASSERT macros do not
    // allow.
    EXPECT_EQ(0, node->SaveStreamAsFile(QelUnicodeString(path.c_str()), 127, QelUnicodeString(), format));
    const std::string text = ReadAll(path);
    std::remove(path.c_str());
    return text;
}

// Goes through a file because the load takes a path. The result is handed back unchecked, as some
// rows list it among their answers.
int Load(TarvelNode* target, const std::string& text, const char* name)
{
    const std::string path = Path(name);
    WriteAll(path, text);
    const int result = target->LoadFromFile(QelUnicodeString(path.c_str()), 1);
    std::remove(path.c_str());
    return result;
}

// The first metric below node, in tree order.
TarvelBasicMetric* FirstMetric(TarvelBasicNode* node)
{
    int depth = 0;
    // The walk starts with the node itself, so a metric passed in is returned as its own first.
    // The cast to the base class accepts metrics and attributes alike, and null means that there
    // is none.
    for (TarvelBasicNode* n = node->ScanTree(nullptr, depth); n; n = node->ScanTree(n, depth))
        if (TarvelBasicMetric* metric = dynamic_cast<TarvelBasicMetric*>(n))
            return metric;
    return nullptr;
}

// One row of the table: the calls to make, what each should answer, and the state they should
// leave.
struct StateCase
{
    const char* name;
    // Makes the state under root, giving the answers of the calls and the
    // metric they leave.
    std::function<TarvelBasicMetric*(TarvelNode* root, std::vector<long>& answers)> calls;
    // In the order of the calls; a missing or an extra answer fails the row as well as a wrong
    // one.
    std::vector<long> answers;
    // Written in the form that State() produces.
    const char* state;
};

QelListValQelUnicodeString List(std::initializer_list<const char*> items)
{
    QelListValQelUnicodeString list;
    for (const char* item : items)
        list.Append(QelUnicodeString(item));
    return list;
}

// The root element is itself a metric, for the row that loads into an existing metric instead of
// into a node.
const char* const cSeries = "<Metric Name=\"series\" type=\"integer\" isSet=\"T\"><value value=\"5\"/>"
                            "<value value=\"6\"/></Metric>";

class MetricStates : public ::testing::Test
{
protected:
    // Only the environment is shared: the test builds and deletes a tree of its own for each row.
    void SetUp() override { setenv("QelInstallPath", TARVEL_SOURCE_DIR, 1); }
};

}  // namespace

TEST_F(MetricStates, EveryStateReadsAsItsKindAndComesBackFromItsReport)
{
    const std::vector<StateCase> cases = {
        {"a refused float text leaves the new metric of the kind asked for, without values",
         [](TarvelNode* root, std::vector<long>& a) {
             TarvelMetric* m = nullptr;
             // The creation answers with a refusal of the text but still delivers the metric,
             // which the rows after this one go on using.
             a.push_back(TarvelReportService::CreateMetric(root, "m", 4, "x.y", 1, m));
             return m;
         },
         {cInvalid}, "float not set []"},
        {"then a positioned string: the positions passed over hold nothing",
         [](TarvelNode* root, std::vector<long>& a) {
             TarvelMetric* m = nullptr;
             a.push_back(TarvelReportService::CreateMetric(root, "m", 4, "x.y", 1, m));
             // No value was stored, so the string setter may replace the float kind. The spaces
             // around 12 have to survive, both here and through the report.
             a.push_back(m->SetValue(4, QelUnicodeString(" 12 ")));
             return m;
         },
         {cInvalid, 0}, "string set [-, -, -, \" 12 \"]"},
        {"then an object value",
         [](TarvelNode* root, std::vector<long>& a) {
             TarvelMetric* m = nullptr;
             a.push_back(TarvelReportService::CreateMetric(root, "m", 4, "x.y", 1, m));
             TarvelObject* object = nullptr;
             a.push_back(m->AddNewObjectValue(object));
             return m;
         },
         {cInvalid, 0}, "Object set [] objects 1"},
        {"a refused binary text, then a positioned float",
         [](TarvelNode* root, std::vector<long>& a) {
             TarvelBasicMetric* m = new TarvelBasicMetric(root);
             a.push_back(m->SetValueAndType(16, QelUnicodeString("00AB7")));
             // The refused text left the metric without values, so this setter decides the kind;
             // position 1 is passed over and reads as "-".
             a.push_back(m->SetValue(2, 2.5));
             return m;
         },
         {cInvalid, 0}, "float set [-, \"2.5\"]"},
        {"a refused text of another kind keeps the value",
         [](TarvelNode* root, std::vector<long>& a) {
             TarvelBasicMetric* m = new TarvelBasicMetric(root);
             a.push_back(m->SetValue(5));
             a.push_back(m->SetValueAndType(4, QelUnicodeString("abc")));
             // A date with month 13 is refused with the general failure code, where unreadable
             // float and boolean texts give the invalid-argument one.
             a.push_back(m->SetValueAndType(32, QelUnicodeString("2013.13.05 09:07:03")));
             a.push_back(m->SetValueAndType(1, QelUnicodeString("true")));
             return m;
         },
         {0, cInvalid, cFail, cInvalid}, "integer set [\"5\"]"},
        {"a code that is not a kind keeps the kind of the values",
         [](TarvelNode* root, std::vector<long>& a) {
             TarvelBasicMetric* m = new TarvelBasicMetric(root);
             // The cast picks the boolean overload; a plain 1 would store an integer.
             a.push_back(m->SetValue(static_cast<unsigned char>(1)));
             a.push_back(m->SetValueAndType(4096, QelUnicodeString("W")));
             a.push_back(m->SetValue(List({"W"}), 4096));
             return m;
         },
         {0, cFail, cFail}, "boolean set [\"T\"]"},
        {"a refused list keeps every position",
         [](TarvelNode* root, std::vector<long>& a) {
             TarvelBasicMetric* m = new TarvelBasicMetric(root);
             a.push_back(m->SetValue(List({"7", "8"}), 2));
             // One unreadable text refuses the list, and the next list is refused for its kind; in
             // both cases 7 and 8 stay.
             a.push_back(m->SetValue(List({"1", "x", "3"}), 2));
             a.push_back(m->SetValue(List({"a"}), 8));
             return m;
         },
         {0, cInvalid, cFail}, "integer set [\"7\", \"8\"]"},
        {"a refused list of dates leaves a metric without values as it was",
         [](TarvelNode* root, std::vector<long>& a) {
             TarvelBasicMetric* m = new TarvelBasicMetric(root);
             // The refused dates do not even leave their kind behind: the metric is still an unset
             // string, as when it was new.
             a.push_back(m->SetValue(List({"", "", "12"}), 32));
             a.push_back(m->SetValueAndType(32, QelUnicodeString("")));
             return m;
         },
         {cFail, cFail}, "string not set []"},
        {"positioned setters of another kind are refused",
         [](TarvelNode* root, std::vector<long>& a) {
             TarvelBasicMetric* m = new TarvelBasicMetric(root);
             a.push_back(m->SetValue(List({"a", "b"}), 8));
             // From here on each call is of a kind other than string and is refused; the final
             // SetValueType is ignored, since values are present.
             a.push_back(m->SetValue(3, 7));
             a.push_back(m->SetFileName(1, QelUnicodeString("f")));
             a.push_back(m->SetNlsValue(-1, QelString("Units.Length")));
             TarvelObject* object = nullptr;
             a.push_back(m->AddNewObjectValue(object));
             m->SetValueType(2);
             return m;
         },
         {0, cFail, cFail, cFail, cFail}, "string set [\"a\", \"b\"]"},
        {"set without a value reads as not set",
         [](TarvelNode* root, std::vector<long>& a) {
             TarvelBasicMetric* m = new TarvelBasicMetric(root);
             a.push_back(m->SetValue(List({"a", "b"}), 8));
             // The Object kind takes no text, so both strings give way to one position without a
             // value, and the answer is 1 rather than a refusal.
             a.push_back(m->SetValueAndType(512, QelUnicodeString("x")));
             TarvelObject* object = nullptr;
             a.push_back(m->GetValue(object));
             return m;
         },
         {0, 1, 1}, "Object set [-]"},
        {"an object metric keeps its kind for a code that is not a kind",
         [](TarvelNode* root, std::vector<long>& a) {
             TarvelBasicMetric* m = new TarvelBasicMetric(root);
             TarvelObject* object = nullptr;
             a.push_back(m->AddNewObjectValue(object));
             a.push_back(m->SetValueAndType(3, QelUnicodeString("x")));
             return m;
         },
         {0, cFail}, "Object set [] objects 1"},
        {"an object metric whose object went is set without an object",
         [](TarvelNode* root, std::vector<long>& a) {
             TarvelBasicMetric* m = new TarvelBasicMetric(root);
             TarvelObject* object = nullptr;
             a.push_back(m->AddNewObjectValue(object));
             // The object is deleted behind the metric's back. The kind and the flag remain, but
             // no position does, unlike the "[-]" of a metric set without a value.
             object->Delete();
             a.push_back(m->GetValue(object));
             return m;
         },
         {0, 1}, "Object set []"},
        {"a node kind set without a value",
         [](TarvelNode* root, std::vector<long>& a) {
             TarvelBasicMetric* m = new TarvelBasicMetric(root);
             a.push_back(m->SetValueAndType(2048, QelUnicodeString("1")));
             // The position without a node still counts as a value, so the kind is held and an
             // integer is refused.
             a.push_back(m->SetValue(1, 5));
             return m;
         },
         {1, cFail}, "Node set [-]"},
        {"node values of the tree",
         [](TarvelNode* root, std::vector<long>& a) {
             TarvelBasicMetric* m = new TarvelBasicMetric(root);
             // Positions 1 and 2 are passed over. The node reads as its instance id, which is 1
             // for the root of the tree.
             a.push_back(m->SetValue(3, static_cast<TarvelNode*>(root)));
             return m;
         },
         {0}, "Node set [-, -, \"1\"]"},
        {"assignment keeps the values of the destination with their kind",
         [](TarvelNode* root, std::vector<long>& a) {
             TarvelAttribute* to = nullptr;
             a.push_back(TarvelReportService::CreateAttribute(root, "a", List({"x", "y"}), 1, to));
             TarvelAttribute* from = new TarvelAttribute(root);
             a.push_back(from->SetValue(1, static_cast<unsigned char>(1)));
             *to = *from;
             // The source goes once it has been used, so the report holds a single metric and the
             // first one found after the load is the right one.
             from->Delete();
             return to;
         },
         {0, 0}, "string set [\"x\", \"y\"]"},
        {"assignment to a metric without values takes the kind",
         [](TarvelNode* root, std::vector<long>& a) {
             TarvelMetric* to = new TarvelMetric(root);
             TarvelMetric* from = new TarvelMetric(root);
             a.push_back(from->SetValue(2.5));
             *to = *from;
             // The destination had no values, so it took the float kind and the set flag but not
             // the 2.5: set, with no positions.
             from->Delete();
             return static_cast<TarvelBasicMetric*>(to);
         },
         {0}, "float set []"},
        {"a load into a metric gives it the root element's state only",
         [](TarvelNode* root, std::vector<long>& a) {
             TarvelMetric* m = new TarvelMetric(root);
             a.push_back(m->SetValue(List({"x", "y"}), 8));
             // The load drops x and y together with their kind and leaves what the loaded element
             // describes.
             a.push_back(Load(m, cSeries, "series.xml"));
             return m;
         },
         {0, 0}, "integer set [\"5\", \"6\"]"},
        {"values given before their kind keep theirs",
         [](TarvelNode* root, std::vector<long>& a) {
             // The value attribute stands before the type, so x is stored as a string first, and
             // the integer kind then comes too late to replace it.
             a.push_back(Load(root, "<Node><Metric Name=\"late\" value=\"x\" type=\"integer\"/></Node>", "late.xml"));
             return FirstMetric(root);
         },
         {0}, "string set [\"x\"]"},
        {"a value not set holds no positions",
         [](TarvelNode* root, std::vector<long>& a) {
             a.push_back(Load(root, "<Node><Metric Name=\"off\" type=\"integer\" value=\"4\" isSet=\"F\"/></Node>",
                              "off.xml"));
             TarvelBasicMetric* m = FirstMetric(root);
             // Adds the count to the answers: the 4 in the text is not kept because isSet is F.
             // With no value in the way, the kind can then be changed to string.
             a.push_back(m->GetNumberOfValues());
             m->SetValueType(8);
             return m;
         },
         {0, 0}, "string not set []"},
    };
    for (const StateCase& row : cases)
    {
        SCOPED_TRACE(row.name);
        TarvelNode* root = new TarvelNode();
        root->SetName(QelUnicodeString("Root"));
        std::vector<long> answers;
        TarvelBasicMetric* metric = row.calls(root, answers);
        // Stops here when there is no metric, since State() would follow the null pointer.
        ASSERT_NE(nullptr, metric);
        EXPECT_EQ(row.answers, answers);
        EXPECT_EQ(row.state, State(metric));
        for (int format : {1, 2})
        {
            SCOPED_TRACE(format == 2 ? "JSON" : "XML");
            const std::string first = Report(root, format);
            TarvelNode* loaded = new TarvelNode();
            ASSERT_EQ(0, Load(loaded, first, format == 2 ? "first.json" : "first.xml"));
            // A report of the loaded tree must match the first one byte for byte, which catches a
            // state that is written but not read back.
            EXPECT_EQ(first, Report(loaded, format));
            TarvelBasicMetric* again = FirstMetric(loaded);
            ASSERT_NE(nullptr, again);
            // Compares what a caller reads as well, since two equal reports could both leave out
            // the same detail.
            EXPECT_EQ(State(metric), State(again));
            loaded->Delete();
        }
        root->Delete();
    }
}
