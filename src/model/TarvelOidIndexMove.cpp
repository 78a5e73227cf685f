#include "TarvelOidIndexMove.h"

#include <TarvelModel/QelHashTableMultiple.h>
#include <TarvelModel/TarvelBaseObject.h>
#include <TarvelModel/TarvelNode.h>

#include "TarvelOidIndexCount.h"

TarvelOidIndexMove::TarvelOidIndexMove(TarvelBasicNode* moved, const TarvelBasicNode* newFather,
                                       TarvelTransaction* oldTree, TarvelTransaction* newTree)
    : _oldTree(oldTree), _newTree(newTree != oldTree ? newTree : nullptr), _moved(nullptr), _before(nullptr)
{
    const int open = TarvelOidTreeState::MoveStarts(_oldTree) + TarvelOidTreeState::MoveStarts(_newTree);
    if (open > 0)
    {
        // Only the outermost guard moves entries; the notes of serving
        // indexes cannot tell what an inner move changed.
        TarvelOidTreeState::ServingChanged(_oldTree);
        TarvelOidTreeState::ServingChanged(_newTree);
        return;
    }
    // Below an unnamed node no index of the tree above reaches, wherever
    // that node stands; reordering children keeps every serving index.
    if (!moved || !moved->IsOfType(TarvelBasicNode::NodeCode) || moved->GetAllFather() == newFather)
        return;
    TarvelNode* node = static_cast<TarvelNode*>(moved);
    // The node's own note describes its old place.
    node->_servingGeneration = 0;
    int own = 0;
    _before = _indexAbove(node, own);
    if (!own)
        _moved = node;
}

TarvelOidIndexMove::~TarvelOidIndexMove()
{
    TarvelOidTreeState::MoveEnds(_oldTree);
    TarvelOidTreeState::MoveEnds(_newTree);
    if (!_moved)
        return;
    int own = 0;
    QelHashTableMultiple* after = _indexAbove(_moved, own);
    // The walk of the subtree also drops the notes of its nodes, which
    // name the index that served them before.
    if (after != _before)
        MoveEntries(_moved, _before, after);
}

QelHashTableMultiple* TarvelOidIndexMove::_indexAbove(const TarvelNode* node, int& own)
{
    QelHashTableMultiple* index = nullptr;
    // Answers 0 only when the index was found above the node.
    own = node->_getOidHashList(index) != 0 && index != nullptr;
    return own ? nullptr : index;
}

void TarvelOidIndexMove::IndexCreated(TarvelNode* owner)
{
    if (!owner)
        return;
    // The index that served the subtree until now, if any: objects set with
    // index update but standing where no index reached enter the new one.
    QelHashTableMultiple* above = nullptr;
    if (TarvelNode* father = owner->GetFather())
        father->_getOidHashList(above);
    TarvelOidTreeState::ServingChanged(owner->GetCurrentTransaction());
    QelHashTableMultiple* own = nullptr;
    owner->_getOidHashList(own);
    if (own && above != own)
        MoveEntries(owner, above, own);
}

void TarvelOidIndexMove::MoveEntries(TarvelNode* root, QelHashTableMultiple* from, QelHashTableMultiple* to)
{
    if (!root || from == to)
        return;
    // Pre-order over the named nodes of the subtree (unnamed nodes stop the
    // reach of any index above them), iterative so that depth costs no stack.
    TarvelNode* node = root;
    while (node)
    {
        // Pre-order: the ancestors in the subtree have been dropped before,
        // so a look-up from here climbs to where the notes are right.
        node->_servingGeneration = 0;
        int descend = 1;
        if (node != root && (node->IsOfType(TarvelBasicNode::ExecutionCode) || node->IsOfType(TarvelBasicNode::EngineCode)))
        {
            // Executions and engines own an index that serves their subtree
            // wherever they stand: nothing below them moves.
            int own = 0;
            _indexAbove(node, own);
            descend = !own;
        }
        if (descend && node->IsOfType(TarvelBasicNode::BaseObjectCode))
        {
            TarvelBaseObject* object = dynamic_cast<TarvelBaseObject*>(node);
            if (object && object->_isOidIndexed() && !object->_oid.IsNull())
            {
                // The index that serves the object now: to, unless a nested
                // owner (any node a caller gave an index) stands between.
                QelHashTableMultiple* serving = nullptr;
                object->_getOidHashList(serving);
                if (serving == to)
                {
                    if (from)
                        from->Remove(object);
                    if (to)
                        to->Insert(object);
                }
            }
        }
        TarvelNode* next = descend ? node->ScanChildren(TarvelBasicNode::NodeCode, nullptr) : nullptr;
        TarvelNode* at = node;
        while (!next && at != root)
        {
            TarvelNode* father = at->GetFather();
            if (!father)
                break;
            next = father->ScanChildren(TarvelBasicNode::NodeCode, at);
            at = father;
        }
        node = next;
    }
}
