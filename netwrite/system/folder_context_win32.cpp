// What Windows tells about a folder: the file system's name and the sector
// sizes of its volume (FileStorageInfo, Windows 8 and later), both asked of
// a handle to the folder itself, and the free space. Windows has no mount
// options to show.
//
// The volume's root is never looked up and never asked by name:
// GetVolumeInformation on a root opens the volume's device to read its
// label (under Wine the raw device, whose first blocks it reads where it
// may, and where it may not it says "Read access denied" on standard
// error), and GetVolumePathName takes no UNC name under Wine, so that a
// share's folders all read as an unknown file system there.
#include <windows.h>

#include <string>

#include "netwrite/system/folder_context.h"

namespace netwrite {
namespace {

// File system names are ASCII ("NTFS", "FAT32", "ReFS").
void AddFileSystem(FolderContext& context, HANDLE folder) {
  wchar_t name[MAX_PATH + 1] = {};
  if (!::GetVolumeInformationByHandleW(folder, nullptr, 0, nullptr, nullptr,
                                       nullptr, name, MAX_PATH + 1)) {
    return;
  }
  std::string narrow;
  for (const wchar_t* c = name; *c != L'\0'; ++c) {
    narrow += *c < 0x80 ? static_cast<char>(*c) : '?';
  }
  context.file_system = narrow;
}

void AddSectorSizes(FolderContext& context, HANDLE folder) {
  FILE_STORAGE_INFO info{};
  if (::GetFileInformationByHandleEx(folder, FileStorageInfo, &info,
                                     sizeof info)) {
    context.logical_sector_size = info.LogicalBytesPerSector;
    context.physical_sector_size = info.PhysicalBytesPerSectorForPerformance;
  }
}

// A volume whose total size is 0 tells nothing about its space.
void AddFreeSpace(FolderContext& context, const std::string& path) {
  ULARGE_INTEGER available{};
  ULARGE_INTEGER total{};
  if (::GetDiskFreeSpaceExA(path.c_str(), &available, &total, nullptr) &&
      total.QuadPart != 0) {
    context.free_bytes = available.QuadPart;
  }
}

}  // namespace

FolderContext DescribeFolder(FileApi& api, const std::string& network_path) {
  FolderContext context;
  const std::optional<std::string> path = api.SystemFolderPath(network_path);
  if (!path) return context;
  const HANDLE folder = ::CreateFileA(
      path->c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder != INVALID_HANDLE_VALUE) {
    AddFileSystem(context, folder);
    AddSectorSizes(context, folder);
    ::CloseHandle(folder);
  }
  AddFreeSpace(context, *path);
  return context;
}

}  // namespace netwrite
