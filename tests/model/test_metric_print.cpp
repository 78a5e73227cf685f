// Debug print of metrics, options, attributes and class attributes: the
// lines each class adds after those of its base.

#include <TarvelModel/QelListValQelUnicodeString.h>
#include <TarvelModel/TarvelAttribute.h>
#include <TarvelModel/TarvelClassAttribute.h>
#include <TarvelModel/TarvelMetric.h>
#include <TarvelModel/TarvelNode.h>
#include <TarvelModel/TarvelOption.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{

// Returns what the node's print writes to standard output, caught between the two capture calls.
// Each capture has to be ended by its matching get call before the next one starts, so a print and
// its reading stay together here. The mode goes through unchanged: 0 gives the detailed lines, 1
// and 2 the one-line form.
std::string Printed(const TarvelBasicNode* node, int mode)
{
    testing::internal::CaptureStdout();
    node->_print("-->", nullptr, mode);
    return testing::internal::GetCapturedStdout();
}

// The lines after those of the named node's base print, whose last line
// for a node with a father names that father.
std::string AfterBase(const std::string& printed, const std::string& name)
{
    // Both failure texts carry the whole print, so a comparison that fails shows what was really
    // printed instead of an empty string.
    if (printed.find("<" + name + ">") == std::string::npos)
        return "<no base line in: " + printed + ">";
    const size_t at = printed.find("     . Child of ");
    if (at == std::string::npos)
        return "<no father line in: " + printed + ">";
    // Skips to just after the line break that ends the father line. Without such a break, find
    // gives npos, npos + 1 wraps to 0 and the whole text comes back.
    return printed.substr(printed.find('\n', at) + 1);
}

// The size test must come first: with an end longer than the text, the subtraction would wrap to a
// huge position and compare would throw.
bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

class MetricPrintTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The last argument 1 overwrites a value already in the environment, so the result does
        // not depend on the shell that starts the tests.
        setenv("QelInstallPath", TARVEL_SOURCE_DIR, 1);
        root = new TarvelNode();
    }
    void TearDown() override { root->Delete(); }

    TarvelNode* root = nullptr;
};

}  // namespace

TEST_F(MetricPrintTest, ValuesInTheDetailedAndOneLineForms)
{
    TarvelBasicMetric* metric = new TarvelBasicMetric(root);
    metric->SetName(QelUnicodeString("Count"));
    // A metric that was never given a value already has the kind string.
    EXPECT_EQ(AfterBase(Printed(metric, 0), "Count"), "     . string\n     . value not set\n");
    EXPECT_TRUE(EndsWith(Printed(metric, 1), "<Count> / string / not sets")) << Printed(metric, 1);

    // The type of the argument sets the kind: an int turns the string metric into an integer one.
    metric->SetValue(12);
    EXPECT_EQ(AfterBase(Printed(metric, 0), "Count"), "     . integer\n     . One value set to <12>\n");
    EXPECT_TRUE(EndsWith(Printed(metric, 2), " / integer / sets one unique value to <12>"));

    // Index -1 appends, so 12 stays and 13 becomes the second value. The detailed form numbers the
    // values from 00.
    metric->SetValue(-1, 13);
    EXPECT_EQ(AfterBase(Printed(metric, 0), "Count"),
              "     . integer\n     . value set with 2 values:\n        00: <12>\n        01: <13>\n");
    EXPECT_TRUE(EndsWith(Printed(metric, 1), " / integer / sets with multiple values to <12 ; 13>"));

    // Any other mode prints only the node's own part.
    EXPECT_TRUE(EndsWith(Printed(metric, 3), "<Count>")) << Printed(metric, 3);

    // A copy is set but holds no value: only the kind is printed.
    TarvelBasicMetric* copy = new TarvelBasicMetric(*metric);
    // The name is given by hand because AfterBase looks for "<Copy>" in the print.
    copy->SetName(QelUnicodeString("Copy"));
    EXPECT_EQ(AfterBase(Printed(copy, 0), "Copy"), "     . integer\n");
    EXPECT_TRUE(EndsWith(Printed(copy, 1), "<Copy> / integer / not sets"));
}

TEST_F(MetricPrintTest, MetricLabelAndOptionTexts)
{
    TarvelMetric* metric = new TarvelMetric(root);
    // SetKey also names the node, which is why AfterBase can look for the key.
    metric->SetKey(QelUnicodeString("Units.Length"));
    metric->SetValue(2.5);
    EXPECT_EQ(AfterBase(Printed(metric, 0), "Units.Length"),
              "     . float\n     . One value set to <2.5>\n     . NLS name: <Length in metres>\n");
    EXPECT_TRUE(EndsWith(Printed(metric, 1), " / float / sets one unique value to <2.5> / NLS name [Length in metres]"));

    TarvelOption* option = new TarvelOption(root);
    option->SetName(QelUnicodeString("Mode"));
    // With neither a default value nor a filtering tag, an option adds no line to those of the
    // metric part.
    EXPECT_EQ(AfterBase(Printed(option, 0), "Mode"), "     . string\n     . value not set\n");
    option->SetDefaultValue(QelUnicodeString("fast"));
    option->SetFilteringTag(QelUnicodeString("Import"));
    EXPECT_EQ(AfterBase(Printed(option, 0), "Mode"),
              "     . string\n     . value not set\n     . Default value set to <fast>\n"
              "     . Filtering tag set to <Import>\n");
    // A default value does not count as a value: the option still prints "not sets" beside it.
    EXPECT_TRUE(EndsWith(Printed(option, 1), " / not sets / default value <fast> / Filtering tag <Import>"));
}

TEST_F(MetricPrintTest, AttributeAndClassAttribute)
{
    TarvelClassAttribute* classAttribute = new TarvelClassAttribute(root);
    classAttribute->SetName(QelUnicodeString("Colour"));
    // A class attribute holds a kind but no value, so no "value not set" line follows the kind.
    EXPECT_EQ(AfterBase(Printed(classAttribute, 0), "Colour"), "     . string\n");
    EXPECT_TRUE(EndsWith(Printed(classAttribute, 1), "<Colour> / string"));
    classAttribute->SetValueType(1);
    classAttribute->SetAlias(QelUnicodeString("Color"));
    EXPECT_EQ(AfterBase(Printed(classAttribute, 0), "Colour"), "     . boolean\n     . Attribute alias <Color>\n");
    EXPECT_TRUE(EndsWith(Printed(classAttribute, 2), "<Colour> / boolean / Alias <Color>"));

    TarvelAttribute* attribute = new TarvelAttribute(root);
    attribute->SetName(QelUnicodeString("Paint"));
    EXPECT_EQ(AfterBase(Printed(attribute, 0), "Paint"),
              "     . string\n     . value not set\n     . No attribute class defined\n");
    // The one-line form leaves out a missing attribute class, while the detailed form above has a
    // line for it.
    EXPECT_TRUE(EndsWith(Printed(attribute, 1), "<Paint> / string / not sets"));
    // With 0 the attribute keeps its own name, so the print is still found under "<Paint>" and
    // "<Colour>" appears only as the class.
    attribute->SetAttributeClass(classAttribute, 0);
    // The cast selects the boolean overload; a plain 1 would be an int and give the kind integer.
    attribute->SetValue(static_cast<unsigned char>(1));
    EXPECT_EQ(AfterBase(Printed(attribute, 0), "Paint"),
              "     . boolean\n     . One value set to <T>\n     . Attribute class <Colour>\n");
    EXPECT_TRUE(EndsWith(Printed(attribute, 1), " / boolean / sets one unique value to <T> / dictionary attribute <Colour>"));
}
