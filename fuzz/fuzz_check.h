// A property that every input must keep; a broken one ends the run as a
// crash, so that libFuzzer keeps the input that broke it.
#ifndef FUZZ_FUZZ_CHECK_H_
#define FUZZ_FUZZ_CHECK_H_

#include <cstdio>
#include <cstdlib>

namespace zel_fuzz {

inline void Check(bool kept, const char* property) {
  if (kept) return;
  std::fprintf(stderr, "property broken: %s\n", property);
  std::abort();
}

}  // namespace zel_fuzz

#endif  // FUZZ_FUZZ_CHECK_H_
