// Trace activation report and the performance monitor.

#include <TarvelModel/QelResult.h>
#include <TarvelModel/TarvelBasicNode.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>

namespace
{
// Mask and level are static members shared by the whole process, so they are set back to zero
// after the test; otherwise later tests would run with traces on. The capture swallows the report
// that this reset prints itself.
class TraceTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        testing::internal::CaptureStdout();
        TarvelBasicNode::DefinesTraceActivation(0, 0);
        testing::internal::GetCapturedStdout();
    }
};
} // namespace

// The report repeats the level as it was passed, but a negative one is stored as 0: -3 appears in
// the first line and 0 in the last.
TEST_F(TraceTest, ActivationReport)
{
    struct Row
    {
        int mask;
        int level;
        int storedLevel;
        // Null means that the text is checked piecewise instead of compared as a whole.
        const char* expected;
    };
    // One line is printed for each known bit. 0x41 is 0x40 + 0x01 and gives two lines; 0x3BE is
    // 0x3FF without those two bits and gives the other eight.
    const Row rows[] = {
        {0x41, -3, 0,
         "     . Defines trace to activate ==> Mask: 0x00000041 / Level: -3\n"
         "     . Trace in New/Delete operations.\n"
         "     . Trace relative to TarvelModel Service.\n"
         "     . Debug trace level: 0\n"},
        {0, 0, 0,
         "     . Defines trace to activate ==> Mask: 0x00000000 / Level: 0\n"
         "     . Debug trace level: 0\n"},
        {0x3BE, 7, 7,
         "     . Defines trace to activate ==> Mask: 0x000003BE / Level: 7\n"
         "     . Trace in Search & Locate methods.\n"
         "     . Trace in XML generation or load.\n"
         "     . Trace in GUI.\n"
         "     . Trace relative to reconciliator initialization mainly in TarvelSession.\n"
         "     . Trace relative to Oid management (search and other).\n"
         "     . Trace relative to TarvelModel transaction.\n"
         "     . Trace relative to Metric valuation.\n"
         "     . Trace optional (before creation of a new flag).\n"
         "     . Debug trace level: 7\n"},
        {-1, 1, 1, nullptr},
    };
    for (const Row& row : rows)
    {
        testing::internal::CaptureStdout();
        TarvelBasicNode::DefinesTraceActivation(row.mask, row.level);
        std::string out = testing::internal::GetCapturedStdout();
        if (row.expected)
            EXPECT_EQ(out, row.expected);
        else
        {
            // Every category, in ascending bit order, between the two lines.
            const std::string head = "     . Defines trace to activate ==> Mask: 0xFFFFFFFF / Level: 1\n";
            EXPECT_EQ(out.compare(0, head.size(), head), 0) << out;
            // Twelve lines are the head, ten categories and the stored level. The remaining 22
            // bits of the full mask print nothing.
            EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 12);
            EXPECT_LT(out.find("New/Delete"), out.find("optional"));
        }
        // The mask is stored unchanged, including bits that have no category, so -1 reads back as
        // -1.
        EXPECT_EQ(TarvelBasicNode::nDebugMask, row.mask);
        EXPECT_EQ(TarvelBasicNode::nDebugLevel, row.storedLevel);
    }
}

// Follows one timer from start to stop. The steps build on each other: later bounds use times read
// earlier, so the order of the readings matters.
TEST(Performance, StepCountersAndGlobalMeasure)
{
    ASSERT_EQ(TarvelBasicNode::StartPerformanceMonitoring(), 0);
    // Negative start values show that the call really wrote both results.
    double cpu = -1, elapsed = -1;
    // Counters 0, 1, 2 measure from their own previous step end; with
    // print 0 nothing is written and the counter still moves on.
    testing::internal::CaptureStdout();
    EXPECT_EQ(TarvelBasicNode::IdentifyEndOfPerformanceStep(1, 0, "x", cpu, elapsed), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_GE(cpu, 0.0);
    EXPECT_GE(elapsed, 0.0);
    // Kept because the next reading of counter 1 begins here; the two readings together span the
    // time since the start.
    double firstElapsed = elapsed;

    // Spends measurable time. The volatile variable keeps the optimiser from removing the loop.
    volatile double sink = 0;
    for (int i = 0; i < 20000000; ++i)
        sink = sink + i * 0.5;

    double totalCpu = 0, totalElapsed = 0;
    // Counter 3 is not one of the stepping counters and measures from the start. It is read before
    // counter 0, so its time may not exceed e0 by more than the tolerance.
    EXPECT_EQ(TarvelBasicNode::IdentifyEndOfPerformanceStep(3, 0, nullptr, totalCpu, totalElapsed), 0);
    double c0 = 0, e0 = 0;
    EXPECT_EQ(TarvelBasicNode::IdentifyEndOfPerformanceStep(0, 0, nullptr, c0, e0), 0);
    double c1 = 0, e1 = 0;
    EXPECT_EQ(TarvelBasicNode::IdentifyEndOfPerformanceStep(1, 0, nullptr, c1, e1), 0);
    // Counter 1 measured from its previous end, counter 0 from the start,
    // and counter 0 did not disturb counter 1 (read after counter 0, so at
    // least as late, give or take the millisecond of the timer; the upper
    // bound leaves room for a busy machine).
    EXPECT_GE(e1 + firstElapsed + 0.001, e0);
    // For example, a first reading of 0.002 s and a second of 0.148 s add up to the 0.150 s seen
    // by counter 0.
    EXPECT_LT(e1 + firstElapsed, e0 + 0.25);
    EXPECT_GE(e0 + 0.001, totalElapsed);
    double g = 0, ge = 0;
    EXPECT_EQ(TarvelBasicNode::IdentifyEndOfPerformanceStep(-1, 0, nullptr, g, ge), 0);
    EXPECT_GE(ge + 0.001, e0);

    // The times vary from run to run, so a pattern checks the fixed wording and the six decimals.
    // Without a text, counter 2 is named by its number, and 7 and -1 both print as "Global". The
    // text "all %s" must come out unchanged.
    testing::internal::CaptureStdout();
    TarvelBasicNode::IdentifyEndOfPerformanceStep(2, 1, "load", cpu, elapsed);
    TarvelBasicNode::IdentifyEndOfPerformanceStep(2, 1, nullptr, cpu, elapsed);
    TarvelBasicNode::IdentifyEndOfPerformanceStep(7, 1, "all %s", cpu, elapsed);
    TarvelBasicNode::IdentifyEndOfPerformanceStep(-1, 1, nullptr, cpu, elapsed);
    std::string out = testing::internal::GetCapturedStdout();
    std::regex expected(" PERFO : load : CPU [0-9]+\\.[0-9]{6} : Ellapse [0-9]+\\.[0-9]{6}\n"
                        " PERFO : Counter 2 : CPU [0-9]+\\.[0-9]{6} : Ellapse [0-9]+\\.[0-9]{6}\n"
                        " PERFO : Global all %s : CPU [0-9]+\\.[0-9]{6} : Ellapse [0-9]+\\.[0-9]{6}\n"
                        " PERFO : Global : CPU [0-9]+\\.[0-9]{6} : Ellapse [0-9]+\\.[0-9]{6}\n");
    EXPECT_TRUE(std::regex_match(out, expected)) << out;

    EXPECT_EQ(TarvelBasicNode::StopPerformanceMonitoring(), 0);
    // The timer is gone: reading fails, prints nothing, changes nothing.
    cpu = 12.5;
    elapsed = 13.5;
    testing::internal::CaptureStdout();
    EXPECT_EQ(TarvelBasicNode::IdentifyEndOfPerformanceStep(1, 1, "late", cpu, elapsed), QEL_E_FAIL);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(cpu, 12.5);
    EXPECT_EQ(elapsed, 13.5);
    // A second stop reports 1, which differs from the failure code of a reading without a timer.
    EXPECT_EQ(TarvelBasicNode::StopPerformanceMonitoring(), 1);

    // A restart measures from zero again.
    ASSERT_EQ(TarvelBasicNode::StartPerformanceMonitoring(), 0);
    EXPECT_EQ(TarvelBasicNode::IdentifyEndOfPerformanceStep(1, 0, nullptr, c1, e1), 0);
    // The earlier reading e0 includes the long loop, while this one covers just the moment since
    // the restart.
    EXPECT_LT(e1, e0);
    // Leaves no timer running for tests that follow in the same process.
    EXPECT_EQ(TarvelBasicNode::StopPerformanceMonitoring(), 0);
}
