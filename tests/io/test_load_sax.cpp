// The SAX2 layer the loader stands on: the component model (metaclasses,
// the interface dictionary, the adapters and their exported creators) and
// the reader over expat.

#include "test_load_support.h"

#include <TarvelModel/QelISAXAttributes.h>
#include <TarvelModel/QelISAXContentHandler.h>
#include <TarvelModel/QelISAXErrorHandler.h>
#include <TarvelModel/QelInterfaceDictionary.h>
#include <TarvelModel/QelMetaClass.h>
#include <TarvelModel/QelSAXDefaultHandler.h>
#include <TarvelModel/QelSAXInputSource.h>
#include <TarvelModel/QelSAXReader.h>

#include <dlfcn.h>

#include <cstring>
#include <vector>

using namespace loadtest;

namespace
{
// Writes every callback as one line.
class Recorder : public QelSAXDefaultHandler
{
public:
    // The static local is set on the first call and reused afterwards. Its name, TestSAXRecorder,
    // has to match the one Parse registers the creators under.
    static const QelMetaClass* MetaObject()
    {
        static const QelMetaClass* meta =
            QelMetaClass::Obtain("TestSAXRecorder", 1, QelSAXDefaultHandler::MetaObject(), "Qelnull", "Tests", 0);
        return meta;
    }
    // The virtual form reaches this class's metaclass through a base pointer. The dictionary does
    // not find a derived class's creators under the base's metaclass.
    const QelMetaClass* GetMetaObject() const override { return MetaObject(); }

    int StartDocument() override { return Line("start"); }
    int EndDocument() override { return Line("end"); }
    int StartElement(const char* uri, const char* localName, const char* qName,
                     const QelISAXAttributes& attributes) override
    {
        // Only names go into the first part; with no namespace the uri is empty, so a plain r
        // gives "<r uri= q=r".
        std::string text = std::string("<") + localName + " uri=" + uri + " q=" + qName;
        // Every text is asked for before any is read: each stays valid for
        // the whole callback, whatever is asked for after it.
        std::vector<const char*> parts;
        // Four pointers per attribute are stored without copying the text, in the order qualified
        // name, URI, local name, value. The next loop depends on that order.
        for (int i = 0; i < attributes.GetLength(); ++i)
            for (const char* part : {attributes.GetQName(i), attributes.GetURI(i), attributes.GetLocalName(i),
                                     attributes.GetValue(i)})
                parts.push_back(part);
        // Steps by four, one attribute at a time: p:a="1" in urn:p becomes " p:a{urn:p}a=1", and a
        // plain b="2" becomes " b{}b=2".
        for (std::size_t i = 0; i < parts.size(); i += 4)
            text += std::string(" ") + parts[i] + "{" + parts[i + 1] + "}" + parts[i + 2] + "=" + parts[i + 3];
        // An index one past the end and a negative one must both answer null, even when the
        // element has no attributes and the length is 0.
        EXPECT_EQ(nullptr, attributes.GetValue(attributes.GetLength()));
        EXPECT_EQ(nullptr, attributes.GetLocalName(-1));
        ++elements;
        Line(text);
        // The count is raised before this comparison, so stopAt 2 refuses the second element,
        // after its line is written. The default -1 never matches, because the count is at least 1
        // here.
        return elements == stopAt ? -1 : 0;
    }
    int EndElement(const char*, const char* localName, const char*) override
    {
        return Line(std::string("</") + localName);
    }
    // Expat may hand over one run of text in several pieces, so pieces are joined here and left
    // out of events, where their borders would show. The text need not end in a zero, hence the
    // length.
    int Characters(const char* text, int length) override
    {
        characters.append(text, static_cast<size_t>(length));
        return 0;
    }
    // Keeps the error for the test to inspect and adds no line to events, so a failed document is
    // recognised by fatal and by the missing "end".
    int FatalError(const QelSAXParseError& error) override
    {
        fatal = error.Message;
        line = error.Line;
        return 0;
    }
    // Answers 0, the value that lets the parse go on, so a callback can return this call directly.
    int Line(const std::string& text)
    {
        events += text + "\n";
        return 0;
    }

    std::string events, characters, fatal;
    long line = 0;
    int elements = 0;
    // Number of the element at which StartElement answers -1, counted from 1 in document order; -1
    // means no stop.
    int stopAt = -1;

private:
    // Private, so a recorder cannot live on the stack or be deleted directly by a test; its life
    // ends through Release.
    ~Recorder() override = default;
};

// The cast is unchecked, so this creator may be registered for the Recorder class alone. A failed
// allocation gives null instead of throwing.
QelBaseUnknown* CreateRecorderContent(QelBaseUnknown* implementation)
{
    return new (std::nothrow) QelTIEQelISAXContentHandler<Recorder>(static_cast<Recorder*>(implementation));
}

QelBaseUnknown* CreateRecorderErrors(QelBaseUnknown* implementation)
{
    return new (std::nothrow) QelTIEQelISAXErrorHandler<Recorder>(static_cast<Recorder*>(implementation));
}

// Parses source with a new recorder; gives the reader's answer.
long Parse(const QelSAXInputSource& source, Recorder*& recorder, int stopAt = -1)
{
    // Registration must come before the QueryInterface calls below, which need these creators. It
    // is repeated on each Parse, and the answers are ignored because a pair already known is no
    // obstacle here.
    QelInterfaceDictionary::Register("TestSAXRecorder", "QelISAXContentHandler", CreateRecorderContent);
    QelInterfaceDictionary::Register("TestSAXRecorder", "QelISAXErrorHandler", CreateRecorderErrors);
    // The caller owns the reference that new gives and must release it after reading the results,
    // also when the parse fails.
    recorder = new Recorder();
    recorder->stopAt = stopAt;
    QelBaseUnknown* content = nullptr;
    QelBaseUnknown* errors = nullptr;
    EXPECT_EQ(0, recorder->QueryInterface("QelISAXContentHandler", &content));
    EXPECT_EQ(0, recorder->QueryInterface("QelISAXErrorHandler", &errors));
    // The inner block destroys the reader before the adapters it was given are released.
    long result;
    {
        QelSAXReader reader;
        reader.SetContentHandler(static_cast<QelISAXContentHandler*>(content));
        reader.SetErrorHandler(static_cast<QelISAXErrorHandler*>(errors));
        result = reader.Parse(source);
    }
    // Gives back the two adapter references from QueryInterface. The recorder outlives them
    // through the caller's own reference, so its events can still be read.
    content->Release();
    errors->Release();
    return result;
}

// The source is a temporary that lives until Parse returns, and text outlives it, so the bytes
// stay valid for the whole parse.
long ParseText(const std::string& text, Recorder*& recorder, int stopAt = -1)
{
    return Parse(QelSAXInputSource::FromText(text.data(), text.size(), QelUnicodeString("test")), recorder, stopAt);
}

TEST(LoadSAXComponents, HandlerMetaclassDescribesTheClass)
{
    const QelMetaClass* meta = TarvelXMLHandler::MetaObject();
    ASSERT_NE(nullptr, meta);
    EXPECT_STREQ("TarvelXMLHandler", meta->GetClassName());
    EXPECT_EQ(1, meta->GetClassKind());
    EXPECT_EQ(QelSAXDefaultHandler::MetaObject(), meta->GetBaseMetaClass());
    EXPECT_STREQ("Qelnull", meta->GetText());
    EXPECT_STREQ("TarvelServices", meta->GetFramework());
    EXPECT_EQ(64, meta->GetNumber());
    EXPECT_EQ(meta, TarvelXMLHandler::MetaObject()) << "obtained once and kept";
    EXPECT_EQ(meta, QelMetaClass::Find("TarvelXMLHandler"));
    // The relation runs from derived to base: the handler is a kind of the default handler, but
    // not the other way round.
    EXPECT_EQ(1, meta->IsAKindOf(QelSAXDefaultHandler::MetaObject()));
    EXPECT_EQ(0, QelSAXDefaultHandler::MetaObject()->IsAKindOf(meta));
}

TEST(LoadSAXComponents, DictionaryKnowsTheHandlersInterfacesFromLoadTime)
{
    // Nothing is registered before these lookups, so the creators they find were entered earlier.
    // The test's own attempts to register come last for that reason.
    const QelMetaClass* meta = TarvelXMLHandler::MetaObject();
    EXPECT_EQ(&CreateTIEQelISAXContentHandlerTarvelXMLHandler,
              QelInterfaceDictionary::Lookup(meta, "QelISAXContentHandler"));
    EXPECT_EQ(&CreateTIEQelISAXErrorHandlerTarvelXMLHandler, QelInterfaceDictionary::Lookup(meta, "QelISAXErrorHandler"));
    EXPECT_EQ(nullptr, QelInterfaceDictionary::Lookup(meta, "QelIUnheardOf"));
    // The base class does not inherit downwards: an entry made for the derived handler is not
    // found under its base.
    EXPECT_EQ(nullptr, QelInterfaceDictionary::Lookup(QelSAXDefaultHandler::MetaObject(), "QelISAXContentHandler"));
    // A second creator for a pair already present is answered with 1, and a null class name with
    // an error code.
    EXPECT_EQ(1, QelInterfaceDictionary::Register("TarvelXMLHandler", "QelISAXContentHandler", CreateRecorderContent));
    EXPECT_EQ(QEL_E_INVALIDARG, QelInterfaceDictionary::Register(nullptr, "QelISAXContentHandler", CreateRecorderContent));
}

TEST(LoadSAXComponents, AdaptersHoldTheHandlerUntilReleased)
{
    TarvelXMLHandler* handler = new TarvelXMLHandler();
    QelBaseUnknown* content = nullptr;
    // Starts as a non-null dummy, so the null check below proves that the failed query cleared the
    // pointer.
    QelBaseUnknown* missing = reinterpret_cast<QelBaseUnknown*>(1);
    ASSERT_EQ(0, handler->QueryInterface("QelISAXContentHandler", &content));
    ASSERT_NE(nullptr, content);
    EXPECT_EQ(QelInterfaceDictionary::cNoInterface, handler->QueryInterface("QelIUnheardOf", &missing));
    EXPECT_EQ(nullptr, missing);
    // The adapter's reference keeps the handler: one from new, one from it.
    EXPECT_EQ(2u, handler->AddRef() - 1);
    handler->Release();
    EXPECT_EQ(1u, handler->Release());
    // Releasing the adapter ends the last hold on the handler, so handler must not be used after
    // this line.
    EXPECT_EQ(0u, content->Release());

    // The creators refuse an object that is not the handler.
    Recorder* recorder = new Recorder();
    // A refused object keeps its count, so the single Release below is enough to free the
    // recorder.
    EXPECT_EQ(nullptr, CreateTIEQelISAXContentHandlerTarvelXMLHandler(recorder));
    EXPECT_EQ(nullptr, CreateTIEQelISAXErrorHandlerTarvelXMLHandler(recorder));
    recorder->Release();
}

TEST(LoadSAXComponents, SharedLibraryExportsTheCreators)
{
    const std::string path = std::string(TARVEL_BINARY_DIR) + "/libTarvelModel.so";
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    // GTEST_SKIP returns from the test, so the lookups below run with a valid handle. A build
    // without the shared library is thus skipped, not failed.
    if (!library)
        GTEST_SKIP() << "shared library not built: " << dlerror();
    // The lookup uses the plain function name, so it succeeds only if the creator is exported
    // without C++ name mangling.
    EXPECT_NE(nullptr, dlsym(library, "CreateTIEQelISAXContentHandlerTarvelXMLHandler"));
    EXPECT_NE(nullptr, dlsym(library, "CreateTIEQelISAXErrorHandlerTarvelXMLHandler"));
    dlclose(library);
}

TEST(LoadSAXReader, CallsTheHandlerInDocumentOrderWithResolvedAttributes)
{
    Recorder* recorder = nullptr;
    // References are resolved before the handler sees a value: x&amp;y&#65;&lt; arrives as x&yA<,
    // and &quot; as a single quotation mark.
    ASSERT_EQ(0, ParseText("<?xml version=\"1.0\"?>\n<r a=\"x&amp;y&#65;&lt;\" b='&quot;'>text<c/>&#x263A;</r>",
                           recorder));
    EXPECT_EQ("start\n<r uri= q=r a{}a=x&yA< b{}b=\"\n<c uri= q=c\n</c\n</r\nend\n", recorder->events);
    // The text before and after c ends up in one string, since the recorder joins across elements.
    // U+263A is the three bytes E2 98 BA in UTF-8.
    EXPECT_EQ("text\xE2\x98\xBA", recorder->characters);
    recorder->Release();
}

TEST(LoadSAXReader, ProcessesNamespaces)
{
    Recorder* recorder = nullptr;
    // The xmlns declarations are not reported as attributes. The default namespace applies to the
    // element c but not to the unprefixed attribute b, whose URI stays empty.
    ASSERT_EQ(0, ParseText("<p:r xmlns:p=\"urn:p\" xmlns=\"urn:d\" p:a=\"1\" b=\"2\"><c/></p:r>", recorder));
    EXPECT_EQ("start\n<r uri=urn:p q=p:r p:a{urn:p}a=1 b{}b=2\n<c uri=urn:d q=c\n</c\n</r\nend\n", recorder->events);
    recorder->Release();

    // Several namespaced attributes of one element keep their parts apart.
    ASSERT_EQ(0, ParseText("<r xmlns:p=\"urn:p\" xmlns:longer-prefix=\"urn:a-namespace-name-past-any-short-text\" "
                           "p:a=\"1\" longer-prefix:attribute-with-a-long-name=\"2\" p:c=\"3\"/>",
                           recorder));
    EXPECT_EQ("start\n<r uri= q=r p:a{urn:p}a=1 longer-prefix:attribute-with-a-long-name"
              "{urn:a-namespace-name-past-any-short-text}attribute-with-a-long-name=2 p:c{urn:p}c=3\n</r\nend\n",
              recorder->events);
    recorder->Release();

    // The prefix "xml" needs no declaration; names of a namespace declared
    // late, below plain ones, are split too.
    ASSERT_EQ(0, ParseText("<r xml:lang=\"en\" a=\"1\"><q:c xmlns:q=\"urn:q\" q:b=\"2\"/><d/></r>", recorder));
    EXPECT_EQ("start\n<r uri= q=r xml:lang{http://www.w3.org/XML/1998/namespace}lang=en a{}a=1\n"
              "<c uri=urn:q q=q:c q:b{urn:q}b=2\n</c\n<d uri= q=d\n</d\n</r\nend\n",
              recorder->events);
    recorder->Release();
}

TEST(LoadSAXReader, FileInChunksGivesTheSameEventsAsText)
{
    Folder folder;
    std::string text = "<r>";
    for (int i = 0; i < 20000; ++i)
        text += "<e n=\"" + std::to_string(i) + "\"/>";
    text += "<big v=\"" + std::string(300000, 'v') + "\"/></r>";
    // The text is 568908 bytes long, so a chunk must be under 142227 bytes. The 300000-byte value
    // then spans more than two chunks, which tests a single token that no chunk holds whole.
    ASSERT_GT(text.size(), 4u * QelSAXReader::cChunkSize);
    std::string path = folder.Write("chunks.xml", text);
    Recorder* fromText = nullptr;
    Recorder* fromFile = nullptr;
    ASSERT_EQ(0, ParseText(text, fromText));
    ASSERT_EQ(0, Parse(QelSAXInputSource::FromFile(QelUnicodeString(path.c_str()), QelUnicodeString("file")), fromFile));
    EXPECT_EQ(fromText->events, fromFile->events);
    // One r, 20000 e and one big make 20002 elements.
    EXPECT_EQ(20002, fromFile->elements);
    fromText->Release();
    fromFile->Release();
}

TEST(LoadSAXReader, FailuresAreAnswered)
{
    Recorder* recorder = nullptr;
    // The closing r meets the open a on the second line, so the reported line is 2, counted from
    // 1.
    EXPECT_EQ(QEL_E_FAIL, ParseText("<r>\n<a></r>", recorder));
    EXPECT_FALSE(recorder->fatal.empty());
    EXPECT_EQ(2, recorder->line);
    // EndDocument must not be called for a broken document; no other event of this text contains
    // "end".
    EXPECT_EQ(std::string::npos, recorder->events.find("end"));
    recorder->Release();

    // A negative answer stops the parse at once.
    EXPECT_EQ(QEL_E_FAIL, ParseText("<r><a/><b/><c/></r>", recorder, 2));
    EXPECT_EQ(2, recorder->elements);
    EXPECT_TRUE(recorder->fatal.empty()) << "a stop is not the document's fault";
    recorder->Release();

    Folder folder;
    // Parse creates the recorder before it opens the source, so even a missing file leaves one to
    // release.
    EXPECT_EQ(QEL_E_NOTFOUND,
              Parse(QelSAXInputSource::FromFile(QelUnicodeString(folder.File("none.xml").c_str()),
                                                QelUnicodeString("file")),
                    recorder));
    recorder->Release();
}

TEST(LoadSAXReader, WithoutContentHandlerOnlyChecks)
{
    // With neither handler set, the reader still tells a well-formed text from an unclosed one.
    // The second call also shows that one reader can parse again.
    QelSAXReader reader;
    const std::string good = "<r><a/></r>", bad = "<r>";
    EXPECT_EQ(0, reader.Parse(QelSAXInputSource::FromText(good.data(), good.size(), QelUnicodeString("t"))));
    EXPECT_EQ(QEL_E_FAIL, reader.Parse(QelSAXInputSource::FromText(bad.data(), bad.size(), QelUnicodeString("t"))));
}
}
