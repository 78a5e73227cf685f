// The report service when nodes cannot be allocated: the error traces, the
// results and the out-parameters.

#include "test_service_support.h"

#include <TarvelModel/QelResult.h>

#include <cstddef>
#include <new>
#include <string>

namespace
{
// Failure injection for the non-throwing allocations of this test program:
// the next allocations of exactly gFailSize bytes (every size for 0) answer
// null, gFailCount of them.
std::size_t gFailSize = 0;
int gFailCount = 0;

void FailNext(std::size_t size, int count = 1)
{
    gFailSize = size;
    gFailCount = count;
}
} // namespace

// Replaces the library's non-throwing allocation; everything else is the
// standard allocation, so that every delete matches its new.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    if (gFailCount > 0 && (gFailSize == 0 || gFailSize == size))
    {
        --gFailCount;
        return nullptr;
    }
    try
    {
        return ::operator new(size);
    }
    catch (...)
    {
        return nullptr;
    }
}

namespace
{
using Service = TarvelReportService;

class ServiceAllocationTest : public ServiceTest
{
protected:
    void TearDown() override
    {
        FailNext(0, 0);
        ServiceTest::TearDown();
    }
};
} // namespace

TEST_F(ServiceAllocationTest, Root)
{
    FailNext(sizeof(TarvelNode));
    TraceOn();
    long result = 0;
    std::string out = Captured([&] { result = Service::InitTarvelModel(); });
    EXPECT_EQ(result, QEL_E_FAIL);
    EXPECT_EQ(out, "Tarvel_XML: Start TarvelReportService::InitTarvelModel()\n"
                   "Tarvel_XML: ERROR : Initialization of Tarvel model failed\n");
    EXPECT_EQ(Service::_xTarvelModelRoot, nullptr);
    EXPECT_EQ(gFailCount, 0);
    // Without the trace bit the failure is silent.
    TraceOff();
    FailNext(sizeof(TarvelNode));
    EXPECT_EQ(Captured([&] { result = Service::InitTarvelModel(); }), "");
    EXPECT_EQ(result, QEL_E_FAIL);
    EXPECT_EQ(Service::InitTarvelModel(), 0);
}

TEST_F(ServiceAllocationTest, ExecutionChildren)
{
    struct Row
    {
        const char* Name;
        std::size_t SetSize, SourceSize;
        const char* Trace;
        bool HasSet, HasSource;
    } rows[] = {
        {"object set", sizeof(TarvelSet), 0,
         "Tarvel_XML: ERROR : Initialization of Objects' set failed\n", false, true},
        {"data source", 0, sizeof(TarvelDataSource),
         "Tarvel_XML: ERROR : Initialization of Default Data source failed\n", true, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.Name);
        ASSERT_EQ(Service::InitTarvelModel(), 0);
        FailNext(row.SetSize ? row.SetSize : row.SourceSize);
        TraceOn();
        TarvelExecution* e = nullptr;
        long result = 0;
        std::string out = Captured([&] { result = Service::CreateExecution("Run", e); });
        TraceOff();
        EXPECT_EQ(gFailCount, 0);
        EXPECT_EQ(result, QEL_E_FAIL);
        EXPECT_EQ(out, std::string("Tarvel_XML: Start TarvelReportService::CreateExecution()\n") + row.Trace);
        // The execution stays in the model with what could be made.
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->GetFather(), Service::_xTarvelModelRoot);
        EXPECT_EQ(Service::_xObjectSet != nullptr, row.HasSet);
        EXPECT_EQ(Service::_xDefaultDataSource != nullptr, row.HasSource);
        // The data source is named only when the set could be made.
        if (row.HasSource)
        {
            EXPECT_EQ(Service::_xDefaultDataSource->GetName(), QelUnicodeString(""));
        }
        TarvelObject* o = nullptr;
        EXPECT_EQ(Service::CreateObject(TarvelNode::Entity, "1", o, nullptr), row.HasSet ? 0 : QEL_E_FAIL);
        EXPECT_EQ(Service::CloseTarvelModel(), 0);
    }
}

TEST_F(ServiceAllocationTest, CreatedNodes)
{
    TarvelExecution* e = ModelWithExecution();
    TarvelClassObject* c = nullptr;
    ASSERT_EQ(Service::CreateObjectClass(TarvelNode::Entity, "C", c, nullptr), 0);

    FailNext(sizeof(TarvelObject));
    TarvelObject* o = reinterpret_cast<TarvelObject*>(1);
    EXPECT_EQ(Service::CreateObject(TarvelNode::Entity, "1", o, c), QEL_E_FAIL);
    EXPECT_EQ(o, nullptr);

    FailNext(sizeof(TarvelClassObject));
    TarvelClassObject* c2 = reinterpret_cast<TarvelClassObject*>(1);
    EXPECT_EQ(Service::CreateObjectClass(TarvelNode::Entity, "C2", c2, nullptr), QEL_E_FAIL);
    EXPECT_EQ(c2, nullptr);

    FailNext(sizeof(TarvelNotification));
    TarvelNotification* n = reinterpret_cast<TarvelNotification*>(1);
    EXPECT_EQ(Service::CreateNotification(e, 8, "W", "m", n), QEL_E_FAIL);
    EXPECT_EQ(n, nullptr);

    // The option set of a new group, then the option itself.
    FailNext(sizeof(TarvelOptionSet));
    TarvelOption* op = reinterpret_cast<TarvelOption*>(1);
    EXPECT_EQ(Service::CreateOption(e, "G", "K", 8, "", "", 0, 0, op), QEL_E_FAIL);
    EXPECT_EQ(op, nullptr);
    FailNext(sizeof(TarvelOption));
    EXPECT_EQ(Service::CreateOption(e, "G", "K", 8, "", "", 0, 0, op), QEL_E_FAIL);
    EXPECT_EQ(op, nullptr);
    EXPECT_EQ(gFailCount, 0);
}
