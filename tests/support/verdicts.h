// Short names for the verdicts the suites check most.
#ifndef TESTS_SUPPORT_VERDICTS_H_
#define TESTS_SUPPORT_VERDICTS_H_

#include "netwrite/run_tally.h"

namespace test_support {

// A verify file whose every byte came back as written, every step clean.
inline bool IsIntact(const netwrite::FileTally& file) {
  return netwrite::FileVerdict(file, netwrite::TestKind::kVerify) ==
         netwrite::Verdict::kIntact;
}

}  // namespace test_support

#endif  // TESTS_SUPPORT_VERDICTS_H_
