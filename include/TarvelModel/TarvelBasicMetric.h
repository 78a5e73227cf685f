#ifndef TARVEL_BASIC_METRIC_H
#define TARVEL_BASIC_METRIC_H

#include <TarvelModel/QelBinary.h>
#include <TarvelModel/QelListValQelUnicodeString.h>
#include <TarvelModel/QelString.h>
#include <TarvelModel/QelTime.h>
#include <TarvelModel/QelUnicodeString.h>
#include <TarvelModel/TarvelExport.h>
#include <TarvelModel/TarvelNode.h>
#include <TarvelModel/TarvelValue.h>

#include <new>

/// A named node that carries typed values: one value kind (8 "string" after
/// construction) and values of that kind at positions 1, 2, 3 ..., with a
/// value-set flag (status bit 0x10000). Values live in one owned array that
/// grows by doubling and never shrinks. Values of kind Node are non-owning
/// links: the metric is listed in the pointed node's usage list once per
/// position, and drops the positions when that node is deleted. Values of
/// kind Object are object children of the metric rather than array entries,
/// and an enumeration child may constrain the values; the setters here never
/// consult either, and removing values leaves the children alone.
/// Every setter and removal records a data-modification event (4) in the
/// transaction at the root of the tree, also when it fails.
/// Base of TarvelMetric, TarvelAttribute, TarvelOption and TarvelEnum.
/// Not thread-safe.
class TARVEL_EXPORT TarvelBasicMetric : public TarvelNode
{
public:
    ///@{
    /// Separator of the text form of several values, and its escaped form.
    static const QelUnicodeString usMultiValueSeparator;          ///< "|"
    static const QelUnicodeString usReplaceMultiValueSeparator;   ///< "&pipe;"
    ///@}

    /// Appended under father (a new transaction when there is none); kind 8,
    /// no values.
    TarvelBasicMetric(TarvelBasicNode* father = nullptr, int type = 4098);
    /// The node copy: the source's kind and value-set flag, but no values.
    TarvelBasicMetric(const TarvelBasicMetric& source);
    /// The node assignment: status word and name. The values stay, and a
    /// metric that holds values keeps its own kind and value-set flag.
    TarvelBasicMetric& operator=(const TarvelBasicMetric& source);
    /// Removes the values (giving up their usage entries) and the array.
    virtual ~TarvelBasicMetric();

    /// The value kind, never 0 (8 when nothing valid is stored).
    int GetValueType() const;
    ///@{
    /// The name of the value kind ("string" for codes outside the kinds).
    void GetValueTypeName(QelUnicodeString& name) const;
    using TarvelBasicNode::GetValueTypeName;
    ///@}
    /// 0x10000 when the value is set, else 0.
    int IsValueSet() const;
    /// 1 when more than one position is in use.
    int IsArrayOfValues() const;
    /// The number of positions in use (skipped positions included).
    int GetNumberOfValues() const;

    ///@{
    /// Single-value setters: the kind becomes the setter's kind, the value is
    /// stored at position 1 and later positions are discarded. 0 on success
    /// (the value-set flag on); 0x80004005 when storage cannot be allocated,
    /// the metric then left as it was.
    long SetValue(unsigned char flag);
    long SetValue(int number);
    long SetValue(double number);
    long SetValue(const QelUnicodeString& text);
    long SetValue(const QelBinary& bytes);
    long SetValue(const QelTime& time);
    long SetValue(TarvelNode* node);
    long SetFileName(const QelUnicodeString& path);
    long SetDirectoryPath(const QelUnicodeString& path);
    ///@}
    /// 0 translated, 1 untranslated key (no failure), 0x80004005 no memory.
    long SetNlsValue(const QelString& key);

    ///@{
    /// Positioned setters: position from 1, or -1 to append. Positions
    /// passed over hold nothing. 0x80004005 when the metric holds values of
    /// another kind (the kind rule: the value is set with positions in use,
    /// or any position holds a value), for a position below 1 other than -1,
    /// or when the array cannot grow; 0x80070057 for a date whose year is
    /// outside 1000 to 9999 (its report text would not read back). A failed
    /// call leaves the metric as it was.
    long SetValue(int position, unsigned char flag);
    long SetValue(int position, int number);
    long SetValue(int position, double number);
    long SetValue(int position, const QelUnicodeString& text);
    long SetValue(int position, const QelBinary& bytes);
    long SetValue(int position, const QelTime& time);
    long SetValue(int position, TarvelNode* node);
    long SetFileName(int position, const QelUnicodeString& path);
    long SetDirectoryPath(int position, const QelUnicodeString& path);
    long SetNlsValue(int position, const QelString& key);
    ///@}

    /// Reads each text with the text reader of kind into positions 1 to the
    /// list size (later positions are discarded) and returns the result of
    /// the last one. Every text is read before anything changes: the first
    /// refused text gives its result and leaves the metric as it was, as does
    /// 0x80004005 when the metric holds values of another kind, kind is not a
    /// value kind or memory runs out, and 0x80070057 for the kinds that hold
    /// no positions of text (timestamp 64, Object 512, Node 2048). An empty
    /// list only takes the kind (kind rule) and answers 0.
    long SetValue(const QelListValQelUnicodeString& texts, int kind);
    /// Sets the kind without the kind test and reads text into position 1
    /// (later positions are discarded). A kind without a text reader
    /// (timestamp, Object, Node) marks position 1 as set without a value and
    /// answers 1. A refused text answers as its reader does, and a code that
    /// is not a kind 0x80004005: both leave the metric as it was.
    long SetValueAndType(int kind, const QelUnicodeString& text);

    ///@{
    /// Getters. 0x80004005 when the metric is of another kind; 1 when the
    /// value is not set; 0x80004005 when the position is outside 1 to the
    /// count (single forms read position 1); 1 when the position holds
    /// nothing (passed over, or set without a value); otherwise the value's
    /// own answer.
    long GetValue(unsigned char& flag) const;
    long GetValue(int& number) const;
    long GetValue(double& number) const;
    long GetValue(QelBinary& bytes) const;
    long GetValue(QelTime& time) const;
    long GetValue(QelUnicodeString& text) const;
    long GetValue(TarvelNode*& node) const;            ///< null on entry
    long GetFileName(QelUnicodeString& path) const;     ///< emptied unless 0
    long GetDirectoryPath(QelUnicodeString& path) const;
    long GetNlsValue(QelString& key, QelUnicodeString& text) const;
    long GetValue(int position, unsigned char& flag) const;
    long GetValue(int position, int& number) const;
    long GetValue(int position, double& number) const;
    long GetValue(int position, QelBinary& bytes) const;
    long GetValue(int position, QelTime& time) const;            ///< now on entry
    long GetValue(int position, QelUnicodeString& text) const;   ///< emptied on entry
    long GetValue(int position, TarvelNode*& node) const;        ///< null on entry
    long GetFileName(int position, QelUnicodeString& path) const;
    long GetDirectoryPath(int position, QelUnicodeString& path) const;
    long GetNlsValue(int position, QelString& key, QelUnicodeString& text) const;
    ///@}

    /// The text form: empty when not set; one value's text as it is; several
    /// values escaped ("&" as "&amp;", "|" as "&pipe;") and joined with "|".
    QelUnicodeString GetValue() const;
    /// Empties texts and appends the text of each position in order; 1 when
    /// the value is not set or nothing was appended, else 0.
    long GetValue(QelListValQelUnicodeString& texts) const;

    /// Removes one position, later values moving down. 0x80004005 when the
    /// value is not set or position is outside 1 to the count; 1 when the
    /// last value went (the value-set flag is then off); else 0.
    long RemoveValue(int position);
    /// Empties every position (the array stays). 1 when the value was not
    /// set; else 0.
    long RemoveAllValues();
    /// Changes the kind unless the metric holds values (the kind rule of the
    /// positioned setters); a code that is not a kind stores 8 and records
    /// nothing.
    void SetValueType(int kind);

    // ---- Object values and enumeration constraint ------------------------
    // Object values (kind 512) are the object children of the metric, in
    // child order; the constraint is its first enumeration child. Neither
    // lives in the value array and no setter consults the constraint.

    /// object = a new object child (null first). 0x80004005 when the metric
    /// holds values of another kind or the object cannot be made; else 0,
    /// with the value-set flag on and a data modification.
    long AddNewObjectValue(class TarvelObject*& object);
    /// Makes the metric an object metric over its first object child (made
    /// when there is none) and takes that object's name. 1 when it already
    /// was one with its value set, 0x80004005 when no object can be made.
    long InitializeObjectValue();
    /// Takes the name of the first object child. 0x80004005 for a metric not
    /// of kind Object, 1 when the value is not set or there is no object.
    long UpdateFromObjectValue();
    /// object = the first object child (null first). 0x80004005 for a metric
    /// not of kind Object, 1 when not set or without an object child.
    long GetValue(class TarvelObject*& object) const;
    /// Empties objects and appends every object child in order. 0x80004005
    /// for a metric not of kind Object, 1 when not set or none was found.
    long GetValue(QelListPtrTarvelNode& objects) const;
    /// enumeration = the constraint, made with the metric's kind when there
    /// is none (0); 1 when one was there; 0x80004005 (null) when it cannot be
    /// made. The metric owns it as a child.
    long AddEnumConstraint(class TarvelEnum*& enumeration);
    /// The constraint (the first enumeration child), or null; none is made
    /// here.
    class TarvelEnum* SearchForEnumConstraint() const;

    /// name, flags (the status word without the kind), text form and the
    /// value-set bit. 0x80004005 when the name is empty, 1 when the text is
    /// empty, else 0.
    long GetAttributeInfo(QelUnicodeString& name, int& flags, QelUnicodeString& value, int& set) const;

    /// Called by a node being deleted: drops every position that points at it.
    /// Records nothing; answers 0.
    virtual int NotifyObjectDeletion(const TarvelNode* node) override;
    /// Called by a node being replaced: points every such position at
    /// replacement (listed in its usage list). Records nothing; answers 0.
    virtual int NotifyObjectReplace(const TarvelNode* old, TarvelNode* replacement) override;
    /// Debug print: the base lines, then this class's own lines (mode 0) or
    /// suffixes (modes 1 and 2); label is not used by the valued classes.
    virtual void _print(const char* prefix, const char* label, int mode) const override;

    // ---- Report vocabulary -------------------------------------------------

    /// 0 with filter bit 0x20000 when the value is not set; otherwise the
    /// status-flag rule, raised to 2 (values written as content) when the
    /// value is set and holds more than one position.
    int IsValidForPutToStream(int filter) const override;
    /// "Basic"; the rule above.
    int IsValidForPutToStream(int filter, QelUnicodeString& elementName) const override;
    /// The node's attributes, then "type" (the kind's name), "isSet", and
    /// with exactly one set position "value" (its text) and, for
    /// nls_string, "local" when its text is not empty.
    int PutAttributeToStream(TarvelStreamBuffer& writer, int filter) override;
    /// The values in the form of the metric's kind: with several positions
    /// one "value" element each (XML) or "value" and, for nls_string,
    /// "local" lists (JSON); an empty position is an element without
    /// attributes or null. One position: its "value" attribute. Nothing for
    /// object metrics. 1 without value storage, 0 without values, else the
    /// sum of writer results.
    int PutNodeToStream(TarvelStreamBuffer& writer, int filter) override;
    /// Reads "isSet" ("F" empties the positions), "type" (replaces the kind;
    /// 1, kind kept, while positions hold values of another kind) and
    /// "value" (appends one position, left empty for a text the kind cannot
    /// take, the empty text included; 1 when it cannot be added or a
    /// non-empty text does not read); other names go to TarvelNode, 0.
    int GetFromStream(const QelUnicodeString& name, QelUnicodeString& value) override;

protected:
    /// Grows the array by at least missing slots (doubling); 0x80004005 when
    /// it cannot be allocated (nothing changes).
    long _addValue(int missing);
    /// The kind rule: 0 when the metric has kind or may take it (it is then
    /// set), 0x80004005 when it holds values of another kind (the value is
    /// set with positions in use, or any position holds a value).
    long _checkTypeModification(int kind);
    /// Resolves -1 to append, grows the array to hold position and moves the
    /// count (always when replace is nonzero, else only upwards).
    long _checkValueInsertion(int& position, int replace);
    /// Escapes each text and joins them with "|"; answers 0.
    static long _convertListToString(const QelListValQelUnicodeString& texts, QelUnicodeString& text);
    /// The number of slots of the array (0 while there is none).
    int _getValueCapacity() const;
    /// 1 when the value is set and at least one position is in use.
    int _holdsValues() const;

private:
    /// The value at position (from 1), or null outside 1 to the count.
    const TarvelValue* _valueAt(int position) const;
    /// Removes this metric's usage entry from the node value's node, if any.
    void _releaseNodeUsage(TarvelValue& value);
    /// Empties the positions from count to oldCount (slot indices), giving up
    /// their usage entries.
    void _discardFrom(int count, int oldCount);
    /// Lists this metric in the usage list of the node value's node, if any.
    void _adoptNodeUsage(TarvelValue& value);
    /// Empties every position (usage entries given up); the count becomes 0.
    void _dropPositions();
    /// 1 when the kind may not change: the value is set with positions in
    /// use, or some position holds a value whatever the flag says.
    int _keepsKind() const;
    /// 1 when the metric has kind or the kind rule lets it take kind.
    int _mayTakeKind(int kind) const;
    ///@{
    /// Shared steps of the single-value and positioned setters: store sets
    /// the value at the position, and the rest of the metric changes only
    /// when it succeeded.
    template <class Store>
    long _storeSingle(int kind, Store store);
    template <class Store>
    long _storeAt(int position, int kind, Store store);
    template <class Read>
    long _read(int position, int kind, Read read) const;
    void _setValueSetFlag(int on);
    ///@}

    // A metric holds one value more often than any other number, so its
    // first slot lives in place of the array's pointer: the array is made
    // only when a second slot is needed.
    union
    {
        TarvelValue* _array;
        alignas(TarvelValue) unsigned char _single[sizeof(TarvelValue)];
    };
    int _count;
    /// Slots held: 0 (none), 1 (the one in place) or the array's length.
    int _capacity;
    /// The slots, null while there are none.
    TarvelValue* _slots() const
    {
        if (_capacity == 1)
            return std::launder(reinterpret_cast<TarvelValue*>(const_cast<unsigned char*>(_single)));
        return _capacity > 1 ? _array : nullptr;
    }
    // Positions of node values by node, while deletions are being told
    // (see the source), kept as the node's side data; null otherwise.
    struct NodeSlots;
    NodeSlots* _nodeSlots() const;
    bool _makeNodeSlots();
    /// Squeezes out the positions emptied by deletions; every member that
    /// reads or changes the values calls it first.
    void _settle() const;
};

#endif
