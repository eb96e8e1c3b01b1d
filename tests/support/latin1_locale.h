// An ISO-8859-1 locale for the tests that need a character set other than
// UTF-8: few machines have one installed, so a test builds its own.
#ifndef TESTS_SUPPORT_LATIN1_LOCALE_H_
#define TESTS_SUPPORT_LATIN1_LOCALE_H_

#include <string>

namespace zel_test {

// Builds the locale `name` into `folder` with localedef, for LOCPATH to
// name. Whether it was built.
bool BuildLatin1Locale(const std::string& folder, const std::string& name);

}  // namespace zel_test

#endif  // TESTS_SUPPORT_LATIN1_LOCALE_H_
