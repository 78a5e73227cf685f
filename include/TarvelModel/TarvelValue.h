#ifndef TARVEL_VALUE_H
#define TARVEL_VALUE_H

#include <TarvelModel/QelBinary.h>
#include <TarvelModel/QelString.h>
#include <TarvelModel/QelTime.h>
#include <TarvelModel/QelUnicodeString.h>
#include <TarvelModel/TarvelExport.h>

class TarvelNode;

/// One typed value of the report model: a value kind (1 boolean, 2 integer,
/// 4 float, 8 string, 16 binary, 32 date, 64 timestamp, 128 file, 256 folder,
/// 512 Object, 1024 nls_string, 2048 Node; 0 when it holds nothing) and the
/// storage of that kind. The value owns the string, binary, time or message-key
/// pair it holds and frees it when its kind changes, on UnSetValue and when it
/// is destroyed; it never owns the node of a Node value.
/// Text forms never depend on the host's locale or time zone.
/// Not thread-safe; a value is used from one thread at a time.
class TARVEL_EXPORT TarvelValue
{
public:
    /// Kind 0, holding nothing.
    TarvelValue() : _type(0) { _storage.node = nullptr; }
    /// Deep copy: owned objects are duplicated (a message key keeps its
    /// translated text); a Node value copies the pointer only.
    TarvelValue(const TarvelValue& source);
    /// The source is read with the getter of its kind and stored with the
    /// setter of that kind, so a message key is translated again.
    TarvelValue& operator=(const TarvelValue& source);
    ~TarvelValue()
    {
        if (_type != 0)
            _releaseCurrentValue();
    }

    /// The kind of the value, 0 when it holds nothing.
    int GetValueType() const { return _type; }
    /// Frees what the value owns and gives it kind 0; answers 0.
    long UnSetValue();

    ///@{
    /// Setters. Each gives the value its own kind (releasing what a value of
    /// another kind owned) and stores. 0 on success; 0x80004005 when an owned
    /// object cannot be allocated, the value then left as it was.
    long SetValue(unsigned char flag);             ///< boolean; nonzero stores 1
    long SetValue(int number);                     ///< integer
    long SetValue(double number);                  ///< float
    long SetValue(TarvelNode* node);               ///< Node, not owned; null allowed
    long SetValue(const QelUnicodeString& text);   ///< string
    long SetValue(const QelBinary& bytes);         ///< binary
    long SetValue(const QelTime& time);            ///< date
    long SetFileName(const QelUnicodeString& path);        ///< file; stored unchanged
    long SetDirectoryPath(const QelUnicodeString& path);   ///< folder; stored unchanged
    ///@}
    ///@{
    /// nls_string: the key without surrounding blanks and its translation from
    /// the message catalogs. 0 translated, 1 not translated (the text is the
    /// key), 0x80004005 when the pair cannot be allocated.
    long SetNlsValue(const QelString& key);
    long SetNlsValueFromString(const QelUnicodeString& key);
    ///@}

    ///@{
    /// Text readers: the text is read first, and only a text that reads
    /// changes the value (kind included). 0 when read; 0x80070057 for text
    /// that is not exactly "T" or "F", not an integer ("%d") of the 32-bit
    /// range, not a double ("%le") of the double range (spelled-out
    /// infinities read), not binary text (pairs of hexadecimal digits over
    /// the whole text); for a date ("%Y.%m.%d %H:%M:%S", UTC) that does not
    /// decode, 0x80004005.
    long SetBooleanString(const QelUnicodeString& text);
    long SetIntegerFromString(const QelUnicodeString& text);
    long SetDoubleFromString(const QelUnicodeString& text);
    long SetBinaryFromString(const QelUnicodeString& text);
    long SetDateFromString(const QelUnicodeString& text);
    ///@}
    /// Hands text to the reader of kind (string, file and folder take any
    /// text; nls_string answers 1 for an untranslated key). Kinds without a
    /// reader (0, timestamp, Object, Node, unknown codes) answer 1 and leave
    /// the value unchanged.
    long SetValueFromString(int kind, const QelUnicodeString& text);

    ///@{
    /// Getters. Each sets its output as noted, then answers 0x80004005 when the
    /// value is of another kind (output left as set on entry).
    long GetValue(unsigned char& flag) const;      ///< output unchanged on entry
    long GetValue(int& number) const;              ///< output unchanged on entry
    long GetValue(double& number) const;           ///< output unchanged on entry
    long GetValue(TarvelNode*& node) const;        ///< null on entry
    ///@}
    /// Emptied on entry; 0 with a copy, 1 when no bytes are held.
    long GetValue(QelBinary& bytes) const;
    /// The current local time on entry; 0 with a copy, 1 when no time is held.
    long GetValue(QelTime& time) const;
    ///@{
    /// Emptied on entry; 0, also when no text is held.
    long GetValue(QelUnicodeString& text) const;
    long GetFileName(QelUnicodeString& path) const;
    long GetDirectoryPath(QelUnicodeString& path) const;
    ///@}
    ///@{
    /// Both emptied on entry; 0 with the key and its translated text.
    long GetNlsValue(QelString& key, QelUnicodeString& text) const;
    long GetNlsValue(QelUnicodeString& text) const;
    ///@}

    /// The text form of the report: "T"/"F", "%d", a double in the fewest digits from six that read back exactly, the text or path,
    /// two uppercase hexadecimal digits a byte, "%Y.%m.%d %H:%M:%S" in UTC,
    /// the message key, the node's instance id; empty for kinds 0, timestamp
    /// and Object and when nothing is held.
    QelUnicodeString ToString() const;

    ///@{
    /// Binary text. Encoding empties text and appends two uppercase digits a
    /// byte; answers 0. Decoding strips blanks, accepts either case and ignores
    /// a last unpaired character; answers the number of pairs that are not two
    /// hexadecimal digits (bytes then keeps its new length, zero-filled), 0 on
    /// success, 1 when memory cannot be had.
    static int EncodeBinaryString(const QelBinary& bytes, QelUnicodeString& text);
    static int DecodeBinaryString(const QelUnicodeString& text, QelBinary& bytes);
    ///@}
    /// Reads "YYYY?MM?DD?hh?mm?ss" (any separators, blanks around allowed) in
    /// UTC into time. Answers the number of fields that do not read or that
    /// the calendar refuses; 0 on success. time is untouched when a field
    /// does not read.
    static int DecodeDate(const QelUnicodeString& text, QelTime& time);
    /// Checks a 16-digit hexadecimal stamp whose first 8 digits (byte pairs
    /// reversed when swap is 1) are seconds since 1970. 0 valid (date set to
    /// its "%c" text), 1 unreadable, 2 not a plausible date.
    static int CheckBinaryStamp(const QelUnicodeString& stamp, int swap, QelUnicodeString& date);
    /// 0 when stamp (seconds since 1970, signed 32-bit, set into time) is a
    /// date from 1998 up to the day of the first call in the process, else 1;
    /// verbose prints a warning line on the standard output.
    static int isValidBinaryStamp(int stamp, QelTime& time, int verbose);
    /// With check 0 answers 0. Otherwise 0x80070057 unless the directory of
    /// path is present, the file name has exactly the given extension (when
    /// extension is not empty) and path is a regular file.
    static long CheckValidFilePath(const QelUnicodeString& path, unsigned char check,
                                   const QelUnicodeString& extension);
    /// available 1 when path is writable; access denied answers 0 with
    /// available 0; other failures are returned with available 0.
    static long IsPathAvailable(const QelUnicodeString& path, unsigned char& available);
    /// The text after the last "." of name; 0x80004005 (extension untouched
    /// when no "." is found) when there is none.
    static long GetFileExtension(const QelUnicodeString& name, QelUnicodeString& extension);

protected:
    /// Frees what the value owns, clears the storage, kind 0.
    void _releaseCurrentValue();

private:
    friend class TarvelBasicMetric;
    struct TarvelNlsPair;

    /// Hands the content of source over to this value without copying;
    /// source is left holding nothing. For moving slots inside metric arrays.
    void _takeOver(TarvelValue& source);
    /// Gives the value kind, releasing first what a value of another kind owns.
    void _changeKind(int kind);
    /// Releases the value and gives it kind with nothing held.
    void _holdNothing(int kind);
    /// Stores text under kind (string, file or folder).
    long _storeText(int kind, const QelUnicodeString& text);
    /// Stores time as a date, without the test of reportable dates.
    long _storeTime(const QelTime& time);

    /// All eight bytes: a null pointer reads as 0 and 0.0 in the other views.
    union Storage
    {
        int number;                 ///< boolean flag or integer
        double real;
        QelUnicodeString* text;     ///< string, file, folder
        QelBinary* bytes;
        QelTime* time;
        TarvelNlsPair* nls;
        TarvelNode* node;
    };

    Storage _storage;
    int _type;
};

#endif
