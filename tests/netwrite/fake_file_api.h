// An in-memory file layer whose every call can be made to fail, for the
// failures that no real folder produces on demand. Like the systems' layers
// it keeps an open test file from every other opening: a creation or an
// unshared open of a file that a handle holds fails with held_code, and only
// the held read-back joins the writer of a held creation.
#ifndef TESTS_NETWRITE_FAKE_FILE_API_H_
#define TESTS_NETWRITE_FAKE_FILE_API_H_

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "netwrite/system/file_api.h"

namespace netwrite_test {

class FakeFileApi : public netwrite::FileApi {
 public:
  struct File {
    std::int64_t size = 0;
    std::int64_t position = 0;
    // The bytes themselves, kept only when keep_data is set.
    std::vector<std::byte> data;
  };

  // Hooks that replace the in-memory behaviour of one kind of call. A hook
  // that returns std::nullopt lets the call go through as usual.
  std::function<std::optional<netwrite::OpenResult>(const std::string& name,
                                                    bool no_buffering)>
      on_create;
  // May throw, to model a write routine that raises.
  std::function<std::optional<netwrite::WriteResult>(std::int32_t n)> on_write;
  std::function<std::optional<netwrite::OpenResult>(const std::string& name)>
      on_open_read;
  std::function<std::optional<netwrite::SizeResult>()> on_size;
  // Given the name of the file whose handle is closed.
  std::function<std::optional<netwrite::StepResult>(const std::string& name)>
      on_close;
  // May throw std::bad_alloc.
  std::function<void(std::int32_t n)> on_allocate;
  std::function<std::optional<netwrite::StepResult>()> on_flush;
  std::function<std::optional<netwrite::ReadBackResult>(
      const std::string& name)>
      on_open_read_back;
  // Called with the count asked for; may return a smaller count to read.
  std::function<std::optional<netwrite::ReadResult>(std::int32_t n)> on_read;

  netwrite::OpenResult CreateTestFile(const std::string& name,
                                      bool no_buffering) override {
    calls.push_back("create " + name + (no_buffering ? " unbuffered" : ""));
    return Create(name, no_buffering);
  }

  netwrite::OpenResult CreateHeldTestFile(const std::string& name,
                                          bool no_buffering) override {
    calls.push_back("create held " + name +
                    (no_buffering ? " unbuffered" : ""));
    return Create(name, no_buffering);
  }

  netwrite::WriteResult Write(netwrite::FileHandle handle,
                              const std::byte* buffer,
                              std::int32_t n) override {
    calls.push_back("write " + std::to_string(n));
    written_from.push_back(reinterpret_cast<std::uintptr_t>(buffer));
    if (check_buffers) CheckZeroed(buffer, n);
    File& file = files.at(open_files.at(handle));
    if (on_write) {
      if (auto result = on_write(n)) {
        if (result->count > 0) Store(file, buffer, result->count);
        return *result;
      }
    }
    Store(file, buffer, n);
    return {n, 0};
  }

  void Rewind(netwrite::FileHandle handle) override {
    calls.push_back("rewind");
    files.at(open_files.at(handle)).position = 0;
  }

  // The handle is gone also when the close fails, as on both systems.
  netwrite::StepResult Close(netwrite::FileHandle handle) override {
    calls.push_back("close");
    const auto node = open_files.extract(handle);
    if (on_close && node) {
      if (auto result = on_close(node.mapped())) return *result;
    }
    return {true, 0};
  }

  netwrite::StepResult Flush(netwrite::FileHandle handle) override {
    calls.push_back("flush");
    files.at(open_files.at(handle));  // a handle that is not open throws
    if (on_flush) {
      if (auto result = on_flush()) return *result;
    }
    return {true, 0};
  }

  netwrite::ReadBackResult OpenReadBack(const std::string& name) override {
    calls.push_back("open read-back " + name);
    if (IsHeld(name)) return {netwrite::kInvalidHandle, held_code, false};
    return ReadBackOpening(name);
  }

  // Never refused for another opening: the check shares every access.
  netwrite::ReadBackResult OpenToCheck(const std::string& name) override {
    calls.push_back("open to check " + name);
    return ReadBackOpening(name);
  }

  netwrite::ReadBackResult OpenHeldReadBack(
      const std::string& name, netwrite::FileHandle writer) override {
    calls.push_back("open held read-back " + name);
    if (open_files.count(writer) == 0) {
      return {netwrite::kInvalidHandle, 6, false};  // ERROR_INVALID_HANDLE
    }
    return ReadBackOpening(name);
  }

  netwrite::ReadResult Read(netwrite::FileHandle handle, std::byte* buffer,
                            std::int32_t n) override {
    calls.push_back("read " + std::to_string(n));
    File& file = files.at(open_files.at(handle));
    std::int32_t wanted = n;
    if (on_read) {
      if (auto result = on_read(n)) {
        if (result->count < 0) return *result;
        wanted = std::min(n, result->count);
      }
    }
    const std::int64_t left = std::max<std::int64_t>(
        0, static_cast<std::int64_t>(file.data.size()) - file.position);
    const auto count =
        static_cast<std::int32_t>(std::min<std::int64_t>(wanted, left));
    if (count > 0) {
      std::memcpy(buffer, file.data.data() + file.position,
                  static_cast<std::size_t>(count));
    }
    file.position += count;
    return {count, 0};
  }

  netwrite::OpenResult OpenExclusiveRead(const std::string& name) override {
    calls.push_back("open " + name);
    if (on_open_read) {
      if (auto result = on_open_read(name)) return *result;
    }
    if (files.count(name) == 0) return {netwrite::kInvalidHandle, 2};
    if (IsHeld(name)) return {netwrite::kInvalidHandle, held_code};
    return Open(name);
  }

  netwrite::SizeResult FileSize(netwrite::FileHandle handle) override {
    if (on_size) {
      if (auto result = on_size()) return *result;
    }
    return {true, files.at(open_files.at(handle)).size, 0};
  }

  std::optional<std::uint32_t> DirectIoMemoryAlignment(
      netwrite::FileHandle handle) override {
    files.at(open_files.at(handle));  // a handle that is not open throws
    return dio_memory_alignment;
  }

  std::int32_t LastError() override { return last_error; }

  std::string RawSystemMessage(std::int32_t code) override {
    const auto found = messages.find(code);
    return found == messages.end() ? std::string() : found->second;
  }

  // Names that do not start at a root are completed with a current folder.
  std::string FullPathName(const std::string& name) override {
    if (!name.empty() && name[0] == '\\') return "C:" + name;
    return "C:\\work\\" + name;
  }

  // ASCII passes; U+30BD becomes the double-byte 0x83 0x5C, whose second
  // byte is a backslash, as in some East Asian code pages; anything else "?".
  std::string Narrow(std::u16string_view text) override {
    std::string out;
    for (const char16_t c : text) {
      if (c < 0x80) {
        out += static_cast<char>(c);
      } else if (c == 0x30BD) {
        out += "\x83\x5C";
      } else {
        out += '?';
      }
    }
    return out;
  }

  std::u16string Widen(std::string_view text) override {
    std::u16string out;
    for (const char c : text) out += static_cast<unsigned char>(c);
    return out;
  }

  // Noted, not waited for.
  void Wait(std::chrono::milliseconds duration) override {
    calls.push_back("wait " + std::to_string(duration.count()) + " ms");
  }

  std::unique_ptr<std::byte[]> AllocateBlock(std::int32_t n) override {
    if (on_allocate) on_allocate(n);
    return FileApi::AllocateBlock(n);
  }

  // Adds `bytes` of text to the end of a kept file, as a share that never
  // emptied a longer, older file.
  void Lengthen(const std::string& name, std::size_t bytes) {
    File& file = files[name];
    file.data.resize(file.data.size() + bytes, std::byte{'x'});
    file.size = static_cast<std::int64_t>(file.data.size());
  }

  std::map<std::string, File> files;
  std::map<netwrite::FileHandle, std::string> open_files;
  std::vector<std::string> calls;
  std::map<std::int32_t, std::string> messages = {
      {2, "The system cannot find the file specified.\r\n"},
      {5, "Access is denied.\r\n"},
      {32,
       "The process cannot access the file because it is being used by "
       "another process.\r\n"},
      {112, "There is not enough space on the disk.\r\n"},
      {16, "Device or resource busy"},
  };
  // The code the system's layer gives for a file that another opening
  // holds, as IsHeldElsewhere knows it.
#ifdef _WIN32
  std::int32_t held_code = 32;  // ERROR_SHARING_VIOLATION
#else
  std::int32_t held_code = 16;  // EBUSY
#endif
  // Whether read-back openings bypass the cache.
  bool uncached_read_back = true;
  std::int32_t last_error = 0;
  // What DirectIoMemoryAlignment answers for every file.
  std::optional<std::uint32_t> dio_memory_alignment;
  // The address of each write's buffer, in order.
  std::vector<std::uintptr_t> written_from;
  bool saw_unzeroed_buffer = false;
  bool check_buffers = true;
  // Whether written bytes are kept, for the tests that read them back.
  bool keep_data = false;

  // The read-back's opening of a file that is there, as both opening calls
  // make it.
  netwrite::ReadBackResult ReadBackOpening(const std::string& name) {
    if (on_open_read_back) {
      if (auto result = on_open_read_back(name)) return *result;
    }
    if (files.count(name) == 0) return {netwrite::kInvalidHandle, 2, false};
    files[name].position = 0;  // a new opening reads from the start
    return {Open(name).handle, 0, uncached_read_back};
  }

 private:
  // Whether a handle holds the file open.
  bool IsHeld(const std::string& name) const {
    return std::any_of(
        open_files.begin(), open_files.end(),
        [&name](const auto& open) { return open.second == name; });
  }

  netwrite::OpenResult Create(const std::string& name, bool no_buffering) {
    if (on_create) {
      if (auto result = on_create(name, no_buffering)) return *result;
    }
    if (IsHeld(name)) return {netwrite::kInvalidHandle, held_code};
    files[name] = File();
    return Open(name);
  }

  netwrite::OpenResult Open(const std::string& name) {
    const netwrite::FileHandle handle = next_handle_++;
    open_files[handle] = name;
    return {handle, 0};
  }

  void Store(File& file, const std::byte* buffer, std::int64_t n) {
    if (keep_data) {
      const auto end = static_cast<std::size_t>(file.position + n);
      if (file.data.size() < end) file.data.resize(end);
      std::memcpy(file.data.data() + file.position, buffer,
                  static_cast<std::size_t>(n));
    }
    file.position += n;
    if (file.position > file.size) file.size = file.position;
  }

  // Small blocks come from reused heap memory, where leftovers would show;
  // large ones are sampled to keep a full limit run quick.
  void CheckZeroed(const std::byte* buffer, std::int32_t n) {
    const std::int32_t step = n <= 131072 ? 1 : 4093;
    for (std::int32_t i = 0; i < n; i += step) {
      if (buffer[i] != std::byte{0}) saw_unzeroed_buffer = true;
    }
  }

  netwrite::FileHandle next_handle_ = 100;
};

}  // namespace netwrite_test

#endif  // TESTS_NETWRITE_FAKE_FILE_API_H_
