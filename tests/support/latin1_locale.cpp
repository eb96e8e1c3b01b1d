#include "tests/support/latin1_locale.h"

#include "tests/support/child_process.h"

namespace zel_test {

bool BuildLatin1Locale(const std::string& folder, const std::string& name) {
  return Run({"localedef", "-i", "en_US", "-f", "ISO-8859-1",
              folder + "/" + name})
             .ExitCode() == 0;
}

}  // namespace zel_test
