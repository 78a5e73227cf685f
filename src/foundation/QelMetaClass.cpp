#include <TarvelModel/QelMetaClass.h>

#include <atomic>
#include <cstring>
#include <mutex>

namespace
{
// Filled while libraries load, so it must need no construction of its own:
// an array of constant-initialised metaclasses, a constant-initialised lock
// and count. An entry is complete before the count that publishes it grows,
// and never changes afterwards: readers take no lock.
QelMetaClass gRegistry[QelMetaClass::cRegistryCapacity];
std::atomic<int> gRegistered{0};
std::mutex gRegistering;

const QelMetaClass* FindIn(int registered, const char* className)
{
    for (int i = 0; i < registered; ++i)
        if (std::strcmp(gRegistry[i].GetClassName(), className) == 0)
            return &gRegistry[i];
    return nullptr;
}
}

const QelMetaClass* QelMetaClass::Find(const char* className)
{
    if (!className || !*className)
        return nullptr;
    return FindIn(gRegistered.load(std::memory_order_acquire), className);
}

const QelMetaClass* QelMetaClass::Obtain(const char* className, int classKind, const QelMetaClass* base,
                                         const char* text, const char* framework, int number)
{
    if (const QelMetaClass* known = Find(className))
        return known;
    if (!className || !*className)
        return nullptr;
    // One registration at a time, so that a name is registered once.
    std::lock_guard<std::mutex> hold(gRegistering);
    const int registered = gRegistered.load(std::memory_order_relaxed);
    if (const QelMetaClass* known = FindIn(registered, className))
        return known;
    if (registered >= cRegistryCapacity)
        return nullptr;
    QelMetaClass& entry = gRegistry[registered];
    entry._className = className;
    entry._classKind = classKind;
    entry._base = base;
    entry._text = text;
    entry._framework = framework;
    entry._number = number;
    gRegistered.store(registered + 1, std::memory_order_release);
    return &entry;
}

const char* QelMetaClass::GetClassName() const
{
    return _className;
}

int QelMetaClass::GetClassKind() const
{
    return _classKind;
}

const QelMetaClass* QelMetaClass::GetBaseMetaClass() const
{
    return _base;
}

const char* QelMetaClass::GetText() const
{
    return _text;
}

const char* QelMetaClass::GetFramework() const
{
    return _framework;
}

int QelMetaClass::GetNumber() const
{
    return _number;
}

int QelMetaClass::IsAKindOf(const QelMetaClass* other) const
{
    if (!other)
        return 0;
    // The chain is bounded by the registry so that a base cycle cannot hang.
    const QelMetaClass* meta = this;
    // Starting at this makes a class a kind of itself. Identity is by address, which works because
    // Obtain keeps one entry per name.
    for (int steps = 0; meta && steps <= cRegistryCapacity; ++steps, meta = meta->_base)
        if (meta == other)
            return 1;
    return 0;
}
