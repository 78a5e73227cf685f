// A text of the program as libxml2's character type, which is the same UTF-8
// bytes under another name.
#pragma once

#include <libxml/xmlstring.h>

#include <string>

namespace tarvel_report
{
inline const xmlChar* XmlText(const char* text)
{
    return reinterpret_cast<const xmlChar*>(text);
}

inline const xmlChar* XmlText(const std::string& text)
{
    return reinterpret_cast<const xmlChar*>(text.c_str());
}
} // namespace tarvel_report
