#ifndef TARVEL_XML_STREAM_H
#define TARVEL_XML_STREAM_H

#include <TarvelModel/TarvelStreamBuffer.h>

#include <cstddef>

/// Writes the writer vocabulary as XML 1.0 in UTF-8: one element per node, no
/// indentation, every start tag at the start of a line and each line ended by
/// one LF. Texts are escaped as attribute values; characters that XML 1.0
/// cannot carry (controls other than TAB, LF, CR; U+FFFE, U+FFFF; invalid
/// UTF-8) become U+FFFD in every text written, names and comments included,
/// so that an XML 1.0 parser reads every document back. The list form of
/// values is not offered (StartMultiValue answers -1, the AddOneValue
/// operations 1).
class TARVEL_EXPORT TarvelXMLStream : public TarvelStreamBuffer
{
public:
    ///@{
    /// As the constructors of TarvelStreamBuffer.
    TarvelXMLStream(const QelUnicodeString& fileName, int options, int bufferSize);
    TarvelXMLStream(unsigned int descriptor, int options, int bufferSize);
    ///@}
    ~TarvelXMLStream() override;

    /// The XML declaration, then the notice usCopyRight as a comment.
    int AddHeader() override;
    /// "<!-- text -->" and LF. A blank is put between two consecutive hyphens
    /// of text, since a comment cannot hold "--".
    int AddOneComment(const QelUnicodeString& text) override;
    /// The xml-stylesheet instruction; the path (after "file:///" when
    /// asFileUrl is nonzero) is escaped as an attribute value.
    int AddXslReference(const QelUnicodeString& styleSheet, int asFileUrl) override;
    /// "<" and the name.
    int OpenNode(const QelUnicodeString& elementName) override;
    /// ">" and LF: the start tag ends, children follow.
    int StartChildren() override;
    /// "/>" and LF: the element has no children.
    int CloseNode() override;
    /// "</name>" and LF.
    int CloseNode(const QelUnicodeString& elementName) override;
    ///@{
    /// One blank, the name, "=\"", the value, "\"". Booleans are "T" or "F",
    /// integers "%d", doubles in the fewest digits from six that read back exactly; texts are escaped.
    int AddAttribute(const QelUnicodeString& name, unsigned char value) override;
    int AddAttribute(const QelUnicodeString& name, int value) override;
    int AddAttribute(const QelUnicodeString& name, double value) override;
    int AddAttribute(const QelUnicodeString& name, const QelString& value) override;
    int AddAttribute(const QelUnicodeString& name, const QelUnicodeString& value) override;
    ///@}

protected:
    /// The work text becomes text escaped as an attribute value. Returns 0.
    int _transformUnicodeStringInXmlString(const QelUnicodeString& text);

private:
    /// One blank, the name, "=\"", the value in the given form, "\"".
    int _addAttribute(const QelUnicodeString& name, const char* value, std::size_t length, int form);

    // AddUTF8Attribute of the buffer calls the text form directly.
    friend class TarvelStreamBuffer;
};

#endif
