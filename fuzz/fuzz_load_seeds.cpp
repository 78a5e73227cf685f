// Writes the seed corpus of fuzz_load: reports that the library itself
// writes (XML and JSON with private blocks, multi-valued metrics, links, a
// journal snapshot and partial file). Usage: fuzz_load_seeds <directory>.
// Every seed starts with the byte that selects how fuzz_load reads it.

#include <TarvelModel/TarvelModel.h>

#include "../tests/io/test_load_generator.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace
{
// Turns model trees into seed files by saving each tree to a temporary file, reading it back and
// writing it out again behind a mode byte. Save does this for XML and JSON and hands the text to
// Seed or SeedJson, which make two files per report. The trees come from a hand-built example and
// from a generator, and two literal documents go straight to the seed writers. The journal seed
// changes the example tree, so it comes after that tree's plain saves.
std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void Seed(const std::string& directory, const std::string& name, const std::string& report)
{
    // The mode is a raw byte, not a digit. fuzz_load tests its lowest bit: 0 parses the text from
    // memory, 1 goes through a file.
    for (char mode : {'\0', '\1'})
    {
        std::ofstream out(directory + "/" + name + (mode ? "-file" : "-memory"), std::ios::binary);
        out << mode << report;
    }
}

// JSON reports are read from files only (text in memory is always XML):
// loaded with recording on and suspended.
void SeedJson(const std::string& directory, const std::string& name, const std::string& report)
{
    // Both values have bit 1 set, so both load from a file. They differ in bit 2, which fuzz_load
    // passes on to LoadFromFile: 1 gives 0 and 3 gives 2.
    for (char mode : {'\1', '\3'})
    {
        std::ofstream out(directory + "/" + name + (mode == '\1' ? "-json" : "-json-suspended"), std::ios::binary);
        out << mode << report;
    }
}

void Save(const std::string& directory, const std::string& name, TarvelNode* node, int filter)
{
    const std::string path = directory + "/" + name + ".xml.tmp";
    // Format 1 is XML and format 2, below, is JSON. Both saves use the same path, so the first
    // text must be read before the second save. A save that does not return 0 leaves out its seeds
    // without a message.
    if (node->SaveStreamAsFile(QelUnicodeString(path.c_str()), filter, QelUnicodeString(), 1) == 0)
        Seed(directory, name, Slurp(path));
    if (node->SaveStreamAsFile(QelUnicodeString(path.c_str()), filter, QelUnicodeString(), 2) == 0)
        SeedJson(directory, name, Slurp(path));
    std::remove(path.c_str());
}

// The caller owns the returned root and frees the tree with Delete. Classes are made before the
// objects, which link to them.
TarvelNode* Example()
{
    TarvelNode* root = new TarvelNode(2, nullptr);
    root->SetName("Root");
    TarvelExecution* execution = new TarvelExecution(root);
    execution->SetName("Import");
    execution->SetStatus(1);
    TarvelSet* set = new TarvelSet(execution);
    set->SetName("ObjectSet");
    TarvelDataSource* source = new TarvelDataSource(execution);
    source->SetName("DefaultDataSource");
    source->SetRepositoryType("Rendal");
    TarvelClassObject* cls = new TarvelClassObject(source);
    cls->SetName("Part");
    cls->SetObjectType(TarvelNode::Reference);
    TarvelClassAttribute* clsAttr = new TarvelClassAttribute(cls);
    clsAttr->SetName("Weight");
    clsAttr->SetAlias("W");
    TarvelObject* part = new TarvelObject(set);
    part->SetName("Part");
    part->SetOid(QelString("00AB"), 1);
    part->SetObjectClass(cls, 0);
    part->SetProperty(TarvelBaseObject::PublishProperty, 1);
    part->SetObjectType(TarvelNode::Reference);
    TarvelAttribute* weight = new TarvelAttribute(part);
    weight->SetName("Weight");
    weight->SetValue(2.5);
    weight->SetAttributeClass(clsAttr, 1);
    TarvelNotification* note = new TarvelNotification(part);
    // The ampersand and angle brackets must be escaped in XML, so the seed holds entities.
    note->SetNotification(8, "W001", "Weight rounded & <checked>");
    TarvelObject* secret = new TarvelObject(set);
    secret->SetName("Secret");
    secret->SetPrivate(1);
    // This link leads from the private object to one outside it, and the child below gives the
    // private object content of its own.
    secret->SetFromObject(part);
    TarvelObject* inner = new TarvelObject(secret);
    inner->SetName("Inner");
    inner->SetHideStatus(1);
    TarvelMetric* duration = new TarvelMetric(execution);
    duration->SetName("Duration");
    duration->SetValue(12);
    TarvelMetric* multi = new TarvelMetric(execution);
    multi->SetName("Multi");
    multi->SetValue(-1, QelUnicodeString("a"));
    // The quote inside this value needs escaping in JSON strings.
    multi->SetValue(-1, QelUnicodeString("b\"c"));
    TarvelMetric* link = new TarvelMetric(execution);
    link->SetName("Link");
    // The value is a node inside the private object, so this reference crosses into that subtree.
    link->SetValue(static_cast<TarvelNode*>(inner));
    TarvelEngine* engine = new TarvelEngine(execution);
    engine->SetName("Engine");
    engine->SetStatus(2);
    TarvelOptionSet* options = new TarvelOptionSet(execution);
    options->SetKey("Options");
    TarvelOption* option = new TarvelOption(options);
    option->SetName("Mode");
    option->SetValue(QelUnicodeString("fast"));
    option->SetDefaultValue("slow");
    TarvelMapping* mapping = new TarvelMapping(source);
    mapping->SetName("Map");
    mapping->SetInactiveStatus(1);
    return root;
}
}

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s <directory>\n", argv[0]);
        return 2;
    }
    // The directory must already exist, since opening an output stream does not create it.
    const std::string directory = argv[1];
    TarvelNode* root = Example();
    Save(directory, "report-30", root, 30);
    Save(directory, "report-127", root, 127);
    Save(directory, "report-clear", root, 127 | 0x100);
    // 65563 is 65536 + 27, so unlike 30 it has bit 1 set and bit 4 clear.
    Save(directory, "report-notified", root, 65563);

    // A partial journal file: the events of one opening.
    TarvelTransaction* transaction = root->GetCurrentTransaction();
    // The transaction opens before the two changes below and is saved while still open, so that
    // they fall within it.
    transaction->OpenTransaction();
    TarvelObject* added = new TarvelObject(root->ScanChildren(nullptr));
    added->SetName("Added");
    if (TarvelNode* doomed = root->ScanChildren(nullptr)->ScanChildren(nullptr))
        doomed->SetHideStatus(1);
    const std::string path = directory + "/journal.xml.tmp";
    if (TarvelBasicNode::SaveTransactionInFile(QelUnicodeString(path.c_str()), transaction) == 0)
        Seed(directory, "journal", Slurp(path));
    std::remove(path.c_str());
    transaction->CloseTransaction(0);
    root->Delete();

    // Random trees of every node class, in the masks the round trip uses.
    for (unsigned seed = 1; seed <= 12; ++seed)
    {
        TarvelNode* tree = loadtest::TreeGenerator(seed).Build();
        // The conditional binds more loosely than the bitwise or: odd seeds use 127 and even ones
        // 383. Seed 2 is thus saved with 383 as generated-2.
        Save(directory, "generated-" + std::to_string(seed), tree, seed % 2 ? 127 : 127 | 0x100);
        tree->Delete();
    }

    // Hand-made documents of the element forms the writer never makes.
    Seed(directory, "nested-blocks",
         "<?xml version=\"1.0\"?>\n<Node Id=\"1\"><Set Id=\"5\" Create=\"9\"><Object Id=\"-3\"/><Data encoding=\"0\" "
         "value=\"&lt;Object Id=&quot;9&quot; class=&quot;5&quot;/&gt;\"/></Set><value/></Node>");
    // These forms include a number given as text, an object with the key class twice, a null
    // between two values, and an XML element held as text in a Data entry.
    SeedJson(directory, "json-forms",
             "{\"class\":\"Node\",\"Id\":1,\"children\":[{\"class\":\"Set\",\"Id\":5,\"Create\":\"9\",\"children\":["
             "{\"class\":\"Object\",\"Id\":-3},{\"class\":\"Data\",\"encoding\":\"0\",\"value\":"
             "\"<Object Id=\\\"9\\\" class=\\\"5\\\"/>\"},{\"class\":\"Object\",\"Id\":7,\"class\":\"5\"}]},"
             "{\"class\":\"Metric\",\"type\":\"Node\",\"value\":[\"5\",null,\"7\"],\"local\":[\"\",\"x\"],"
             "\"children\":[]}]}");
    return 0;
}
