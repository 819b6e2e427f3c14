// The table of libpff entry points, bound at run time by LoadLibpff. Prototypes follow the
// library's calling convention: an int result (1 success) and, as last argument, the address
// of an error pointer that starts null and is freed with libpff_error_free after the call.
// Paths are UTF-8. Every entry is null until the library is loaded; optional entries stay
// null when the library lacks them.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

// Opaque handles of the library.
struct LibpffFile;
struct LibpffItem;
struct LibpffError;

struct LibpffApi {
  // Required: file and folder tree.
  int (*libpff_file_initialize)(LibpffFile** file, LibpffError** error);
  int (*libpff_file_free)(LibpffFile** file, LibpffError** error);
  int (*libpff_file_open_wide)(LibpffFile* file, const char* path, int accessFlags,
                               LibpffError** error);
  // Returns 0 on success.
  int (*libpff_file_close)(LibpffFile* file, LibpffError** error);
  int (*libpff_file_get_root_folder)(LibpffFile* file, LibpffItem** rootFolder,
                                     LibpffError** error);
  int (*libpff_item_free)(LibpffItem** item, LibpffError** error);
  int (*libpff_item_get_type)(LibpffItem* item, std::uint8_t* itemType, LibpffError** error);
  int (*libpff_folder_get_utf8_name_size)(LibpffItem* folder, std::size_t* size,
                                          LibpffError** error);
  int (*libpff_folder_get_utf8_name)(LibpffItem* folder, std::uint8_t* name, std::size_t size,
                                     LibpffError** error);
  int (*libpff_folder_get_number_of_sub_folders)(LibpffItem* folder, int* count,
                                                 LibpffError** error);
  int (*libpff_folder_get_sub_folder)(LibpffItem* folder, int index, LibpffItem** subFolder,
                                      LibpffError** error);
  int (*libpff_folder_get_number_of_sub_messages)(LibpffItem* folder, int* count,
                                                  LibpffError** error);
  int (*libpff_folder_get_sub_message)(LibpffItem* folder, int index, LibpffItem** message,
                                       LibpffError** error);

  // Optional: attachment data.
  int (*libpff_message_get_number_of_attachments)(LibpffItem* message, int* count,
                                                  LibpffError** error);
  int (*libpff_message_get_attachment)(LibpffItem* message, int index, LibpffItem** attachment,
                                       LibpffError** error);
  int (*libpff_attachment_get_data_size)(LibpffItem* attachment, std::uint64_t* size,
                                         LibpffError** error);
  // Returns the number of bytes read, 0 at the end, -1 on error.
  ssize_t (*libpff_attachment_data_read_buffer)(LibpffItem* attachment, std::uint8_t* buffer,
                                                std::size_t size, LibpffError** error);

  // Required: message properties and bodies.
  int (*libpff_message_get_entry_value_utf8_string_size)(LibpffItem* message,
                                                         std::uint32_t entryType, std::size_t* size,
                                                         LibpffError** error);
  int (*libpff_message_get_entry_value_utf8_string)(LibpffItem* message, std::uint32_t entryType,
                                                    std::uint8_t* value, std::size_t size,
                                                    LibpffError** error);
  int (*libpff_message_get_html_body_size)(LibpffItem* message, std::size_t* size,
                                           LibpffError** error);
  int (*libpff_message_get_html_body)(LibpffItem* message, std::uint8_t* body, std::size_t size,
                                      LibpffError** error);
  int (*libpff_message_get_plain_text_body_size)(LibpffItem* message, std::size_t* size,
                                                 LibpffError** error);
  int (*libpff_message_get_plain_text_body)(LibpffItem* message, std::uint8_t* body,
                                            std::size_t size, LibpffError** error);
  int (*libpff_item_get_entry_value_32bit)(LibpffItem* item, int setIndex, std::uint32_t entryType,
                                           std::uint32_t* value, std::uint8_t flags,
                                           LibpffError** error);

  // Optional: dates, recovery, identifiers, damage marks.
  int (*libpff_item_get_entry_value_filetime)(LibpffItem* item, int setIndex,
                                              std::uint32_t entryType, std::uint64_t* filetime,
                                              std::uint8_t flags, LibpffError** error);
  int (*libpff_file_recover_items)(LibpffFile* file, std::uint8_t recoveryFlags,
                                   LibpffError** error);
  int (*libpff_file_get_number_of_recovered_items)(LibpffFile* file, int* count,
                                                   LibpffError** error);
  int (*libpff_file_get_recovered_item_by_index)(LibpffFile* file, int index, LibpffItem** item,
                                                 LibpffError** error);
  int (*libpff_file_get_number_of_orphan_items)(LibpffFile* file, int* count, LibpffError** error);
  int (*libpff_file_get_orphan_item_by_index)(LibpffFile* file, int index, LibpffItem** item,
                                              LibpffError** error);
  int (*libpff_item_get_identifier)(LibpffItem* item, std::uint32_t* identifier,
                                    LibpffError** error);
  int (*libpff_item_get_parent_identifier)(LibpffItem* item, std::uint32_t* identifier,
                                           LibpffError** error);
  int (*libpff_file_get_item_by_identifier)(LibpffFile* file, std::uint32_t identifier,
                                            LibpffItem** item, LibpffError** error);
  // Returns 1 when the file is corrupted, 0 when not.
  int (*libpff_file_is_corrupted)(LibpffFile* file, LibpffError** error);
  int (*libpff_file_get_number_of_zero_filled_blocks)(LibpffFile* file, std::uint64_t* count,
                                                      LibpffError** error);
  int (*libpff_file_get_recovery_scan_progress)(LibpffFile* file, std::uint64_t* scanned,
                                                std::uint64_t* total, LibpffError** error);
  int (*libpff_file_signal_abort)(LibpffFile* file, LibpffError** error);

  // Optional: recipients, record sets, embedded messages.
  int (*libpff_message_get_recipients)(LibpffItem* message, LibpffItem** recipients,
                                       LibpffError** error);
  int (*libpff_item_get_number_of_record_sets)(LibpffItem* item, int* count, LibpffError** error);
  int (*libpff_item_get_entry_value_utf8_string_size)(LibpffItem* item, int setIndex,
                                                      std::uint32_t entryType, std::size_t* size,
                                                      std::uint8_t flags, LibpffError** error);
  int (*libpff_item_get_entry_value_utf8_string)(LibpffItem* item, int setIndex,
                                                 std::uint32_t entryType, std::uint8_t* value,
                                                 std::size_t size, std::uint8_t flags,
                                                 LibpffError** error);
  int (*libpff_item_get_entry_value_binary_data_size)(LibpffItem* item, int setIndex,
                                                      std::uint32_t entryType, std::size_t* size,
                                                      std::uint8_t flags, LibpffError** error);
  int (*libpff_item_get_entry_value_binary_data)(LibpffItem* item, int setIndex,
                                                 std::uint32_t entryType, std::uint8_t* data,
                                                 std::size_t size, std::uint8_t flags,
                                                 LibpffError** error);
  int (*libpff_attachment_get_type)(LibpffItem* attachment, int* type, LibpffError** error);
  int (*libpff_attachment_get_item)(LibpffItem* attachment, LibpffItem** item, LibpffError** error);

  // Required: errors and access flags.
  void (*libpff_error_free)(LibpffError** error);
  int (*libpff_get_access_flags_read)();

  // Optional: signature test (1 PST or OST, 0 not, -1 error) and error text.
  int (*libpff_check_file_signature_wide)(const char* path, LibpffError** error);
  int (*libpff_error_sprint)(LibpffError* error, char* text, std::size_t size);

  // Optional: a folder's contents table as an item, one record set per sub-message.
  int (*libpff_folder_get_sub_messages)(LibpffItem* folder, LibpffItem** contentsTable,
                                        LibpffError** error);

  // Optional: libpff's item tree, built from the index, which also holds the items of folders
  // whose sub-folder lists cannot be read.
  int (*libpff_file_get_root_item)(LibpffFile* file, LibpffItem** rootItem, LibpffError** error);
  int (*libpff_item_get_number_of_sub_items)(LibpffItem* item, int* count, LibpffError** error);
  int (*libpff_item_get_sub_item)(LibpffItem* item, int index, LibpffItem** subItem,
                                  LibpffError** error);

  // Optional: the stored bytes of an entry whose value type equals *valueType (with flags 0);
  // the bytes stay the item's. Returns 0 when the entry is missing or of another type.
  int (*libpff_item_get_entry_value)(LibpffItem* item, int setIndex, std::uint32_t entryType,
                                     std::uint32_t* valueType, std::uint8_t** valueData,
                                     std::size_t* valueSize, std::uint8_t flags, LibpffError** error);
};

inline constexpr int kLibpffApiSlotCount = 54;
static_assert(sizeof(LibpffApi) == kLibpffApiSlotCount * sizeof(void (*)()));

// The process-wide table.
const LibpffApi& GetLibpffApi();
