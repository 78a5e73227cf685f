// Malformed and hostile reports: each gives a named result (1 from
// LoadFromFile, or the element skipped), never a crash, a hang, a leak or a
// write outside the target's tree.

#include "test_load_support.h"

#include <zlib.h>

using namespace loadtest;

namespace
{
// Each test gets its own folder and a fresh root, and the root is deleted afterwards even when an
// assertion stops the test early. Load gives the text to LoadText with that root as the target; 0
// means the document was read to its end and 1 that the parse failed. Tests that load several
// documents share the root, so they clear its children where the next check needs an empty tree.
class LoadBadInput : public ::testing::Test
{
protected:
    void SetUp() override { root = FreshRoot(); }
    void TearDown() override { root->Delete(); }
    int Load(const std::string& text) { return LoadText(folder, root, text); }

    Folder folder;
    TarvelNode* root = nullptr;
};

// A "Data" element carrying text in the given encoding.
std::string Block(const std::string& value, int encoding = 1)
{
    // The value goes into the attribute as it stands, without escaping, so callers may only pass
    // characters that XML allows there, as Base64 text does.
    return "<Data encoding=\"" + std::to_string(encoding) + "\" value=\"" + value + "\"/>";
}

TEST_F(LoadBadInput, DocumentsThatAreNotReportsAnswerOne)
{
    // The binary row gives its length because its first byte is zero; without it the string would
    // be empty and repeat the row above.
    struct Row
    {
        const char* what;
        std::string text;
    } rows[] = {
        {"not XML", "this is not a report"},
        {"empty file", ""},
        {"binary bytes", std::string("\0\x01\xff\xfe<Node/>", 10)},
        {"two roots", Doc("<Node/><Node/>")},
        {"mismatched tags", Doc("<Node><Set></Node></Set>")},
        {"bad attribute quoting", Doc("<Node Name=unquoted/>")},
        {"undefined entity", Doc("<Node Name=\"&nothing;\"/>")},
        {"duplicate attribute", Doc("<Node Name=\"a\" Name=\"b\"/>")},
    };
    for (const Row& row : rows)
    {
        EXPECT_EQ(1, Load(row.text)) << row.what;
        // Only the target itself may be left at the top level: a failed load must not leave nodes
        // beside it.
        EXPECT_EQ(1, TopLevelCount(root)) << row.what;
    }
}

TEST_F(LoadBadInput, TruncatedReportKeepsWhatWasReadAndAnswersOne)
{
    // The text breaks off inside an attribute of C. Its start tag is never complete, so C isn't
    // created, while A and B were finished before the break and stay.
    std::string text = Doc("<Node Name=\"Root\"><Set Name=\"S\"><Object Name=\"A\"/><Object Name=\"B\"/>"
                           "<Object Name=\"C\" Oid=\"0");
    EXPECT_EQ(1, Load(text));
    EXPECT_EQ("Node:Root(Set:S(Object:A,Object:B))", Picture(root));
}

TEST_F(LoadBadInput, UnknownRootStandsForTheTarget)
{
    // The unknown outermost element isn't skipped like other unknown elements: its name and its
    // children go to the target node.
    EXPECT_EQ(0, Load(Doc("<Report Name=\"R\"><Object Name=\"O\"/></Report>")));
    EXPECT_EQ("Node:R(Object:O)", Picture(root));
}

TEST_F(LoadBadInput, UnknownElementsAreSkippedWithTheirSubtree)
{
    // Element names are matched with their case, and an element of a foreign namespace isn't taken
    // for an Object even though its local name is the same.
    EXPECT_EQ(0, Load(Doc("<Node><Unknown Name=\"U\"><Object Name=\"Inside\"><Set Name=\"Deeper\"/></Object></Unknown>"
                          "<object Name=\"WrongCase\"/><x:Object xmlns:x=\"urn:other\" Name=\"Foreign\"/>"
                          "<Object Name=\"Kept\"/></Node>")));
    EXPECT_EQ("Node:Root(Object:Kept)", Picture(root));
    EXPECT_EQ(1, TopLevelCount(root));
}

TEST_F(LoadBadInput, UnknownAttributesAreIgnored)
{
    EXPECT_EQ(0, Load(Doc("<Node><Object Name=\"O\" colour=\"red\" Unheard=\"1\" x:Name=\"Foreign\" "
                          "xmlns:x=\"urn:other\"/></Node>")));
    EXPECT_EQ("Node:Root(Object:O)", Picture(root));
}

TEST_F(LoadBadInput, UnreadableNumbersReadAsNothing)
{
    // A bad number costs only its own attribute, so O, M and P are still created, and P stays
    // under the target because its Create can't be read. A leading minus on an Id asks for a
    // deletion, which is why Min doesn't appear, while Max holds the largest int and loads
    // normally.
    EXPECT_EQ(0, Load(Doc("<Node><Object Id=\"abc\" Name=\"O\" class=\"zz\" from=\"\"/>"
                          "<Metric Id=\"99999999999999999999\" Name=\"M\" type=\"integer\" isSet=\"T\" value=\"x\"/>"
                          "<Object Id=\"-\" Name=\"P\" Create=\"?\"/>"
                          "<Object Id=\"-2147483648\" Name=\"Min\"/><Object Id=\"2147483647\" Name=\"Max\"/>"
                          "<Data encoding=\"one\" value=\"\"/></Node>")));
    TarvelObject* object = static_cast<TarvelObject*>(Find(root, "O"));
    ASSERT_NE(nullptr, object);
    EXPECT_EQ(nullptr, object->GetObjectClass());
    EXPECT_NE(nullptr, Find(root, "M"));
    EXPECT_EQ(root, Find(root, "P")->GetFather());
    EXPECT_EQ(nullptr, Find(root, "Min")) << "a deletion element is skipped";
    EXPECT_NE(nullptr, Find(root, "Max"));
    EXPECT_EQ(1, TopLevelCount(root));
}

TEST_F(LoadBadInput, IdsThatPointNowhereAreClearedAtTheEnd)
{
    // The ids 777 to 780 belong to no element, so the class, origin, value and father that they
    // name can't be resolved.
    EXPECT_EQ(0, Load(Doc("<Node><Object Name=\"O\" class=\"777\" from=\"778\"/>"
                          "<Metric Name=\"M\" type=\"Node\" isSet=\"T\" value=\"779\"/>"
                          "<Object Name=\"Moved\" Create=\"780\"/></Node>")));
    TarvelObject* object = static_cast<TarvelObject*>(Find(root, "O"));
    ASSERT_NE(nullptr, object);
    EXPECT_EQ(nullptr, object->GetObjectClass());
    EXPECT_EQ(nullptr, object->GetFromObject());
    TarvelNode* value = nullptr;
    static_cast<TarvelBasicMetric*>(Find(root, "M"))->GetValue(value);
    EXPECT_EQ(nullptr, value);
    // What was put under a node the document never carries comes back to
    // the target; no placeholder is left.
    TarvelNode* moved = Find(root, "Moved");
    ASSERT_NE(nullptr, moved);
    EXPECT_EQ(root, moved->GetFather());
    EXPECT_EQ(1, TopLevelCount(root));
}

TEST_F(LoadBadInput, IdsOfNodesOfAnotherClassAreSkipped)
{
    TarvelMetric* metric = new TarvelMetric(root);
    metric->SetName("M");
    metric->SetValue(12);
    const std::string id = std::to_string(IdOf(metric));
    // The id belongs to a metric, but the document uses it once for an Object and once, negated,
    // to delete a Set. Both are skipped because the class differs, "In" goes with its skipped
    // parent, and the metric keeps its name and its value of 12.
    EXPECT_EQ(0, Load(Doc("<Node><Object Id=\"" + id + "\" Name=\"Changed\" type=\"Reference\"><Object Name=\"In\"/>"
                          "</Object><Set Id=\"-" + id + "\"/><Object Name=\"After\"/></Node>")));
    EXPECT_EQ("Node:Root(Metric:M,Object:After)", Picture(root));
    int value = 0;
    metric->GetValue(value);
    EXPECT_EQ(12, value);
}

TEST_F(LoadBadInput, HugeAttributeValueLoadsInLinearTime)
{
    const std::string name(32 * 1024 * 1024, 'n');
    // Re-scanning the value from its start with every chunk would take
    // minutes (the test's time limit); reads that grow keep it linear.
    EXPECT_EQ(0, Load(Doc("<Node><Object Name=\"" + name + "\"/><Object Name=\"After\"/></Node>")));
    TarvelBasicNode* first = root->ScanChildren(nullptr);
    ASSERT_NE(nullptr, first);
    // Comparing the full length shows that the 32 MiB name wasn't cut; finding "After" shows that
    // parsing went on behind it.
    EXPECT_EQ(static_cast<int>(name.size()), first->GetName().GetLengthInByte());
    EXPECT_NE(nullptr, Find(root, "After"));
}

TEST_F(LoadBadInput, DeletionsRefusedDeepInAChainCostBoundedWork)
{
    // Each deletion names the top node of an open chain: it is refused,
    // and checking it walks the whole chain; past the load's budget the
    // checks stop walking (without it this document takes minutes).
    const int depth = 200000, deletions = 20000;
    std::string text = "<Node>";
    // Ids start at 2, so "-2" names the outermost node of the chain while all the others are still
    // open inside it. Unbounded, the checks would take 20,000 times 200,000 steps, which is four
    // billion.
    for (int i = 0; i < depth; ++i)
        text += "<Node Id=\"" + std::to_string(i + 2) + "\">";
    const std::string doomed = "<Node Id=\"-2\"/>";
    for (int i = 0; i < deletions; ++i)
        text += doomed;
    for (int i = 0; i < depth; ++i)
        text += "</Node>";
    text += "</Node>";
    EXPECT_EQ(0, Load(text));
    // The full depth shows that not one of the deletions took effect.
    EXPECT_EQ(depth, DeepestLevel(root));
    root->RemoveAllChildren();
}

TEST_F(LoadBadInput, MillionNestedElementsLoadAndDeeperDocumentsFail)
{
    {
        std::string text = "<Node>";
        for (int i = 0; i < 1000000; ++i)
            text += "<Node>";
        for (int i = 0; i < 1000000; ++i)
            text += "</Node>";
        text += "</Node>";
        EXPECT_EQ(0, Load(text));
        // The outer Node stands for the target, so only the million inner ones add levels.
        EXPECT_EQ(1000000, DeepestLevel(root));
        root->RemoveAllChildren();
    }
    {
        // One level past the limit stops the parse.
        const int levels = TarvelXMLHandler::cMaxNestingDepth + 1;
        std::string text = "<Node><Object Name=\"Before\"/>";
        // Counting from 1 allows for the outer Node, which makes levels elements in all, one more
        // than allowed. The "a" elements are unknown and create nothing, yet they count towards
        // the depth. "Before" was complete by then and stays.
        for (int i = 1; i < levels; ++i)
            text += "<a>";
        for (int i = 1; i < levels; ++i)
            text += "</a>";
        text += "</Node>";
        EXPECT_EQ(1, Load(text));
        EXPECT_EQ("Node:Root(Object:Before)", Picture(root));
    }
}

TEST_F(LoadBadInput, CorruptBlocksAreDropped)
{
    // Each row fails at a different step: decoding, inflating, a stream that ends early, the
    // encoding number, the inner parse, and the missing value. Twelve characters are whole Base64
    // groups, so the cut row still decodes and fails only when inflated.
    struct Row
    {
        const char* what;
        std::string block;
    } rows[] = {
        {"not base64", Block("!!!!####")},
        {"base64 of bytes that do not inflate", Block(Base64("these bytes were never compressed"))},
        {"truncated compressed data", Block(EncodeBlock("<Object Name=\"Lost\"/>").substr(0, 12))},
        {"unknown encoding", Block(EncodeBlock("<Object Name=\"Lost\"/>"), 7)},
        {"block that is not XML", Block(EncodeBlock("<Object Name=\"Lost\""))},
        {"no value", "<Data encoding=\"1\"/>"},
    };
    for (const Row& row : rows)
    {
        // A bad block doesn't fail the document: the answer is 0 and the element after it is
        // loaded.
        EXPECT_EQ(0, Load(Doc("<Node>" + row.block + "<Object Name=\"After\"/></Node>"))) << row.what;
        EXPECT_EQ("Node:Root(Object:After)", Picture(root)) << row.what;
        root->RemoveAllChildren();
    }
}

TEST_F(LoadBadInput, BlockInflatingPastTheLimitIsDropped)
{
    // The block is small, its text would be larger than the foundation lets
    // one block inflate to.
    const std::string packed = CompressedPastTheInflateLimit();
    // An empty result would make this just another block without data, and the test would pass
    // without reaching the limit.
    ASSERT_FALSE(packed.empty());
    EXPECT_EQ(0, Load(Doc("<Node>" + Block(Base64(packed)) + "<Object Name=\"After\"/></Node>")));
    EXPECT_EQ("Node:Root(Object:After)", Picture(root));
}

TEST_F(LoadBadInput, BlocksNestedPastTheLimitAreSkipped)
{
    // Level k holds an object "Lk" and the block of level k + 1.
    std::string inner;
    // Built from the innermost level outwards, because each block has to hold the finished,
    // encoded text of the one inside it.
    for (int level = TarvelXMLHandler::cMaxBlockNesting; level >= 1; --level)
        inner = Block(EncodeBlock("<Object Name=\"L" + std::to_string(level) + "\">" + inner + "</Object>"));
    EXPECT_EQ(0, Load(Doc("<Node>" + inner + "</Node>")));
    EXPECT_EQ(TarvelXMLHandler::cMaxBlockNesting, DeepestLevel(root));
    root->RemoveAllChildren();

    inner.clear();
    // One level more than allowed: the levels up to the limit load as before, only the innermost
    // block is skipped, and the load still answers 0.
    for (int level = TarvelXMLHandler::cMaxBlockNesting + 1; level >= 1; --level)
        inner = Block(EncodeBlock("<Object Name=\"L" + std::to_string(level) + "\">" + inner + "</Object>"));
    EXPECT_EQ(0, Load(Doc("<Node>" + inner + "</Node>")));
    EXPECT_EQ(TarvelXMLHandler::cMaxBlockNesting, DeepestLevel(root));
    EXPECT_EQ(nullptr, Find(root, ("L" + std::to_string(TarvelXMLHandler::cMaxBlockNesting + 1)).c_str()));
}

TEST_F(LoadBadInput, EntitiesNeverReachOutsideTheDocument)
{
    // The file really exists, so the load can't pass merely because the path leads nowhere.
    std::string secret = folder.Write("secret.txt", "SECRET");
    // An external entity is not read; an external DTD is not fetched.
    EXPECT_EQ(0, Load("<?xml version=\"1.0\"?>\n<!DOCTYPE Node [<!ENTITY e SYSTEM \"file://" + secret +
                      "\">]>\n<Node Name=\"R\">&e;<Object Name=\"O\"/></Node>"));
    EXPECT_EQ("Node:R(Object:O)", Picture(root));
    EXPECT_EQ(0, Load("<?xml version=\"1.0\"?>\n<!DOCTYPE Node SYSTEM \"file://" + secret + "\">\n<Node Name=\"S\"/>"));
    EXPECT_EQ(QelUnicodeString("S"), root->GetName());

    // Entity amplification is refused.
    std::string laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE Node [<!ENTITY a0 \"lollollollollollol\">";
    // Each entity refers ten times to the one before, so a9 stands for a billion copies of the 18
    // characters of a0, about 18 GB if it were expanded.
    for (int i = 1; i < 10; ++i)
        laughs += "<!ENTITY a" + std::to_string(i) + " \"" + std::string() + [&] {
            std::string refs;
            for (int k = 0; k < 10; ++k)
                refs += "&a" + std::to_string(i - 1) + ";";
            return refs;
        }() + "\">";
    laughs += "]>\n<Node Name=\"&a9;\"/>";
    EXPECT_EQ(1, Load(laughs));
    // The name is still the one from the previous load, so the refused document left the target as
    // it was.
    EXPECT_EQ(QelUnicodeString("S"), root->GetName());
}
}
