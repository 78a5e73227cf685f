#!/usr/bin/env python3
"""Writes the schemas of the report forms from one table of the vocabulary.

    python3 scripts/report_schemas.py            # rewrites resources/schema/*
    python3 scripts/report_schemas.py --check    # fails when they differ

resources/schema/TarvelReport.xsd (XML Schema 1.0) describes the XML form and
the journal files; resources/schema/TarvelReport.schema.json (JSON Schema
draft-04) the JSON form. Both come from the tables below, so that they say the
same thing; the test suite runs the check.

Schema version: a change that makes a valid report invalid raises the major
number, a change that only admits more raises the minor number, a change of
wording the patch number.
"""

import json
import sys
from collections import OrderedDict
from pathlib import Path
from xml.sax.saxutils import escape

SCHEMA_VERSION = "1.0.0"

# ---- Value forms -------------------------------------------------------------

STATUS_NAMES = ["Succeeded", "Warning", "Error", "Abort"]
SEVERITY_NAMES = ["Trace", "Debug", "Info", "Warning", "Error", "Fatal"]
TRANSACTION_STATES = ["Open", "Close", "None"]
OBJECT_TYPES = ["Reference", "Port", "Connection", "Instance", "Representation", "RepInstance", "Entity", "Relation"]
VALUE_KINDS = ["boolean", "integer", "float", "string", "binary", "date", "timestamp", "file", "folder", "Object",
               "nls_string", "Node"]
PROPERTY_WORDS = ["BySelection ", "ByCompletion ", "Publish ", "Filtered ", "Import ", "Create ", "Update ",
                  "Delete ", "Ignore ", "WithOwnership ", "WithDelegation ", "OnlyReference ", "Waived"]

DECIMAL = "-?[0-9]+"
BASE64 = "([A-Za-z0-9+/]{4})*([A-Za-z0-9+/]{2}==|[A-Za-z0-9+/]{3}=)?"
PROPERTIES = "".join("(%s)?" % word for word in PROPERTY_WORDS)
FLOAT_TEXT = "-?([0-9]+(\\.[0-9]+)?(e[+-][0-9]{2,3})?|inf|nan)"
DATE_TEXT = "[0-9]{4}\\.[0-9]{2}\\.[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}"

# Simple types: name -> (documentation, XML Schema restriction, JSON Schema).
# The XML restriction is (base, facets); facets are (facet, value) pairs.
SIMPLE_TYPES = OrderedDict([
    ("Id", ("An instance id, negative for a node flagged deleted.",
            ("xs:int", []),
            {"type": "integer", "minimum": -2147483648, "maximum": 2147483647})),
    ("Text", ("Any text.", ("xs:string", []), {"type": "string"})),
    ("NonEmptyText", ("A text that is written only when it is not empty.",
                      ("xs:string", [("minLength", "1")]), {"type": "string", "minLength": 1})),
    ("Flag", ("A status flag: written only when set.",
              ("xs:string", [("enumeration", "T")]), {"enum": [True]})),
    ("Boolean", ("A boolean: T or F in XML, true or false in JSON.",
                 ("xs:string", [("enumeration", "T"), ("enumeration", "F")]), {"type": "boolean"})),
    ("Reference", ("The decimal instance id of the node referred to.",
                   ("xs:string", [("pattern", DECIMAL)]), {"type": "string", "pattern": "^%s$" % DECIMAL})),
    ("DecimalText", ("A decimal number written as text.",
                     ("xs:string", [("pattern", DECIMAL)]), {"type": "string", "pattern": "^%s$" % DECIMAL})),
    ("One", ("The number 1 (an event that happened).",
             ("xs:string", [("enumeration", "1")]), {"enum": [1]})),
    ("Encoding", ("The encoding of a private block: 1, compressed and base64-encoded.",
                  ("xs:string", [("enumeration", "1")]), {"enum": ["1"]})),
    ("Base64", ("Base64 text without line breaks.",
                ("xs:string", [("pattern", BASE64)]), {"type": "string", "pattern": "^%s$" % BASE64})),
    ("ValueText", ("The text form of a metric's single value. Its form follows the value kind, which the "
                   "JSON Schema checks; in JSON several values are an array.",
                   ("xs:string", []), {"type": ["string", "array"]})),
    ("LocalText", ("The national-language text of an nls_string value, written when not empty; in JSON "
                   "several values give an array.",
                   ("xs:string", [("minLength", "1")]), {"type": ["string", "array"]})),
    ("Status", ("The status of an execution or an engine.",
                ("xs:string", [("enumeration", s) for s in STATUS_NAMES]), {"enum": STATUS_NAMES})),
    ("Severity", ("The severity of a notification.",
                  ("xs:string", [("enumeration", s) for s in SEVERITY_NAMES]), {"enum": SEVERITY_NAMES})),
    ("TransactionState", ("The state of a transaction.",
                          ("xs:string", [("enumeration", s) for s in TRANSACTION_STATES]),
                          {"enum": TRANSACTION_STATES})),
    ("ObjectType", ("The type of an object, mapping or base object (type 0 is not written).",
                    ("xs:string", [("enumeration", s) for s in OBJECT_TYPES]), {"enum": OBJECT_TYPES})),
    ("ClassObjectType", ("The object type of an object class, Unknown for type 0.",
                         ("xs:string", [("enumeration", s) for s in ["Unknown"] + OBJECT_TYPES]),
                         {"enum": ["Unknown"] + OBJECT_TYPES})),
    ("ValueKind", ("The value kind of a metric, option, attribute, enumeration or class attribute.",
                   ("xs:string", [("enumeration", s) for s in VALUE_KINDS]), {"enum": VALUE_KINDS})),
    ("Properties", ("The property words of the set property bits, in bit order.",
                    ("xs:string", [("pattern", PROPERTIES)]), {"type": "string", "pattern": "^%s$" % PROPERTIES})),
])

# The single value of a metric in JSON, by value kind: its text form, or the
# empty text of a position that holds nothing.
SINGLE_VALUE = {
    "boolean": {"enum": ["T", "F", ""]},
    "integer": {"type": "string", "pattern": "^(%s)?$" % DECIMAL},
    "float": {"type": "string", "pattern": "^(%s)?$" % FLOAT_TEXT},
    "string": {"type": "string"},
    "binary": {"type": "string", "pattern": "^([0-9A-F]{2})*$"},
    "date": {"type": "string", "pattern": "^(%s)?$" % DATE_TEXT},
    "timestamp": {"enum": [""]},
    "file": {"type": "string"},
    "folder": {"type": "string"},
    "Object": {"enum": [""]},
    "nls_string": {"type": "string"},
    "Node": {"type": "string", "pattern": "^(%s)?$" % DECIMAL},
}

# One item of the value array of a multi-valued metric in JSON (null: a
# position that holds nothing). Object values are never written as items.
VALUE_ITEM = {
    "boolean": {"type": ["boolean", "null"]},
    "integer": {"type": ["integer", "null"]},
    "float": {"anyOf": [{"type": ["number", "null"]}, {"enum": ["nan", "inf", "-inf"]}]},
    "string": {"type": ["string", "null"]},
    "binary": {"anyOf": [{"type": "null"}, SINGLE_VALUE["binary"]]},
    "date": {"anyOf": [{"type": "null"}, SINGLE_VALUE["date"]]},
    "timestamp": {"anyOf": [{"type": "null"}, {"enum": [""]}]},
    "file": {"type": ["string", "null"]},
    "folder": {"type": ["string", "null"]},
    "Object": None,
    "nls_string": {"type": ["string", "null"]},
    "Node": {"anyOf": [{"type": "null"}, {"type": "string", "pattern": "^%s$" % DECIMAL}]},
}

# ---- Elements ------------------------------------------------------------------
#
# An attribute: (XML name, JSON name, simple type, required). The JSON name is
# None where it is the XML name.


def attr(name, kind, required=False, json_name=None):
    return (name, json_name or name, kind, required)


FLAGS = [attr(n, "Flag") for n in ["isLocked", "Hidden", "Sensitive", "Inactive", "Deleted", "Private"]]
NAMED = [attr("Id", "Id", True), attr("Name", "NonEmptyText")] + FLAGS
EVENTS = [attr("Delete", "One"), attr("Create", "Reference"), attr("Modify", "One"),
          attr("ChangeSet", "Reference"), attr("Before", "Reference")]

OBJECT_ATTRS = [attr("Oid", "NonEmptyText"), attr("class", "Reference", json_name="classRef"),
                attr("prop", "Properties"), attr("oper", "NonEmptyText"), attr("type", "ObjectType")]
METRIC_ATTRS = [attr("type", "ValueKind", True), attr("isSet", "Boolean", True), attr("value", "ValueText"),
                attr("local", "LocalText")]

# Element name -> (documentation, attributes, content). Content: "nodes"
# (child nodes), "values" (the values of a multi-valued metric, then child
# nodes), "entries" (the records of a transaction), "empty".
# "compact" marks the elements that carry the attribute children of an object
# as attributes of their own names (option word bit 1).
ELEMENTS = OrderedDict([
    ("Node", ("A plain node: a named node (Id, Name) or a base node (status flags only).",
              [attr("Id", "Id"), attr("Name", "NonEmptyText")] + FLAGS, "nodes")),
    ("Set", ("A set of nodes.", NAMED, "nodes")),
    ("Execution", ("An execution of a transfer.",
                   NAMED + [attr("version", "NonEmptyText"), attr("status", "Status")], "nodes")),
    ("Engine", ("An engine.", NAMED + [attr("status", "Status")], "nodes")),
    ("DataSource", ("A data source; its repository type is written also when empty.",
                    NAMED + [attr("type", "Text", True)], "nodes")),
    ("OptionSet", ("A group of options.",
                   NAMED + [attr("nls", "NonEmptyText"), attr("filtering", "NonEmptyText")], "nodes")),
    ("Notification", ("A trace, warning or error.",
                      NAMED + [attr("Sev", "Severity"), attr("msg", "NonEmptyText")], "nodes")),
    ("BaseObject", ("A base object.", NAMED + OBJECT_ATTRS, "nodes")),
    ("Object", ("An object, with its from and to links.",
                NAMED + OBJECT_ATTRS + [attr("from", "Reference"), attr("to", "Reference")], "nodes")),
    ("Mapping", ("A mapping.", NAMED + OBJECT_ATTRS, "nodes")),
    ("ClassObject", ("An object class.", NAMED + [attr("type", "ClassObjectType", True)], "nodes")),
    ("Basic", ("A basic metric.", NAMED + METRIC_ATTRS, "values")),
    ("Metric", ("A metric.", NAMED + METRIC_ATTRS + [attr("nls", "NonEmptyText")], "values")),
    ("Option", ("An option.",
                NAMED + METRIC_ATTRS + [attr("nls", "NonEmptyText"), attr("default", "NonEmptyText"),
                                        attr("filtering", "NonEmptyText")], "values")),
    ("Attribute", ("An attribute of an object.",
                   NAMED + METRIC_ATTRS + [attr("class", "Reference", json_name="classRef")], "values")),
    ("Enum", ("An enumeration.", NAMED + METRIC_ATTRS, "values")),
    ("ClassAttr", ("A class attribute.", NAMED + [attr("type", "ValueKind", True), attr("alias", "NonEmptyText")],
                   "nodes")),
    ("Transaction", ("A transaction: its state and, while it is open, one entry per recorded node.",
                     FLAGS + [attr("Transaction", "DecimalText"), attr("NextOper", "DecimalText"),
                              attr("status", "TransactionState", True)], "entries")),
    ("Data", ("A private subtree, compressed and base64-encoded: its value is the XML text of the subtree.",
              [attr("encoding", "Encoding", True), attr("value", "Base64", True)], "empty")),
])
COMPACT = {"BaseObject", "Object", "Mapping"}
METRICS = [name for name, form in ELEMENTS.items() if form[2] == "values"]
# Entries: one per element but Data.
ENTRY_ELEMENTS = [name for name in ELEMENTS if name != "Data"]


def entry_attributes(name):
    """The attributes of the entry of a recorded node: the element's, then the
    events. An entry of a subtree that left the tree carries only Id and
    Delete, so the element's own required attributes (but Id) are required
    only when Delete is absent."""
    attributes = []
    for (xml_name, json_name, kind, required) in ELEMENTS[name][1]:
        attributes.append((xml_name, json_name, kind, required and xml_name == "Id" or
                           (required and name == "Transaction")))
    return attributes + EVENTS


def required_unless_deleted(name):
    """Required attributes of an element that its entry may leave out."""
    if name == "Transaction":
        return []
    return [json_name for (xml_name, json_name, kind, required) in ELEMENTS[name][1]
            if required and xml_name != "Id"]


# ---- XML Schema -------------------------------------------------------------------

def xsd():
    out = []
    w = out.append
    w('<?xml version="1.0" encoding="UTF-8"?>')
    w('<!-- Generated by scripts/report_schemas.py: edit the tables there. -->')
    w('<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" version="%s">' % SCHEMA_VERSION)
    w('  <xs:annotation>')
    w('    <xs:documentation>')
    w('      TarvelModel report, XML form, schema version %s. Validates reports whole and filtered,' % SCHEMA_VERSION)
    w('      in the compact object form, with private blocks, and the journal files of a transaction')
    w('      (the snapshot NAME_0.xml and the partial files NAME_N.xml, whose element is Transaction).')
    w('      A change that makes a valid report invalid raises the major number.')
    w('    </xs:documentation>')
    w('  </xs:annotation>')
    w('')
    for name, (doc, (base, facets), _) in SIMPLE_TYPES.items():
        w('  <xs:simpleType name="%s">' % name)
        w('    <xs:annotation><xs:documentation>%s</xs:documentation></xs:annotation>' % escape(doc))
        if facets:
            w('    <xs:restriction base="%s">' % base)
            for facet, value in facets:
                w('      <xs:%s value="%s"/>' % (facet, escape(value, {'"': "&quot;"})))
            w('    </xs:restriction>')
        else:
            w('    <xs:restriction base="%s"/>' % base)
        w('  </xs:simpleType>')
    w('')
    w('  <!-- Any node element. -->')
    w('  <xs:group name="Nodes">')
    w('    <xs:choice>')
    for name in ELEMENTS:
        w('      <xs:element ref="%s"/>' % name)
    w('    </xs:choice>')
    w('  </xs:group>')
    w('')
    w('  <!-- One value of a multi-valued metric; an empty position has no attributes. -->')
    w('  <xs:complexType name="ValueElement">')
    w('    <xs:attribute name="value" type="Text"/>')
    w('    <xs:attribute name="local" type="NonEmptyText"/>')
    w('  </xs:complexType>')
    w('')

    def attributes(specs, indent, compact):
        for (xml_name, _, kind, required) in specs:
            w('%s<xs:attribute name="%s" type="%s"%s/>' % (indent, xml_name, kind,
                                                          ' use="required"' if required else ''))
        if compact:
            w('%s<xs:anyAttribute namespace="##local" processContents="skip"/>' % indent)

    def values(indent):
        w('%s<xs:sequence minOccurs="0">' % indent)
        w('%s  <xs:element name="value" type="ValueElement" minOccurs="2" maxOccurs="unbounded"/>' % indent)
        w('%s</xs:sequence>' % indent)

    for name, (doc, specs, content) in ELEMENTS.items():
        w('  <xs:element name="%s" type="%sElement">' % (name, name))
        w('    <xs:annotation><xs:documentation>%s</xs:documentation></xs:annotation>' % escape(doc))
        w('  </xs:element>')
        w('  <xs:complexType name="%sElement">' % name)
        if content == "nodes":
            w('    <xs:group ref="Nodes" minOccurs="0" maxOccurs="unbounded"/>')
        elif content == "values":
            w('    <xs:sequence>')
            values('      ')
            w('      <xs:group ref="Nodes" minOccurs="0" maxOccurs="unbounded"/>')
            w('    </xs:sequence>')
        elif content == "entries":
            w('    <xs:choice minOccurs="0" maxOccurs="unbounded">')
            for entry in ENTRY_ELEMENTS:
                w('      <xs:element name="%s" type="%sEntry"/>' % (entry, entry))
            w('    </xs:choice>')
        attributes(specs, '    ', name in COMPACT)
        w('  </xs:complexType>')
        w('')
    w('  <!-- Entries of a transaction: a recorded node with its attributes and its events. -->')
    for name in ENTRY_ELEMENTS:
        w('  <xs:complexType name="%sEntry">' % name)
        if ELEMENTS[name][2] == "values":
            values('    ')
        attributes(entry_attributes(name), '    ', name in COMPACT)
        w('  </xs:complexType>')
    w('</xs:schema>')
    return "\n".join(out) + "\n"


# ---- JSON Schema --------------------------------------------------------------------

def ref(name):
    return {"$ref": "#/definitions/%s" % name}


def no_member():
    return {"not": {}}


def kind_forms(tree):
    """The value members of a metric by its value kind (one branch per kind),
    and for an entry of a subtree that left the tree, none."""
    forms = []
    for kind in VALUE_KINDS:
        form = OrderedDict()
        form["type"] = "object"
        properties = OrderedDict()
        properties["type"] = {"enum": [kind]}
        item = VALUE_ITEM[kind]
        if item is None:
            properties["value"] = SINGLE_VALUE[kind]
        else:
            properties["value"] = {"anyOf": [SINGLE_VALUE[kind],
                                             {"type": "array", "minItems": 2, "items": item}]}
        if kind == "nls_string":
            properties["local"] = {"anyOf": [{"type": "string", "minLength": 1},
                                             {"type": "array", "minItems": 2, "items": {"type": ["string", "null"]}}]}
        else:
            properties["local"] = no_member()
        form["properties"] = properties
        if tree:
            form["required"] = ["type"]
        forms.append(form)
    if not tree:
        forms.append(OrderedDict([("type", "object"),
                                  ("properties", OrderedDict([("type", no_member()), ("value", no_member()),
                                                              ("local", no_member())]))]))
    return forms


def branch(name, specs, tree):
    """The members of one element's object."""
    doc, _, content = ELEMENTS[name]
    schema = OrderedDict()
    schema["description"] = doc if tree else "The entry of a recorded %s in a transaction." % name
    schema["type"] = "object"
    properties = OrderedDict()
    properties["class"] = {"enum": [name]}
    for (_, json_name, kind, _) in specs:
        properties[json_name] = ref(kind)
    required = ["class"] + [json_name for (_, json_name, _, req) in specs if req]
    if tree and content != "empty":
        # The children are checked one by one where they stand (against
        # the whole schema); here only what their place allows.
        if content == "entries":
            properties["children"] = {"type": "array", "items": ref("entry")}
        else:
            properties["children"] = {"type": "array", "items": ref("placedInTree")}
    elif not tree and content == "values":
        # A multi-valued metric's entry: its values, and no children.
        properties["children"] = {"type": "array", "maxItems": 0}
    schema["properties"] = properties
    schema["required"] = required
    schema["additionalProperties"] = {"type": "string"} if name in COMPACT else False
    rules = []
    if content == "values":
        rules.append(ref("valuesByKind" if tree else "entryValuesByKind"))
        rules.append(ref("severalValuesWithChildren"))
        schema["dependencies"] = OrderedDict([
            ("value", {"type": "object", "required": ["isSet"], "properties": {"isSet": {"enum": [True]}}}),
            ("local", ["value"]),
        ])
    if name == "Node":
        # A base node carries neither; a named node both (its name when it has one).
        schema["dependencies"] = OrderedDict([("Name", ["Id"])])
    if name == "Transaction":
        schema["dependencies"] = OrderedDict([("Transaction", ["NextOper"]), ("NextOper", ["Transaction"])])
    if not tree:
        relaxed = required_unless_deleted(name)
        if relaxed:
            rules.append({"anyOf": [{"type": "object", "required": ["Delete"]},
                                    {"type": "object", "required": relaxed}]})
    if rules:
        schema["allOf"] = rules
    return schema


def json_schema():
    definitions = OrderedDict()
    for name, (doc, _, json_form) in SIMPLE_TYPES.items():
        definition = OrderedDict([("description", doc)])
        definition.update(json_form)
        definitions[name] = definition
    definitions["entry"] = OrderedDict([
        ("description", "The entry of a recorded node in a transaction."),
        ("type", "object"),
        ("anyOf", [ref(name + "Entry") for name in ENTRY_ELEMENTS]),
    ])
    definitions["placedInTree"] = OrderedDict([
        ("description", "A child in the tree (not in a transaction's listing) carries no events."),
        ("type", "object"),
        ("properties", OrderedDict([(event[1], no_member()) for event in EVENTS])),
    ])
    definitions["valuesByKind"] = OrderedDict([
        ("description", "The value members of a metric, in the form of its value kind."),
        ("type", "object"), ("anyOf", kind_forms(True))])
    definitions["entryValuesByKind"] = OrderedDict([
        ("description", "The value members of a metric's entry (none in the entry of a removed subtree)."),
        ("type", "object"), ("anyOf", kind_forms(False))])
    definitions["severalValuesWithChildren"] = OrderedDict([
        ("description", "A metric with several values is written in the children form."),
        ("type", "object"),
        ("anyOf", [{"type": "object", "properties": {"value": {"type": "string"}}},
                   {"type": "object", "required": ["children"]}])])
    for name, (doc, specs, content) in ELEMENTS.items():
        definitions[name] = branch(name, specs, True)
    for name in ENTRY_ELEMENTS:
        definitions[name + "Entry"] = branch(name, entry_attributes(name), False)
    # The document is one node object; every child in it is checked against
    # the document's own schema ("#") where it stands: the members of its
    # class (one of the branches of anyOf), then its own children.
    schema = OrderedDict()
    schema["$schema"] = "http://json-schema.org/draft-04/schema#"
    schema["id"] = "urn:tarvel-model:report-schema:%s" % SCHEMA_VERSION
    schema["title"] = "TarvelModel report, JSON form"
    schema["description"] = ("TarvelModel report, JSON form, schema version %s. Every node is an object whose "
                             "member class names its element; children holds its child nodes (the entries of a "
                             "transaction's listing under a transaction). A change that makes a valid report "
                             "invalid raises the major number." % SCHEMA_VERSION)
    schema["type"] = "object"
    schema["required"] = ["class"]
    schema["properties"] = OrderedDict([
        ("class", {"enum": list(ELEMENTS)}),
        ("children", {"type": "array", "items": {"$ref": "#"}}),
    ])
    schema["anyOf"] = [ref(name) for name in ELEMENTS] + [ref(name + "Entry") for name in ENTRY_ELEMENTS]
    schema["definitions"] = definitions
    return json.dumps(schema, indent=1) + "\n"


def main():
    root = Path(__file__).resolve().parent.parent / "resources" / "schema"
    files = {root / "TarvelReport.xsd": xsd(), root / "TarvelReport.schema.json": json_schema()}
    if len(sys.argv) > 1 and sys.argv[1] == "--check":
        stale = [str(path) for path, text in files.items() if not path.exists() or path.read_text() != text]
        if stale:
            print("out of date (run python3 scripts/report_schemas.py): " + ", ".join(stale))
            return 1
        return 0
    root.mkdir(parents=True, exist_ok=True)
    for path, text in files.items():
        path.write_text(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
