// The read-back: verify's and check's second half. The file is read from
// its start to its end in reads of one buffer's size, past this machine's
// cache where the file was opened so, and what came is compared unit by
// unit with what a stamped run wrote.
#ifndef NETWRITE_READ_BACK_H_
#define NETWRITE_READ_BACK_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "netwrite/run_events.h"
#include "netwrite/stamped_units.h"
#include "netwrite/system/file_api.h"

namespace netwrite {

// Whatever takes a read's bytes, in order.
using ReadBytesTaker = std::function<void(const std::byte*, std::size_t)>;

// Reads the file open on `handle` to its end in reads of `buffer`'s size,
// handing each read's bytes to `take`, and stops at a failed read. A file
// that keeps growing is not read forever: once `limit` bytes have come, no
// further read is made. The reads alone are timed.
ReadBackDone ReadToEnd(FileApi& api, FileHandle handle,
                       const AlignedBlock& buffer, std::int64_t limit,
                       const ReadBytesTaker& take);

// The bytes a read-back reads at the most: one buffer beyond what was
// written is enough to tell that the file is longer.
std::int64_t ReadBackLimit();

// The size of the open file as the system tells it, if it does.
std::optional<std::int64_t> SizeOf(FileApi& api, FileHandle handle);

// What the comparison found once the read-back ended: the bytes beyond
// what was written count from the file's size (`size`, when the system told
// it), also those that were not read; after a failed read the rest of the
// file is unknown, not missing, and only what was read is judged.
ReadBackCompared Compare(ReadBackChecker& checker, const ReadBackDone& done,
                         std::optional<std::int64_t> size,
                         std::int64_t written_size);

}  // namespace netwrite

#endif  // NETWRITE_READ_BACK_H_
