// The summary line that says where a test ran: what the system tells about
// the folder (file system, mount source and options, direct I/O alignment
// or sector sizes, free space), after the files' summary lines.
#ifndef CLI_FOLDER_SUMMARY_H_
#define CLI_FOLDER_SUMMARY_H_

#include <string>

#include "cli/summary_printer.h"
#include "netwrite/system/file_api.h"
#include "netwrite/system/folder_context.h"

namespace cli {

// "Summary: folder on tmpfs (tmpfs, rw,relatime,size=65536k), ... bytes
// free"; names from the mount table widened as the log's text is.
std::u16string FolderSummaryLine(const netwrite::FolderContext& context,
                                 netwrite::FileApi& api);

// {"context": {"folder": ..., "file_system": ..., "mount_source": ...,
// "mount_options": ..., "dio_memory_alignment": ..., "dio_offset_alignment":
// ..., "logical_sector_size": ..., "physical_sector_size": ...,
// "free_bytes": ...}} with null for what the system did not tell.
std::string FolderContextJson(const netwrite::FolderContext& context,
                              netwrite::FileApi& api,
                              const std::u16string& folder);

// Asks the system about the folder given as the path text.
netwrite::FolderContext DescribeGivenFolder(netwrite::FileApi& api,
                                            const std::u16string& folder);

// Prints the line (or, in the JSON form, the object) of what the system
// told about the folder given as the path text.
void PrintFolderContext(SummaryPrinter& printer, netwrite::FileApi& api,
                        const std::u16string& folder,
                        const netwrite::FolderContext& context);

}  // namespace cli

#endif  // CLI_FOLDER_SUMMARY_H_
