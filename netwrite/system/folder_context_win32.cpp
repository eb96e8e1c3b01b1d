// What Windows tells about a folder: the file system's name, the sector
// sizes of the volume (FileStorageInfo, Windows 8 and later) and the free
// space. Windows has no mount options to show.
#include <windows.h>

#include <vector>

#include "netwrite/system/folder_context.h"

namespace netwrite {
namespace {

void AddFileSystem(FolderContext& context, const std::string& path) {
  std::vector<char> root(path.size() + MAX_PATH);
  if (!::GetVolumePathNameA(path.c_str(), root.data(),
                            static_cast<DWORD>(root.size()))) {
    return;
  }
  char name[MAX_PATH + 1] = {};
  if (::GetVolumeInformationA(root.data(), nullptr, 0, nullptr, nullptr,
                              nullptr, name, sizeof name)) {
    context.file_system = name;
  }
}

void AddSectorSizes(FolderContext& context, const std::string& path) {
  const HANDLE folder = ::CreateFileA(
      path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return;
  FILE_STORAGE_INFO info{};
  if (::GetFileInformationByHandleEx(folder, FileStorageInfo, &info,
                                     sizeof info)) {
    context.logical_sector_size = info.LogicalBytesPerSector;
    context.physical_sector_size = info.PhysicalBytesPerSectorForPerformance;
  }
  ::CloseHandle(folder);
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

FolderContext DescribeFolder(const std::string& network_path) {
  FolderContext context;
  AddFileSystem(context, network_path);
  AddSectorSizes(context, network_path);
  AddFreeSpace(context, network_path);
  return context;
}

}  // namespace netwrite
