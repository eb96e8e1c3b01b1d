#include "netwrite/system/folder_context.h"

namespace netwrite {
namespace {

std::string Or(const std::optional<std::string>& text) {
  return text ? *text : std::string("unknown");
}

template <typename Number>
std::string Or(const std::optional<Number>& number) {
  return number ? std::to_string(*number) : std::string("unknown");
}

}  // namespace

std::optional<std::uint32_t> BufferAddressAlignment(
    const FolderContext& context) {
  if (context.dio_memory_alignment) return context.dio_memory_alignment;
  if (context.physical_sector_size) return context.physical_sector_size;
  return context.logical_sector_size;
}

std::optional<std::uint32_t> BlockSizeAlignment(const FolderContext& context) {
  if (context.dio_offset_alignment) return context.dio_offset_alignment;
  return context.logical_sector_size;
}

std::string FolderContextText(const FolderContext& context) {
  std::string text = "folder on " + Or(context.file_system);
  if (context.mount_source || context.mount_options) {
    text += " (" + Or(context.mount_source) + ", " + Or(context.mount_options) +
            ")";
  }
  if (context.dio_offset_alignment || context.dio_memory_alignment) {
    text += ", direct I/O alignment " + Or(context.dio_offset_alignment) +
            " bytes (memory " + Or(context.dio_memory_alignment) + ")";
  }
  if (context.logical_sector_size || context.physical_sector_size) {
    text += ", sectors " + Or(context.logical_sector_size) +
            " bytes (physical " + Or(context.physical_sector_size) + ")";
  }
  text += context.free_bytes
              ? ", " + std::to_string(*context.free_bytes) + " bytes free"
              : std::string(", free space unknown");
  return text;
}

}  // namespace netwrite
