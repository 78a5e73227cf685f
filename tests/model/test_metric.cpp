// Metrics: the kind rule, growth of the value array, positioned and list
// setters, removal, the text form, node values with their usage lists, and
// the data-modification events of the setters.

#include <TarvelModel/QelListValQelUnicodeString.h>
#include <TarvelModel/QelBinary.h>
#include <TarvelModel/QelResult.h>
#include <TarvelModel/QelTime.h>
#include <TarvelModel/TarvelBasicMetric.h>
#include <TarvelModel/TarvelMetric.h>
#include <TarvelModel/TarvelNode.h>
#include <TarvelModel/TarvelTransaction.h>

#include <gtest/gtest.h>

#include "TarvelTreeCheck.h"

#include <algorithm>
#include <cstdlib>
#include <vector>
#include <functional>
#include <string>
#include <vector>

namespace
{

// Shows the size of the value array, which only the growth rule decides.
class ProbeMetric : public TarvelBasicMetric
{
public:
    // Hands the father on to the base class, so the probe joins the tree like a plain metric and
    // goes with it.
    explicit ProbeMetric(TarvelBasicNode* father) : TarvelBasicMetric(father) {}
    // Gives the number of slots allotted, which may exceed GetNumberOfValues(): after a write at
    // position 5 there are 10 slots but 5 values.
    int Capacity() const { return _getValueCapacity(); }
};

// Copies the characters, so EXPECT_EQ compares contents rather than pointers and the result
// outlives the temporary that GetValue() returns.
std::string Text(const QelUnicodeString& text)
{
    return text.CastToCharPtr();
}

// Keeps the order of the items. Positions count from 1, so the first item becomes the value at
// position 1 when the list is stored.
QelListValQelUnicodeString List(std::initializer_list<const char*> items)
{
    QelListValQelUnicodeString list;
    for (const char* item : items)
        list.Append(QelUnicodeString(item));
    return list;
}

// A model root with metrics below it, deleted with the whole tree.
class MetricTest : public ::testing::Test
{
protected:
    // The variable is set before the first node is built. The last argument, 1, replaces a value
    // already in the environment, so the run does not depend on the caller's shell.
    void SetUp() override
    {
        setenv("QelInstallPath", TARVEL_SOURCE_DIR, 1);
        root = new TarvelNode();
    }
    // Tests leave the metrics they create to this call; those that delete a metric or a node
    // themselves do so while the root still stands.
    void TearDown() override { root->Delete(); }

    TarvelNode* root = nullptr;
};

}  // namespace

// The untouched metric is the baseline for the other tests: kind 8 (string), no values, and the
// set flag clear.
TEST_F(MetricTest, NewMetricIsAnUnsetString)
{
    TarvelBasicMetric* metric = new TarvelBasicMetric(root);
    EXPECT_EQ(metric->GetType(), 4098);
    EXPECT_EQ(metric->GetValueType(), 8);
    QelUnicodeString name;
    metric->GetValueTypeName(name);
    EXPECT_EQ(Text(name), "string");
    EXPECT_EQ(metric->GetNumberOfValues(), 0);
    EXPECT_EQ(metric->IsValueSet(), 0);
    EXPECT_EQ(metric->IsArrayOfValues(), 0);
    int number = 0;
    QelUnicodeString text;
    // The two answers differ by cause: an integer getter does not match the string kind and fails,
    // while the string getter matches and reports QEL_S_FALSE for "not set".
    EXPECT_EQ(metric->GetValue(number), QEL_E_FAIL);
    EXPECT_EQ(metric->GetValue(text), QEL_S_FALSE);
    EXPECT_EQ(Text(metric->GetValue()), "");
    // The list starts with a text in it, so a size of 0 afterwards proves that the getter empties
    // its output even when there is nothing to read.
    QelListValQelUnicodeString texts = List({"old"});
    EXPECT_EQ(metric->GetValue(texts), QEL_S_FALSE);
    EXPECT_EQ(texts.Size(), 0);
}

// Pins the order of the checks in a getter: first the kind, then whether a value is set, then the
// position. An earlier check decides the answer even when a later one would fail too.
TEST_F(MetricTest, GetterResultsComeInKindSetPositionOrder)
{
    TarvelBasicMetric* metric = new TarvelBasicMetric(root);
    metric->SetValueType(2);
    int number = 5;
    // Not set: the kind still comes first.
    double real = 0;
    EXPECT_EQ(metric->GetValue(real), QEL_E_FAIL);
    EXPECT_EQ(metric->GetValue(number), QEL_S_FALSE);
    // Position 3 does not exist, but the metric is not set, and that is decided before the
    // position is looked at. With values present the same call fails, as the row for position 3
    // below shows.
    EXPECT_EQ(metric->GetValue(3, number), QEL_S_FALSE);

    // Position -1 means "append" to a setter, so these two calls fill positions 1 and 2.
    metric->SetValue(-1, 10);
    metric->SetValue(-1, 20);
    struct Row
    {
        int position;
        long result;
        int number;
    };
    // Position -1 is refused here: it means "append" to setters only, and a getter treats it like
    // 0 or a position past the count.
    const Row rows[] = {{1, QEL_S_OK, 10}, {2, QEL_S_OK, 20}, {0, QEL_E_FAIL, -1}, {3, QEL_E_FAIL, -1},
                        {-1, QEL_E_FAIL, -1}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.position);
        // Reset for each row, so a refused getter is seen to leave the number alone: rows 0, 3 and
        // -1 expect it still to be -1.
        number = -1;
        EXPECT_EQ(metric->GetValue(row.position, number), row.result);
        EXPECT_EQ(number, row.number);
    }
    EXPECT_EQ(metric->GetValue(1, real), QEL_E_FAIL);

    // The outputs that the getters set on entry.
    QelUnicodeString path("kept");
    // This single-value setter turns the integer metric with two values into a file name metric
    // with one, so position 2 below is out of range.
    metric->SetFileName(QelUnicodeString("a.xml"));
    EXPECT_EQ(metric->GetFileName(2, path), QEL_E_FAIL);
    EXPECT_TRUE(path.IsNull());
    path = "kept";
    // A directory path is a different kind from a file name, so the call is refused, yet the
    // output has been cleared by then.
    EXPECT_EQ(metric->GetDirectoryPath(path), QEL_E_FAIL);
    EXPECT_TRUE(path.IsNull());
    EXPECT_EQ(metric->GetFileName(path), QEL_S_OK);
    EXPECT_EQ(Text(path), "a.xml");
    // Starts as a real node, so that the null written by the refused getter can be seen.
    TarvelNode* node = root;
    EXPECT_EQ(metric->GetValue(node), QEL_E_FAIL);
    EXPECT_EQ(node, nullptr);
    // The two string getters differ on a refusal: the one without a position leaves the caller's
    // text as it was, the positioned one clears it first.
    QelUnicodeString text("kept");
    EXPECT_EQ(metric->GetValue(text), QEL_E_FAIL);
    EXPECT_EQ(Text(text), "kept");
    EXPECT_EQ(metric->GetValue(1, text), QEL_E_FAIL);
    EXPECT_TRUE(text.IsNull());
}

// The kind may change freely while the metric holds no values. Once it holds some, only a setter
// that replaces the whole content with a single value may change it.
TEST_F(MetricTest, KindRuleWithAndWithoutValues)
{
    TarvelBasicMetric* metric = new TarvelBasicMetric(root);
    metric->SetValue(QelListValQelUnicodeString(List({"a", "b", "c"})), 8);
    ASSERT_EQ(metric->GetNumberOfValues(), 3);

    // Positioned and list setters, and SetValueType, keep the kind of values.
    EXPECT_EQ(metric->SetValue(2, 7), QEL_E_FAIL);
    // The text "1" would read as an integer, so it is the kind alone, 2 against the stored 8, that
    // gets this list refused.
    EXPECT_EQ(metric->SetValue(List({"1"}), 2), QEL_E_FAIL);
    // SetValueType does not change the kind while values exist, so the kind and the count are read
    // back to see that nothing moved.
    metric->SetValueType(2);
    EXPECT_EQ(metric->GetValueType(), 8);
    EXPECT_EQ(metric->GetNumberOfValues(), 3);
    EXPECT_EQ(metric->SetValue(-1, QelUnicodeString("d")), QEL_S_OK);
    EXPECT_EQ(metric->GetNumberOfValues(), 4);

    // A single-value setter changes the kind whatever the metric holds.
    EXPECT_EQ(metric->SetValue(5), QEL_S_OK);
    EXPECT_EQ(metric->GetValueType(), 2);
    EXPECT_EQ(metric->GetNumberOfValues(), 1);
    QelUnicodeString text;
    // The single-value setter left one position, so position 2 is out of range; the kind, now
    // integer, does not match a string getter either.
    EXPECT_EQ(metric->GetValue(2, text), QEL_E_FAIL);
    EXPECT_EQ(Text(metric->GetValue()), "5");

    // Without values any kind is taken.
    metric->RemoveAllValues();
    // A positioned setter works on an emptied metric, and its own type then decides the kind: 2.5
    // makes it 4, float.
    EXPECT_EQ(metric->SetValue(1, 2.5), QEL_S_OK);
    EXPECT_EQ(metric->GetValueType(), 4);
    metric->RemoveAllValues();
    metric->SetValueType(16);
    EXPECT_EQ(metric->GetValueType(), 16);
    // The code 3 is not a kind. SetValueType then falls back to 8, string, instead of keeping 16;
    // the list setter and SetValueAndType refuse such a code and keep the kind.
    metric->SetValueType(3);
    EXPECT_EQ(metric->GetValueType(), 8);

    // A list of an unknown kind is refused and changes nothing; so is one
    // of a kind without texts, whatever the bits above the kind.
    metric->SetValueType(4);
    EXPECT_EQ(metric->SetValue(List({"x"}), 3), QEL_E_FAIL);
    EXPECT_EQ(metric->GetValueType(), 4);
    EXPECT_EQ(metric->IsValueSet(), 0);
    // The answer tells the two refusals apart: an unknown code gives QEL_E_FAIL, a known kind
    // whose texts cannot be read gives QEL_E_INVALIDARG.
    EXPECT_EQ(metric->SetValue(List({"x"}), 0x10000 | 64), QEL_E_INVALIDARG);
    EXPECT_EQ(metric->GetValueType(), 4);
    EXPECT_EQ(metric->IsValueSet(), 0);
}

// Growth depends on the slot asked for and on whether an array exists already, so appending,
// skipping ahead and storing a list are each tried on a fresh probe.
TEST_F(MetricTest, GrowthFromNoArrayToOneSlotTenAndDoubling)
{
    ProbeMetric* single = new ProbeMetric(root);
    EXPECT_EQ(single->Capacity(), 0);
    single->SetValue(1);
    EXPECT_EQ(single->Capacity(), 1);

    // Appending one by one: one slot first, then doubling past the slot asked.
    ProbeMetric* appended = new ProbeMetric(root);
    appended->SetValueType(2);
    // Entry i is the capacity after i + 1 values. The capacity doubles until it exceeds the slot
    // asked for: slot 2 takes 1 through 2 to 4, slot 5 takes 4 to 8, slot 9 gives 16 and slot 17
    // gives 32.
    const int expected[] = {1, 4, 4, 4, 8, 8, 8, 8, 16, 16, 16, 16, 16, 16, 16, 16, 32};
    for (int i = 0; i < 17; ++i)
    {
        EXPECT_EQ(appended->SetValue(-1, i), QEL_S_OK);
        EXPECT_EQ(appended->Capacity(), expected[i]) << "after value " << i + 1;
    }
    EXPECT_EQ(appended->GetNumberOfValues(), 17);
    int number = 0;
    // Reads everything back after the last growth, since each enlargement has to carry the earlier
    // values along: position 1 holds 0 and position 17 holds 16.
    for (int position = 1; position <= 17; ++position)
    {
        EXPECT_EQ(appended->GetValue(position, number), QEL_S_OK);
        EXPECT_EQ(number, position - 1);
    }

    // More than one slot wanted without an array: at least ten.
    ProbeMetric* skipped = new ProbeMetric(root);
    EXPECT_EQ(skipped->SetValue(5, 42), QEL_S_OK);
    EXPECT_EQ(skipped->Capacity(), 10);
    EXPECT_EQ(skipped->GetNumberOfValues(), 5);
    // Positions passed over hold nothing: not set.
    for (int position = 1; position <= 4; ++position)
        EXPECT_EQ(skipped->GetValue(position, number), QEL_S_FALSE) << position;
    // Position 6 lies within the ten slots but past the count of 5, so it is refused, whereas a
    // passed-over position below the count reads as not set.
    EXPECT_EQ(skipped->GetValue(6, number), QEL_E_FAIL);
    // Positions without a value give an empty text but keep their separator, hence four bars
    // before 42.
    EXPECT_EQ(Text(skipped->GetValue()), "||||42");
    // Slot 15 does not fit into 10, and one doubling gives 20. The count follows the highest
    // position written, not the number of writes.
    EXPECT_EQ(skipped->SetValue(15, 7), QEL_S_OK);
    EXPECT_EQ(skipped->Capacity(), 20);
    EXPECT_EQ(skipped->GetNumberOfValues(), 15);
    EXPECT_EQ(skipped->GetValue(5, number), QEL_S_OK);
    EXPECT_EQ(number, 42);
    EXPECT_EQ(skipped->GetValue(14, number), QEL_S_FALSE);
    // Writing below the count keeps the count.
    EXPECT_EQ(skipped->SetValue(2, 3), QEL_S_OK);
    EXPECT_EQ(skipped->GetNumberOfValues(), 15);

    ProbeMetric* listed = new ProbeMetric(root);
    listed->SetValue(List({"1", "2", "3"}), 2);
    EXPECT_EQ(listed->Capacity(), 10);
    // Eleven values do not fit into the ten slots made for the first list, so the array doubles to
    // 20 and the old three values are replaced.
    listed->SetValue(List({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"}), 2);
    EXPECT_EQ(listed->Capacity(), 20);
    EXPECT_EQ(listed->GetNumberOfValues(), 11);
    // Removing the values keeps the array: the capacity stays at 20 for later setters.
    listed->RemoveAllValues();
    EXPECT_EQ(listed->Capacity(), 20);
}

// The first value lives in the metric itself; the owned content of each
// kind (texts, bytes, times are held apart) must come along when the array
// is made for a second one, and go with a metric deleted while it is held
// in place (the sanitizer build sees any leak or double release).
TEST_F(MetricTest, TheValueHeldInPlaceMovesIntoTheArray)
{
    const QelUnicodeString longText("a text longer than any small buffer, so held apart");
    const unsigned char raw[] = {1, 2, 3};
    const QelBinary bytes(3, raw);
    // Each row writes the same value wherever it is told to, so one loop can run the move for
    // every kind listed. The lambdas refer to longText and bytes, which must outlive the table.
    const struct
    {
        const char* kind;
        std::function<long(TarvelBasicMetric&, int)> store;
    } cases[] = {
        {"integer", [](TarvelBasicMetric& m, int p) { return m.SetValue(p, 42); }},
        {"float", [](TarvelBasicMetric& m, int p) { return m.SetValue(p, 2.5); }},
        {"string", [&](TarvelBasicMetric& m, int p) { return m.SetValue(p, longText); }},
        {"binary", [&](TarvelBasicMetric& m, int p) { return m.SetValue(p, bytes); }},
        {"date", [](TarvelBasicMetric& m, int p) { return m.SetValue(p, QelTime(1798150000LL)); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.kind);
        ProbeMetric* metric = new ProbeMetric(root);
        ASSERT_EQ(c.store(*metric, 1), QEL_S_OK);
        EXPECT_EQ(metric->Capacity(), 1);
        // Taken while the value is still held in place, to be compared with the text read after
        // the move. It must not be empty, or a lost value would go unnoticed.
        const std::string single = Text(metric->GetValue());
        EXPECT_FALSE(single.empty());

        // A second position makes the array; the first is handed over.
        ASSERT_EQ(c.store(*metric, -1), QEL_S_OK);
        // Asking for slot 2 doubles 1 past 2, giving 4 slots, and the text shows the moved first
        // value beside the newly appended one.
        EXPECT_EQ(metric->Capacity(), 4);
        EXPECT_EQ(Text(metric->GetValue()), single + "|" + single);
        // Removing the second value must leave the first intact, which would fail if both
        // positions shared the same owned content.
        metric->RemoveValue(2);
        EXPECT_EQ(Text(metric->GetValue()), single);

        // Deleted while the value is held in place.
        ProbeMetric* held = new ProbeMetric(root);
        c.store(*held, 1);
        EXPECT_EQ(held->Capacity(), 1);
        held->Delete();
    }
}

// Of the positions below one, only -1 has a meaning for setters (append). The others are refused,
// and a refusal changes neither kind, count nor value.
TEST_F(MetricTest, PositionsBelowOneAreRefused)
{
    TarvelBasicMetric* metric = new TarvelBasicMetric(root);
    metric->SetValue(-1, QelUnicodeString("a"));
    // The last entry is the smallest int, written as a subtraction because 2147483648 does not fit
    // an int literal.
    for (int position : {0, -2, -2147483647 - 1})
    {
        SCOPED_TRACE(position);
        EXPECT_EQ(metric->SetValue(position, 7), QEL_E_FAIL);
        // This text has the metric's own kind, so the position is the only reason left to refuse
        // it; the integer above is of the wrong kind as well.
        EXPECT_EQ(metric->SetValue(position, QelUnicodeString("b")), QEL_E_FAIL);
    }
    EXPECT_EQ(metric->GetValueType(), 8);
    EXPECT_EQ(metric->GetNumberOfValues(), 1);
    EXPECT_EQ(Text(metric->GetValue()), "a");
}

// The single setter writes position 1 and drops the rest, so the old "b" and "c" must not show up
// again once the count grows past them.
TEST_F(MetricTest, SingleSetterDiscardsLaterPositions)
{
    TarvelBasicMetric* metric = new TarvelBasicMetric(root);
    metric->SetValue(List({"a", "b", "c"}), 8);
    EXPECT_EQ(metric->IsArrayOfValues(), 1);
    EXPECT_EQ(metric->SetValue(QelUnicodeString("z")), QEL_S_OK);
    EXPECT_EQ(metric->GetNumberOfValues(), 1);
    EXPECT_EQ(metric->IsArrayOfValues(), 0);
    // A later append starts again at position 2, which holds nothing old.
    metric->SetValue(4, QelUnicodeString("d"));
    QelUnicodeString text;
    EXPECT_EQ(metric->GetValue(2, text), QEL_S_FALSE);
    EXPECT_EQ(Text(metric->GetValue()), "z|||d");
}

// A list setter is all or nothing: one text that cannot be read refuses the whole list and leaves
// kind, values and flag as they were.
TEST_F(MetricTest, ListSetterReadsEveryTextBeforeStoringAny)
{
    TarvelBasicMetric* metric = new TarvelBasicMetric(root);
    metric->SetValue(List({"7", "8"}), 2);
    // The unreadable text stands second on purpose. If texts were stored while being read,
    // position 1 would already hold 1 and the metric would read "1|8" instead of "7|8".
    EXPECT_EQ(metric->SetValue(List({"1", "x", "3"}), 2), QEL_E_INVALIDARG);
    EXPECT_EQ(metric->GetNumberOfValues(), 2);
    EXPECT_NE(metric->IsValueSet(), 0);
    EXPECT_EQ(Text(metric->GetValue()), "7|8");

    // On a metric without values the refused list does not take its kind.
    TarvelBasicMetric* fresh = new TarvelBasicMetric(root);
    EXPECT_EQ(fresh->SetValue(List({"1", "x"}), 4), QEL_E_INVALIDARG);
    EXPECT_EQ(fresh->GetValueType(), 8);
    EXPECT_EQ(fresh->GetNumberOfValues(), 0);
    EXPECT_EQ(fresh->IsValueSet(), 0);

    // A list that reads replaces every position.
    EXPECT_EQ(metric->SetValue(List({"1", "2", "3"}), 2), QEL_S_OK);
    EXPECT_EQ(Text(metric->GetValue()), "1|2|3");

    // An empty list with an accepted kind stores nothing.
    TarvelBasicMetric* empty = new TarvelBasicMetric(root);
    // With no text to read there is nothing to refuse: the kind is taken over, but the metric
    // stays not set.
    EXPECT_EQ(empty->SetValue(QelListValQelUnicodeString(), 4), QEL_S_OK);
    EXPECT_EQ(empty->GetValueType(), 4);
    EXPECT_EQ(empty->IsValueSet(), 0);
}

// Unlike the positioned and list setters, this one may change the kind of a metric with values,
// but only when the code is a kind and the text is accepted.
TEST_F(MetricTest, SetValueAndType)
{
    TarvelBasicMetric* metric = new TarvelBasicMetric(root);
    EXPECT_EQ(metric->SetValueAndType(2, QelUnicodeString("12")), QEL_S_OK);
    EXPECT_EQ(metric->GetValueType(), 2);
    EXPECT_EQ(Text(metric->GetValue()), "12");
    // Refused texts and codes that are not kinds change nothing.
    EXPECT_EQ(metric->SetValueAndType(1, QelUnicodeString("yes")), QEL_E_INVALIDARG);
    EXPECT_EQ(metric->GetValueType(), 2);
    EXPECT_EQ(metric->SetValueAndType(3, QelUnicodeString("x")), QEL_E_FAIL);
    EXPECT_EQ(metric->SetValueAndType(4096, QelUnicodeString("x")), QEL_E_FAIL);
    EXPECT_EQ(metric->GetValueType(), 2);
    EXPECT_EQ(Text(metric->GetValue()), "12");
    TarvelBasicMetric* fresh = new TarvelBasicMetric(root);
    // A kind other than the default is set first, so that keeping it can be told from falling back
    // to string as SetValueType does.
    fresh->SetValueType(4);
    EXPECT_EQ(fresh->SetValueAndType(3, QelUnicodeString("x")), QEL_E_FAIL);
    EXPECT_EQ(fresh->GetValueType(), 4);

    // A kind without a text reader marks the value set without storing.
    TarvelBasicMetric* stamp = new TarvelBasicMetric(root);
    // QEL_S_FALSE is no refusal here: the kind changes, the flag is set and one position exists,
    // but that position has no value and its text is empty.
    EXPECT_EQ(stamp->SetValueAndType(64, QelUnicodeString("anything")), QEL_S_FALSE);
    EXPECT_EQ(stamp->GetValueType(), 64);
    EXPECT_NE(stamp->IsValueSet(), 0);
    EXPECT_EQ(stamp->GetNumberOfValues(), 1);
    EXPECT_EQ(Text(stamp->GetValue()), "");
    // The position set without a value reads as not set.
    TarvelBasicMetric* link = new TarvelBasicMetric(root);
    // The text "5" is not looked up as a node. The position exists without one, so both getters
    // report not set and the output, preset to root, becomes null.
    EXPECT_EQ(link->SetValueAndType(2048, QelUnicodeString("5")), QEL_S_FALSE);
    TarvelNode* node = root;
    EXPECT_EQ(link->GetValue(node), QEL_S_FALSE);
    EXPECT_EQ(node, nullptr);
    EXPECT_EQ(link->GetValue(1, node), QEL_S_FALSE);
}

// A removed position leaves no gap: the values after it move down by one, and the count shrinks
// with them.
TEST_F(MetricTest, RemoveValueMovesLaterValuesDown)
{
    TarvelBasicMetric* metric = new TarvelBasicMetric(root);
    EXPECT_EQ(metric->RemoveValue(1), QEL_E_FAIL);
    metric->SetValue(List({"a", "b", "c"}), 8);
    EXPECT_EQ(metric->RemoveValue(0), QEL_E_FAIL);
    EXPECT_EQ(metric->RemoveValue(4), QEL_E_FAIL);
    // Removing "a" from a, b, c moves b to position 1 and c to position 2; "d" is then appended at
    // position 3, so removing position 2 takes out c.
    EXPECT_EQ(metric->RemoveValue(1), QEL_S_OK);
    EXPECT_EQ(Text(metric->GetValue()), "b|c");
    metric->SetValue(-1, QelUnicodeString("d"));
    EXPECT_EQ(metric->RemoveValue(2), QEL_S_OK);
    EXPECT_EQ(Text(metric->GetValue()), "b|d");
    EXPECT_EQ(metric->RemoveValue(2), QEL_S_OK);
    // QEL_S_FALSE tells that this was the last value: the metric is empty afterwards and its set
    // flag is cleared.
    EXPECT_EQ(metric->RemoveValue(1), QEL_S_FALSE);
    EXPECT_EQ(metric->IsValueSet(), 0);
    EXPECT_EQ(metric->GetNumberOfValues(), 0);
    // The answer depends on there being something to remove: QEL_S_FALSE on the empty metric here,
    // QEL_S_OK on the two values below.
    EXPECT_EQ(metric->RemoveAllValues(), QEL_S_FALSE);

    metric->SetValue(List({"x", "y"}), 8);
    EXPECT_EQ(metric->RemoveAllValues(), QEL_S_OK);
    EXPECT_EQ(metric->IsValueSet(), 0);
    EXPECT_EQ(metric->GetNumberOfValues(), 0);
}

TEST_F(MetricTest, TextFormEscapesOnlySeveralValues)
{
    TarvelBasicMetric* metric = new TarvelBasicMetric(root);
    metric->SetValue(List({"a|b", "c&d"}), 8);
    // The bar separates values, so a bar inside a value becomes &pipe;. The ampersand is escaped
    // too, or a value holding that very text could not be told apart.
    EXPECT_EQ(Text(metric->GetValue()), "a&pipe;b|c&amp;d");
    QelListValQelUnicodeString texts;
    EXPECT_EQ(metric->GetValue(texts), QEL_S_OK);
    ASSERT_EQ(texts.Size(), 2);
    // The list getter gives the texts as stored; escaping belongs to the joined form only.
    EXPECT_EQ(Text(texts[1]), "a|b");
    metric->SetValue(QelUnicodeString("a|b&c"));
    // A single value needs no separator, so it is given without escapes.
    EXPECT_EQ(Text(metric->GetValue()), "a|b&c");
    metric->SetValue(List({"&pipe;", ""}), 8);
    // A value that spells out the escape itself has its ampersand escaped, and the empty second
    // value leaves a trailing bar.
    EXPECT_EQ(Text(metric->GetValue()), "&amp;pipe;|");
}

TEST_F(MetricTest, AttributeInfo)
{
    TarvelBasicMetric* metric = new TarvelBasicMetric(root);
    QelUnicodeString name;
    QelUnicodeString value("stale");
    int flags = -1;
    int set = -1;
    // A metric without a name has no attribute to describe, so the call fails; with a name but no
    // value it answers QEL_S_FALSE.
    EXPECT_EQ(metric->GetAttributeInfo(name, flags, value, set), QEL_E_FAIL);

    metric->SetName(QelUnicodeString("Weight"));
    metric->SetHideStatus(1);
    EXPECT_EQ(metric->GetAttributeInfo(name, flags, value, set), QEL_S_FALSE);
    EXPECT_EQ(Text(name), "Weight");
    // The output held "stale" before, so a null text shows that it is cleared when there is no
    // value to report.
    EXPECT_TRUE(value.IsNull());
    EXPECT_EQ(set, 0);
    EXPECT_EQ(flags, 0x80000);

    metric->SetValue(2.5);
    EXPECT_EQ(metric->GetAttributeInfo(name, flags, value, set), QEL_S_OK);
    EXPECT_EQ(Text(value), "2.5");
    EXPECT_EQ(set, 0x10000);
    // The flags combine the hide bit 0x80000, seen alone above, with the set bit 0x10000, which
    // also comes back by itself in the last output.
    EXPECT_EQ(flags, 0x90000);
}

TEST_F(MetricTest, NodeValuesAreListedOncePerPosition)
{
    TarvelNode* target = new TarvelNode(2, root);
    TarvelBasicMetric* metric = new TarvelBasicMetric(root);
    metric->SetValue(-1, target);
    metric->SetValue(-1, target);
    metric->SetValue(-1, static_cast<TarvelNode*>(nullptr));
    // The counter rises once per position holding the node, so two positions give 2; the null
    // stored at position 3 adds no entry anywhere.
    EXPECT_EQ(target->GetObjectCounter(2), 2);
    int id = 0;
    target->GetInstanceId(id);
    // A node value reads as the node's instance id. The null node gives an empty text, hence the
    // trailing bar.
    EXPECT_EQ(Text(metric->GetValue()), std::to_string(id) + "|" + std::to_string(id) + "|");

    // Storing the same node again keeps one entry for the position.
    metric->SetValue(2, target);
    EXPECT_EQ(target->GetObjectCounter(2), 2);

    // Deleting the node removes both positions.
    target->Delete();
    // Both positions of the target go and the null value moves down from 3 to 1. It still counts
    // as a stored value, so reading it answers QEL_S_OK with a null node.
    EXPECT_EQ(metric->GetNumberOfValues(), 1);
    TarvelNode* held = root;
    EXPECT_EQ(metric->GetValue(1, held), QEL_S_OK);
    EXPECT_EQ(held, nullptr);

    TarvelNode* only = new TarvelNode(2, root);
    TarvelBasicMetric* single = new TarvelBasicMetric(root);
    single->SetValue(1, only);
    single->SetValue(2, only);
    // Here the deleted node held every position, so losing it empties the metric and clears the
    // set flag as well.
    only->Delete();
    EXPECT_EQ(single->GetNumberOfValues(), 0);
    EXPECT_EQ(single->IsValueSet(), 0);
}

// Each way of dropping a node value must also take the metric out of that node's usage list, or a
// later deletion of the node would act on a position that no longer holds it.
TEST_F(MetricTest, OverwrittenAndRemovedNodeValuesGiveUpTheirEntries)
{
    TarvelNode* first = new TarvelNode(2, root);
    TarvelNode* second = new TarvelNode(2, root);
    TarvelBasicMetric* metric = new TarvelBasicMetric(root);

    metric->SetValue(first);
    metric->SetValue(second);
    EXPECT_EQ(first->GetObjectCounter(2), 0);
    EXPECT_EQ(second->GetObjectCounter(2), 1);

    // Other kinds and removals give up the entry too.
    metric->SetValue(1, first);
    metric->SetValue(-1, first);
    EXPECT_EQ(first->GetObjectCounter(2), 2);
    metric->RemoveValue(1);
    EXPECT_EQ(first->GetObjectCounter(2), 1);
    // A value of another kind replaces the node at the one position left, and the entry goes with
    // it.
    metric->SetValue(3);
    EXPECT_EQ(first->GetObjectCounter(2), 0);
    metric->SetValue(first);
    metric->SetValue(-1, second);
    metric->RemoveAllValues();
    EXPECT_EQ(first->GetObjectCounter(2), 0);
    EXPECT_EQ(second->GetObjectCounter(2), 0);

    // Deleting the metric first: the nodes deleted afterwards no longer
    // reach it (the sanitizer build catches any use of the deleted metric).
    metric->SetValue(first);
    metric->SetValue(second);
    metric->SetValue(-1, first);
    // At this point the metric holds second and first, so deleting it has to clear an entry in
    // each of the two nodes.
    metric->Delete();
    EXPECT_EQ(first->GetObjectCounter(2), 0);
    EXPECT_EQ(second->GetObjectCounter(2), 0);
    first->Delete();
    second->Delete();
}

TEST_F(MetricTest, ReplacedNodeValuesFollowTheReplacement)
{
    TarvelNode* old = new TarvelNode(2, root);
    TarvelNode* replacement = new TarvelNode(2, root);
    TarvelBasicMetric* metric = new TarvelBasicMetric(root);
    metric->SetValue(-1, old);
    metric->SetValue(-1, replacement);
    metric->SetValue(-1, old);

    EXPECT_EQ(TarvelNode::ReplaceOneNodebyAnother(old, replacement), QEL_S_OK);
    // The replacement had one entry of its own and takes over the two of the old node, which makes
    // three.
    EXPECT_EQ(replacement->GetObjectCounter(2), 3);
    for (int position = 1; position <= 3; ++position)
    {
        TarvelNode* held = nullptr;
        EXPECT_EQ(metric->GetValue(position, held), QEL_S_OK);
        EXPECT_EQ(held, replacement);
    }
    // Deleting the old node must no longer touch the metric; deleting the replacement then empties
    // all three positions.
    old->Delete();
    replacement->Delete();
    EXPECT_EQ(metric->GetNumberOfValues(), 0);
}

// The values themselves are never copied. Kind and set flag are taken only where the destination
// has no values, so a metric may be flagged as set with a count of 0.
TEST_F(MetricTest, CopyAndAssignmentTakeTheStatusButNotTheValues)
{
    TarvelBasicMetric* source = new TarvelBasicMetric(root);
    source->SetName(QelUnicodeString("Source"));
    source->SetValue(List({"1", "2"}), 2);

    TarvelBasicMetric* copy = new TarvelBasicMetric(*source);
    // The copy is placed under the source's father, so the tree deletes it; its name stays empty.
    EXPECT_EQ(copy->GetAllFather(), root);
    EXPECT_EQ(copy->GetValueType(), 2);
    EXPECT_NE(copy->IsValueSet(), 0);
    EXPECT_EQ(copy->GetNumberOfValues(), 0);
    EXPECT_TRUE(copy->GetName().IsNull());
    EXPECT_EQ(Text(copy->GetValue()), "");

    // A metric that holds values keeps them with their kind and flag.
    TarvelBasicMetric* target = new TarvelBasicMetric(root);
    target->SetValue(QelUnicodeString("mine"));
    *target = *source;
    // Assignment does take the name, unlike copy construction.
    EXPECT_EQ(Text(target->GetName()), "Source");
    EXPECT_EQ(target->GetValueType(), 8);
    EXPECT_EQ(target->GetNumberOfValues(), 1);
    EXPECT_EQ(Text(target->GetValue()), "mine");
    TarvelBasicMetric* unset = new TarvelBasicMetric(root);
    unset->SetValueType(2);
    *target = *unset;
    // Taking kind 2 and a clear flag from the unset source would contradict the string that target
    // still holds, so both stay.
    EXPECT_EQ(target->GetValueType(), 8);
    EXPECT_NE(target->IsValueSet(), 0);

    // Without values it takes both from the source.
    TarvelBasicMetric* empty = new TarvelBasicMetric(root);
    *empty = *source;
    EXPECT_EQ(empty->GetValueType(), 2);
    EXPECT_NE(empty->IsValueSet(), 0);
    EXPECT_EQ(empty->GetNumberOfValues(), 0);
}

// Setters record a data modification even when they refuse the value, while getters, refused
// removals and changes caused by a deleted node do not.
TEST_F(MetricTest, SettersRecordDataModificationsAndNotificationsDoNot)
{
    TarvelNode* target = new TarvelNode(2, root);
    TarvelBasicMetric* metric = new TarvelBasicMetric(root);
    metric->SetValueType(2);
    metric->SetValue(-1, 1);

    struct Row
    {
        const char* name;
        std::function<void()> action;
        bool records;
    };
    // The rows share the metric and run in order, each starting from the state the previous one
    // left; moving a row may change what its calls do.
    const std::vector<Row> rows = {
        {"single", [&] { metric->SetValue(2); }, true},
        {"single string", [&] { metric->SetValue(QelUnicodeString("s")); }, true},
        {"positioned", [&] { metric->SetValue(-1, QelUnicodeString("t")); }, true},
        {"positioned refused", [&] { metric->SetValue(2, 7); }, true},
        {"position refused", [&] { metric->SetValue(0, QelUnicodeString("t")); }, true},
        {"list", [&] { metric->SetValue(List({"a"}), 8); }, true},
        {"list refused", [&] { metric->SetValue(List({"1"}), 2); }, true},
        {"text with kind", [&] { metric->SetValueAndType(2, QelUnicodeString("1")); }, true},
        {"remove", [&] { metric->RemoveValue(1); }, true},
        {"remove all", [&] {
             // Storing the value would itself record an event, so it is closed off in its own
             // transaction and only the removal counts in the new one.
             metric->SetValue(1);
             root->CloseTransaction(0);
             root->OpenTransaction();
             metric->RemoveAllValues();
         }, true},
        {"kind", [&] { metric->RemoveAllValues(); metric->SetValueType(16); }, true},
        {"getters", [&] {
             int number = 0;
             metric->GetValue(number);
             metric->GetValue();
         }, false},
        {"remove refused", [&] { metric->RemoveValue(9); }, false},
        {"kind refused", [&] {
             metric->SetValueType(3);
         }, false},
        {"node deleted", [&] {
             // The value is stored in a transaction of its own, so what is left to observe is the
             // metric losing it through the deletion of the node.
             metric->SetValue(target);
             root->CloseTransaction(0);
             root->OpenTransaction();
             target->SetName(QelUnicodeString("unrelated"));
             target->Delete();
             target = nullptr;
         }, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(root->OpenTransaction(), QEL_S_OK);
        row.action();
        // The events are read before the transaction is closed. Bit 4 is the data modification;
        // other bits may be set without failing the row, which is why it is masked.
        const int events = EventsOf(metric);
        EXPECT_EQ((events & 4) != 0, row.records) << events;
        root->CloseTransaction(0);
    }
    // The last row deleted the only node held, so the metric ends up empty.
    EXPECT_EQ(metric->GetNumberOfValues(), 0);
}

// A metric of many node values whose nodes are deleted one by one, some held
// at several positions, with reads in between: the positions left keep their
// order, and the value-set flag goes with the last value.
TEST(MetricNodeValues, ManyNodesDeletedOneByOne)
{
    TarvelNode* root = new TarvelNode(2, nullptr);
    TarvelMetric* metric = new TarvelMetric(root);
    std::vector<TarvelNode*> nodes;
    for (int i = 0; i < 200; ++i)
        nodes.push_back(new TarvelNode(2, root));
    // Mirrors by hand what the metric should hold, position by position, and every change to the
    // metric is repeated on it.
    std::vector<TarvelNode*> expected;
    for (int i = 0; i < 200; ++i)
    {
        ASSERT_EQ(metric->SetValue(-1, nodes[static_cast<std::size_t>(i)]), 0);
        expected.push_back(nodes[static_cast<std::size_t>(i)]);
        // Ten of the 200 steps add a second entry, for nodes 0, 10, 20 up to 90, so the metric
        // ends with 210 values.
        if (i % 20 == 0)
        {
            // Held once more, further on.
            metric->SetValue(-1, nodes[static_cast<std::size_t>(i / 2)]);
            expected.push_back(nodes[static_cast<std::size_t>(i / 2)]);
        }
    }
    // Reads each position through the public getter, so the comparison covers order as well as
    // content.
    auto held = [&] {
        std::vector<TarvelNode*> out;
        for (int p = 1; p <= metric->GetNumberOfValues(); ++p)
        {
            TarvelNode* node = nullptr;
            metric->GetValue(p, node);
            out.push_back(node);
        }
        return out;
    };
    // Deleting the node must remove all its positions, so the mirror erases every equal pointer
    // too. After the deletion the pointer is compared but no longer followed.
    auto drop = [&](int i) {
        TarvelNode* node = nodes[static_cast<std::size_t>(i)];
        node->Delete();
        expected.erase(std::remove(expected.begin(), expected.end(), node), expected.end());
    };
    // Deletes from the end first, then every second node near the start. That takes out 50 values
    // and then 24, as nodes 0, 10, 20 and 30 were held twice, leaving 136.
    for (int i = 199; i >= 150; --i)
        drop(i);
    for (int i = 0; i < 40; i += 2)
        drop(i);
    EXPECT_EQ(held(), expected);
    EXPECT_EQ(metric->GetNumberOfValues(), static_cast<int>(expected.size()));
    // A read between two deletions, then a new value, then more deletions.
    drop(41);
    EXPECT_EQ(metric->IsArrayOfValues(), 1);
    drop(43);
    // Node 100 is still held from the first loop, so this append gives it a second position behind
    // values that were just moved.
    ASSERT_EQ(metric->SetValue(-1, nodes[100]), 0);
    expected.push_back(nodes[100]);
    drop(45);
    EXPECT_EQ(held(), expected);
    // Nodes dropped earlier are no longer in the mirror, and this check keeps them from being
    // deleted twice.
    for (int i = 0; i < 150; ++i)
        if (std::find(expected.begin(), expected.end(), nodes[static_cast<std::size_t>(i)]) != expected.end())
            drop(i);
    EXPECT_TRUE(expected.empty());
    EXPECT_EQ(metric->GetNumberOfValues(), 0);
    EXPECT_EQ(metric->IsValueSet(), 0);
    root->Delete();
}
