#include "netwrite/file_api.h"

#include <cstring>

namespace netwrite {

std::unique_ptr<std::byte[]> FileApi::AllocateBlock(std::int32_t n) {
  // Value-initialised, so zero-filled.
  return std::make_unique<std::byte[]>(static_cast<std::size_t>(n));
}

}  // namespace netwrite
