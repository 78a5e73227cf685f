// A writer derived from the library's writers (or from the buffer itself)
// still receives every attribute through its own AddAttribute, including
// the number values that the library's writers take without a text.

#include <TarvelModel/QelUnicodeString.h>
#include <TarvelModel/TarvelAttribute.h>
#include <TarvelModel/TarvelJsonStream.h>
#include <TarvelModel/TarvelNode.h>
#include <TarvelModel/TarvelObject.h>
#include <TarvelModel/TarvelXMLStream.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "test_vocabulary_support.h"

namespace
{

// Records the text attributes it is given, then writes them as its base does.
template <class Base>
class TextRecorder : public Base
{
public:
    TextRecorder() : Base(QelUnicodeString(), 2, 64) {}
    using Base::AddAttribute;
    int AddAttribute(const QelUnicodeString& name, const QelUnicodeString& value) override
    {
        Seen += name.UTF8() + "=" + value.UTF8() + ";";
        return Base::AddAttribute(name, value);
    }
    std::string Seen;
};

struct Sample
{
    std::unique_ptr<TarvelNode> Root{new TarvelNode(2, nullptr)};
    TarvelObject* Object = new TarvelObject(Root.get());
    Sample(double weight, int count)
    {
        TarvelAttribute* a = new TarvelAttribute(Object);
        a->SetName(QelUnicodeString("Weight"));
        a->SetValue(weight);
        TarvelAttribute* b = new TarvelAttribute(Object);
        b->SetName(QelUnicodeString("Count"));
        b->SetValue(count);
    }
};

const int cMask = 2 | 4 | 8 | 16;

} // namespace

TEST(WriterHooks, DerivedWritersReceiveNumberValuesAsText)
{
    Sample sample(0.25, -12);
    const std::string expected = "Name=Weight;type=float;value=0.25;Name=Count;type=integer;value=-12;";

    TextRecorder<TarvelXMLStream> xml;
    sample.Object->PutToStream(xml, cMask);
    EXPECT_EQ(xml.Seen, expected);
    TextRecorder<TarvelJsonStream> json;
    sample.Object->PutToStream(json, cMask);
    // JSON also names each object's element through a text member.
    EXPECT_EQ(json.Seen, "class=Object;class=Attribute;Name=Weight;type=float;value=0.25;"
                         "class=Attribute;Name=Count;type=integer;value=-12;");
    TextRecorder<TarvelStreamBuffer> none;
    sample.Object->PutToStream(none, cMask);
    EXPECT_EQ(none.Seen, expected);

    // What the derived writers write is what the library's writers write.
    const TarvelVocabularyTest::Written plain = TarvelVocabularyTest::WriteTree(*sample.Object, cMask);
    EXPECT_EQ(TarvelVocabularyTest::Held(xml), plain.Xml);
    EXPECT_EQ(TarvelVocabularyTest::Held(json), plain.Json);
    EXPECT_NE(plain.Xml.find("value=\"0.25\""), std::string::npos);
    EXPECT_NE(plain.Json.find("\"value\":\"-12\""), std::string::npos);
}
