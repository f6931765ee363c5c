#pragma once

// Prints every skipped test with its reason on one line, also in the brief
// output ctest asks for, so scripts/test can say which tests did not run and why:
//   [  SKIPPED ] ServerTest.TwoConnections: VELMORA_TEST_SERVER is not set ...
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace velmora::test {

class SkipReport : public ::testing::EmptyTestEventListener
{
public:
    void OnTestEnd(const ::testing::TestInfo &info) override
    {
        const ::testing::TestResult *r = info.result();
        if (!r || !r->Skipped()) return;
        std::string why;
        for (int i = 0; i < r->total_part_count(); ++i)
            if (r->GetTestPartResult(i).skipped()) why = r->GetTestPartResult(i).message();
        std::printf("[  SKIPPED ] %s.%s: %s\n", info.test_suite_name(), info.name(),
                    why.empty() ? "(no reason given)" : why.c_str());
        std::fflush(stdout);
    }
};

// After InitGoogleTest.
inline void reportSkips()
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new SkipReport);
}

} // namespace velmora::test
