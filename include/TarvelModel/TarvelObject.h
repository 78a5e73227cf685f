#ifndef TARVEL_OBJECT_H
#define TARVEL_OBJECT_H

#include <TarvelModel/TarvelBaseObject.h>
#include <TarvelModel/TarvelExport.h>

class QelListPtrTarvelNode;

/// A data item handled by the run. Besides what every base object carries it
/// links, without owning them, the object that aggregates it (from) and the
/// object it is an instance of (to); each target lists this object in its
/// usage list once per link. OrganizeObjectHierachy rearranges a tree along
/// these links. Type code 1282. Not thread-safe.
class TARVEL_EXPORT TarvelObject : public TarvelBaseObject
{
public:
    /// Appended under father (a new transaction when there is none); no links.
    TarvelObject(TarvelBasicNode* father = nullptr);
    /// The base object copy with the same from and to links (the copy becomes
    /// a user of both targets).
    TarvelObject(const TarvelObject& source);
    /// The base object assignment, then each link that differs from the
    /// source's is moved over with a data modification.
    TarvelObject& operator=(const TarvelObject& source);
    /// Leaves the usage lists of its from and to objects.
    ~TarvelObject() override;

    ///@{
    /// The linked objects, or null (also while a link holds a node that is
    /// not an object, such as a placeholder read from a report).
    TarvelObject* GetFromObject() const;
    TarvelObject* GetToObject() const;
    ///@}
    ///@{
    /// Relink (null unlinks), moving this object from the old target's usage
    /// list to the new one's and recording a data modification; the current
    /// target again does nothing.
    void SetFromObject(TarvelObject* const from);
    void SetToObject(TarvelObject* const to);
    ///@}
    ///@{
    /// Empties out and appends each user of this node that is an object whose
    /// from (respectively to) link is this node, in usage order; answers how
    /// many were appended (a user listed twice counts twice).
    int GetObjectUsageByFrom(QelListPtrTarvelNode& out) const;
    int GetObjectUsageByTo(QelListPtrTarvelNode& out) const;
    ///@}

    /// Moves the objects of root's subtree along their links, from the last
    /// object in pre-order to the first. For types other than Entity and
    /// Relation, mode 0x1 puts the object under its from object, else 0x2
    /// puts its to object under it; 0x4 and 0x8 do the same for Entity and
    /// Relation. A move that would put a node under its own descendant is
    /// skipped. 0, or 0x80004005 for a null root.
    static long OrganizeObjectHierachy(TarvelNode* root, int mode);

    /// A target being deleted: the links to it are cleared (no event), then
    /// the class link as for any base object; answers 0.
    int NotifyObjectDeletion(const TarvelNode* deleted) override;
    /// A target being replaced: the links follow replacement, which lists
    /// this object once per link replaced; answers 0.
    int NotifyObjectReplace(const TarvelNode* old, TarvelNode* replacement) override;
    void _print(const char* prefix, const char* label, int mode) const override;

    // ---- Report vocabulary -------------------------------------------------

    /// "Object"; the rule of TarvelBaseObject.
    int IsValidForPutToStream(int filter, QelUnicodeString& elementName) const override;
    using TarvelBaseObject::IsValidForPutToStream;
    /// The base object's attributes, then "from" and "to" (instance ids).
    int PutAttributeToStream(TarvelStreamBuffer& writer, int filter) override;
    /// Reads "from" and "to" (a text that is not an id clears the link);
    /// other names go to TarvelBaseObject. Answers 0.
    int GetFromStream(const QelUnicodeString& name, QelUnicodeString& value) override;

private:
    /// The from and to links. Any node: a report may link a placeholder
    /// before its object arrives. Held in a block made when a link is first
    /// set, so that the many objects without links do not pay for them.
    struct Links
    {
        TarvelNode* From = nullptr;
        TarvelNode* To = nullptr;
    };
    Links* _links;

    TarvelNode* _from() const { return _links ? _links->From : nullptr; }
    TarvelNode* _to() const { return _links ? _links->To : nullptr; }
    /// Relinks the from link (from nonzero) or the to link, keeping the
    /// usage lists in step; false when the block of links cannot be made
    /// (nothing changes).
    bool _relink(int from, TarvelNode* target);
};

#endif
