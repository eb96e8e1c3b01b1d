#include "cli/folder_summary.h"

#include "cli/json_fields.h"
#include "netwrite/run_steps.h"

namespace cli {
namespace {

std::string JsonName(netwrite::FileApi& api,
                     const std::optional<std::string>& name) {
  return name ? JsonText(api.Widen(*name)) : std::string("null");
}

}  // namespace

std::u16string FolderSummaryLine(const netwrite::FolderContext& context,
                                 netwrite::FileApi& api) {
  return u"Summary: " + api.Widen(netwrite::FolderContextText(context));
}

std::string FolderContextJson(const netwrite::FolderContext& context,
                              netwrite::FileApi& api,
                              const std::u16string& folder) {
  std::string json = "{\"context\": {\"folder\": " + JsonText(folder);
  json += JsonField("file_system", JsonName(api, context.file_system));
  json += JsonField("mount_source", JsonName(api, context.mount_source));
  json += JsonField("mount_options", JsonName(api, context.mount_options));
  json += JsonField("dio_memory_alignment",
                    JsonNumber(context.dio_memory_alignment));
  json += JsonField("dio_offset_alignment",
                    JsonNumber(context.dio_offset_alignment));
  json +=
      JsonField("logical_sector_size", JsonNumber(context.logical_sector_size));
  json += JsonField("physical_sector_size",
                    JsonNumber(context.physical_sector_size));
  json += JsonField("free_bytes", JsonNumber(context.free_bytes));
  return json + "}}";
}

netwrite::FolderContext DescribeFolder(netwrite::FileApi& api,
                                       const std::u16string& folder) {
  return netwrite::DescribeFolder(api, netwrite::NetworkPath(api, folder));
}

void PrintFolderContext(SummaryPrinter& printer, netwrite::FileApi& api,
                        const std::u16string& folder,
                        const netwrite::FolderContext& context) {
  printer.AddSummary(FolderSummaryLine(context, api), false,
                     FolderContextJson(context, api, folder));
}

}  // namespace cli
