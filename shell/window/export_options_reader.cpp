/*
 * Converts the option controls' raw states and texts into the engine's export options, parsing the
 * typed extensions and the skip-small threshold along the way. Extensions are collected only when
 * Only selected is chosen: the fixed boxes add their sets first, and the typed ones follow.
 */
#include "shell/window/export_options_reader.h"

#include <cwctype>

namespace {

constexpr int32_t kDefaultSkipSmallKb = 20;

bool IsSeparator(wchar_t c) { return c == L'\t' || c == L' ' || c == L',' || c == L';'; }

void AppendAll(std::vector<std::wstring>& list, std::initializer_list<const wchar_t*> items) {
  for (const wchar_t* item : items) list.emplace_back(item);
}

}  // namespace

std::vector<std::wstring> ParseTypedExtensions(std::wstring_view text) {
  std::vector<std::wstring> extensions;
  std::size_t position = 0;
  while (position < text.size()) {
    while (position < text.size() && IsSeparator(text[position])) ++position;
    std::size_t end = position;
    while (end < text.size() && !IsSeparator(text[end])) ++end;
    // Reached only when nothing but separators remained, e.g. trailing blanks, and it ends the
    // loop.
    if (end == position) break;
    std::wstring token(text.substr(position, end - position));
    for (wchar_t& c : token) {
      if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    }
    // A lone dot stays one character long and is dropped by the size check below, while PDF
    // becomes .pdf.
    if (token.front() != L'.') token.insert(token.begin(), L'.');
    if (token.size() > 1) extensions.push_back(std::move(token));
    position = end;
  }
  return extensions;
}

int32_t ParseSkipSmallKb(std::wstring_view text) {
  std::size_t position = 0;
  while (position < text.size() && std::iswspace(text[position])) ++position;
  int64_t value = 0;
  bool anyDigit = false;
  for (; position < text.size() && text[position] >= L'0' && text[position] <= L'9'; ++position) {
    anyDigit = true;
    value = value * 10 + (text[position] - L'0');
    // Checked after each digit, so a long digit string stops at kMaxSkipSmallKb before value can
    // overflow.
    if (value > kMaxSkipSmallKb) return kMaxSkipSmallKb;
  }
  // No digits, a non-digit right after the blanks, or a value of 0 all give the default 20; the
  // digits stop at the first other character, so 15kb gives 15.
  if (!anyDigit || value <= 0) return kDefaultSkipSmallKb;
  return static_cast<int32_t>(value);
}

PwxExportOptions ReadExportOptions(const ExportOptionControls& controls) {
  PwxExportOptions options;
  options.filterByExtension = controls.onlySelectedTypes;
  if (controls.onlySelectedTypes) {
    if (controls.pdf) AppendAll(options.extensions, {L".pdf"});
    if (controls.doc) AppendAll(options.extensions, {L".doc", L".docx"});
    if (controls.xls) AppendAll(options.extensions, {L".xls", L".xlsx"});
    if (controls.images) AppendAll(options.extensions, {L".jpg", L".jpeg", L".png"});
    if (controls.zip) AppendAll(options.extensions, {L".zip"});
    for (std::wstring& typed : ParseTypedExtensions(controls.otherExtensions)) {
      options.extensions.push_back(std::move(typed));
    }
  }
  options.includeInline = controls.includeInline;
  options.skipSmall = controls.skipSmall;
  options.skipSmallKb = ParseSkipSmallKb(controls.skipSmallKb);
  options.skipDuplicates = controls.skipDuplicates;
  options.overwrite = controls.overwrite;
  // Any layout choice but 1, including -1 for none, keeps the folder tree; the naming uses dates
  // only for choice 1.
  options.folderTree = controls.layoutSelection != 1;
  options.dateNaming = controls.namingSelection == 1;
  options.writeReport = controls.writeReport;
  return options;
}
