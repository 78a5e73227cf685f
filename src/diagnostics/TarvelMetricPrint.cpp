// Debug print of the valued node classes: the metric, its specialisations
// and the class attribute. Each prints its base's lines first.

#include <TarvelModel/TarvelAttribute.h>
#include <TarvelModel/TarvelBasicMetric.h>
#include <TarvelModel/TarvelClassAttribute.h>
#include <TarvelModel/TarvelMetric.h>
#include <TarvelModel/TarvelOption.h>

#include <cstdio>

namespace
{

// Mode 0 is the detailed form, 1 and 2 the one-line form; other modes show
// only the node's base part.
bool IsDetailed(int mode)
{
    return mode == 0;
}

// Both one-line modes add their text to a line the node part has left open. No _print here ends
// it; the caller writes the newline, as Print and DumpTarvelModel do.
bool IsOneLine(int mode)
{
    return mode == 1 || mode == 2;
}

}  // namespace

// Adds the value type and the values to the node's own output. The label is dropped: with a null
// label the detailed node line shows the type name in its place.
void TarvelBasicMetric::_print(const char* prefix, const char* /*label*/, int mode) const
{
    // Comes first, ahead of the reads of _count and _slots() below.
    _settle();
    TarvelNode::_print(prefix, nullptr, mode);
    const QelUnicodeString typeName = GetValueTypeName(_getValueType());
    if (IsDetailed(mode))
    {
        // A metric that counts as set but holds no value gets neither a value line nor the "not
        // set" line here.
        std::printf("     . %s\n", typeName.CastToCharPtr());
        if (!IsValueSet())
            std::printf("     . value not set\n");
        else if (_count == 1)
            std::printf("     . One value set to <%s>\n", _slots()[0].ToString().CastToCharPtr());
        else if (_count > 1)
        {
            // Indices start at 0 and take at least two digits, so three values are listed as 00,
            // 01 and 02.
            std::printf("     . value set with %d values:\n", _count);
            for (int i = 0; i < _count; ++i)
                std::printf("        %.2d: <%s>\n", i, _slots()[i].ToString().CastToCharPtr());
        }
    }
    else if (IsOneLine(mode))
    {
        std::printf(" / %s", typeName.CastToCharPtr());
        // All three conditions must hold, or the line says " / not sets"; this includes a metric
        // that is set with a count of 0.
        if (IsValueSet() && _slots() && _count >= 1)
        {
            std::printf(_count == 1 ? " / sets one unique value to <" : " / sets with multiple values to <");
            // The separator goes before each value but the first: 4 and 7 come out as <4 ; 7>.
            for (int i = 0; i < _count; ++i)
                std::printf(i ? " ; %s" : "%s", _slots()[i].ToString().CastToCharPtr());
            std::printf(">");
        }
        else
        {
            std::printf(" / not sets");
        }
    }
    std::fflush(stdout);
}

// Runs the basic metric's print first, so the NLS name follows the values. A null label adds
// nothing in either form.
void TarvelMetric::_print(const char* prefix, const char* /*label*/, int mode) const
{
    TarvelBasicMetric::_print(prefix, nullptr, mode);
    if (!_nlsLabel.IsNull())
    {
        if (IsDetailed(mode))
            std::printf("     . NLS name: <%s>\n", _nlsLabel.CastToCharPtr());
        else if (IsOneLine(mode))
            std::printf(" / NLS name [%s]", _nlsLabel.CastToCharPtr());
    }
    std::fflush(stdout);
}

// Calls up through TarvelMetric, so the one-line form reads node, type, values, NLS name, default
// value, filtering tag.
void TarvelOption::_print(const char* prefix, const char* /*label*/, int mode) const
{
    TarvelMetric::_print(prefix, nullptr, mode);
    // The two texts are tested separately: an option may show both, one or neither.
    if (IsDetailed(mode))
    {
        if (!_defaultValue.IsNull())
            std::printf("     . Default value set to <%s>\n", _defaultValue.CastToCharPtr());
        if (!_filteringTag.IsNull())
            std::printf("     . Filtering tag set to <%s>\n", _filteringTag.CastToCharPtr());
    }
    else if (IsOneLine(mode))
    {
        if (!_defaultValue.IsNull())
            std::printf(" / default value <%s>", _defaultValue.CastToCharPtr());
        if (!_filteringTag.IsNull())
            std::printf(" / Filtering tag <%s>", _filteringTag.CastToCharPtr());
    }
    std::fflush(stdout);
}

// Derives its output from TarvelBasicMetric directly, so no NLS name appears between the values
// and the attribute class.
void TarvelAttribute::_print(const char* prefix, const char* /*label*/, int mode) const
{
    TarvelBasicMetric::_print(prefix, nullptr, mode);
    if (IsDetailed(mode))
    {
        // The detailed form states that the class is missing, while the one-line form just leaves
        // it out. Both test the pointer before calling GetName.
        if (_attributeClass)
            std::printf("     . Attribute class <%s>\n", _attributeClass->GetName().CastToCharPtr());
        else
            std::printf("     . No attribute class defined\n");
    }
    else if (IsOneLine(mode) && _attributeClass)
    {
        std::printf(" / dictionary attribute <%s>", _attributeClass->GetName().CastToCharPtr());
    }
    std::fflush(stdout);
}

// Goes straight to TarvelNode's print: the output has a value type and an alias but no value part.
void TarvelClassAttribute::_print(const char* prefix, const char* /*label*/, int mode) const
{
    TarvelNode::_print(prefix, nullptr, mode);
    const QelUnicodeString typeName = GetValueTypeName(GetValueType());
    if (IsDetailed(mode))
    {
        std::printf("     . %s\n", typeName.CastToCharPtr());
        if (!_alias.IsNull())
            std::printf("     . Attribute alias <%s>\n", _alias.CastToCharPtr());
    }
    else if (IsOneLine(mode))
    {
        std::printf(" / %s", typeName.CastToCharPtr());
        if (!_alias.IsNull())
            std::printf(" / Alias <%s>", _alias.CastToCharPtr());
    }
    std::fflush(stdout);
}
