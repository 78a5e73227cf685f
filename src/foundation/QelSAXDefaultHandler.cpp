/*
 * Answers each parse event with 0, so a handler built on it needs code only for the events it
 * cares about. QelSAXReader stops on a negative answer from a content callback, hence these
 * defaults let a parse run to its end. The class description is obtained once and handed to the
 * interface dictionary for queries.
 */
#include <TarvelModel/QelSAXDefaultHandler.h>

#include <TarvelModel/QelISAXAttributes.h>
#include <TarvelModel/QelISAXContentHandler.h>
#include <TarvelModel/QelInterfaceDictionary.h>
#include <TarvelModel/QelMetaClass.h>

// The interfaces' destructors, out of line so that their vtables live here.
QelISAXAttributes::~QelISAXAttributes() = default;
QelISAXContentHandler::~QelISAXContentHandler() = default;
QelISAXErrorHandler::~QelISAXErrorHandler() = default;

QelSAXDefaultHandler::QelSAXDefaultHandler() = default;

QelSAXDefaultHandler::~QelSAXDefaultHandler() = default;

const QelMetaClass* QelSAXDefaultHandler::MetaObject()
{
    // A local static is initialised at the first call only; later calls return the same pointer.
    static const QelMetaClass* meta =
        QelMetaClass::Obtain("QelSAXDefaultHandler", 1, nullptr, "Qelnull", "QelXMLParser", 0);
    return meta;
}

const QelMetaClass* QelSAXDefaultHandler::GetMetaObject() const
{
    return MetaObject();
}

long QelSAXDefaultHandler::QueryInterface(const char* interfaceName, QelBaseUnknown** adapter)
{
    return QelInterfaceDictionary::QueryInterface(this, GetMetaObject(), interfaceName, adapter);
}

int QelSAXDefaultHandler::StartDocument()
{
    // A negative answer here would make Parse fail before any of the document is parsed.
    return 0;
}

int QelSAXDefaultHandler::EndDocument()
{
    return 0;
}

int QelSAXDefaultHandler::StartElement(const char*, const char*, const char*, const QelISAXAttributes&)
{
    return 0;
}

int QelSAXDefaultHandler::EndElement(const char*, const char*, const char*)
{
    return 0;
}

int QelSAXDefaultHandler::Characters(const char*, int)
{
    return 0;
}

int QelSAXDefaultHandler::IgnorableWhitespace(const char*, int)
{
    return 0;
}

int QelSAXDefaultHandler::ProcessingInstruction(const char*, const char*)
{
    return 0;
}

int QelSAXDefaultHandler::StartPrefixMapping(const char*, const char*)
{
    return 0;
}

int QelSAXDefaultHandler::EndPrefixMapping(const char*)
{
    return 0;
}

int QelSAXDefaultHandler::SkippedEntity(const char*)
{
    return 0;
}

int QelSAXDefaultHandler::Warning(const QelSAXParseError&)
{
    return 0;
}

int QelSAXDefaultHandler::Error(const QelSAXParseError&)
{
    return 0;
}

int QelSAXDefaultHandler::FatalError(const QelSAXParseError&)
{
    // The reader ignores this answer: a malformed document still makes Parse return QEL_E_FAIL.
    return 0;
}
