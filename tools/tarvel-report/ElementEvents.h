#ifndef TARVEL_REPORT_ELEMENT_EVENTS_H
#define TARVEL_REPORT_ELEMENT_EVENTS_H

#include <TarvelModel/QelISAXContentHandler.h>

// Base of the tool's readers that look at elements and their attributes
// only: every other event of the SAX reader is taken and ignored.
class ElementEvents : public QelISAXContentHandler
{
  public:
    int StartDocument() override { return 0; }
    int EndDocument() override { return 0; }
    int Characters(const char*, int) override { return 0; }
    int IgnorableWhitespace(const char*, int) override { return 0; }
    int ProcessingInstruction(const char*, const char*) override { return 0; }
    int StartPrefixMapping(const char*, const char*) override { return 0; }
    int EndPrefixMapping(const char*) override { return 0; }
    int SkippedEntity(const char*) override { return 0; }

  protected:
    ~ElementEvents() override = default;
};

#endif
