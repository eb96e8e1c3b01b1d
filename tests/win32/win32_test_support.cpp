#include "tests/win32/win32_test_support.h"

#include <cstdio>
#include <stdexcept>

#include "netwrite/log_lines.h"

namespace win32_test {

void PrintTo(const Line& line, std::ostream* out) {
  *out << (line.indented ? "[indented" : "[")
       << (line.error ? " error] " : "] ") << '"';
  for (const char16_t c : line.text) {
    if (c >= 0x20 && c < 0x7F) {
      *out << static_cast<char>(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x",
                    static_cast<unsigned>(c));
      *out << escaped;
    }
  }
  *out << '"';
}

std::vector<Line> LinesOf(netwrite::FileApi& api,
                          const zel_test::ExpectedLog& log) {
  std::vector<Line> lines;
  for (const zel_test::LogLine& line : log.lines()) {
    lines.push_back({api.Widen(line.text), line.indented, line.error});
  }
  return lines;
}

std::string ErrorText(netwrite::FileApi& api, std::int32_t code) {
  return "Error " + std::to_string(code) + ": " +
         netwrite::SystemMessageText(api, code);
}

bool IsTrimmedSystemText(const std::string& text) {
  if (text.empty()) return false;
  const auto last = static_cast<unsigned char>(text.back());
  return last > 0x20 && last != '.';
}

std::optional<std::int64_t> SizeOfFile(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) {
    return std::nullopt;
  }
  return (static_cast<std::int64_t>(data.nFileSizeHigh) << 32) |
         data.nFileSizeLow;
}

void MakeFileOfSize(const std::string& path, std::int64_t size) {
  const HANDLE file =
      ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    throw std::runtime_error("cannot create " + path);
  }
  LARGE_INTEGER end;
  end.QuadPart = size;
  const bool sized = ::SetFilePointerEx(file, end, nullptr, FILE_BEGIN) &&
                     ::SetEndOfFile(file);
  ::CloseHandle(file);
  if (!sized) throw std::runtime_error("cannot size " + path);
}

void RemoveFolder(const std::string& folder) {
  WIN32_FIND_DATAA found;
  const HANDLE search = ::FindFirstFileA((folder + "\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        ::DeleteFileA((folder + "\\" + found.cFileName).c_str());
      }
    } while (::FindNextFileA(search, &found));
    ::FindClose(search);
  }
  ::RemoveDirectoryA(folder.c_str());
}

TempFolder::TempFolder() {
  char temp[MAX_PATH + 1];
  const DWORD n = ::GetTempPathA(sizeof temp, temp);
  if (n == 0 || n > MAX_PATH) throw std::runtime_error("no temporary folder");
  // Unique within the machine: the process id and a counter of this process.
  static int counter = 0;
  path_ = std::string(temp, n) + "zelnet-" +
          std::to_string(::GetCurrentProcessId()) + "-" +
          std::to_string(++counter);
  if (!::CreateDirectoryA(path_.c_str(), nullptr)) {
    throw std::runtime_error("cannot create " + path_);
  }
}

TempFolder::~TempFolder() { RemoveFolder(path_); }

std::string WineVersion() {
  using GetVersion = const char*(CDECL*)();
  const HMODULE ntdll = ::GetModuleHandleA("ntdll.dll");
  const auto wine_get_version = reinterpret_cast<GetVersion>(
      reinterpret_cast<void*>(::GetProcAddress(ntdll, "wine_get_version")));
  return wine_get_version ? wine_get_version() : "";
}

std::string WinePrefixFolder() {
  char unix_path[MAX_PATH];
  const DWORD n =
      ::GetEnvironmentVariableA("WINEPREFIX", unix_path, sizeof unix_path);
  if (n == 0 || n >= sizeof unix_path) return "";
  // Wine's own converter from a Unix name to a Windows one.
  using DosName = WCHAR*(CDECL*)(const char*);
  const auto dos_name =
      reinterpret_cast<DosName>(reinterpret_cast<void*>(::GetProcAddress(
          ::GetModuleHandleA("kernel32.dll"), "wine_get_dos_file_name")));
  if (!dos_name) return "";
  WCHAR* wide = dos_name(unix_path);
  if (!wide) return "";
  char narrow[MAX_PATH * 2];
  const int size = ::WideCharToMultiByte(CP_THREAD_ACP, 0, wide, -1, narrow,
                                         sizeof narrow, nullptr, nullptr);
  ::HeapFree(::GetProcessHeap(), 0, wide);
  return size > 1 ? std::string(narrow, size - 1) : "";
}

}  // namespace win32_test
