#include <TarvelModel/QelResult.h>
#include <TarvelModel/TarvelBasicNode.h>
#include <TarvelModel/TarvelJsonStream.h>
#include <TarvelModel/TarvelStreamBuffer.h>
#include <TarvelModel/TarvelXMLStream.h>

#include <new>

// Report files: a node's subtree written as a whole document to a named file
// or into a caller's writer, or as bare elements appended to an open file or
// a caller's writer. The lookup of the default style sheet is in
// TarvelStyleSheetLookup.cpp.

const QelUnicodeString TarvelBasicNode::cJsonExtension(".json");

namespace
{

// Report file format code that selects JSON; any other selects XML.
const int cJsonFormat = 2;
// Filter bits read here: subtree type summaries first, style sheet as a URL.
const int cFilterNotifiedObjects = 0x10000;
const int cFilterStyleSheetUrl = 0x80;

const int cXmlReportOptions = TarvelStreamBuffer::cReportOption;
const int cJsonReportOptions = TarvelStreamBuffer::cReportOption | TarvelStreamBuffer::cLineBreaks;

// A report writer of the format: null when it cannot be allocated.
template <class Target>
TarvelStreamBuffer* _newWriter(const Target& target, int format)
{
    if (format == cJsonFormat)
        return new (std::nothrow) TarvelJsonStream(target, cJsonReportOptions, TarvelStreamBuffer::cReportBufferSize);
    return new (std::nothrow) TarvelXMLStream(target, cXmlReportOptions, TarvelStreamBuffer::cReportBufferSize);
}

} // namespace

int TarvelBasicNode::SaveStreamAsFile(const QelUnicodeString& fileName, int filter, const QelUnicodeString& styleSheet,
                                      int format)
{
    if (fileName.IsNull())
        return 1;
    TarvelStreamBuffer* writer = _newWriter(fileName, format);
    if (!writer)
        return 1;
    const int result = SaveInStreamBuffer(*writer, filter, styleSheet);
    // An uncommitted writer removes its temporary file: a failed save leaves
    // any earlier report of that name as it was.
    delete writer;
    return result;
}

int TarvelBasicNode::SaveInStreamBuffer(TarvelStreamBuffer& stream, int filter, const QelUnicodeString& styleSheet)
{
    if (filter & cFilterNotifiedObjects)
        _valuateFlagWithTypeInfo();
    // A document needs its root element: when the filter leaves out the node
    // the save starts from, nothing is written and an earlier report at the
    // writer's file stays as it was.
    QelUnicodeString rootElement;
    if (IsValidForPutToStream(filter, rootElement) == 0)
        return QEL_E_FAIL;
    stream.Reset();
    int sum = stream.AddHeader();
    if (!styleSheet.IsNull())
        sum += stream.AddXslReference(styleSheet, (filter & cFilterStyleSheetUrl) ? 1 : 0);
    sum += PutToStream(stream, filter);
    sum += stream.AddEpilog();
    if (sum != 0)
        return sum;
    return stream.Commit();
}

int TarvelBasicNode::AppendReportInFile(unsigned int descriptor, int filter, int format)
{
    TarvelStreamBuffer* writer = _newWriter(descriptor, format);
    if (!writer)
        return 0;
    if (filter & cFilterNotifiedObjects)
        _valuateFlagWithTypeInfo();
    writer->Reset();
    if (PutToStream(*writer, filter) == 0)
        writer->Commit();
    delete writer;
    return 0;
}

int TarvelBasicNode::AppendReportInStream(TarvelStreamBuffer& stream, int filter)
{
    if (filter & cFilterNotifiedObjects)
        _valuateFlagWithTypeInfo();
    stream.Reset();
    const int sum = PutToStream(stream, filter);
    if (sum != 0)
        return sum;
    return stream.Commit();
}
