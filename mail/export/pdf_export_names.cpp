/*
 * Derives export file names and folders. A subject becomes a run-unique stem, placed under the
 * destination and, unless flat, the folder layout. Folder filters are matched as path prefixes.
 * Uniqueness lives in one UsedMessageNames per run, shared by every folder, so the same subject in
 * two folders still gets a suffix.
 */
#include "mail/export/pdf_export_names.h"

#include "mail/export/export_layout.h"
#include "mail/export/export_names.h"
#include "mail/export/pdf_export_options.h"
#include "platform/output_folder.h"
#include "platform/text.h"

namespace brantic {
namespace {

wchar_t FoldForMatch(wchar_t c) {
  if (c == L'\\') return L'/';
  if (c >= L'A' && c <= L'Z') return static_cast<wchar_t>(c + (L'a' - L'A'));
  return c;
}

const wchar_t* ExtensionOf(std::int32_t outputFormat) {
  if (outputFormat == kHtmlOutput) return L".html";
  if (outputFormat == kTextOutput) return L".txt";
  return L".pdf";
}

}  // namespace

std::wstring MakeUniqueMessageName(std::wstring_view subject, UsedMessageNames& used) {
  const std::wstring base = SanitizeFileName(subject);
  std::wstring name = base;
  if (base.empty()) {
    do {
      // The counter skips names a subject already took. For example, with "email1" taken by a
      // subject, the next empty subject becomes "email2".
      name = L"email" + std::to_wstring(++used.emailCounter);
    } while (used.names.count(name) != 0);
  } else {
    // Example: a third "Hi" tries "Hi_2", finds it used, and takes "Hi_3".
    for (int suffix = 2; used.names.count(name) != 0; ++suffix) name = base + L"_" + std::to_wstring(suffix);
  }
  used.names.insert(name);
  return name;
}

std::filesystem::path BuildPdfOutputPath(const std::string& subject, std::wstring_view folderPath,
                                         const std::filesystem::path& destination, std::int32_t outputFormat,
                                         UsedMessageNames& used, bool flatOutput,
                                         platform::FolderFault* folderFault) {
  std::filesystem::path folder = destination;
  if (!flatOutput && !folderPath.empty()) folder /= BuildFolderLayoutPath(folderPath);
  // The folder is made even for flat output. The name is still chosen and recorded when making the
  // folder fails.
  const platform::FolderFault fault = platform::MakeFolder(folder);
  if (folderFault) *folderFault = fault;
  return folder / platform::WideToUtf8(MakeUniqueMessageName(platform::Utf8ToWide(subject), used) +
                                       ExtensionOf(outputFormat));
}

bool FolderPathMatches(std::wstring_view folderPath, const std::vector<std::wstring>& entries) {
  for (const std::wstring& entry : entries) {
    if (entry.size() > folderPath.size()) continue;
    bool prefix = true;
    for (std::size_t i = 0; i < entry.size() && prefix; ++i) {
      prefix = FoldForMatch(entry[i]) == FoldForMatch(folderPath[i]);
    }
    // The character after the prefix is folded too, so a backslash also counts as the boundary.
    // Entry "Inbox" matches "inbox\Sub" but not "Inboxes".
    if (prefix && (folderPath.size() == entry.size() || FoldForMatch(folderPath[entry.size()]) == L'/')) return true;
  }
  return false;
}

bool HasNonAscii(std::wstring_view text) {
  for (const wchar_t c : text) {
    if (static_cast<std::uint32_t>(c) >= 128) return true;
  }
  return false;
}

bool PathHasNonAscii(const std::filesystem::path& path) {
  for (const char c : path.native()) {
    if (static_cast<unsigned char>(c) >= 128) return true;
  }
  return false;
}

}  // namespace brantic
