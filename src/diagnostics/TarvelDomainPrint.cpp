// Debug print of the domain node classes: objects, object classes and the
// report containers. Each prints its base's lines first.

#include <TarvelModel/TarvelBaseObject.h>
#include <TarvelModel/TarvelClassObject.h>
#include <TarvelModel/TarvelDataSource.h>
#include <TarvelModel/TarvelEngine.h>
#include <TarvelModel/TarvelEnum.h>
#include <TarvelModel/TarvelExecution.h>
#include <TarvelModel/TarvelMapping.h>
#include <TarvelModel/TarvelNotification.h>
#include <TarvelModel/TarvelObject.h>
#include <TarvelModel/TarvelOptionSet.h>

#include <cstdio>

#include "TarvelDomainNames.h"

namespace
{

// Mode 0 is the detailed form, 1 and 2 the one-line form; other modes show
// only the node's base part.
bool IsDetailed(int mode)
{
    return mode == 0;
}

bool IsOneLine(int mode)
{
    // The overrides test the detailed form first and this one second. A mode that fails both, such
    // as 3, adds no text of the class itself, but the call to the base print and the final flush
    // still run.
    return mode == 1 || mode == 2;
}

// Lines of PrintProperty, bits 0x1 to 0x800 in order; "Waived" has none.
const char* const cPropertyLines[12] = {
    "     . by selection\n", "     . by completion\n", "     . Publish\n",        "     . Filtered\n",
    "     . Import\n",       "     . Create\n",        "     . Update\n",         "     . Delete\n",
    "     . Ignore\n",       "     . with ownership\n", "     . with delegation\n", "     . Only for reference\n"};

}  // namespace

void TarvelBaseObject::PrintProperty() const
{
    // The bound must equal the size of cPropertyLines, since the bit number is also the index into
    // that table.
    for (int bit = 0; bit < 12; ++bit)
    {
        // Bits are tested independently, so several lines can appear. With _properties 0x41, bits
        // 0 and 6 are set and the lines "by selection" and "Update" are printed. Bits from 0x1000
        // up print nothing here.
        if (_properties & (1u << bit))
            std::printf("%s", cPropertyLines[bit]);
    }
    std::fflush(stdout);
}

void TarvelBaseObject::_print(const char* prefix, const char* /*label*/, int mode) const
{
    // The base part comes first because the text below continues it. The prefix is used only by
    // the base; the lines added here have a fixed indentation. The label is dropped, and the base
    // receives null in its place.
    TarvelNode::_print(prefix, nullptr, mode);
    const QelUnicodeString typeName = GetObjectTypeName(_objectType);
    if (IsDetailed(mode))
    {
        std::printf("     . Core Type <%s>\n", typeName.CastToCharPtr());
        PrintProperty();
        // The detailed form states a missing operation or object class explicitly, while the
        // one-line form leaves the item out.
        if (!_operation.IsNull())
            std::printf("     . Operation <%s>\n", _operation.CastToCharPtr());
        else
            std::printf("     . No Operation set\n");
        // The pointer may be null, so it is tested before the name is read through it.
        if (_objectClass)
            std::printf("     . Object class <%s>\n", _objectClass->GetName().CastToCharPtr());
        else
            std::printf("     . No Object class defined\n");
    }
    else if (IsOneLine(mode))
    {
        // Pieces of the one-line form carry no line end, so a derived class can continue the same
        // line after this call returns.
        std::printf(" / Core Type <%s>", typeName.CastToCharPtr());
        if (_objectClass)
            std::printf(" / class <%s>", _objectClass->GetName().CastToCharPtr());
        // The whole mask is shown in eight digits, including bits that PrintProperty has no line
        // for: 0x41 appears as 0x00000041.
        std::printf(" / Properties 0x%.8X", _properties);
        if (!_operation.IsNull())
            std::printf(" / Operation <%s>", _operation.CastToCharPtr());
    }
    std::fflush(stdout);
}

void TarvelMapping::_print(const char* prefix, const char* /*label*/, int mode) const
{
    // A mapping adds no text of its own, so a change to the base object's print shows here as
    // well.
    TarvelBaseObject::_print(prefix, nullptr, mode);
}

void TarvelObject::_print(const char* prefix, const char* /*label*/, int mode) const
{
    TarvelBaseObject::_print(prefix, nullptr, mode);
    if (IsDetailed(mode))
    {
        // Either link may be null. Each is tested on its own, so an object can show both, one or
        // neither.
        if (_from())
            std::printf("     . Object aggregate in <%s>\n", _from()->GetName().CastToCharPtr());
        if (_to())
            std::printf("     . Object instance of <%s>\n", _to()->GetName().CastToCharPtr());
    }
    else if (IsOneLine(mode))
    {
        if (_from())
            std::printf("/ Owned by <%s>", _from()->GetName().CastToCharPtr());
        if (_to())
            std::printf("/ Instance of <%s>", _to()->GetName().CastToCharPtr());
    }
    std::fflush(stdout);
}

void TarvelClassObject::_print(const char* prefix, const char* /*label*/, int mode) const
{
    TarvelNode::_print(prefix, nullptr, mode);
    // The type name comes from the same lookup that TarvelBaseObject::_print uses, so equal type
    // codes read alike in both. The print itself builds directly on TarvelNode, hence no property
    // or operation lines.
    const QelUnicodeString typeName = TarvelBaseObject::GetObjectTypeName(_objectType);
    if (IsDetailed(mode))
        std::printf("     . Core Type <%s>\n", typeName.CastToCharPtr());
    else if (IsOneLine(mode))
        std::printf(" / Core Type <%s>", typeName.CastToCharPtr());
    std::fflush(stdout);
}

void TarvelExecution::_print(const char* prefix, const char* /*label*/, int mode) const
{
    TarvelNode::_print(prefix, nullptr, mode);
    // The result goes straight to a %s conversion in both forms, so StatusName must answer a
    // non-null string for every status, unknown ones included. TarvelEngine relies on the same
    // rule.
    const char* status = TarvelDomainNames::StatusName(_status);
    if (IsDetailed(mode))
    {
        std::printf("     . Version: <%s>\n", _version.CastToCharPtr());
        std::printf("     . Status:  %s\n", status);
    }
    else if (IsOneLine(mode))
    {
        std::printf(" / (Version) <%s> / Status: <%s>", _version.CastToCharPtr(), status);
    }
    std::fflush(stdout);
}

void TarvelEngine::_print(const char* prefix, const char* /*label*/, int mode) const
{
    TarvelNode::_print(prefix, nullptr, mode);
    const char* status = TarvelDomainNames::StatusName(_status);
    if (IsDetailed(mode))
        std::printf("     . Status:  %s\n", status);
    else if (IsOneLine(mode))
        std::printf(" Status: <%s>", status);
    std::fflush(stdout);
}

void TarvelDataSource::_print(const char* prefix, const char* /*label*/, int mode) const
{
    TarvelNode::_print(prefix, nullptr, mode);
    if (IsDetailed(mode))
        std::printf("     . Repository type <%s>\n", _repositoryType.CastToCharPtr());
    else if (IsOneLine(mode))
        std::printf(" / Type: <%s>", _repositoryType.CastToCharPtr());
    std::fflush(stdout);
}

void TarvelOptionSet::_print(const char* prefix, const char* /*label*/, int mode) const
{
    TarvelNode::_print(prefix, nullptr, mode);
    if (IsDetailed(mode))
    {
        std::printf("     . NLS name: <%s>\n", _nlsLabel.CastToCharPtr());
        // An unset tag is passed over silently in both forms, unlike the missing operation of a
        // base object.
        if (!_filteringTag.IsNull())
            std::printf("     . Filtering tag set to <%s>\n", _filteringTag.CastToCharPtr());
    }
    else if (IsOneLine(mode))
    {
        std::printf(" / NLS name [%s]", _nlsLabel.CastToCharPtr());
        if (!_filteringTag.IsNull())
            std::printf(" / Filtering tag <%s>", _filteringTag.CastToCharPtr());
    }
    std::fflush(stdout);
}

void TarvelNotification::_print(const char* prefix, const char* /*label*/, int mode) const
{
    TarvelNode::_print(prefix, nullptr, mode);
    const char* severity = TarvelDomainNames::SeverityName(_severity);
    if (IsDetailed(mode))
    {
        std::printf("     . Notification <%s>\n", GetName().CastToCharPtr());
        std::printf("     . %s\n", severity);
        // The message is passed as an argument and never as the format, so a percent sign in it is
        // printed as it stands.
        std::printf("     . Message <%s>\n", _message.CastToCharPtr());
    }
    else if (IsOneLine(mode))
    {
        std::printf(" / (%s) <%s> [%s]", severity, GetName().CastToCharPtr(), _message.CastToCharPtr());
    }
    std::fflush(stdout);
}

void TarvelEnum::_print(const char* prefix, const char* /*label*/, int mode) const
{
    // The base here is TarvelBasicMetric rather than TarvelNode, so whatever an enum shows is
    // decided there.
    TarvelBasicMetric::_print(prefix, nullptr, mode);
}
