/*
 * Registers class descriptions in a fixed array and answers questions about inheritance by
 * following base pointers. Obtain returns the entry already held for a name or fills the next free
 * one, while Find just looks a name up. Entries are not moved or removed here, so a returned
 * pointer stays usable.
 */
#include <TarvelModel/QelMetaClass.h>

#include <cstring>

namespace
{
// Filled while libraries load, so it must need no construction of its own:
// an array of constant-initialised metaclasses.
QelMetaClass gRegistry[QelMetaClass::cRegistryCapacity];
int gRegistered = 0;
}

const QelMetaClass* QelMetaClass::Find(const char* className)
{
    if (!className || !*className)
        return nullptr;
    for (int i = 0; i < gRegistered; ++i)
        if (std::strcmp(gRegistry[i]._className, className) == 0)
            return &gRegistry[i];
    return nullptr;
}

const QelMetaClass* QelMetaClass::Obtain(const char* className, int classKind, const QelMetaClass* base,
                                         const char* text, const char* framework, int number)
{
    // For a known name the remaining arguments are ignored and the first description stays.
    if (const QelMetaClass* known = Find(className))
        return known;
    if (!className || !*className || gRegistered >= cRegistryCapacity)
        return nullptr;
    QelMetaClass& entry = gRegistry[gRegistered];
    // The strings are kept by pointer, not copied, so they must live as long as the registry.
    entry._className = className;
    entry._classKind = classKind;
    entry._base = base;
    entry._text = text;
    entry._framework = framework;
    entry._number = number;
    ++gRegistered;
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
