/*
 * Looks up libpff functions by export name in a shared library that is already open, and stores
 * each address in the matching LibpffApi member. EntryPointBinder does the lookups against one
 * library handle and remembers whether any required entry came back null. BindLibpffEntryPoints
 * runs every lookup in a fixed list and reports that flag. Optional entries may stay null, so code
 * that uses one tests the pointer first.
 */
#include "mail/libpff_entry_points.h"

#include <dlfcn.h>

namespace {

// complete_ starts true and can only turn false, so it covers every Required call made on this
// instance.
class EntryPointBinder {
 public:
  explicit EntryPointBinder(void* library) : library_(library) {}

  // Binds as Optional does, then clears complete_ when the export was not found. The entry is
  // still written (as null), so a failed required lookup never leaves an earlier address in place.
  template <typename Function>
  void Required(Function& entry, const char* exportName) {
    Optional(entry, exportName);
    if (entry == nullptr) complete_ = false;
  }

  // Always overwrites entry with the dlsym result, which is null for an export the library lacks.
  // The cast turns the returned object pointer into the member's function-pointer type, as POSIX
  // allows for dlsym results.
  template <typename Function>
  void Optional(Function& entry, const char* exportName) {
    entry = reinterpret_cast<Function>(::dlsym(library_, exportName));
  }

  bool complete() const { return complete_; }

 private:
  void* library_;
  // Turned false by the first Required lookup that finds nothing and never set back.
  bool complete_ = true;
};

}  // namespace

// Every lookup runs even after a required one fails, so the optional members are filled either
// way. The result is false when at least one required export is absent.
bool BindLibpffEntryPoints(void* library, LibpffApi& api) {
  EntryPointBinder bind(library);
  bind.Required(api.libpff_file_initialize, "libpff_file_initialize");
  bind.Required(api.libpff_file_free, "libpff_file_free");
  // The library has no wide entry points here; its narrow ones take UTF-8 paths.
  bind.Required(api.libpff_file_open_wide, "libpff_file_open");
  bind.Required(api.libpff_file_close, "libpff_file_close");
  bind.Required(api.libpff_file_get_root_folder, "libpff_file_get_root_folder");
  bind.Required(api.libpff_item_free, "libpff_item_free");
  bind.Required(api.libpff_item_get_type, "libpff_item_get_type");
  bind.Required(api.libpff_folder_get_utf8_name_size, "libpff_folder_get_utf8_name_size");
  bind.Required(api.libpff_folder_get_utf8_name, "libpff_folder_get_utf8_name");
  bind.Required(api.libpff_folder_get_number_of_sub_folders, "libpff_folder_get_number_of_sub_folders");
  bind.Required(api.libpff_folder_get_sub_folder, "libpff_folder_get_sub_folder");
  bind.Required(api.libpff_folder_get_number_of_sub_messages, "libpff_folder_get_number_of_sub_messages");
  bind.Required(api.libpff_folder_get_sub_message, "libpff_folder_get_sub_message");
  // These four attachment entries are optional: when any one is null, loading skips attachments
  // instead of the bind failing.
  bind.Optional(api.libpff_message_get_number_of_attachments, "libpff_message_get_number_of_attachments");
  bind.Optional(api.libpff_message_get_attachment, "libpff_message_get_attachment");
  bind.Optional(api.libpff_attachment_get_data_size, "libpff_attachment_get_data_size");
  bind.Optional(api.libpff_attachment_data_read_buffer, "libpff_attachment_data_read_buffer");
  bind.Required(api.libpff_message_get_entry_value_utf8_string_size,
                "libpff_message_get_entry_value_utf8_string_size");
  bind.Required(api.libpff_message_get_entry_value_utf8_string, "libpff_message_get_entry_value_utf8_string");
  bind.Required(api.libpff_message_get_html_body_size, "libpff_message_get_html_body_size");
  bind.Required(api.libpff_message_get_html_body, "libpff_message_get_html_body");
  bind.Required(api.libpff_message_get_plain_text_body_size, "libpff_message_get_plain_text_body_size");
  bind.Required(api.libpff_message_get_plain_text_body, "libpff_message_get_plain_text_body");
  bind.Required(api.libpff_item_get_entry_value_32bit, "libpff_item_get_entry_value_32bit");
  // Optional, so a library without it still binds; callers test it for null before use.
  bind.Optional(api.libpff_item_get_entry_value_filetime, "libpff_item_get_entry_value_filetime");
  bind.Optional(api.libpff_file_recover_items, "libpff_file_recover_items");
  bind.Optional(api.libpff_file_get_number_of_recovered_items, "libpff_file_get_number_of_recovered_items");
  bind.Optional(api.libpff_file_get_recovered_item_by_index, "libpff_file_get_recovered_item_by_index");
  bind.Optional(api.libpff_file_get_number_of_orphan_items, "libpff_file_get_number_of_orphan_items");
  bind.Optional(api.libpff_file_get_orphan_item_by_index, "libpff_file_get_orphan_item_by_index");
  bind.Optional(api.libpff_item_get_identifier, "libpff_item_get_identifier");
  bind.Optional(api.libpff_item_get_parent_identifier, "libpff_item_get_parent_identifier");
  bind.Optional(api.libpff_file_get_item_by_identifier, "libpff_file_get_item_by_identifier");
  bind.Optional(api.libpff_file_is_corrupted, "libpff_file_is_corrupted");
  bind.Optional(api.libpff_file_get_number_of_zero_filled_blocks, "libpff_file_get_number_of_zero_filled_blocks");
  bind.Optional(api.libpff_file_get_recovery_scan_progress, "libpff_file_get_recovery_scan_progress");
  bind.Optional(api.libpff_file_signal_abort, "libpff_file_signal_abort");
  bind.Optional(api.libpff_message_get_recipients, "libpff_message_get_recipients");
  bind.Optional(api.libpff_item_get_number_of_record_sets, "libpff_item_get_number_of_record_sets");
  bind.Optional(api.libpff_item_get_entry_value_utf8_string_size, "libpff_item_get_entry_value_utf8_string_size");
  bind.Optional(api.libpff_item_get_entry_value_utf8_string, "libpff_item_get_entry_value_utf8_string");
  bind.Optional(api.libpff_item_get_entry_value_binary_data_size, "libpff_item_get_entry_value_binary_data_size");
  bind.Optional(api.libpff_item_get_entry_value_binary_data, "libpff_item_get_entry_value_binary_data");
  bind.Optional(api.libpff_attachment_get_type, "libpff_attachment_get_type");
  bind.Optional(api.libpff_attachment_get_item, "libpff_attachment_get_item");
  bind.Required(api.libpff_error_free, "libpff_error_free");
  bind.Required(api.libpff_get_access_flags_read, "libpff_get_access_flags_read");
  // Bound to the narrow export for the same reason as the file-open entry above.
  bind.Optional(api.libpff_check_file_signature_wide, "libpff_check_file_signature");
  bind.Optional(api.libpff_error_sprint, "libpff_error_sprint");
  return bind.complete();
}
