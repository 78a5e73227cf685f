/*
 * Gives service tests a way to capture printed output, to locate the first mismatch between two
 * long texts, and to call the static report service through an object. The forwarding object has
 * no data of its own: every call reaches the service's static state, so two such objects work on
 * one and the same model. Because that state and the trace mask outlive a single test, the fixture
 * saves the mask, closes the model before and after the test body, and puts the mask back last.
 */
#ifndef TARVEL_TEST_SERVICE_SUPPORT_H
#define TARVEL_TEST_SERVICE_SUPPORT_H

#include <TarvelModel/TarvelModel.h>

#include <gtest/gtest.h>

#include <string>

// Standard output written while f runs.
template <typename F>
std::string Captured(F f)
{
    // Only one capture of standard output can be active at a time, so f must not call Captured
    // itself. It also has to return normally, since the capture ends only when the text is fetched
    // below.
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}

// Where two texts part, with some of each around it.
inline std::string FirstDifference(const std::string& a, const std::string& b)
{
    std::size_t at = 0;
    // When one text is a prefix of the other, or both are equal, the loop stops at the end of the
    // shorter one, so at never exceeds either size.
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    // Starts up to 120 bytes before the difference: at 300 gives 180, and the 240 bytes shown put
    // the difference in the middle, while at 50 gives 0 instead of wrapping below zero. As from is
    // never beyond at, both substr calls stay in range.
    const std::size_t from = at > 120 ? at - 120 : 0;
    return "offset " + std::to_string(at) + ":\n  " + a.substr(from, 240) + "\n  " + b.substr(from, 240);
}

// The static facade as an object, so that one test body can drive the facade
// and a TarvelReportRecorder alike (the members the tests use).
struct FacadeCalls
{
    using S = TarvelReportService;
    static constexpr const char* cClassName = "TarvelReportService";
    long InitTarvelModel() { return S::InitTarvelModel(); }
    long CloseTarvelModel() { return S::CloseTarvelModel(); }
    long DumpTarvelModel() { return S::DumpTarvelModel(); }
    long LoadReport(const QelUnicodeString& file, QelUnicodeString& message) { return S::LoadReport(file, message); }
    long CreateExecution(const QelUnicodeString& name, TarvelExecution*& e) { return S::CreateExecution(name, e); }
    long SetExecutionAsCurrent(TarvelExecution* e) { return S::SetExecutionAsCurrent(e); }
    long CreateEngine(TarvelExecution* e, const QelUnicodeString& name, TarvelEngine*& engine)
    {
        return S::CreateEngine(e, name, engine);
    }
    long CreateObject(TarvelNode::TarvelObjectType type, const QelString& oid, TarvelObject*& o, TarvelClassObject* c)
    {
        return S::CreateObject(type, oid, o, c);
    }
    long CreateObjectClass(TarvelNode::TarvelObjectType type, const QelUnicodeString& name, TarvelClassObject*& c,
                           TarvelDataSource* source)
    {
        return S::CreateObjectClass(type, name, c, source);
    }
    long CreateAttributeClass(TarvelClassObject* c, const QelUnicodeString& name, int kind, TarvelClassAttribute*& a)
    {
        return S::CreateAttributeClass(c, name, kind, a);
    }
    long CreateAttribute(TarvelNode* father, const QelUnicodeString& name, int kind, const QelUnicodeString& value,
                         int setValue, TarvelAttribute*& a)
    {
        return S::CreateAttribute(father, name, kind, value, setValue, a);
    }
    // The third argument selects this overload: a list of values comes without a kind, a single
    // value with one.
    long CreateAttribute(TarvelNode* father, const QelUnicodeString& name, const QelListValQelUnicodeString& values,
                         int setValue, TarvelAttribute*& a)
    {
        return S::CreateAttribute(father, name, values, setValue, a);
    }
    long CreateMetric(TarvelNode* father, const QelUnicodeString& name, int kind, const QelUnicodeString& value,
                      int setValue, TarvelMetric*& m)
    {
        return S::CreateMetric(father, name, kind, value, setValue, m);
    }
    // Without a value there is no setValue flag either; four arguments instead of six select this
    // form.
    long CreateMetric(TarvelNode* father, const QelUnicodeString& name, int kind, TarvelMetric*& m)
    {
        return S::CreateMetric(father, name, kind, m);
    }
    long CreateNotification(TarvelNode* father, int severity, const QelUnicodeString& name,
                            const QelUnicodeString& message, TarvelNotification*& n)
    {
        return S::CreateNotification(father, severity, name, message, n);
    }
    long CreateOption(TarvelExecution* e, const QelUnicodeString& group, const QelUnicodeString& key, int kind,
                      const QelUnicodeString& defaultValue, const QelUnicodeString& value, int setValue, int locked,
                      TarvelOption*& o)
    {
        return S::CreateOption(e, group, key, kind, defaultValue, value, setValue, locked, o);
    }
    // Group and key have the same type, so only the argument count tells the two forms apart:
    // eight here, nine with a group.
    long CreateOption(TarvelExecution* e, const QelUnicodeString& key, int kind, const QelUnicodeString& defaultValue,
                      const QelUnicodeString& value, int setValue, int locked, TarvelOption*& o)
    {
        return S::CreateOption(e, key, kind, defaultValue, value, setValue, locked, o);
    }
    long SearchByOid(int type, const QelString& oid, QelListPtrTarvelNode& found)
    {
        return S::SearchByOid(type, oid, found);
    }
    long SaveReport(const QelUnicodeString& file, const QelUnicodeString& sheet, int filter, int format)
    {
        return S::SaveReport(file, sheet, filter, format);
    }
    long SaveReport(const QelUnicodeString& file, int filter, int format) { return S::SaveReport(file, filter, format); }
    // This and the two getters below read the static pointers at each call, so fetch them again
    // after the model is closed or rebuilt.
    TarvelNode* GetRoot() const { return S::_xTarvelModelRoot; }
    TarvelSet* GetObjectSet() const { return S::_xObjectSet; }
    TarvelDataSource* GetDefaultDataSource() const { return S::_xDefaultDataSource; }
};

// Every test starts and ends without a model and with the trace mask it
// found; the service trace is off unless a test turns it on.
class ServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The mask must be saved before it is cleared, and cleared before the close, so that
        // closing a leftover model runs with tracing off. The result of the close is not checked.
        // A derived fixture that overrides SetUp has to call this one, or TearDown restores 0.
        _mask = TarvelBasicNode::nDebugMask;
        TarvelBasicNode::nDebugMask = 0;
        TarvelReportService::CloseTarvelModel();
    }
    void TearDown() override
    {
        // A test may end with tracing still on, so the mask is cleared again before the close; the
        // saved value returns only once the model is closed.
        TarvelBasicNode::nDebugMask = 0;
        TarvelReportService::CloseTarvelModel();
        TarvelBasicNode::nDebugMask = _mask;
    }
    static void TraceOn()
    {
        // Replaces the whole mask instead of adding a bit, so other trace bits are off as well.
        TarvelBasicNode::nDebugMask = 0x40;
    }
    static void TraceOff()
    {
        // Sets 0, not the mask found at the start; that one comes back in TearDown.
        TarvelBasicNode::nDebugMask = 0;
    }
    // A model with one current execution "Run".
    static TarvelExecution* ModelWithExecution()
    {
        // Starts as null, so a creation that fails without assigning it hands null to the test.
        // The checks are EXPECT because ASSERT cannot be used in a function that returns a value;
        // after a failure the code therefore runs on.
        TarvelExecution* execution = nullptr;
        EXPECT_EQ(TarvelReportService::InitTarvelModel(), 0);
        EXPECT_EQ(TarvelReportService::CreateExecution("Run", execution), 0);
        return execution;
    }

private:
    int _mask = 0;
};

#endif
