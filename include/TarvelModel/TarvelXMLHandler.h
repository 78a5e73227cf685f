#ifndef TARVEL_XML_HANDLER_H
#define TARVEL_XML_HANDLER_H

#include <TarvelModel/QelSAXDefaultHandler.h>
#include <TarvelModel/QelUnicodeString.h>
#include <TarvelModel/TarvelExport.h>

class QelBaseUnknown;
class QelISAXAttributes;
class QelMetaClass;
class TarvelBasicNode;
class TarvelNode;
class TarvelTransaction;

/// The SAX handler of the report loader (TarvelBasicNode::LoadFromFile).
///
/// It keeps a stack of the nodes of the open elements, creates one node per
/// element under the node of the enclosing element and hands each attribute to
/// the new node's GetFromStream. Elements update or delete existing nodes
/// through the instance ids of the transaction at the root of the target's
/// tree; references to nodes not read yet are held by placeholders, which the
/// load resolves or clears before it ends. Encoded blocks ("Data") are decoded
/// and parsed from memory by a nested handler sharing the same id table.
/// JSON reports reach the same callbacks: their reader hands each object to
/// the handler as the element the XML form of the report holds.
///
/// A handler serves one parse. It is created with new (std::nothrow), holding
/// one reference, and ended by Release. Threads: the caller's, one at a time.
class TARVEL_EXPORT TarvelXMLHandler : public QelSAXDefaultHandler
{
public:
    /// Options of a load (bits).
    enum TarvelLoadOption
    {
        cLoadOption = 1,          ///< set on every handler; no effect of its own
        cFileLoad = 4,            ///< set by LoadFromFile; no effect of its own
        cSourceInMemory = 8,      ///< the source is the document text, not a file path
        cRootIsChild = 16         ///< the root element is created as a child of the target
    };

    /// Deepest element nesting a load accepts, blocks included: deeper
    /// documents stop the parse with a failure. A saved chain of one million
    /// nodes stays well inside it.
    static constexpr int cMaxNestingDepth = 2000000;
    /// Deepest nesting of encoded blocks inside decoded blocks (the writer
    /// makes none): blocks nested deeper are skipped.
    static constexpr int cMaxBlockNesting = 16;
    /// Entries of a new node stack; it doubles when full.
    static constexpr int cInitialStackCapacity = 100;
    /// Steps up the tree that one load may spend checking that its deletions
    /// spare the open elements' nodes; past it, deletions are refused.
    static constexpr unsigned long cDeletionCheckBudget = 64ul * 1024ul * 1024ul;

    TarvelXMLHandler();

    /// The metaclass "TarvelXMLHandler" (kind 1, base QelSAXDefaultHandler,
    /// framework "TarvelServices"), obtained once and kept.
    static const QelMetaClass* MetaObject();
    const QelMetaClass* GetMetaObject() const override;

    /// Prepares a load into target: the stack (100 entries) with target in
    /// entry 1, depth 1 with cRootIsChild, and the id table of target's
    /// transaction rebuilt from its tree (a nested handler shares the table
    /// of the enclosing load instead). InitIdHashList's answer (0 or 1);
    /// 0x80004005 when the stack cannot be had or target has no transaction
    /// (the load can still run, without ids).
    long InitLoad(TarvelNode* target, int options);
    /// Runs one parse of source (a file path, or with cSourceInMemory the
    /// document text) into target, naming the source systemId. The reader's
    /// answer: 0 when the document was read to its end, negative otherwise.
    /// Nodes read before a failure stay in the tree; placeholders are
    /// resolved or cleared and the id table released in both cases.
    /// A file whose first byte that is not white space is "{" is read as a
    /// JSON report (TarvelJsonReader), one beginning with "<" as XML; any
    /// other file is refused. Text in memory is always XML.
    long ParseStream(int options, const QelUnicodeString& source, const QelUnicodeString& systemId,
                     TarvelNode* target);
    /// Why the last parse failed, naming the place in the document; empty
    /// when nothing was reported.
    const QelUnicodeString& GetErrorMessage() const;

    ///@{
    /// Content callbacks (reached through the interface adapters). Elements
    /// answer 0 when they were applied to a node or deleted one by a negative
    /// "Id", 1 when they made none (unknown names, elements inside them,
    /// blocks, ids of nodes of another class); a negative answer (the
    /// nesting limit, a stack or an attribute list that cannot grow) stops
    /// the parse.
    int StartDocument() override;
    int EndDocument() override;
    int StartElement(const char* uri, const char* localName, const char* qName,
                     const QelISAXAttributes& attributes) override;
    int EndElement(const char* uri, const char* localName, const char* qName) override;
    int Characters(const char* text, int length) override;
    int IgnorableWhitespace(const char* text, int length) override;
    ///@}
    ///@{
    /// Error callbacks: answer 0; the reader's answer carries the failure.
    int Warning(const QelSAXParseError& error) override;
    int Error(const QelSAXParseError& error) override;
    int FatalError(const QelSAXParseError& error) override;
    ///@}

protected:
    /// Frees the stack.
    ~TarvelXMLHandler() override;

private:
    TarvelXMLHandler(const TarvelXMLHandler&) = delete;
    TarvelXMLHandler& operator=(const TarvelXMLHandler&) = delete;

    /// One entry more on the stack, growing it first when full. 0 when the
    /// stack cannot grow (the message is on the standard error stream).
    int _push(TarvelNode* node);
    /// The node, not a placeholder, holding id; unheld (when given) tells
    /// whether no node at all holds it.
    TarvelNode* _lookUp(int id, int* unheld = nullptr) const;
    /// The target of the whole load (the outermost handler's).
    TarvelNode* _loadTarget() const;
    /// 1 when deleting node would destroy a node on the stack of this handler
    /// or of an enclosing one (or when the load's checking budget is spent).
    int _isOnStack(const TarvelBasicNode* node);
    /// One attribute of the current element, as read once from the reader.
    struct ReadAttribute
    {
        const char* Name;   ///< the local name
        const char* Value;
        int NameLength;
        int Plain;          ///< 1 without a namespace URI
    };
    /// Reads the element's attributes into _read, once per element. 0 when
    /// the room for them cannot be had (the parse then stops).
    int _gather(const QelISAXAttributes& attributes);
    /// Clears what an element of node's class carries, before a node found by
    /// id takes the element's attributes.
    void _clearState(TarvelNode* node);
    /// Hands the element's attributes to node's GetFromStream.
    void _applyAttributes(TarvelNode* node, int id, int isValue, int isTarget);
    /// 1 when node may read "Id" = id: no node but node itself, or a
    /// placeholder, holds it. A placeholder holding node above it first
    /// gives the subtree holding node away, so that its deletion spares it.
    int _mayTakeId(TarvelNode* node, int id);
    /// The "Data" element: decodes the block and parses it under father (with
    /// cRootIsChild) or as father itself.
    void _readBlock(TarvelNode* father, int options = cSourceInMemory | cRootIsChild);
    /// Notes the sibling ("Before") that node is to precede once the
    /// document is read.
    void _placeBefore(TarvelNode* node, const char* before);
    ///@{
    /// Resolves the placeholders left (children under the target, placeholder
    /// deleted), puts the nodes noted by _placeBefore in their places and
    /// releases the id table, when this handler owns it.
    void _finishLoad();
    void _freeStack();
    ///@}

    int _depth;
    int _capacity;
    int _options;
    TarvelNode** _stack;
    TarvelTransaction* _transaction;

    TarvelNode* _target;
    /// The handler of the block's enclosing load, null for a load of its own.
    TarvelXMLHandler* _enclosing;
    ///@{
    /// Levels of blocks around this handler's document, and the depth and the
    /// decoded bytes that the enclosing documents already hold.
    int _blockLevel;
    int _depthBase;
    unsigned long _blockBytes;
    ///@}
    /// Whether InitLoad built the id table that _finishLoad releases.
    int _ownsIdTable;
    /// No node held the current element's id when the element began.
    int _idUnheld;
    /// Steps spent by _isOnStack (the outermost handler's count serves).
    unsigned long _checkSteps;
    ///@{
    /// The name and value handed to GetFromStream, kept from one attribute
    /// to the next so that their room is reused.
    QelUnicodeString _name;
    QelUnicodeString _value;
    ///@}
    ///@{
    /// The current element's attributes (count used, entries allocated).
    ReadAttribute* _read;
    int _readCount;
    int _readCapacity;
    ///@}
    /// The places among siblings that the document's journal entries give
    /// (TarvelLoadPlacements.h); owned by the outermost handler, null until
    /// an entry gives one.
    class TarvelLoadPlacements* _placements;
    /// The reader's message of the last fatal error.
    QelUnicodeString _error;
};

///@{
/// The exported creators of the handler's two interface adapters, entered in
/// the interface dictionary when the library is loaded. Each answers a new
/// adapter over implementation (which must be a TarvelXMLHandler), or null
/// when it is not one or the adapter cannot be allocated.
extern "C" TARVEL_EXPORT QelBaseUnknown* CreateTIEQelISAXContentHandlerTarvelXMLHandler(QelBaseUnknown* implementation);
extern "C" TARVEL_EXPORT QelBaseUnknown* CreateTIEQelISAXErrorHandlerTarvelXMLHandler(QelBaseUnknown* implementation);
///@}

#endif
