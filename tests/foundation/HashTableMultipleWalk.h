#ifndef TARVEL_TEST_HASH_TABLE_MULTIPLE_WALK_H
#define TARVEL_TEST_HASH_TABLE_MULTIPLE_WALK_H

// Every item of a multiple hash table in its walking order.

#include <TarvelModel/QelHashTableMultiple.h>

#include <vector>

inline std::vector<void*> WalkAll(const QelHashTableMultiple& table)
{
    std::vector<void*> out;
    int bucket = 0, slot = 0;
    while (void* p = table.NextItem(bucket, slot))
        out.push_back(p);
    return out;
}

#endif
