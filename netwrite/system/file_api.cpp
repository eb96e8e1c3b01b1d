#include "netwrite/system/file_api.h"

#include <cstring>
#include <new>
#include <thread>
#include <utility>

namespace netwrite {

void FileApi::Wait(std::chrono::milliseconds duration) {
  std::this_thread::sleep_for(duration);
}

std::unique_ptr<std::byte[]> FileApi::AllocateBlock(std::int32_t n) {
  // Value-initialised, so zero-filled.
  return std::make_unique<std::byte[]>(static_cast<std::size_t>(n));
}

std::optional<std::uint32_t> FileApi::DirectIoMemoryAlignment(
    FileHandle /*handle*/) {
  return std::nullopt;
}

std::optional<std::string> FileApi::SystemPath(const std::string& name) {
  return name;
}

std::optional<std::string> FileApi::SystemFolderPath(const std::string& name) {
  return name;
}

AlignedBlock FileApi::AllocateAlignedBlock(std::size_t n,
                                           std::size_t alignment) {
  return AlignedBlock(n, alignment);
}

AlignedBlock::AlignedBlock(std::size_t size, std::size_t alignment)
    : size_(size), alignment_(alignment) {
  // At least one byte, so that an empty block still has an address.
  data_ = static_cast<std::byte*>(
      ::operator new (size == 0 ? 1 : size, std::align_val_t{alignment}));
  std::memset(data_, 0, size);
}

AlignedBlock::AlignedBlock(AlignedBlock&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      alignment_(other.alignment_) {}

AlignedBlock& AlignedBlock::operator=(AlignedBlock&& other) noexcept {
  if (this != &other) {
    Release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    alignment_ = other.alignment_;
  }
  return *this;
}

AlignedBlock::~AlignedBlock() { Release(); }

void AlignedBlock::Release() {
  if (data_ == nullptr) return;
  ::operator delete (data_, std::align_val_t{alignment_});
  data_ = nullptr;
}

}  // namespace netwrite
