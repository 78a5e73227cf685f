// Object values and enumeration constraints of metrics: both are children of
// the metric, found by node type in child order.

#include <TarvelModel/QelListPtrTarvelNode.h>
#include <TarvelModel/QelResult.h>
#include <TarvelModel/TarvelBasicMetric.h>
#include <TarvelModel/TarvelEnum.h>
#include <TarvelModel/TarvelMetric.h>
#include <TarvelModel/TarvelObject.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "test_domain_support.h"

using namespace domain_test;

namespace
{

// Sets up one metric below a root. Object values and enumeration constraints become children of
// that metric, so the tests check the tree as well as the answers, and deleting the root ends them
// all.
class MetricObjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv("QelInstallPath", TARVEL_SOURCE_DIR, 1);
        root = new TarvelNode();
        // Made before the transaction opens, so the metric's creation stays out of the record that
        // EventsOf reads.
        metric = new TarvelBasicMetric(root);
        root->OpenTransaction();
    }
    void TearDown() override
    {
        root->CloseTransaction(0);
        root->Delete();
    }

    TarvelNode* root = nullptr;
    TarvelBasicMetric* metric = nullptr;
};

}  // namespace

TEST_F(MetricObjectTest, EnumConstraintIsMadeOnce)
{
    // The integer gives the metric kind 2, which the constraint made below takes over as its own
    // value type.
    metric->SetValue(7);
    EXPECT_EQ(metric->SearchForEnumConstraint(), nullptr);
    TarvelEnum* first = nullptr;
    EXPECT_EQ(metric->AddEnumConstraint(first), QEL_S_OK);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetAllFather(), metric);
    EXPECT_EQ(first->GetValueType(), 2);  // the metric's kind
    TarvelEnum* second = nullptr;
    // A second request makes nothing: it hands back the existing constraint and answers
    // QEL_S_FALSE.
    EXPECT_EQ(metric->AddEnumConstraint(second), QEL_S_FALSE);
    EXPECT_EQ(second, first);
    EXPECT_EQ(metric->SearchForEnumConstraint(), first);
    // Stored, not enforced.
    first->SetValue(-1, 1);
    first->SetValue(-1, 2);
    // Neither value given to the constraint is 99, yet the metric accepts it.
    EXPECT_EQ(metric->SetValue(99), QEL_S_OK);
}

TEST_F(MetricObjectTest, InitializeObjectValue)
{
    metric->SetName("Weight");
    EXPECT_EQ(metric->InitializeObjectValue(), QEL_S_OK);
    EXPECT_EQ(metric->GetValueType(), 512);
    EXPECT_NE(metric->IsValueSet(), 0);
    // The metric takes its name from its object value. The object just made has none, so "Weight"
    // is gone.
    EXPECT_TRUE(metric->GetName().IsNull());
    EXPECT_EQ(EventsOf(metric), 4);
    TarvelObject* object = nullptr;
    EXPECT_EQ(metric->GetValue(object), QEL_S_OK);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetAllFather(), metric);
    EXPECT_EQ(metric->InitializeObjectValue(), QEL_S_FALSE);
    // Asks for the child after the object; null means that the second call added no sibling.
    EXPECT_EQ(metric->ScanChildren(object), nullptr);  // still one object
}

TEST_F(MetricObjectTest, InitializeTakesAnExistingObject)
{
    // Made directly as a child, without telling the metric. InitializeObjectValue finds it there
    // and uses it instead of making another.
    TarvelObject* object = new TarvelObject(metric);
    object->SetName("Part");
    EXPECT_EQ(metric->InitializeObjectValue(), QEL_S_OK);
    EXPECT_EQ(Text(metric->GetName()), "Part");
    TarvelObject* found = nullptr;
    metric->GetValue(found);
    EXPECT_EQ(found, object);
    object->SetName("Renamed");
    // Copies the object's present name to the metric, which is how a later renaming reaches it.
    EXPECT_EQ(metric->UpdateFromObjectValue(), QEL_S_OK);
    EXPECT_EQ(Text(metric->GetName()), "Renamed");
}

TEST_F(MetricObjectTest, AddNewObjectValue)
{
    TarvelObject* first = nullptr;
    EXPECT_EQ(metric->AddNewObjectValue(first), QEL_S_OK);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(metric->GetValueType(), 512);
    EXPECT_NE(metric->IsValueSet(), 0);
    TarvelObject* second = nullptr;
    // Unlike InitializeObjectValue, this adds a further object on a repeated call. The list then
    // holds both, counted from 1 in the order they were made.
    EXPECT_EQ(metric->AddNewObjectValue(second), QEL_S_OK);
    QelListPtrTarvelNode objects;
    EXPECT_EQ(metric->GetValue(objects), QEL_S_OK);
    ASSERT_EQ(objects.Size(), 2);
    EXPECT_EQ(objects[1], first);
    EXPECT_EQ(objects[2], second);
    // The value array is not involved: removing its values keeps the objects.
    metric->RemoveAllValues();
    EXPECT_EQ(metric->IsValueSet(), 0);
    // With the value-set flag off, the getter empties the list, which still held two objects, even
    // though both remain children of the metric.
    EXPECT_EQ(metric->GetValue(objects), QEL_S_FALSE);
    EXPECT_EQ(objects.Size(), 0);
    EXPECT_EQ(first->GetAllFather(), metric);
}

TEST_F(MetricObjectTest, AddNewObjectValueRefusedForAnotherKind)
{
    metric->SetValue(QelUnicodeString("text"));
    // Leaves the event of SetValue behind, so the 0 expected below shows that the refused call
    // recorded nothing.
    Reopen(root);
    // A non-null pointer that is never followed; it shows that a refusal resets the caller's
    // pointer to null.
    TarvelObject* object = reinterpret_cast<TarvelObject*>(metric);
    EXPECT_EQ(metric->AddNewObjectValue(object), QEL_E_FAIL);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(metric->ScanChildren(nullptr), nullptr);
    EXPECT_EQ(metric->GetValueType(), 8);
    EXPECT_EQ(EventsOf(metric), 0);
}

TEST_F(MetricObjectTest, GettersOfObjectValues)
{
    struct Row
    {
        const char* name;
        int kind;       // 0 leaves the new metric as it is
        int set;        // turns the value-set flag on through a new object value
        // Needs set as well, since the object deleted here is the one that set created.
        int removeChild;
        long single;
        long list;
        long update;
    };
    // The answers tell two cases apart: QEL_E_FAIL means the metric is of another kind,
    // QEL_S_FALSE that the kind fits but there is no object to give.
    const Row rows[] = {
        {"string metric", 0, 0, 0, QEL_E_FAIL, QEL_E_FAIL, QEL_E_FAIL},
        {"object metric, not set", 512, 0, 0, QEL_S_FALSE, QEL_S_FALSE, QEL_S_FALSE},
        {"object metric with an object", 512, 1, 0, QEL_S_OK, QEL_S_OK, QEL_S_OK},
        // Set without an object: not set, as after a text given to the kind.
        {"object metric without object", 512, 1, 1, QEL_S_FALSE, QEL_S_FALSE, QEL_S_FALSE},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // A new metric per row, because kind and value-set flag would otherwise carry over.
        TarvelBasicMetric* m = new TarvelBasicMetric(root);
        if (row.kind)
            m->SetValueType(row.kind);
        TarvelObject* object = nullptr;
        if (row.set)
            m->AddNewObjectValue(object);
        if (row.removeChild)
            object->Delete();
        TarvelObject* single = reinterpret_cast<TarvelObject*>(m);
        EXPECT_EQ(m->GetValue(single), row.single);
        EXPECT_EQ(single != nullptr, row.single == QEL_S_OK);
        QelListPtrTarvelNode objects;
        // Filled beforehand, so a size of 0 proves that the getter clears the list even when it
        // answers QEL_E_FAIL.
        objects.Append(m);
        EXPECT_EQ(m->GetValue(objects), row.list);
        EXPECT_EQ(objects.Size(), row.list == QEL_S_OK ? 1 : 0);
        EXPECT_EQ(m->UpdateFromObjectValue(), row.update);
    }
}
