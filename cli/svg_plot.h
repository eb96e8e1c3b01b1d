// The chart of a run: how long each write call took, and the throughput it
// gave, against the block size, for both test files, with the failed
// blocks marked. A standalone SVG document that a browser opens.
#ifndef CLI_SVG_PLOT_H_
#define CLI_SVG_PLOT_H_

#include <string>
#include <vector>

#include "netwrite/run_tally.h"

namespace cli {

// The whole SVG document, UTF-8. Its title names the test and the kind of
// buffers the blocks were written from.
std::string SvgPlot(
    const std::vector<netwrite::FileTally>& files, netwrite::TestKind test,
    const std::u16string& folder,
    netwrite::BlockBuffers buffers = netwrite::BlockBuffers::kHeap);

// Text as SVG character data: markup characters as references; control
// characters and the raw bytes of a name (U+DC80..U+DCFF) as \xNN, since XML
// cannot hold them; any other lone surrogate as U+FFFD.
std::string XmlText(const std::u16string& text);

}  // namespace cli

#endif  // CLI_SVG_PLOT_H_
