/*
 * Replaces named function pointers in a LibpffApi table with wrappers that first pass the entry's
 * name to one shared observer and then forward the call to the saved original. Each entry gets its
 * own Trampoline instantiation, keyed by the member pointer, which holds that entry's original
 * pointer and name in static storage. The observer is a single file-level pointer. Because all of
 * this state is static, it belongs to whichever table was wrapped last.
 */
#include "tests/mail/support/libpff_call_trap.h"

namespace testsupport {
namespace {

// Shared by every wrapper and read on each wrapped call without a check, so it must be set before
// any wrapped entry runs.
LibpffCallObserver activeObserver = nullptr;

template <auto Member, typename Entry>
struct Trampoline;

// Specialising on the entry's function-pointer type gives Call exactly the entry's signature, so
// its address fits back into the same slot. Member keeps the statics of two entries with the same
// signature apart.
template <auto Member, typename Result, typename... Arguments>
struct Trampoline<Member, Result (*)(Arguments...)> {
  // One pair of these statics exists per (Member, signature) instantiation, set by Wrap.
  static inline Result (*original)(Arguments...) = nullptr;
  static inline const char* name = nullptr;
  // The observer runs before the original entry, so it sees every call, including calls that then
  // fault or fail.
  static Result Call(Arguments... arguments) {
    activeObserver(name);
    return original(arguments...);
  }
};

template <auto Member, typename Entry>
void Wrap(Entry& slot, const char* name) {
  // A null slot, such as an optional entry cleared before installation, stays null so callers
  // still see the entry as absent.
  if (slot == nullptr) return;
  using Wrapper = Trampoline<Member, Entry>;
  // The original must be saved before the slot is overwritten, or Call would forward to itself.
  Wrapper::original = slot;
  Wrapper::name = name;
  slot = &Wrapper::Call;
}

// The stringised member name is the text the observer receives, for example
// "libpff_folder_get_sub_message".
#define TRAP_ENTRY(entry) Wrap<&LibpffApi::entry>(api.entry, #entry)

}  // namespace

void WrapLibpffEntries(LibpffApi& api, LibpffCallObserver observer) {
  // Set before any slot is wrapped; wrappers from an earlier call now report to this observer too.
  activeObserver = observer;
  TRAP_ENTRY(libpff_file_initialize);
  TRAP_ENTRY(libpff_file_free);
  TRAP_ENTRY(libpff_file_open_wide);
  TRAP_ENTRY(libpff_file_close);
  TRAP_ENTRY(libpff_file_get_root_folder);
  TRAP_ENTRY(libpff_item_free);
  TRAP_ENTRY(libpff_item_get_type);
  TRAP_ENTRY(libpff_folder_get_utf8_name_size);
  TRAP_ENTRY(libpff_folder_get_utf8_name);
  TRAP_ENTRY(libpff_folder_get_number_of_sub_folders);
  TRAP_ENTRY(libpff_folder_get_sub_folder);
  TRAP_ENTRY(libpff_folder_get_number_of_sub_messages);
  TRAP_ENTRY(libpff_folder_get_sub_message);
  TRAP_ENTRY(libpff_message_get_number_of_attachments);
  TRAP_ENTRY(libpff_message_get_attachment);
  TRAP_ENTRY(libpff_attachment_get_data_size);
  TRAP_ENTRY(libpff_attachment_data_read_buffer);
  TRAP_ENTRY(libpff_message_get_entry_value_utf8_string_size);
  TRAP_ENTRY(libpff_message_get_entry_value_utf8_string);
  TRAP_ENTRY(libpff_message_get_html_body_size);
  TRAP_ENTRY(libpff_message_get_html_body);
  TRAP_ENTRY(libpff_message_get_plain_text_body_size);
  TRAP_ENTRY(libpff_message_get_plain_text_body);
  TRAP_ENTRY(libpff_item_get_entry_value_32bit);
  TRAP_ENTRY(libpff_item_get_entry_value_filetime);
  TRAP_ENTRY(libpff_file_recover_items);
  TRAP_ENTRY(libpff_file_get_number_of_recovered_items);
  TRAP_ENTRY(libpff_file_get_recovered_item_by_index);
  TRAP_ENTRY(libpff_file_get_number_of_orphan_items);
  TRAP_ENTRY(libpff_file_get_orphan_item_by_index);
  TRAP_ENTRY(libpff_item_get_identifier);
  TRAP_ENTRY(libpff_item_get_parent_identifier);
  TRAP_ENTRY(libpff_file_get_item_by_identifier);
  TRAP_ENTRY(libpff_file_is_corrupted);
  TRAP_ENTRY(libpff_file_get_number_of_zero_filled_blocks);
  TRAP_ENTRY(libpff_file_get_recovery_scan_progress);
  TRAP_ENTRY(libpff_file_signal_abort);
  TRAP_ENTRY(libpff_message_get_recipients);
  TRAP_ENTRY(libpff_item_get_number_of_record_sets);
  TRAP_ENTRY(libpff_item_get_entry_value_utf8_string_size);
  TRAP_ENTRY(libpff_item_get_entry_value_utf8_string);
  TRAP_ENTRY(libpff_item_get_entry_value_binary_data_size);
  TRAP_ENTRY(libpff_item_get_entry_value_binary_data);
  TRAP_ENTRY(libpff_item_get_entry_value);
  TRAP_ENTRY(libpff_attachment_get_type);
  TRAP_ENTRY(libpff_attachment_get_item);
  TRAP_ENTRY(libpff_error_free);
  TRAP_ENTRY(libpff_get_access_flags_read);
  TRAP_ENTRY(libpff_check_file_signature_wide);
  TRAP_ENTRY(libpff_error_sprint);
  TRAP_ENTRY(libpff_folder_get_sub_messages);
}

}  // namespace testsupport
