#include "netwrite/read_back.h"

#include <algorithm>
#include <chrono>

#include "netwrite/run_steps.h"
#include "netwrite/stamp_run.h"

namespace netwrite {

ReadBackDone ReadToEnd(FileApi& api, FileHandle handle,
                       const AlignedBlock& buffer, std::int64_t limit,
                       const ReadBytesTaker& take) {
  ReadBackDone done;
  const auto n = static_cast<std::int32_t>(buffer.size());
  const auto start = std::chrono::steady_clock::now();
  while (done.bytes_read < limit) {
    const ReadResult got = api.Read(handle, buffer.data(), n);
    if (got.count < 0) {
      done.ok = false;
      done.error_code = got.error_code;
      break;
    }
    if (got.count == 0) break;
    take(buffer.data(), static_cast<std::size_t>(got.count));
    done.bytes_read += got.count;
  }
  done.elapsed = Since(start);
  return done;
}

std::int64_t ReadBackLimit() {
  return VerifyWrittenSize() + LargestWriteBlock();
}

std::optional<std::int64_t> SizeOf(FileApi& api, FileHandle handle) {
  if (const SizeResult size = api.FileSize(handle); size.ok) return size.size;
  return std::nullopt;
}

ReadBackCompared Compare(ReadBackChecker& checker, const ReadBackDone& done,
                         std::optional<std::int64_t> size,
                         std::int64_t written_size) {
  if (size) checker.TakeFileSize(*size);
  return ReadBackCompared{written_size,
                          done.ok ? checker.End() : checker.Stop()};
}

}  // namespace netwrite
