/* A stand-in for libpff.so.1 that exports only the required entry points (without
   libpff_error_free when FAKE_LIBPFF_WITHOUT_ERROR_FREE is defined). They are bound, never
   called. */

#define FAKE_EXPORT(name) \
  int name(void) { return 1; }

FAKE_EXPORT(libpff_file_initialize)
FAKE_EXPORT(libpff_file_free)
FAKE_EXPORT(libpff_file_open)
FAKE_EXPORT(libpff_file_close)
FAKE_EXPORT(libpff_file_get_root_folder)
FAKE_EXPORT(libpff_item_free)
FAKE_EXPORT(libpff_item_get_type)
FAKE_EXPORT(libpff_folder_get_utf8_name_size)
FAKE_EXPORT(libpff_folder_get_utf8_name)
FAKE_EXPORT(libpff_folder_get_number_of_sub_folders)
FAKE_EXPORT(libpff_folder_get_sub_folder)
FAKE_EXPORT(libpff_folder_get_number_of_sub_messages)
FAKE_EXPORT(libpff_folder_get_sub_message)
FAKE_EXPORT(libpff_message_get_entry_value_utf8_string_size)
FAKE_EXPORT(libpff_message_get_entry_value_utf8_string)
FAKE_EXPORT(libpff_message_get_html_body_size)
FAKE_EXPORT(libpff_message_get_html_body)
FAKE_EXPORT(libpff_message_get_plain_text_body_size)
FAKE_EXPORT(libpff_message_get_plain_text_body)
FAKE_EXPORT(libpff_item_get_entry_value_32bit)
FAKE_EXPORT(libpff_get_access_flags_read)
#ifndef FAKE_LIBPFF_WITHOUT_ERROR_FREE
FAKE_EXPORT(libpff_error_free)
#endif
