/*
 * Turns a seed into a report tree in three steps. Build first creates the nodes from the root down
 * and collects, in member vectors, the nodes that take part in links and the metric positions that
 * wait for a node value. Link then draws references from these vectors, and Replace finally swaps
 * some link targets for nodes of another class. One random engine feeds all choices, so adding or
 * moving a single draw changes the trees that existing seeds give. The vectors are not cleared, so
 * a second Build on the same object would also link to nodes of the first tree.
 */
#ifndef TARVEL_TEST_LOAD_GENERATOR_H
#define TARVEL_TEST_LOAD_GENERATOR_H

// Random report trees for the round-trip tests and the fuzzer's seeds.

#include <TarvelModel/TarvelModel.h>

#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace loadtest
{
// Builds a random report tree under a fresh root. References go to nodes
// the masks under test always write (objects, classes, class attributes),
// often to nodes that come later in the document. The trees hold the states
// that are easy to lose: skipped and empty positions, empty binary and
// string values, node values without their node, floats of many digits,
// dates at the ends of the four-digit years, kinds set without a value,
// object values over former values, links whose target was replaced by a
// node of another class, private attributes and a private root.
class TreeGenerator
{
public:
    explicit TreeGenerator(unsigned seed) : _random(seed) {}

    // The caller owns the returned root and has to delete it; the other nodes hang below it and go
    // with it.
    TarvelNode* Build()
    {
        // A null father makes this a top-level node. Type 2 is the one the element name Node
        // stands for.
        TarvelNode* root = new TarvelNode(2, nullptr);
        root->SetName("Root");
        const int executions = Pick(1, 2);
        for (int e = 0; e < executions; ++e)
            BuildExecution(root, e);
        TarvelNode* extra = new TarvelNode(2, root);
        extra->SetName("Extra");
        Flags(extra);
        // This metric gets neither a name nor a value, so a bare one is present in each tree.
        new TarvelBasicMetric(extra);
        // Link has to run before Replace. In the other order it would set ordinary class links
        // over the ones Replace has just turned into links of the wrong kind.
        Link();
        Replace(extra);
        if (Chance(10))
            root->SetPrivate(1);
        return root;
    }

private:
    // Both ends are included and low must not exceed high, so an index into a vector needs size -
    // 1 and a vector that is not empty. The standard leaves the distribution's algorithm open, so
    // one seed can give different trees with different standard libraries.
    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(_random); }
    // Chance(15) holds for the draws 1 to 15 out of 1 to 100, thus in 15 of 100 cases.
    bool Chance(int percent) { return Pick(1, 100) <= percent; }

    QelUnicodeString Text(const char* prefix)
    {
        // The pieces are what a writer must escape or a reader may normalize: markup characters,
        // quotes, line ends, tabs, and text that looks like an escape or a format. The two UTF-8
        // sequences are whole, so any joining of pieces stays valid UTF-8.
        static const char* const pieces[] = {"a", "B", " ", "&", "<", ">", "\"", "'", "\n", "\t", "\r", "\xC3\xA9",
                                             "\xE2\x98\xBA", "x y", "0", "|", "&pipe;", "%d"};
        std::string text = prefix;
        const int count = Pick(0, 6);
        for (int i = 0; i < count; ++i)
            text += pieces[Pick(0, static_cast<int>(sizeof(pieces) / sizeof(pieces[0])) - 1)];
        return QelUnicodeString(text.c_str());
    }

    // The four draws are independent, so a node can carry several of these states at once or none.
    void Flags(TarvelBasicNode* node)
    {
        if (Chance(15))
            node->SetHideStatus(1);
        if (Chance(15))
            node->SetInactiveStatus(1);
        if (Chance(10))
            node->SetSensitiveStatus(1);
        if (Chance(5))
            node->SetLockStatus(1);
    }

    void BuildExecution(TarvelNode* root, int index)
    {
        TarvelExecution* execution = new TarvelExecution(root);
        execution->SetName(Text("Run"));
        static const int statuses[] = {0, 1, 2, 4, 8};
        execution->SetStatus(statuses[Pick(0, 4)]);
        Flags(execution);

        // The set comes before the data source: object classes are read
        // after the objects that use them.
        TarvelSet* set = new TarvelSet(execution);
        set->SetName("ObjectSet");
        // Half of the executions create the data source before the objects, the others after them.
        // The set was created first in both cases, so what varies is whether the order of creation
        // agrees with the order in the document.
        TarvelDataSource* source = nullptr;
        if (Chance(50))
            source = NewSource(execution);
        // At least one object per execution keeps _objects and _linked from being empty, which
        // Link relies on when it draws an index without a check.
        const int objects = Pick(1, 6);
        for (int i = 0; i < objects; ++i)
            NewObject(set, 0);
        if (Chance(60))
        {
            TarvelMapping* mapping = new TarvelMapping(set);
            mapping->SetName(Text("Map"));
            // Through Object the mapping enters _linked but not _objects: it can get a class link,
            // but no from or to link.
            Object(mapping);
        }
        if (Chance(40))
        {
            TarvelBaseObject* base = new TarvelBaseObject(set, 258);
            base->SetName(Text("Base"));
            Object(base);
        }
        if (!source)
            source = NewSource(execution);

        TarvelEngine* engine = new TarvelEngine(execution);
        engine->SetName(Text("Engine"));
        engine->SetStatus(1 << Pick(0, 3));
        TarvelOptionSet* options = new TarvelOptionSet(execution);
        // The index keeps the keys apart when there are two executions: Options0 and Options1.
        options->SetKey(QelUnicodeString(("Options" + std::to_string(index)).c_str()));
        if (Chance(50))
            options->SetFilteringTag(Text("F"));
        const int optionCount = Pick(0, 3);
        for (int i = 0; i < optionCount; ++i)
        {
            TarvelOption* option = new TarvelOption(options);
            option->SetName(Text("Opt"));
            Values(option);
            if (Chance(50))
                option->SetDefaultValue(Text("D"));
            if (Chance(50))
                option->SetFilteringTag(Text("T"));
        }
        const int metrics = Pick(2, 8);
        for (int i = 0; i < metrics; ++i)
        {
            TarvelMetric* metric = new TarvelMetric(execution);
            metric->SetName(Text("M"));
            Flags(metric);
            Values(metric);
            if (Chance(15))
            {
                TarvelEnum* constraint = nullptr;
                // The constraint is used after an answer of 0 and with a node handed back; a
                // metric that refuses one stays as it is.
                if (metric->AddEnumConstraint(constraint) == 0 && constraint)
                    Values(constraint);
            }
        }
        TarvelBasicMetric* basic = new TarvelBasicMetric(execution, 4098);
        basic->SetName(Text("Basic"));
        Values(basic);
        if (Chance(30))
        {
            TarvelNotification* note = new TarvelNotification(execution);
            note->SetNotification(1 << Pick(0, 5), Text("N"), Text("msg"));
        }
    }

    TarvelDataSource* NewSource(TarvelNode* father)
    {
        TarvelDataSource* source = new TarvelDataSource(father);
        source->SetName("DefaultDataSource");
        source->SetRepositoryType(Chance(80) ? Text("Rendal") : QelUnicodeString());
        // At least one class per source means that _classes is never empty when Link runs.
        // Attributes can be missing altogether, so _classAttributes needs a check there.
        const int classes = Pick(1, 3);
        for (int i = 0; i < classes; ++i)
        {
            TarvelClassObject* cls = new TarvelClassObject(source);
            cls->SetName(Text("Class"));
            cls->SetObjectType(static_cast<TarvelNode::TarvelObjectType>(Pick(0, 8)));
            Flags(cls);
            _classes.push_back(cls);
            const int attributes = Pick(0, 2);
            for (int k = 0; k < attributes; ++k)
            {
                TarvelClassAttribute* attribute = new TarvelClassAttribute(cls);
                attribute->SetName(Text("CA"));
                // Exactly one bit is set, from 1 up to 2048.
                attribute->SetValueType(1 << Pick(0, 11));
                if (Chance(50))
                    attribute->SetAlias(Text("alias"));
                _classAttributes.push_back(attribute);
            }
        }
        return source;
    }

    void Object(TarvelBaseObject* object)
    {
        Flags(object);
        // The leading zero, as in 042, would be lost if the id were handled as a number anywhere
        // on the way.
        if (Chance(70))
            object->SetOid(QelString(("0" + std::to_string(Pick(0, 99999))).c_str()), 1);
        object->SetObjectType(static_cast<TarvelNode::TarvelObjectType>(Pick(0, 8)));
        // Thirteen bits, 1 to 0x1000, are drawn one by one, so properties occur in all
        // combinations.
        for (unsigned bit = 1; bit <= 0x1000; bit <<= 1)
            if (Chance(15))
                object->SetProperty(static_cast<TarvelBaseObject::TarvelObjectProperty>(bit), 1);
        if (Chance(40))
            object->SetOperation(Text("op"));
        _linked.push_back(object);
    }

    void NewObject(TarvelNode* father, int level)
    {
        TarvelObject* object = new TarvelObject(father);
        object->SetName(Text("Obj"));
        Object(object);
        _objects.push_back(object);
        if (Chance(20))
            object->SetPrivate(1);
        const int attributes = Pick(0, 3);
        for (int i = 0; i < attributes; ++i)
        {
            TarvelAttribute* attribute = new TarvelAttribute(object);
            attribute->SetName(Text("Attr"));
            Flags(attribute);
            if (Chance(10))
                attribute->SetPrivate(1);
            Values(attribute);
            _attributes.push_back(attribute);
        }
        if (Chance(30))
        {
            TarvelNotification* note = new TarvelNotification(object);
            note->SetNotification(1 << Pick(0, 5), Text("W"), Text("msg"));
            if (Chance(20))
                note->SetPrivate(1);
        }
        // Level starts at 0 and the last nested call passes 3, so objects nest at most four deep.
        // The call comes last, so the nested object follows the attributes and the notification of
        // its father.
        if (level < 3 && Chance(30))
            NewObject(object, level + 1);
    }

    // One or more values of one kind, or none.
    void Values(TarvelBasicMetric* metric)
    {
        if (Chance(10))
            return;
        const int count = Chance(35) ? Pick(2, 4) : 1;
        // Kinds 8, 9 and 10 all reach the default branch, which makes node values three times as
        // likely as each other kind.
        const int kind = Pick(0, 10);
        // Positions count from 1. The first value takes position 1, and a later step of 2 leaves a
        // gap: steps 1, 2, 1 fill positions 1, 3 and 4 and leave 2 empty.
        int position = 0;
        for (int i = 0; i < count; ++i)
        {
            // Now and then a position is passed over and holds nothing.
            position += i > 0 && Chance(20) ? 2 : 1;
            switch (kind)
            {
            // The cast selects the unsigned char overload; a plain int would be stored as in case
            // 1.
            case 0: metric->SetValue(position, static_cast<unsigned char>(Pick(0, 1))); break;
            case 1: metric->SetValue(position, Pick(-100000, 100000)); break;
            case 2:
                // Division by 7 mostly gives values without a finite binary form. The ldexp branch
                // spreads an integer of up to 2^30 over magnitudes from about 1e-24 to 1e33, so
                // both small and large exponents are written.
                metric->SetValue(position, Chance(50) ? Pick(-100000, 100000) / 7.0
                                                      : std::ldexp(static_cast<double>(Pick(1, 1 << 30)) *
                                                                       (Chance(50) ? 1 : -1),
                                                                   Pick(-80, 80)));
                break;
            case 3: metric->SetValue(position, Chance(15) ? QelUnicodeString() : Text("s")); break;
            case 4:
            {
                unsigned char bytes[6];
                for (unsigned char& b : bytes)
                    b = static_cast<unsigned char>(Pick(0, 255));
                // A length of 0 gives the empty binary, and 6 is the most the array holds.
                metric->SetValue(position, QelBinary(Pick(0, 6), bytes));
                break;
            }
            case 5:
                if (Chance(15))
                {
                    QelTime date;
                    // Day 28 is the highest drawn because it exists in all months.
                    date.SetDate(Chance(50) ? 1000 : 9999, Pick(1, 12), Pick(1, 28), 1);
                    metric->SetValue(position, date);
                }
                else
                    metric->SetValue(position, QelTime(static_cast<long long>(Pick(0, 2000000000))));
                break;
            case 6: metric->SetFileName(position, Text("/tmp/file")); break;
            case 7: metric->SetDirectoryPath(position, Text("/tmp/dir")); break;
            case 8: metric->SetNlsValue(position, QelString(Chance(50) ? "Duration" : "NoSuchKey")); break;
            // The targets may not exist yet, so the position is noted here and filled by Link.
            default: _nodeValues.push_back({metric, position}); break;
            }
        }
        // A kind without a text reader set over the values, or an object
        // value in their place.
        if (Chance(4))
            metric->SetValueAndType(Chance(50) ? 2048 : 64, Text("x"));
        else if (Chance(3))
            metric->InitializeObjectValue();
    }

    // Links, made once every target exists (so they often point forward).
    void Link()
    {
        // A draw that names an empty vector falls through to the objects, of which there is at
        // least one.
        auto anyTarget = [this]() -> TarvelNode* {
            const int which = Pick(0, 2);
            if (which == 0 && !_classes.empty())
                return _classes[Pick(0, static_cast<int>(_classes.size()) - 1)];
            if (which == 1 && !_classAttributes.empty())
                return _classAttributes[Pick(0, static_cast<int>(_classAttributes.size()) - 1)];
            return _objects[Pick(0, static_cast<int>(_objects.size()) - 1)];
        };
        // A null target is set on purpose, which gives a node value that has its type but no node.
        for (const auto& entry : _nodeValues)
            entry.first->SetValue(entry.second, Chance(10) ? nullptr : anyTarget());
        for (TarvelBaseObject* object : _linked)
            if (Chance(70))
                object->SetObjectClass(_classes[Pick(0, static_cast<int>(_classes.size()) - 1)], 0);
        // Both ends are drawn from all objects, so an object can point to itself, and links can
        // form cycles or cross from one execution to another.
        for (TarvelObject* object : _objects)
        {
            if (Chance(30))
                object->SetFromObject(_objects[Pick(0, static_cast<int>(_objects.size()) - 1)]);
            if (Chance(30))
                object->SetToObject(_objects[Pick(0, static_cast<int>(_objects.size()) - 1)]);
        }
        for (TarvelAttribute* attribute : _attributes)
            if (!_classAttributes.empty() && Chance(50))
                attribute->SetAttributeClass(
                    _classAttributes[Pick(0, static_cast<int>(_classAttributes.size()) - 1)], 0);
    }

    // Stand-ins linked like a class and a class attribute, then replaced by
    // nodes of other classes (a data source, which a mapping's class link may
    // designate, a set, an option set): the links that cannot be of their
    // kind go.
    void Replace(TarvelNode* father)
    {
        if (Chance(40) && !_linked.empty())
        {
            TarvelClassObject* standIn = new TarvelClassObject(father);
            for (TarvelBaseObject* object : _linked)
                if (Chance(40))
                    object->SetObjectClass(standIn, 0);
            // The casts give both branches one type; pointers to two sibling classes have no
            // common type for the conditional operator.
            TarvelNode* replacement = Chance(50) ? static_cast<TarvelNode*>(new TarvelDataSource(father))
                                                 : static_cast<TarvelNode*>(new TarvelSet(father));
            TarvelNode::ReplaceOneNodebyAnother(standIn, replacement);
            standIn->Delete();
        }
        if (Chance(30) && !_attributes.empty())
        {
            TarvelClassAttribute* standIn = new TarvelClassAttribute(father);
            for (TarvelAttribute* attribute : _attributes)
                if (Chance(40))
                    attribute->SetAttributeClass(standIn, 0);
            TarvelNode::ReplaceOneNodebyAnother(standIn, new TarvelOptionSet(father));
            standIn->Delete();
        }
    }

    std::mt19937 _random;
    // The vectors own nothing: the nodes belong to the tree, and the pointers are of use while
    // Build runs.
    std::vector<TarvelClassObject*> _classes;
    std::vector<TarvelClassAttribute*> _classAttributes;
    std::vector<TarvelObject*> _objects;
    std::vector<TarvelBaseObject*> _linked;
    std::vector<TarvelAttribute*> _attributes;
    std::vector<std::pair<TarvelBasicMetric*, int>> _nodeValues;
};

}

#endif
