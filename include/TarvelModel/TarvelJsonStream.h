#ifndef TARVEL_JSON_STREAM_H
#define TARVEL_JSON_STREAM_H

#include <TarvelModel/TarvelStreamBuffer.h>

/// Writes the writer vocabulary as JSON: a node is one object whose member
/// "class" names its element, followed by its attribute members and, when it
/// has children, the member "children" holding the array of child objects.
/// Option bit 8 (cLineBreaks) puts a CR after "children": and after the end
/// of containers. Member names and texts are escaped as JSON strings; NaN and
/// the infinities are written as the strings "nan", "inf" and "-inf". No
/// header, notice, comment or style-sheet reference is written.
class TARVEL_EXPORT TarvelJsonStream : public TarvelStreamBuffer
{
public:
    ///@{
    /// As the constructors of TarvelStreamBuffer; no separator is pending.
    TarvelJsonStream(const QelUnicodeString& fileName, int options, int bufferSize);
    TarvelJsonStream(unsigned int descriptor, int options, int bufferSize);
    ///@}
    ~TarvelJsonStream() override;

    ///@{
    /// Write nothing and answer 0.
    int AddHeader() override;
    int AddEpilog() override;
    ///@}
    /// "{" (after "," when a member or value precedes it at this level), then
    /// the member "class" with the element name.
    int OpenNode(const QelUnicodeString& elementName) override;
    /// The member "children" and "[" that opens its array.
    int StartChildren() override;
    /// "]" (and CR with cLineBreaks).
    int CloseChildren() override;
    /// "}" (and CR with cLineBreaks): a node without children.
    int CloseNode() override;
    /// "}": a node with children (no line break).
    int CloseNode(const QelUnicodeString& elementName) override;
    ///@{
    /// A member "name":value; booleans true or false, integers "%d", doubles
    /// in the fewest digits from six that read back to the same double (NaN
    /// and infinities as strings), texts as escaped strings.
    int AddAttribute(const QelUnicodeString& name, unsigned char value) override;
    int AddAttribute(const QelUnicodeString& name, int value) override;
    int AddAttribute(const QelUnicodeString& name, double value) override;
    int AddAttribute(const QelUnicodeString& name, const QelString& value) override;
    int AddAttribute(const QelUnicodeString& name, const QelUnicodeString& value) override;
    ///@}
    /// "name":[ opens a list of values; answers 0 when written.
    int StartMultiValue(const QelUnicodeString& name) override;
    /// "]" (and CR with cLineBreaks) closes the list.
    int CloseMultiValue(const QelUnicodeString& name) override;
    ///@{
    /// One value of the open list, written as in AddAttribute.
    int AddOneValue(unsigned char value) override;
    int AddOneValue(int value) override;
    int AddOneValue(double value) override;
    int AddOneValue(const QelString& value) override;
    int AddOneValue(const QelUnicodeString& value) override;
    ///@}
    /// null: an empty position of the open list.
    int AddOneNullValue() override;

protected:
    /// The work text becomes text escaped as a JSON string (without the
    /// quotation marks around it). Returns 0.
    int _transformUnicodeStringInJsonString(const QelUnicodeString& text);

private:
    /// The pieces of a call are collected first and appended at once.
    /// "," when a separator is pending; the flag then becomes pending.
    void _separate(TarvelStreamPieces& pieces, int pending);
    /// A text escaped as a JSON string, between quotation marks.
    void _addString(TarvelStreamPieces& pieces, const QelUnicodeString& text);
    /// "name": after the separator; the flag then becomes pending.
    void _startMember(TarvelStreamPieces& pieces, const QelUnicodeString& name, int pending);
    /// CR when the options ask for line breaks.
    void _addLineBreak(TarvelStreamPieces& pieces);
    ///@{
    /// Appends the pieces and a number: an integer as "%d", a double in the
    /// fewest digits from six that read back exactly (NaN and infinities as
    /// strings).
    int _appendNumber(TarvelStreamPieces& pieces, int value);
    int _appendNumber(TarvelStreamPieces& pieces, double value);
    ///@}
    /// "]" (and CR with cLineBreaks); a separator is pending afterwards.
    int _closeArray();
    /// end ("}" or "]"), then CR with cLineBreaks; a separator is pending
    /// afterwards.
    int _closeWith(const QelUnicodeString& end);
    /// The same near the end of the buffer.
    int _appendClosing(const QelUnicodeString& end);
    /// A member whose value is a string: length bytes of valid UTF-8.
    int _addStringMember(const QelUnicodeString& name, const char* value, std::size_t length);

    /// A member or value has been written at this level: the next one
    /// follows a ",".
    int SeparatorPending;

    // AddUTF8Attribute of the buffer calls the text form directly.
    friend class TarvelStreamBuffer;
    friend struct TarvelTaggedWrite;
};

#endif
