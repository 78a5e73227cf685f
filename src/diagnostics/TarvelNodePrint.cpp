/*
 * Prints nodes either as a detailed block (mode 0) or as a single line that is left open, so that
 * a derived class can append to it and the caller can end it. The _print methods do the formatting
 * and share the status helpers; TarvelTransaction extends the basic line, whereas TarvelNode
 * writes its own with id, type and name. Print chooses the form and, in mode 2, walks the subtree
 * with ScanTree, while PrintTransaction shows the current transaction.
 */
#include <TarvelModel/TarvelBasicNode.h>
#include <TarvelModel/TarvelNode.h>
#include <TarvelModel/TarvelTransaction.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>

// Debug print of the node tree classes on the standard output. Addresses are
// written whole, as 16 hexadecimal digits; texts of the model are always
// printed as arguments, never as formats.

namespace
{
// Gives the integer type that the PRIXPTR conversion expects.
inline std::uintptr_t _address(const void* p)
{
    return reinterpret_cast<std::uintptr_t>(p);
}

inline const char* _text(const QelUnicodeString& s)
{
    return s.CastToCharPtr();
}

// Leaves the flag value out, since the detailed header line has already shown it.
void _printStatusLines(const TarvelBasicNode& node)
{
    if (node.IsLocked())
        std::fputs("     . Locked\n", stdout);
    if (node.IsHidden())
        std::fputs("     . to be hidden\n", stdout);
    if (node.IsSensitive())
        std::fputs("     . sensitive\n", stdout);
    if (node.IsInactive())
        std::fputs("     . inactive\n", stdout);
}

// One-line counterpart of the status lines. The flag appears here because the one-line header
// lacks it, and just when it is not zero.
void _printStatusSuffixes(const TarvelBasicNode& node)
{
    if (node.GetFlag() != 0)
        std::printf(" / Flag 0x%.8X", static_cast<unsigned int>(node.GetFlag()));
    if (node.IsLocked())
        std::fputs(" / Locked", stdout);
    if (node.IsHidden())
        std::fputs(" / to be hidden", stdout);
    if (node.IsSensitive())
        std::fputs(" / sensitive", stdout);
    if (node.IsInactive())
        std::fputs("  / inactive", stdout);
}

// The default branch keeps the result non-null for any value, as it goes straight to a %s.
const char* _stateName(int state)
{
    switch (state)
    {
    case TarvelTransaction::NoneState: return "None";
    case TarvelTransaction::OpenState: return "Open";
    case TarvelTransaction::CloseState: return "Close";
    default: return "Unknown";
    }
}

// Indent of a node at depth d in the tree listing.
const char* _indent(int depth, char (&buffer)[64])
{
    // Three spaces per level: depth 2 gives six spaces and ". ". From depth 11 on the indent stays
    // at 30 spaces and the depth is written out, so the text fits the 64 bytes however deep the
    // tree is.
    if (depth <= 10)
        std::snprintf(buffer, sizeof buffer, "%*s. ", 3 * depth, "");
    else
        std::snprintf(buffer, sizeof buffer, "%30s(%5d) . ", "", depth);
    return buffer;
}
} // namespace

// A null prefix becomes "--->" in the detailed form and nothing in the one-line form. The label
// and the father are shown in the detailed form alone.
void TarvelBasicNode::_print(const char* prefix, const char* label, int mode) const
{
    if (mode == 0)
    {
        const char* p = prefix ? prefix : "--->";
        unsigned int flag = static_cast<unsigned int>(GetFlag());
        if (label)
            std::printf("%s %s (%016" PRIXPTR ") Flag: 0x%.8X\n", p, label, _address(this), flag);
        else
            std::printf("%s (%016" PRIXPTR ") Flag: 0x%.8X\n", p, _address(this), flag);
        _printStatusLines(*this);
        if (_father)
            std::printf("     . Child of (%016" PRIXPTR ")\n", _address(_father));
    }
    else
    {
        std::printf("%s (%016" PRIXPTR ")", prefix ? prefix : "", _address(this));
        _printStatusSuffixes(*this);
    }
    std::fflush(stdout);
}

// Does not call the basic node's print: the instance id and name identify the node instead of its
// address. Any mode but 0 gives the one-line form.
void TarvelNode::_print(const char* prefix, const char* label, int mode) const
{
    QelString oid = GetOid();
    if (mode == 0)
    {
        const char* p = prefix ? prefix : "--->";
        // Kept in a local so that the pointer taken from it stays valid through the printf call.
        QelUnicodeString typeName = GetTypeName();
        // A given label takes the place of the type name; derived classes pass null to get the
        // type name.
        std::printf("%s %s (%d) Name: <%s> Type: <%d> Flag: 0x%.8X\n", p, label ? label : _text(typeName),
                    _instanceId, _text(_name), _type, static_cast<unsigned int>(GetFlag()));
        if (!oid.IsNull())
            std::printf("     . Oid <%s>\n", oid.CastToCharPtr());
        _printStatusLines(*this);
        if (_father)
        {
            QelUnicodeString fatherType = _father->GetTypeName();
            std::printf("     . Child of %s <%s>\n", _text(fatherType), _text(_father->GetName()));
        }
    }
    else
    {
        QelUnicodeString typeName = GetTypeName();
        std::printf("%s (%d) %s Name: <%s>", prefix ? prefix : "", _instanceId, _text(typeName), _text(_name));
        _printStatusSuffixes(*this);
        if (!oid.IsNull())
            std::printf(" / Oid <%s>", oid.CastToCharPtr());
    }
    std::fflush(stdout);
}

// Builds on the basic node's line, so a transaction is identified by its address, then adds order,
// state and operation count.
void TarvelTransaction::_print(const char* prefix, const char* label, int mode) const
{
    (void)label; // the base line carries no label for a derived class
    TarvelBasicNode::_print(prefix, nullptr, mode);
    if (mode == 0)
    {
        std::printf("     . Order:                %d\n", _order);
        std::printf("     . Status:               %s\n", _stateName(_state));
        std::printf("     . Number of Operations: %d\n", _operationCounter);
        // Operations are listed for an open transaction alone; in other states just their number
        // is shown.
        if (_state == OpenState)
        {
            // Records come in the order of their creation.
            int bucket = 1, slot = 0;
            // bucket and slot hold the position between calls to Next, and a null record ends the
            // loop.
            while (const TarvelOperationRecord* record =
                       static_cast<const TarvelOperationRecord*>(_operations.Next(bucket, slot)))
            {
                const TarvelBasicNode* node = record->Node;
                // -1 is what gets printed if GetInstanceId leaves id as it is.
                int id = -1;
                node->GetInstanceId(id);
                QelUnicodeString typeName = node->GetTypeName();
                // Events is a bit mask, so one record can show several words: creation and data
                // modification together give " Creation Data_mod".
                std::printf("       + %.4d: %d - %s - %s - %s%s%s%s%s\n", record->Order, id, _text(typeName),
                            _text(node->GetName()), (record->Events & CreationEvent) ? " Creation" : "",
                            (record->Events & DeletionEvent) ? " Deletion" : "",
                            (record->Events & DataModificationEvent) ? " Data_mod" : "",
                            (record->Events & SetModificationEvent) ? " Set_mod" : "",
                            (record->Events & PropertyModificationEvent) ? " Prop_mod" : "");
            }
        }
    }
    else if (mode == 1 || mode == 2)
    {
        std::printf(" / Order: <%d> / Status: <%s> / Operation #: <%d>", _order, _stateName(_state),
                    _operationCounter);
    }
    std::fflush(stdout);
}

// Modes 0 and 1 print this node, mode 2 the listing from this node down; other modes just flush.
void TarvelBasicNode::Print(const char* title, int mode) const
{
    switch (mode)
    {
    case 0:
        _print(title, "BasicNode", 0);
        break;
    case 1:
        _print(title, "BasicNode", 1);
        std::fputs("\n", stdout);
        break;
    case 2:
    {
        if (title)
            std::printf("\n++++ %s\n", title);
        char indent[64];
        int depth = 0;
        // The node just printed is handed back to find the next one, and depth is kept across
        // calls for the indent. The cast is there because ScanTree takes a non-const node.
        for (const TarvelBasicNode* n = ScanTree(nullptr, depth); n;
             n = ScanTree(const_cast<TarvelBasicNode*>(n), depth))
        {
            // Mode 1 is passed, not 2, as the walk itself supplies the indent and the newline.
            n->_print(_indent(depth, indent), nullptr, 1);
            std::fputs("\n", stdout);
        }
        break;
    }
    default:
        break;
    }
    std::fflush(stdout);
}

// Always uses the detailed form, which is the one that lists the operations. Without a current
// transaction a warning is printed, with the title if there is one.
void TarvelBasicNode::PrintTransaction(const char* title) const
{
    if (const TarvelTransaction* t = GetCurrentTransaction())
        t->_print(title, "BasicNode", 0);
    else if (title)
        std::printf("WARNING: %s / No transaction define.", title);
    else
        std::fputs("WARNING: No transaction define.", stdout);
    std::fflush(stdout);
}
