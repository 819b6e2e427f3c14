/*
 * Runs each library step through RunGuarded and keeps the road's damaged state. The thin wrappers
 * pass one libpff entry through Call, and some add a check that the item handed out is not null.
 * ReadFolderName prefers the Unicode display-name entry and falls back to the library's UTF-8
 * name.
 */
#include "mail/pff/guarded_pff_calls.h"

#include "services/fault_guard.h"
#include "mail/pff/guarded_fault_report.h"
#include "mail/pff/item_properties.h"
#include "mail/pff/message_property_ids.h"

bool GuardedPffCalls::RunStep(void (*step)(void*), void* argument) {
  // Once the road or its file is damaged no step runs, so every later call returns false without
  // touching the library.
  if (damaged()) return false;
  uint32_t faultCode = 0;
  if (RunGuarded(step, argument, &faultCode)) return true;
  // Setting the file's flag makes other roads on the same file refuse their next call too.
  damaged_ = true;
  if (fileFaulted_ != nullptr) fileFaulted_->store(true);
  ReportGuardedFault(stepName_, faultCode);
  return false;
}

bool GuardedPffCalls::GetRootFolder(LibpffFile* file, LibpffItem** root) {
  // A call that succeeds but hands out no root still counts as failure, so callers may use *root
  // without a null check.
  return Call(GetLibpffApi().libpff_file_get_root_folder, file, root) && *root != nullptr;
}

bool GuardedPffCalls::GetNumberOfSubFolders(LibpffItem* folder, int* count) {
  return Call(GetLibpffApi().libpff_folder_get_number_of_sub_folders, folder, count);
}

bool GuardedPffCalls::GetSubFolder(LibpffItem* folder, int index, LibpffItem** subFolder) {
  return Call(GetLibpffApi().libpff_folder_get_sub_folder, folder, index, subFolder) &&
         *subFolder != nullptr;
}

bool GuardedPffCalls::GetNumberOfSubMessages(LibpffItem* folder, int* count) {
  return Call(GetLibpffApi().libpff_folder_get_number_of_sub_messages, folder, count);
}

uint32_t GuardedPffCalls::GetIdentifier(LibpffItem* item) { return GetItemIdentifier(*this, item); }

std::string GuardedPffCalls::ReadFolderName(LibpffItem* folder, uint64_t mailboxFileSize) {
  constexpr int kRecordSet = 0;
  if (std::optional<std::string> unicode =
          ReadUnicodeEntry(*this, folder, kRecordSet, brantic::kPropertyDisplayName, mailboxFileSize)) {
    // The fallback runs only when the Unicode entry could not be read at all. A Unicode value that
    // reads as empty is returned as it is.
    return std::move(*unicode);
  }
  const LibpffApi& api = GetLibpffApi();
  return ReadSizedValue(*this, folder, api.libpff_folder_get_utf8_name_size,
                        api.libpff_folder_get_utf8_name, mailboxFileSize);
}

void GuardedPffCalls::FreeItem(LibpffItem*& item) {
  // Once the road is damaged Call makes no library call, so the item stays unfreed. The pointer is
  // cleared either way so it cannot be used again.
  if (item != nullptr) Call(GetLibpffApi().libpff_item_free, &item);
  item = nullptr;
}
