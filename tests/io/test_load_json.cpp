// Loading JSON reports: the same trees as from XML (round trips over the
// generated trees), the choice of the reader by the first byte, reports
// written before "classRef", and hostile JSON, each with its named result.

#include "test_load_generator.h"
#include "test_load_support.h"

#include <zlib.h>

using namespace loadtest;

namespace
{
const int cJsonFormat = 2;
// Filters for the round trips: 127 sets the seven lowest bits and 0x100 adds one above them. The
// third leaves out bits 1 and 32, the fourth 8 and 32, so that reports with parts missing are
// compared too.
const int cMasks[] = {127, 127 | 0x100, 2 | 4 | 8 | 16 | 64, 1 | 2 | 4 | 16 | 64 | 0x100};

// An empty string stands for a save that failed, so callers test for it before they use the text.
std::string SaveJson(const Folder& folder, TarvelBasicNode* node, int filter, const std::string& name)
{
    std::string path = folder.File(name);
    if (node->SaveStreamAsFile(QelUnicodeString(path.c_str()), filter, QelUnicodeString(), cJsonFormat) != 0)
        return std::string();
    return ReadFile(path);
}

// Loads text from a file; LoadFromFile's answer, and its message.
int LoadJson(const Folder& folder, TarvelNode* target, const std::string& text, std::string* message = nullptr)
{
    // Static, so the number goes on rising over all loads of the program and a text does not
    // overwrite one written earlier to the same folder.
    static int counter = 0;
    const std::string path = folder.Write("doc" + std::to_string(++counter) + ".json", text);
    QelUnicodeString why;
    const int result = target->LoadFromFile(QelUnicodeString(path.c_str()), 1, why);
    if (message)
        *message = why.CastToCharPtr();
    return result;
}

// Gives each test a fresh root and a folder for its files, with the options set back to 0. Load
// reads into this one root, and the children of an earlier load stay there: a test that loads
// several reports and compares the tree has to call RemoveAllChildren in between.
class LoadJsonTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TarvelBasicNode::SetOptions(0);
        root = FreshRoot();
    }
    void TearDown() override { root->Delete(); }
    int Load(const std::string& text, std::string* message = nullptr) { return LoadJson(folder, root, text, message); }

    Folder folder;
    TarvelNode* root = nullptr;
};

// Each seed's tree is saved as JSON, loaded into a new root and saved again. Comparing JSON with
// JSON alone would miss something the JSON writer drops both times, so the XML of the two trees is
// compared as well. With 60 seeds and 4 masks this makes up to 240 round trips.
TEST_F(LoadJsonTest, GeneratedTreesRoundTripThroughJson)
{
    for (unsigned seed = 1; seed <= 60; ++seed)
    {
        TarvelNode* tree = TreeGenerator(seed).Build();
        for (int mask : cMasks)
        {
            const std::string json = SaveJson(folder, tree, mask, "first.json");
            const std::string xml = SaveText(folder, tree, mask, "first.xml");
            ASSERT_FALSE(json.empty()) << "seed " << seed << " mask " << mask;
            TarvelNode* loaded = FreshRoot();
            std::string message;
            ASSERT_EQ(0, LoadJson(folder, loaded, json, &message)) << "seed " << seed << " mask " << mask << ": " << message;
            EXPECT_EQ(1, TopLevelCount(loaded)) << "seed " << seed << " mask " << mask;
            const std::string again = SaveJson(folder, loaded, mask, "second.json");
            const std::string asXml = SaveText(folder, loaded, mask, "second.xml");
            EXPECT_EQ(json, again) << "seed " << seed << " mask " << mask;
            EXPECT_EQ(xml, asXml) << "seed " << seed << " mask " << mask;
            loaded->Delete();
            // One difference is enough for a seed: the other masks would mostly repeat it. The
            // break stands after loaded is deleted and before the tree is, so neither is left
            // behind.
            if (json != again || xml != asXml)
                break;
        }
        tree->Delete();
    }
}

// The example tree of the report documentation in its JSON form.
const std::string cExampleJson =
    "{\"class\":\"Node\",\"Id\":1,\"Name\":\"Root\",\"children\":\r"
    "[{\"class\":\"Execution\",\"Id\":2,\"Name\":\"Import\",\"version\":\"0.1\",\"status\":\"Succeeded\",\"children\":\r"
    "[{\"class\":\"Set\",\"Id\":3,\"Name\":\"ObjectSet\",\"children\":\r"
    "[{\"class\":\"Object\",\"Id\":6,\"Name\":\"Part\",\"Oid\":\"00AB\",\"classRef\":\"5\",\"prop\":\"Publish \","
    "\"type\":\"Reference\",\"children\":\r"
    "[{\"class\":\"Attribute\",\"Id\":7,\"Name\":\"Weight\",\"type\":\"float\",\"isSet\":true,\"value\":\"2.5\"}\r"
    ",{\"class\":\"Notification\",\"Id\":8,\"Name\":\"W001\",\"Sev\":\"Warning\",\"msg\":\"Weight rounded\"}\r"
    "]\r}]\r},{\"class\":\"DataSource\",\"Id\":4,\"Name\":\"DefaultDataSource\",\"type\":\"Rendal\",\"children\":\r"
    "[{\"class\":\"ClassObject\",\"Id\":5,\"Name\":\"Part\",\"type\":\"Reference\"}\r"
    "]\r},{\"class\":\"Metric\",\"Id\":9,\"Name\":\"Duration\",\"type\":\"integer\",\"isSet\":true,\"value\":\"12\"}\r"
    "]\r}]\r}";

TEST_F(LoadJsonTest, TheExampleLoadsAndSavesToTheSameText)
{
    // The comparison is byte for byte, so the carriage returns between the elements count as much
    // as the members and their order.
    ASSERT_EQ(0, Load(cExampleJson));
    EXPECT_EQ(cExampleJson, SaveJson(folder, root, 30, "again.json"));
    // Two nodes are called "Part": the Object with Id 6 and, further on in the text, the
    // ClassObject with Id 5. The cast needs Find to return the Object.
    TarvelObject* part = static_cast<TarvelObject*>(Find(root, "Part"));
    ASSERT_NE(nullptr, part);
    ASSERT_NE(nullptr, part->GetObjectClass());
    // The object is read before the class it points to, so the loader has to keep "classRef" 5
    // open until the element with that Id arrives.
    EXPECT_EQ(5, IdOf(part->GetObjectClass()));
}

TEST_F(LoadJsonTest, ReportsWrittenBeforeClassRefKeepTheirClassLinks)
{
    // Such a report gives the class link of objects and attributes as a
    // second "class" member.
    std::string old = cExampleJson;
    // 10 is the length of "classRef" with its two quotation marks. The object then has "class"
    // twice: the first names the kind of node, the second is the link, and saving writes the link
    // as "classRef" again.
    old.replace(old.find("\"classRef\""), 10, "\"class\"");
    ASSERT_EQ(0, Load(old));
    EXPECT_EQ(cExampleJson, SaveJson(folder, root, 30, "again.json"));
    // The next report uses Ids 2 and 3 for other classes than the example did. If the old nodes
    // still held them, its elements would be taken for those nodes and skipped.
    root->RemoveAllChildren();

    ASSERT_EQ(0, Load("{\"class\":\"Node\",\"children\":[{\"class\":\"ClassAttr\",\"Id\":2,\"Name\":\"W\"},"
                      "{\"class\":\"Attribute\",\"Id\":3,\"Name\":\"Weight\",\"class\":\"2\"}]}"));
    TarvelAttribute* attribute = static_cast<TarvelAttribute*>(Find(root, "Weight"));
    ASSERT_NE(nullptr, attribute);
    EXPECT_EQ(Find(root, "W"), attribute->GetAttributeClass());
}

TEST_F(LoadJsonTest, MultiValuedMetricsTakeTheirPositionsInOrder)
{
    // null is an empty position; "local" is paired with "value" by position.
    ASSERT_EQ(0, Load("{\"class\":\"Node\",\"children\":[{\"class\":\"Metric\",\"Name\":\"M\",\"type\":\"integer\","
                      "\"isSet\":true,\"value\":[12,null,-5],\"children\":[{\"class\":\"Node\",\"Name\":\"In\"}]},"
                      "{\"class\":\"Metric\",\"Name\":\"F\",\"type\":\"float\",\"isSet\":true,\"value\":[1e+06,0.25]},"
                      "{\"class\":\"Metric\",\"Name\":\"B\",\"type\":\"boolean\",\"isSet\":true,\"value\":[true,false]}"
                      "]}"));
    TarvelBasicMetric* metric = static_cast<TarvelBasicMetric*>(Find(root, "M"));
    ASSERT_NE(nullptr, metric);
    // The null counts as a position: 12, empty, -5 makes three.
    ASSERT_EQ(3, metric->GetNumberOfValues());
    EXPECT_EQ("Node:Root(Metric:M(Node:In),Metric:F,Metric:B)", Picture(root));
    const std::string xml = SaveText(folder, root, 30, "metrics.xml");
    // The empty position is written as a bare value element, so -5 stays third. The report gives
    // no Ids; 3 for "In" is the one the loader hands out after Root and M.
    EXPECT_NE(std::string::npos, xml.find("<value value=\"12\"/>\n<value/>\n<value value=\"-5\"/>\n"
                                          "<Node Id=\"3\" Name=\"In\"/>"))
        << xml;
    EXPECT_NE(std::string::npos, xml.find("<value value=\"1e+06\"/>\n<value value=\"0.25\"/>")) << xml;
    EXPECT_NE(std::string::npos, xml.find("<value value=\"T\"/>\n<value value=\"F\"/>")) << xml;
}

TEST_F(LoadJsonTest, TheFirstByteChoosesTheReader)
{
    // Offsets count from the start of the file, with the byte order mark and white space included:
    // 3 bytes of mark and 9 of {"class": put the stray brace at byte 12. A file of 4 white space
    // bytes fails at byte 4, its end.
    struct Row
    {
        const char* what;
        std::string text;
        int result;
        const char* message;   // part of the message; "" for none
    } rows[] = {
        {"JSON after white space", " \r\n\t{\"class\":\"Node\",\"Name\":\"J\"}", 0, ""},
        {"XML after white space", "\n <Node Name=\"X\"/>", 0, ""},
        {"JSON after a byte order mark", "\xEF\xBB\xBF{\"class\":\"Node\",\"Name\":\"M\"}", 0, ""},
        {"JSON fault after a byte order mark, placed in the file", "\xEF\xBB\xBF{\"class\":}", 1, "byte 12: "},
        {"XML after a byte order mark", "\xEF\xBB\xBF<Node Name=\"B\"/>", 0, ""},
        {"empty file", "", 1, "byte 0: an empty file is not a report"},
        {"white space alone", "  \n ", 1, "byte 4: an empty file is not a report"},
        {"text", "  report", 1, "byte 2: not a report"},
        {"array at the top", "[{\"class\":\"Node\"}]", 1, "byte 0: not a report"},
        {"XML fault", "<Node>\n<Set></Node>", 1, "line 2, column 8"},
    };
    for (const Row& row : rows)
    {
        std::string message;
        EXPECT_EQ(row.result, Load(row.text, &message)) << row.what;
        // An empty row.message is found in any text, so this line proves nothing for the reports
        // that load; the next one demands that their message is empty.
        EXPECT_NE(std::string::npos, message.find(row.message)) << row.what << ": " << message;
        EXPECT_EQ(row.result == 0, message.empty()) << row.what;
        EXPECT_EQ(1, TopLevelCount(root)) << row.what;
    }
    // The top Node of a report is read onto root itself, name included. "B" comes from the last
    // row that loads, and the failing rows after it have left the name as it was.
    EXPECT_EQ(QelUnicodeString("B"), root->GetName());

    QelUnicodeString message;
    // There is no place in this message, as not a single byte was read.
    EXPECT_EQ(1, root->LoadFromFile(QelUnicodeString(folder.File("missing.json").c_str()), 1, message));
    EXPECT_EQ(QelUnicodeString("the file cannot be opened or read"), message);
}

// The encoding is pasted in as it stands, so the caller chooses its JSON type: "\"1\"" gives a
// string and "7" a bare number. The value goes between quotation marks without escaping and must
// not need any, which holds for Base64.
std::string DataObject(const std::string& value, const std::string& encoding = "\"1\"")
{
    return "{\"class\":\"Data\",\"encoding\":" + encoding + ",\"value\":\"" + value + "\"}";
}

// JSON the reader refuses: each row names the answer, what stays in the
// tree and the message. What was read before the fault stays, links to ids
// never read are cleared and no placeholder is left.
TEST_F(LoadJsonTest, MalformedJsonIsRefusedWithItsPlace)
{
    // The head is 75 bytes long, which gives the offsets below: a number right behind it is at
    // byte 75, and the string cut off after 27 more bytes ends at 102. Its link to 777 names an Id
    // that these reports never define.
    const std::string head = "{\"class\":\"Node\",\"children\":[{\"class\":\"Object\",\"Name\":\"A\",\"classRef\":\"777\"},";
    // Where a row needs a zero byte it is joined on as a std::string of length 1, because a
    // literal would end there when it is added as a C string.
    struct Row
    {
        const char* what;
        std::string text;
        const char* message;
    } rows[] = {
        {"truncated in a string", head + "{\"class\":\"Object\",\"Name\":\"B", "byte 102: Missing a closing quotation"},
        {"truncated after a member", head + "{\"class\":\"Object\",\"Name\":\"B\"", "byte 103: Missing a comma or '}'"},
        {"truncated in the children", head + "{\"class\":\"Object\",\"Name\":\"B\"}", "byte 104: Missing a comma or ']'"},
        {"\"children\" an object", head + "{\"class\":\"Set\",\"children\":{}}]}", "byte 101: \"children\" is not an array"},
        {"\"children\" a string", head + "{\"class\":\"Set\",\"children\":\"x\"}]}", "\"children\" is not an array"},
        {"a number in the children", head + "1]}", "byte 75: \"children\" holds a number, not an object"},
        {"an array in the children", head + "[]]}", "\"children\" holds an array, not an object"},
        {"\"class\" a number", head + "{\"class\":5}]}", "\"class\" is not a string"},
        {"\"class\" an array", head + "{\"class\":[\"Set\"]}]}", "\"class\" is not a string"},
        {"a member holding an object", head + "{\"class\":\"Set\",\"Name\":{\"a\":1}}]}",
         "member \"Name\" holds an object"},
        {"a member holding an array", head + "{\"class\":\"Set\",\"Name\":[1]}]}", "member \"Name\" holds an array"},
        {"a null member", head + "{\"class\":\"Set\",\"Name\":null}]}", "member \"Name\" is null"},
        {"an object among the values", head + "{\"class\":\"Metric\",\"value\":[1,{}]}]}", "\"value\" holds an object"},
        {"an array among the values", head + "{\"class\":\"Metric\",\"local\":[[]]}]}", "\"local\" holds an array"},
        {"duplicate member", head + "{\"class\":\"Set\",\"Name\":\"a\",\"Name\":\"b\"}]}", "duplicate member \"Name\""},
        {"duplicate value", head + "{\"class\":\"Metric\",\"value\":\"1\",\"value\":[2]}]}", "duplicate member \"value\""},
        {"duplicate children", head + "{\"class\":\"Set\",\"children\":[],\"children\":[]}]}",
         "member \"children\" after \"children\""},
        {"two class links", head + "{\"class\":\"Object\",\"classRef\":\"1\",\"class\":\"1\"}]}",
         "a second class link (\"class\")"},
        {"a member after the children", head + "{\"class\":\"Set\",\"children\":[],\"Name\":\"late\"}]}",
         "member \"Name\" after \"children\""},
        {"invalid UTF-8", head + "{\"class\":\"Set\",\"Name\":\"\xC3\x28\"}]}", "Invalid encoding in string"},
        {"an overlong UTF-8 form", head + "{\"class\":\"Set\",\"Name\":\"\xC0\xAF\"}]}", "Invalid encoding in string"},
        {"a number too large for any value", head + "{\"class\":\"Set\",\"Id\":1e400}]}", "Number too big"},
        {"a second document", head + "{\"class\":\"Set\"}]}{\"class\":\"Node\"}", "root must not be followed"},
        {"a zero byte after the report", head + "{\"class\":\"Set\"}]}" + std::string(1, '\0') + "{}",
         "a zero byte is not JSON text"},
        {"a zero byte in a string", head + "{\"class\":\"Set\",\"Name\":\"a" + std::string(1, '\0') + "\"}]}",
         "Missing a closing quotation"},
        {"comments", head + "/* no */{\"class\":\"Set\"}]}", "Invalid value"},
        {"an empty object", "{", "Missing a name for object member"},
    };
    for (const Row& row : rows)
    {
        std::string message;
        EXPECT_EQ(1, Load(row.text, &message)) << row.what;
        EXPECT_NE(std::string::npos, message.find(row.message)) << row.what << ": " << message;
        // The message must begin with the place, not just contain it.
        EXPECT_EQ(0u, message.find("byte ")) << row.what << ": " << message;
        // The row that is just "{" has no object A to look for.
        if (row.text[0] == '{' && row.text.size() > 1)
        {
            TarvelObject* a = static_cast<TarvelObject*>(Find(root, "A"));
            ASSERT_NE(nullptr, a) << row.what;
            EXPECT_EQ(nullptr, a->GetObjectClass()) << row.what;
            // 18 characters are "Node:Root(" and "Object:A". What follows depends on how far the
            // row was read, so it is not compared.
            EXPECT_EQ("Node:Root(Object:A", Picture(root).substr(0, 18)) << row.what;
        }
        EXPECT_EQ(1, TopLevelCount(root)) << row.what << ": a placeholder is left";
        root->RemoveAllChildren();
    }
}

// A text of a report ends at its first zero byte and XML cannot carry one:
// an escaped zero in a JSON string is refused at the offset of its escape,
// wherever the string stands, rather than cutting the text there.
TEST_F(LoadJsonTest, AnEscapedZeroByteIsRefusedAtItsEscape)
{
    const std::string head = "{\"class\":\"Node\",\"children\":[{\"class\":\"Object\",\"Name\":\"A\"},";
    // The zero stands in a name, an Oid, behind other escapes, in an array of values and in a
    // member name, so that each way a string is read has its case.
    const std::string rows[] = {
        head + "{\"class\":\"ClassObject\",\"Name\":\"Ass\\u0000embly\"}]}",
        head + "{\"class\":\"Object\",\"Name\":\"B\",\"Oid\":\"00\\u000000\"}]}",
        head + "{\"class\":\"Object\",\"Name\":\"B\\n\\u00e9\\u0000\"}]}",
        head + "{\"class\":\"Metric\",\"type\":\"string\",\"value\":[\"x\",\"\\u0000\"]}]}",
        head + "{\"class\":\"Object\",\"Na\\u0000me\":\"B\"}]}",
    };
    for (const std::string& text : rows)
    {
        SCOPED_TRACE(text.substr(head.size()));
        std::string message;
        EXPECT_EQ(1, Load(text, &message));
        const std::string at = "byte " + std::to_string(text.find("\\u0000")) + ": ";
        EXPECT_EQ(0u, message.find(at + "a string holds an escaped zero byte")) << message;
        // The faulty element leaves no node, although its "class" was read before the fault.
        EXPECT_EQ("Node:Root(Object:A)", Picture(root));
        root->RemoveAllChildren();
    }

    // An escaped reverse solidus before "u0000" is plain text.
    ASSERT_EQ(0, Load(head + "{\"class\":\"Object\",\"Name\":\"B\\\\u0000\"}]}"));
    // The JSON holds two reverse solidi before u0000, which decode to one; the name is then B and
    // six plain characters.
    EXPECT_EQ("Node:Root(Object:A,Object:B\\u0000)", Picture(root));
    root->RemoveAllChildren();

    // The XML form refuses the character reference of the zero byte.
    ASSERT_EQ(1, LoadText(folder, root, Doc("<Node><Object Name=\"Ass&#0;embly\"/></Node>")));
    EXPECT_EQ(nullptr, root->ScanChildren(nullptr));

    // A text of the model that holds a zero byte is written as U+FFFD in
    // both forms, so that the report loads back.
    TarvelNode* source = FreshRoot();
    TarvelObject* object = new TarvelObject(source);
    // 3 bytes, the zero and 5 more make 9. Without the length the name would end at "Ass".
    object->SetName(QelUnicodeString("Ass\0embly", 9));
    const std::string json = SaveJson(folder, source, 127, "zero.json");
    source->Delete();
    ASSERT_FALSE(json.empty());
    ASSERT_EQ(0, Load(json));
    // The literal is split after \xBD because the "e" of "embly" is a hexadecimal digit and would
    // be taken into the escape.
    EXPECT_EQ("Node:Root(Object:Ass\xEF\xBF\xBD" "embly)", Picture(root));
}

// JSON the reader takes whose content the handler treats as from XML.
TEST_F(LoadJsonTest, StrangeButWellFormedReportsLoadAsTheirXmlWould)
{
    // This metric is in the tree before the load. The report uses its Id for an Object and,
    // negated as for a deletion, for a Set; as neither class fits, the metric has to survive both
    // with its value 12.
    TarvelMetric* metric = new TarvelMetric(root);
    metric->SetName("M");
    metric->SetValue(12);
    const std::string id = std::to_string(IdOf(metric));
    ASSERT_EQ(0, Load("{\"class\":\"Node\",\"Name\":\"Root\",\"children\":["
                      // an id of a node of another class: skipped with its subtree
                      "{\"class\":\"Object\",\"Id\":" + id + ",\"Name\":\"Changed\",\"children\":[{\"class\":\"Object\","
                      "\"Name\":\"In\"}]},"
                      "{\"class\":\"Set\",\"Id\":-" + id + "},"
                      // numbers out of range read as nothing; booleans as "T" and "F"
                      "{\"class\":\"Object\",\"Id\":99999999999999999999,\"Name\":\"Big\",\"Hidden\":true,"
                      "\"Inactive\":false},"
                      "{\"class\":\"Metric\",\"Name\":\"N\",\"type\":\"integer\",\"isSet\":true,"
                      "\"value\":12345678901234567890},"
                      // a deletion of a node open on the stack is refused
                      "{\"class\":\"Set\",\"Id\":50,\"Name\":\"S\",\"children\":[{\"class\":\"Set\",\"Id\":-50},"
                      "{\"class\":\"Node\",\"Id\":-1}]},"
                      // unknown elements and members, an object without "class"
                      "{\"class\":\"Unknown\",\"children\":[{\"class\":\"Object\",\"Name\":\"Lost\"}]},"
                      "{\"Name\":\"NoClass\"},"
                      "{\"class\":\"Object\",\"Name\":\"O\",\"colour\":\"red\",\"classRef\":\"777\",\"from\":\"778\"},"
                      // corrupt and undecodable blocks are dropped
                      + DataObject("!!!!####") + "," + DataObject(EncodeBlock("<Object Name=\"Lost\"")) + "," +
                      DataObject(EncodeBlock("<Object Name=\"Lost\"/>"), "7") + "," +
                      DataObject(EncodeBlock("<Object Name=\"FromBlock\"/>")) +
                      "]}"));
    // "Changed", "In", "Lost" and "NoClass" are missing, yet the load answered 0: what the handler
    // skips is not an error. N stays although its number is out of range, and the XML inside the
    // one good block adds its object at the place of the block.
    EXPECT_EQ("Node:Root(Metric:M,Object:Big,Metric:N,Set:S,Object:O,Object:FromBlock)", Picture(root));
    int value = 0;
    metric->GetValue(value);
    EXPECT_EQ(12, value);
    TarvelNode* big = Find(root, "Big");
    EXPECT_TRUE(big->IsHidden());
    EXPECT_FALSE(big->IsInactive());
    // No node has the Ids 777 and 778, so both links end up null.
    EXPECT_EQ(nullptr, static_cast<TarvelObject*>(Find(root, "O"))->GetObjectClass());
    EXPECT_EQ(nullptr, static_cast<TarvelObject*>(Find(root, "O"))->GetFromObject());
    EXPECT_EQ(1, TopLevelCount(root));
}

TEST_F(LoadJsonTest, HugeStringsLoadInLinearTime)
{
    // 32 MiB in one string. No time is measured: work that grew with the square of the length
    // would show as a test that hardly ends.
    const std::string name(32 * 1024 * 1024, 'n');
    ASSERT_EQ(0, Load("{\"class\":\"Node\",\"children\":[{\"class\":\"Object\",\"Name\":\"" + name +
                      "\"},{\"class\":\"Object\",\"Name\":\"After\"}]}"));
    TarvelBasicNode* first = root->ScanChildren(nullptr);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(static_cast<int>(name.size()), first->GetName().GetLengthInByte());
    // Reading went on properly behind the long string.
    EXPECT_NE(nullptr, Find(root, "After"));
}

TEST_F(LoadJsonTest, BlocksKeepTheirLimits)
{
    // Blocks nested past the limit are skipped.
    std::string inner;
    // Built from the inside out: the first turn makes the object one level too deep, and each
    // further turn wraps the text so far in another object and encodes it into a block. Object L1
    // ends up outermost, so Ln lies n blocks deep.
    for (int level = TarvelXMLHandler::cMaxBlockNesting + 1; level >= 1; --level)
        inner = "<Data encoding=\"1\" value=\"" +
                EncodeBlock("<Object Name=\"L" + std::to_string(level) + "\">" + inner + "</Object>") + "\"/>";
    // Takes the bare Base64 text out of the outermost element, as this one travels in JSON. 7 is
    // the length of value=" and the 10 adds the 3 closing characters "/> to it. Inner blocks are
    // encoded, so find cannot hit one of them.
    const std::string outer = inner.substr(inner.find("value=\"") + 7, inner.size() - inner.find("value=\"") - 10);
    ASSERT_EQ(0, Load("{\"class\":\"Node\",\"children\":[" + DataObject(outer) + "]}"));
    EXPECT_NE(nullptr, Find(root, ("L" + std::to_string(TarvelXMLHandler::cMaxBlockNesting)).c_str()));
    EXPECT_EQ(nullptr, Find(root, ("L" + std::to_string(TarvelXMLHandler::cMaxBlockNesting + 1)).c_str()));
    root->RemoveAllChildren();

    // A block that would inflate past the cap is dropped.
    const std::string packed = CompressedPastTheInflateLimit();
    ASSERT_FALSE(packed.empty());
    // The data is compressed already, so it is only turned into Base64 here, not passed through
    // EncodeBlock.
    const std::string encoded = Base64(packed);
    ASSERT_FALSE(encoded.empty());
    // A dropped block does not fail the load, and the object behind it is still read.
    EXPECT_EQ(0, Load("{\"class\":\"Node\",\"children\":[" + DataObject(encoded) +
                      ",{\"class\":\"Object\",\"Name\":\"After\"}]}"));
    EXPECT_EQ("Node:Root(Object:After)", Picture(root));
}

TEST_F(LoadJsonTest, AMillionDeepChainLoadsAndDeeperReportsFail)
{
    {
        std::string text;
        const std::string open = "{\"class\":\"Node\",\"children\":[";
        // Exact size: 28 bytes to open and 2 to close each of the 1000001 nodes, about 30 MB, so
        // the text does not move while it grows.
        text.reserve(1000001 * (open.size() + 2));
        for (int i = 0; i <= 1000000; ++i)
            text += open;
        for (int i = 0; i <= 1000000; ++i)
            text += "]}";
        ASSERT_EQ(0, Load(text));
        // The first of the 1000001 nodes is read onto root at level 0, so the deepest is at
        // 1000000.
        EXPECT_EQ(1000000, DeepestLevel(root));
        root->RemoveAllChildren();
    }
    {
        // One level past the limit stops the parse.
        const int levels = TarvelXMLHandler::cMaxNestingDepth + 1;
        std::string text = "{\"class\":\"Node\",\"children\":[{\"class\":\"Object\",\"Name\":\"Before\"}";
        // An opening and a closing take 15 bytes, so 16 a level is enough. The cast comes before
        // the product so that it is not computed as an int.
        text.reserve(static_cast<size_t>(levels) * 16 + text.size());
        // The first of these follows "Before" and needs a comma; the others are each the first
        // entry of their array. They have no "class" and so make no nodes, but their depth still
        // counts.
        for (int i = 1; i < levels; ++i)
            text += i == 1 ? ",{\"children\":[" : "{\"children\":[";
        for (int i = 1; i < levels; ++i)
            text += "]}";
        text += "]}";
        std::string message;
        EXPECT_EQ(1, Load(text, &message));
        EXPECT_NE(std::string::npos, message.find("the loader stopped the read here")) << message;
        // What was read before the stop stays in the tree.
        EXPECT_EQ("Node:Root(Object:Before)", Picture(root));
        EXPECT_EQ(1, TopLevelCount(root));
    }
}
}
