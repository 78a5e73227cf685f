/*
 * Maps a class name and an interface name to the function that creates the adapter, in a
 * fixed-size table that only grows. Register appends entries one writer at a time; QueryInterface
 * has Lookup climb the metaclass chain, then runs the creator found. Readers scan just the entries
 * below the published count.
 */
#include <TarvelModel/QelInterfaceDictionary.h>

#include <TarvelModel/QelBaseUnknown.h>
#include <TarvelModel/QelMetaClass.h>
#include <TarvelModel/QelResult.h>

#include <atomic>
#include <cstring>
#include <mutex>

namespace
{
struct Entry
{
    // Both names are kept as pointers, not copied, so the strings passed to Register must stay
    // valid and unchanged while look-ups can run.
    const char* ClassName;
    const char* InterfaceName;
    QelAdapterCreator Creator;
};

// Constant-initialised, as it is filled while libraries load. An entry is
// complete before the count that publishes it grows and never changes
// afterwards: look-ups take no lock.
Entry gEntries[QelInterfaceDictionary::cCapacity];
std::atomic<int> gEntered{0};
std::mutex gEntering;

const Entry* FindEntry(const char* className, const char* interfaceName)
{
    const int entered = gEntered.load(std::memory_order_acquire);
    for (int i = 0; i < entered; ++i)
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
    // One registration at a time, so that a pair is entered once.
    std::lock_guard<std::mutex> hold(gEntering);
    // The first creator entered for a pair stays, even when a different one is passed now.
    if (FindEntry(className, interfaceName))
        return QEL_S_FALSE;
    // Relaxed is enough here: the count changes only under the mutex held.
    const int entered = gEntered.load(std::memory_order_relaxed);
    if (entered >= cCapacity)
        return QEL_E_FAIL;
    gEntries[entered] = Entry{className, interfaceName, creator};
    gEntered.store(entered + 1, std::memory_order_release);
    return QEL_S_OK;
}

QelAdapterCreator QelInterfaceDictionary::Lookup(const QelMetaClass* metaclass, const char* interfaceName)
{
    if (!interfaceName)
        return nullptr;
    // Bounded like QelMetaClass::IsAKindOf.
    const QelMetaClass* meta = metaclass;
    // The class itself comes before its bases, so its own entry hides one of a base. If only the
    // direct base has an entry, the second step finds it.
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
    // A creator that answers null gives QEL_E_FAIL; cNoInterface is for a chain without an entry.
    return *adapter ? QEL_S_OK : QEL_E_FAIL;
}
