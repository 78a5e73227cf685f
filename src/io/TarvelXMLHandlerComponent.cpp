// The handler as a component: its metaclass, the creators of its two
// interface adapters, and their entry in the interface dictionary when the
// library is loaded.
#include <TarvelModel/TarvelXMLHandler.h>

#include <TarvelModel/QelISAXContentHandler.h>
#include <TarvelModel/QelISAXErrorHandler.h>
#include <TarvelModel/QelInterfaceDictionary.h>
#include <TarvelModel/QelMetaClass.h>

#include <new>

// Loading the library constructs a file-level object whose constructor obtains the metaclass and
// then registers one creator function for each SAX interface. A creator called later checks that
// the object it is given really is a handler and wraps it in a new adapter for that interface.
const QelMetaClass* TarvelXMLHandler::MetaObject()
{
    // The static local makes Obtain run on the first call only, and evaluating its arguments gets
    // the base class's metaclass first.
    static const QelMetaClass* meta = QelMetaClass::Obtain("TarvelXMLHandler", 1, QelSAXDefaultHandler::MetaObject(),
                                                           "Qelnull", "TarvelServices", 64);
    return meta;
}

const QelMetaClass* TarvelXMLHandler::GetMetaObject() const
{
    return MetaObject();
}

extern "C" QelBaseUnknown* CreateTIEQelISAXContentHandlerTarvelXMLHandler(QelBaseUnknown* implementation)
{
    // The cast yields null both for a null pointer and for an object of another class, so neither
    // gets an adapter.
    TarvelXMLHandler* handler = dynamic_cast<TarvelXMLHandler*>(implementation);
    if (!handler)
        return nullptr;
    return new (std::nothrow) QelTIEQelISAXContentHandler<TarvelXMLHandler>(handler);
}

extern "C" QelBaseUnknown* CreateTIEQelISAXErrorHandlerTarvelXMLHandler(QelBaseUnknown* implementation)
{
    TarvelXMLHandler* handler = dynamic_cast<TarvelXMLHandler*>(implementation);
    if (!handler)
        return nullptr;
    // A failed allocation also gives null, so callers cannot tell it from a wrong implementation,
    // and no exception crosses the C interface from the allocation.
    return new (std::nothrow) QelTIEQelISAXErrorHandler<TarvelXMLHandler>(handler);
}

namespace
{
// Runs when the library is loaded.
struct TarvelXMLHandlerRegistration
{
    TarvelXMLHandlerRegistration()
    {
        // The result is dropped because the call matters for its effect: the metaclass exists
        // before either creator is registered.
        TarvelXMLHandler::MetaObject();
        QelInterfaceDictionary::Register("TarvelXMLHandler", "QelISAXContentHandler",
                                         CreateTIEQelISAXContentHandlerTarvelXMLHandler);
        QelInterfaceDictionary::Register("TarvelXMLHandler", "QelISAXErrorHandler",
                                         CreateTIEQelISAXErrorHandlerTarvelXMLHandler);
    }
};
const TarvelXMLHandlerRegistration gRegistration;
}
