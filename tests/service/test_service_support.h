#ifndef TARVEL_TEST_SERVICE_SUPPORT_H
#define TARVEL_TEST_SERVICE_SUPPORT_H

#include <TarvelModel/TarvelModel.h>

#include <gtest/gtest.h>

#include <string>

// Standard output written while f runs.
template <typename F>
std::string Captured(F f)
{
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}

// Every test starts and ends without a model and with the trace mask it
// found; the service trace is off unless a test turns it on.
class ServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        _mask = TarvelBasicNode::nDebugMask;
        TarvelBasicNode::nDebugMask = 0;
        TarvelReportService::CloseTarvelModel();
    }
    void TearDown() override
    {
        TarvelBasicNode::nDebugMask = 0;
        TarvelReportService::CloseTarvelModel();
        TarvelBasicNode::nDebugMask = _mask;
    }
    static void TraceOn()
    {
        TarvelBasicNode::nDebugMask = 0x40;
    }
    static void TraceOff()
    {
        TarvelBasicNode::nDebugMask = 0;
    }
    // A model with one current execution "Run".
    static TarvelExecution* ModelWithExecution()
    {
        TarvelExecution* execution = nullptr;
        EXPECT_EQ(TarvelReportService::InitTarvelModel(), 0);
        EXPECT_EQ(TarvelReportService::CreateExecution("Run", execution), 0);
        return execution;
    }

private:
    int _mask = 0;
};

#endif
