/*
 * Fills each LibpffApi slot by looking up an export of an already opened library with dlsym. A
 * small binder records whether any required lookup came back null. BindLibpffEntryPoints visits
 * every slot once, even after a required miss, so the table is always fully assigned. Only the
 * overall result says whether the binding can be used.
 */
#include "mail/pff/libpff_entry_points.h"

#include <dlfcn.h>

namespace {

// complete_ starts true and only Required clears it, so one missing required export spoils the
// result for the whole binding.
class EntryPointBinder {
 public:
  explicit EntryPointBinder(void* library) : library_(library) {}

  template <typename Function>
  void Required(Function& entry, const char* exportName) {
    // Required reuses Optional's lookup, so a null from dlsym both stores null in the slot and
    // marks the binding incomplete.
    Optional(entry, exportName);
    if (entry == nullptr) complete_ = false;
  }

  template <typename Function>
  void Optional(Function& entry, const char* exportName) {
    // The slot is assigned whatever dlsym returns, null included, so no slot keeps a value from
    // before binding.
    entry = reinterpret_cast<Function>(::dlsym(library_, exportName));
  }

  bool complete() const { return complete_; }

 private:
  void* library_;
  bool complete_ = true;
};

}  // namespace

// Binds an entry whose export has the entry's own name.
#define BIND_REQUIRED(entry) bind.Required(api.entry, #entry)
// The # stringizes the slot name into the export name, so both macros only suit slots named
// exactly like their export.
#define BIND_OPTIONAL(entry) bind.Optional(api.entry, #entry)

bool BindLibpffEntryPoints(void* library, LibpffApi& api) {
  EntryPointBinder bind(library);
  BIND_REQUIRED(libpff_file_initialize);
  BIND_REQUIRED(libpff_file_free);
  // The library has no wide entry points here; its narrow ones take UTF-8 paths.
  bind.Required(api.libpff_file_open_wide, "libpff_file_open");
  BIND_REQUIRED(libpff_file_close);
  BIND_REQUIRED(libpff_file_get_root_folder);
  BIND_REQUIRED(libpff_item_free);
  BIND_REQUIRED(libpff_item_get_type);
  BIND_REQUIRED(libpff_folder_get_utf8_name_size);
  BIND_REQUIRED(libpff_folder_get_utf8_name);
  BIND_REQUIRED(libpff_folder_get_number_of_sub_folders);
  BIND_REQUIRED(libpff_folder_get_sub_folder);
  BIND_REQUIRED(libpff_folder_get_number_of_sub_messages);
  BIND_REQUIRED(libpff_folder_get_sub_message);
  BIND_OPTIONAL(libpff_message_get_number_of_attachments);
  BIND_OPTIONAL(libpff_message_get_attachment);
  BIND_OPTIONAL(libpff_attachment_get_data_size);
  BIND_OPTIONAL(libpff_attachment_data_read_buffer);
  BIND_REQUIRED(libpff_message_get_entry_value_utf8_string_size);
  BIND_REQUIRED(libpff_message_get_entry_value_utf8_string);
  BIND_REQUIRED(libpff_message_get_html_body_size);
  BIND_REQUIRED(libpff_message_get_html_body);
  BIND_REQUIRED(libpff_message_get_plain_text_body_size);
  BIND_REQUIRED(libpff_message_get_plain_text_body);
  BIND_REQUIRED(libpff_item_get_entry_value_32bit);
  BIND_OPTIONAL(libpff_item_get_entry_value_filetime);
  BIND_OPTIONAL(libpff_file_recover_items);
  BIND_OPTIONAL(libpff_file_get_number_of_recovered_items);
  BIND_OPTIONAL(libpff_file_get_recovered_item_by_index);
  BIND_OPTIONAL(libpff_file_get_number_of_orphan_items);
  BIND_OPTIONAL(libpff_file_get_orphan_item_by_index);
  BIND_OPTIONAL(libpff_item_get_identifier);
  BIND_OPTIONAL(libpff_item_get_parent_identifier);
  BIND_OPTIONAL(libpff_file_get_item_by_identifier);
  BIND_OPTIONAL(libpff_file_is_corrupted);
  BIND_OPTIONAL(libpff_file_get_number_of_zero_filled_blocks);
  BIND_OPTIONAL(libpff_file_get_recovery_scan_progress);
  BIND_OPTIONAL(libpff_file_signal_abort);
  BIND_OPTIONAL(libpff_message_get_recipients);
  BIND_OPTIONAL(libpff_item_get_number_of_record_sets);
  BIND_OPTIONAL(libpff_item_get_entry_value_utf8_string_size);
  BIND_OPTIONAL(libpff_item_get_entry_value_utf8_string);
  BIND_OPTIONAL(libpff_item_get_entry_value_binary_data_size);
  BIND_OPTIONAL(libpff_item_get_entry_value_binary_data);
  BIND_OPTIONAL(libpff_attachment_get_type);
  BIND_OPTIONAL(libpff_attachment_get_item);
  BIND_REQUIRED(libpff_error_free);
  BIND_REQUIRED(libpff_get_access_flags_read);
  // Bound under the narrow export name like the open call, but as optional, so a miss leaves the
  // slot null without failing the binding.
  bind.Optional(api.libpff_check_file_signature_wide, "libpff_check_file_signature");
  BIND_OPTIONAL(libpff_error_sprint);
  BIND_OPTIONAL(libpff_folder_get_sub_messages);
  BIND_OPTIONAL(libpff_file_get_root_item);
  BIND_OPTIONAL(libpff_item_get_number_of_sub_items);
  BIND_OPTIONAL(libpff_item_get_sub_item);
  BIND_OPTIONAL(libpff_item_get_entry_value);
  // False when any required export was missing; the table is still filled, so callers must reject
  // it on false rather than inspect the slots.
  return bind.complete();
}

#undef BIND_REQUIRED
#undef BIND_OPTIONAL
