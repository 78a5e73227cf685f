/*
 * Keeps a process-wide table from a pair of class name and interface name to the function that
 * creates the matching adapter. Register fills it, Lookup searches it for a class and then for its
 * bases, and QueryInterface uses the creator from Lookup to build the adapter for an
 * implementation. Registering and looking up both go through FindEntry, a linear scan of the
 * filled part of the table.
 */
#include <TarvelModel/QelInterfaceDictionary.h>

#include <TarvelModel/QelBaseUnknown.h>
#include <TarvelModel/QelMetaClass.h>
#include <TarvelModel/QelResult.h>

#include <cstring>

namespace
{
struct Entry
{
    const char* ClassName;
    const char* InterfaceName;
    QelAdapterCreator Creator;
};

// Constant-initialised, as it is filled while libraries load.
Entry gEntries[QelInterfaceDictionary::cCapacity];
int gEntered = 0;

const Entry* FindEntry(const char* className, const char* interfaceName)
{
    for (int i = 0; i < gEntered; ++i)
        if (std::strcmp(gEntries[i].ClassName, className) == 0 &&
            std::strcmp(gEntries[i].InterfaceName, interfaceName) == 0)
            return &gEntries[i];
    return nullptr;
}
}

long QelInterfaceDictionary::Register(const char* className, const char* interfaceName, QelAdapterCreator creator)
{
    if (!className || !interfaceName || !creator)
        return QEL_E_INVALIDARG;
    // The first registration of a pair stays; a repeat leaves it untouched, even on a full table,
    // since this test precedes the capacity check.
    if (FindEntry(className, interfaceName))
        return QEL_S_FALSE;
    if (gEntered >= cCapacity)
        return QEL_E_FAIL;
    // Just the pointers are stored, so both names must outlive the table.
    gEntries[gEntered] = Entry{className, interfaceName, creator};
    ++gEntered;
    return QEL_S_OK;
}

QelAdapterCreator QelInterfaceDictionary::Lookup(const QelMetaClass* metaclass, const char* interfaceName)
{
    if (!interfaceName)
        return nullptr;
    // Bounded like QelMetaClass::IsAKindOf.
    const QelMetaClass* meta = metaclass;
    // The walk starts at the class itself, so its own entry outranks one inherited from a base.
    for (int steps = 0; meta && steps <= QelMetaClass::cRegistryCapacity; ++steps, meta = meta->GetBaseMetaClass())
        if (const Entry* entry = FindEntry(meta->GetClassName(), interfaceName))
            return entry->Creator;
    return nullptr;
}

long QelInterfaceDictionary::QueryInterface(QelBaseUnknown* implementation, const QelMetaClass* metaclass,
                                            const char* interfaceName, QelBaseUnknown** adapter)
{
    if (!adapter)
        return QEL_E_INVALIDARG;
    *adapter = nullptr;
    if (!implementation || !metaclass || !interfaceName)
        return QEL_E_INVALIDARG;
    QelAdapterCreator creator = Lookup(metaclass, interfaceName);
    if (!creator)
        return cNoInterface;
    *adapter = creator(implementation);
    return *adapter ? QEL_S_OK : QEL_E_FAIL;
}
