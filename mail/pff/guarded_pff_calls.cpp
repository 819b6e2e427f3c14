#include "mail/pff/guarded_pff_calls.h"

#include "mail/pff/fault_guard.h"
#include "mail/pff/guarded_fault_report.h"
#include "mail/pff/item_properties.h"
#include "mail/pff/libpff_call.h"

bool GuardedPffCalls::RunStep(void (*step)(void*), void* argument) {
  if (damaged_) return false;
  uint32_t faultCode = 0;
  if (RunGuarded(step, argument, &faultCode)) return true;
  damaged_ = true;
  ReportGuardedFault(stepName_, faultCode);
  return false;
}

bool GuardedPffCalls::GetRootFolder(LibpffFile* file, LibpffItem** root) {
  auto call = [=] { return CallLibpff(GetLibpffApi().libpff_file_get_root_folder, file, root); };
  return Run(call) && *root != nullptr;
}

bool GuardedPffCalls::GetNumberOfSubFolders(LibpffItem* folder, int* count) {
  auto call = [=] {
    return CallLibpff(GetLibpffApi().libpff_folder_get_number_of_sub_folders, folder, count);
  };
  return Run(call);
}

bool GuardedPffCalls::GetSubFolder(LibpffItem* folder, int index, LibpffItem** subFolder) {
  auto call = [=] {
    return CallLibpff(GetLibpffApi().libpff_folder_get_sub_folder, folder, index, subFolder);
  };
  return Run(call) && *subFolder != nullptr;
}

bool GuardedPffCalls::GetNumberOfSubMessages(LibpffItem* folder, int* count) {
  auto call = [=] {
    return CallLibpff(GetLibpffApi().libpff_folder_get_number_of_sub_messages, folder, count);
  };
  return Run(call);
}

uint32_t GuardedPffCalls::GetIdentifier(LibpffItem* item) {
  uint32_t identifier = 0;
  auto call = [item, &identifier] {
    identifier = GetItemIdentifier(item);
    return true;
  };
  return Run(call) ? identifier : 0;
}

std::string GuardedPffCalls::ReadFolderName(LibpffItem* folder, uint64_t mailboxFileSize) {
  std::string name = ReadBoundedValue(
      mailboxFileSize,
      [this, folder](std::size_t* size) {
        auto call = [folder, size] {
          return CallLibpff(GetLibpffApi().libpff_folder_get_utf8_name_size, folder, size);
        };
        return Run(call);
      },
      [this, folder](std::uint8_t* bytes, std::size_t size) {
        auto call = [folder, bytes, size] {
          return CallLibpff(GetLibpffApi().libpff_folder_get_utf8_name, folder, bytes, size);
        };
        return Run(call);
      });
  return damaged_ ? std::string() : name;
}

void GuardedPffCalls::FreeItem(LibpffItem*& item) {
  if (item != nullptr) {
    LibpffItem** slot = &item;
    auto call = [slot] { return CallLibpff(GetLibpffApi().libpff_item_free, slot); };
    Run(call);
  }
  item = nullptr;
}
