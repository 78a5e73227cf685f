// Float values keep every digit through a report: values that "%g" writes
// exactly keep its text, the others get the digits they need, and the loader
// reads them back to the same double, in single and multi-valued metrics,
// attributes and options, in XML and JSON.

#include "test_load_support.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <string>
#include <vector>

using namespace loadtest;

namespace
{
struct FloatRow
{
    double value;
    const char* text;   // as written in XML and JSON
};

// The first rows are exact in "%g" and keep its text; the others lose
// digits under "%g" (1234567 would be 1.23457e+06).
const FloatRow cFloats[] = {{2.5, "2.5"},
                            {0.1, "0.1"},
                            {-12.0, "-12"},
                            {1e20, "1e+20"},
                            {1234567.0, "1234567"},
                            {0.1234567, "0.1234567"},
                            {123456789012.0, "123456789012"},
                            {1.0 / 3.0, "0.3333333333333333"},
                            {-2.0e-9 / 3.0, "-6.666666666666667e-10"},
                            {DBL_MAX, "1.7976931348623157e+308"}};

bool SameDouble(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Root, an object with one float attribute per row, one option and one
// metric per row, and one metric holding every row.
TarvelNode* FloatTree()
{
    TarvelNode* root = FreshRoot();
    TarvelObject* object = new TarvelObject(root);
    object->SetName("Holder");
    TarvelMetric* all = new TarvelMetric(root);
    all->SetName("all");
    int i = 0;
    for (const FloatRow& row : cFloats)
    {
        const std::string n = std::to_string(i++);
        TarvelAttribute* attribute = new TarvelAttribute(object);
        attribute->SetName(("a" + n).c_str());
        attribute->SetValue(row.value);
        TarvelOption* option = new TarvelOption(root);
        option->SetName(("o" + n).c_str());
        option->SetValue(row.value);
        TarvelMetric* metric = new TarvelMetric(root);
        metric->SetName(("m" + n).c_str());
        metric->SetValue(row.value);
        all->SetValue(-1, row.value);
    }
    return root;
}

double SingleValue(TarvelBasicNode* root, const std::string& name)
{
    double value = 0.0;
    TarvelNode* node = Find(root, name.c_str());
    if (node && node->IsOfType(TarvelBasicNode::BasicMetricCode))
        static_cast<TarvelBasicMetric*>(node)->GetValue(value);
    return value;
}

TEST(StoredFloats, XmlKeepsEveryDigitAndLoadsBackExactly)
{
    Folder folder;
    TarvelNode* tree = FloatTree();
    const std::string first = SaveText(folder, tree, 2, "first.xml");
    for (const FloatRow& row : cFloats)
        EXPECT_NE(first.find(std::string("value=\"") + row.text + "\""), std::string::npos) << row.text;

    TarvelNode* loaded = FreshRoot();
    ASSERT_EQ(0, loaded->LoadFromFile(QelUnicodeString(folder.File("first.xml").c_str()), 1));
    EXPECT_EQ(first, SaveText(folder, loaded, 2, "second.xml"));
    TarvelBasicMetric* all = static_cast<TarvelBasicMetric*>(Find(loaded, "all"));
    ASSERT_NE(nullptr, all);
    ASSERT_EQ(all->GetNumberOfValues(), static_cast<int>(sizeof cFloats / sizeof cFloats[0]));
    int i = 0;
    for (const FloatRow& row : cFloats)
    {
        const std::string n = std::to_string(i++);
        for (const char* prefix : {"a", "o", "m"})
            EXPECT_TRUE(SameDouble(SingleValue(loaded, prefix + n), row.value)) << prefix << n << " " << row.text;
        double value = 0.0;
        all->GetValue(i, value);
        EXPECT_TRUE(SameDouble(value, row.value)) << "position " << i << " " << row.text;
    }
    loaded->Delete();
    tree->Delete();
}

TEST(StoredFloats, JsonKeepsEveryDigit)
{
    Folder folder;
    TarvelNode* tree = FloatTree();
    const std::string path = folder.File("floats.json");
    ASSERT_EQ(0, tree->SaveStreamAsFile(QelUnicodeString(path.c_str()), 2, QelUnicodeString(), 2));
    tree->Delete();
    rapidjson::Document document;
    document.Parse<rapidjson::kParseFullPrecisionFlag>(ReadFile(path).c_str());
    ASSERT_FALSE(document.HasParseError());

    // Every single value as its text, the multi-valued metric as numbers.
    std::vector<std::string> texts;
    std::vector<double> numbers;
    std::vector<const rapidjson::Value*> pending = {&document};
    while (!pending.empty())
    {
        const rapidjson::Value& object = *pending.back();
        pending.pop_back();
        if (object.HasMember("children"))
            for (const rapidjson::Value& child : object["children"].GetArray())
                pending.push_back(&child);
        if (!object.HasMember("value"))
            continue;
        if (object["value"].IsString())
            texts.push_back(object["value"].GetString());
        else
            for (const rapidjson::Value& number : object["value"].GetArray())
                numbers.push_back(number.GetDouble());
    }
    ASSERT_EQ(numbers.size(), sizeof cFloats / sizeof cFloats[0]);
    const std::string text = ReadFile(path);
    for (std::size_t i = 0; i < numbers.size(); ++i)
    {
        EXPECT_TRUE(SameDouble(numbers[i], cFloats[i].value)) << cFloats[i].text;
        EXPECT_EQ(std::count(texts.begin(), texts.end(), cFloats[i].text), 3) << cFloats[i].text;
        EXPECT_NE(text.find(std::string("\"value\":\"") + cFloats[i].text + "\""), std::string::npos);
    }
}
}
