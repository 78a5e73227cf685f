/*
 * Checks that the failure codes keep their exact 32-bit patterns and stay negative when widened,
 * and that the two success codes are 0 and 1.
 */
#include <TarvelModel/QelResult.h>

#include <gtest/gtest.h>

#include <cstdint>

// "Negative means failure" must hold whatever integer type an operation
// declares, long (64 bits here) included.
TEST(ResultCode, FailureCodesAreNegativeInEveryWidth)
{
    const struct
    {
        int32_t code;
        uint32_t bits;
    } failures[] = {
        {QEL_E_FAIL, 0x80004005u},
        {QEL_E_NOTIMPL, 0x80004001u},
        {QEL_E_INVALIDARG, 0x80070057u},
        {QEL_E_ACCESSDENIED, 0x80070005u},
        {QEL_E_NOTFOUND, 0x80070002u},
    };
    for (const auto& f : failures)
    {
        SCOPED_TRACE(f.bits);
        EXPECT_EQ(static_cast<uint32_t>(f.code), f.bits);
        int asInt = f.code;
        // The codes must widen as signed values: 0x80004005 taken as unsigned would become
        // 2147500037, and a test for negative would miss it.
        long asLong = f.code;
        long long asLongLong = f.code;
        EXPECT_LT(asInt, 0);
        EXPECT_LT(asLong, 0);
        EXPECT_LT(asLongLong, 0);
    }
    static_assert(QEL_E_FAIL < 0 && static_cast<long>(QEL_E_FAIL) < 0, "failure must stay negative");
    EXPECT_EQ(QEL_S_OK, 0);
    EXPECT_EQ(QEL_S_FALSE, 1);
}
