// Writes a whole Unicode PST mailbox: the message store, the name-to-id map, the folder tree
// with its hierarchy and contents tables, and the messages, which go to disk as they come.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tools/pst_writer/mail_model.h"
#include "tools/pst_writer/ndb_writer.h"
#include "tools/pst_writer/property.h"
#include "tools/pst_writer/work_file.h"

namespace pstwriter {

using StoreKey = std::array<uint8_t, 16>;

class MailboxWriter {
 public:
  using FolderHandle = size_t;

  // Creates `path`, which must not exist yet. The store key names the store in entry identifiers.
  MailboxWriter(const std::filesystem::path& path, const std::string& storeName, const StoreKey& key);

  FolderHandle TopOfFolders() const { return 1; }
  FolderHandle DeletedItems() const { return 2; }
  FolderHandle AddFolder(FolderHandle parent, const std::string& name);
  std::optional<FolderHandle> FindFolder(FolderHandle parent, const std::string& name) const;
  void AddMessage(FolderHandle folder, const MailMessage& message);
  // Adds a folder description with its messages and sub-folders; a sub-folder of the same name
  // as an existing one is merged into it.
  void AddFolderTree(FolderHandle parent, const MailFolder& folder);
  // Adds a search folder below the root whose content count is `contentCount`: the messages it
  // finds are stored in other folders, so it has no tables of its own here.
  void AddSearchFolder(const std::string& name, uint32_t contentCount);

  // Writes the folders, tables and store objects, then the file's B-trees and header.
  void Finish();

 private:
  struct Folder {
    uint32_t nid = 0;
    FolderHandle parent = 0;
    std::string name;
    std::vector<FolderHandle> children;
    // Where each message's contents-table row is in the work file: its node id, the size of
    // its cells and the cells packed (PackProperties).
    std::vector<uint64_t> messageRows;
    uint32_t unread = 0;
    uint32_t nameCodePage = 0;
    uint32_t searchResults = 0;  // a search folder's content count
  };

  void WriteFolder(const Folder& folder);
  void WriteStoreObjects();
  void WriteEmptyTable(uint32_t nid, const std::vector<struct TableColumn>& columns);
  Bytes EntryId(uint32_t nid) const;

  NdbWriter ndb_;
  WorkFile rowsFile_;
  std::string storeName_;
  StoreKey key_;
  std::vector<Folder> folders_;
  uint32_t nextMessageIndex_ = 0x10000;
  uint32_t nextSearchFolderIndex_ = 0x4000;
};

}  // namespace pstwriter
