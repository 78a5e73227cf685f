#ifndef QEL_INTERFACE_DICTIONARY_H
#define QEL_INTERFACE_DICTIONARY_H

#include <TarvelModel/TarvelExport.h>

class QelBaseUnknown;
class QelMetaClass;

/// Builds the adapter through which a component is reached as one interface.
/// It receives the implementation object, and answers a new adapter holding
/// one reference (and one on the implementation), or null.
typedef QelBaseUnknown* (*QelAdapterCreator)(QelBaseUnknown* implementation);

/// The process-wide table of which component class implements which interface,
/// with the creator of the adapter for each pair. Libraries fill it when they
/// are loaded. Threads: every member may be called from any thread at once,
/// as those of QelMetaClass.
class TARVEL_EXPORT QelInterfaceDictionary
{
public:
    /// Most entries the dictionary holds.
    static constexpr int cCapacity = 64;
    /// Answer of QueryInterface for an interface the class does not implement.
    static constexpr long cNoInterface = static_cast<int>(0x80004002u);

    /// Enters that className implements interfaceName through creator. The
    /// texts are kept by pointer (string literals). 0 entered; 1 when the pair
    /// is already entered (the first creator stays); 0x80070057 for a null
    /// argument; 0x80004005 when the dictionary is full.
    static long Register(const char* className, const char* interfaceName, QelAdapterCreator creator);
    /// The creator entered for interfaceName on metaclass or, failing that, on
    /// the nearest of its base classes; null when none is entered.
    static QelAdapterCreator Lookup(const QelMetaClass* metaclass, const char* interfaceName);
    /// adapter = a new adapter of implementation (whose class is metaclass)
    /// for interfaceName; the caller releases it. 0 done; 0x80004002 when the
    /// class does not implement the interface; 0x80004005 when the adapter
    /// cannot be built; 0x80070057 for a null argument. adapter is null
    /// unless 0 is answered.
    static long QueryInterface(QelBaseUnknown* implementation, const QelMetaClass* metaclass,
                               const char* interfaceName, QelBaseUnknown** adapter);
};

#endif
