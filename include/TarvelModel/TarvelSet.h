#ifndef TARVEL_SET_H
#define TARVEL_SET_H

#include <TarvelModel/TarvelExport.h>
#include <TarvelModel/TarvelNode.h>

/// A named group of nodes (the object set of an execution, for instance) and
/// the base of executions, engines and option sets. It adds nothing to a
/// named node but its type code: 6, or the code a derived class passes.
/// Not thread-safe.
class TARVEL_EXPORT TarvelSet : public TarvelNode
{
public:
    ///@{
    /// Appended under father (a new transaction when there is none).
    TarvelSet(TarvelBasicNode* father = nullptr, int type = 6);
    TarvelSet(const TarvelSet& source);
    ///@}
    /// The node assignment only.
    TarvelSet& operator=(const TarvelSet& source);
    ~TarvelSet() override;

    // ---- Report vocabulary -------------------------------------------------

    /// "Set"; the status-flag rule. Its attributes are the node's.
    int IsValidForPutToStream(int filter, QelUnicodeString& elementName) const override;
    using TarvelNode::IsValidForPutToStream;
};

#endif
