// libFuzzer target for reading a large folder around damage: the input places up to four
// damages (a span zeroed or a bit flipped) in a generated mailbox whose one folder holds 2,200
// messages, each in one of four regions: the blocks of the folder's messages, the blocks of
// its contents table, the pages of the block and node indexes and the file's first 64 KiB. The
// folder's rows are then read over the node database, whole or as the window reads them to the
// end; the library is given a table that cannot open a file, so every read stays on the node
// database. A read may lose rows but never count more rows and unreadable messages than the
// folder has positions and messages its contents table lists that were lost with the node index
// (in "Lost&Found", which holds the messages of lost folders: those their content counts tell
// were lost with them).
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "mail/archive/pst_archive.h"
#include "mail/ndb/folder_contents.h"
#include "mail/ndb/folder_messages.h"
#include "mail/ndb/format_layout.h"
#include "mail/pff/libpff_loader.h"
#include "tools/pst_writer/mailbox_generator.h"

namespace {

constexpr uint64_t kMessages = 2200;
constexpr uint32_t kNodeTypeContentsTable = 0x0E;
constexpr uint64_t kHeadBytes = 64 * 1024;
// Unicode B-tree pages: 512 bytes with the page type twice at 496.
constexpr uint64_t kPageSize = 512;
constexpr uint64_t kPageTypeAt = 496;
constexpr uint8_t kBlockTreePage = 0x80;
constexpr uint8_t kNodeTreePage = 0x81;
constexpr size_t kRecordBytes = 5;
constexpr size_t kMostDamages = 4;

using Span = std::pair<uint64_t, uint64_t>;  // offset, bytes

// The intact mailbox and the places its regions take.
struct Mailbox {
  ndb::Bytes bytes;
  std::vector<Span> messageBlocks;
  std::vector<Span> tableBlocks;
  std::vector<Span> indexPages;
};

int RefuseInitialize(LibpffFile** file, LibpffError**) {
  *file = nullptr;
  return -1;
}

void FreeNoError(LibpffError** error) { *error = nullptr; }

std::vector<Span> BlocksOf(const ndb::NdbFile& file, uint64_t bid) {
  const ndb::FormatLayout& layout = ndb::LayoutOf(file.Header().format);
  std::vector<ndb::Bytes> blocks;
  std::vector<ndb::BlockEntry> leaves;
  file.ReadDataBlocks(bid, blocks, leaves);
  if (const std::optional<ndb::BlockEntry> top = file.FindBlock(bid)) leaves.push_back(*top);
  std::vector<Span> spans;
  for (const ndb::BlockEntry& leaf : leaves) spans.emplace_back(leaf.offset, ndb::BlockFootprint(layout, leaf.size));
  return spans;
}

Mailbox MakeMailbox() {
  char folder[] = "/tmp/damaged-folder-fuzz-XXXXXX";
  if (::mkdtemp(folder) == nullptr) std::abort();
  const std::filesystem::path path = std::filesystem::path(folder) / "folder.pst";
  pstwriter::WriteGeneratedMailbox(path, {23, 1, kMessages, 0, 0, false, false});
  Mailbox mailbox;
  {
    std::ifstream in(path, std::ios::binary);
    mailbox.bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  std::filesystem::remove_all(folder);
  std::string refusal;
  const auto file = ndb::NdbFile::Open(ndb::MemorySource(mailbox.bytes), refusal);
  if (!file) std::abort();
  for (const ndb::NodeEntry& node : file->Nodes()) {
    if (ndb::NodeType(node.nid) == ndb::kNodeTypeNormalMessage) {
      for (const Span& span : BlocksOf(*file, node.dataBid)) mailbox.messageBlocks.push_back(span);
    } else if (ndb::NodeType(node.nid) == kNodeTypeContentsTable &&
               !file->MessagesByFolder().MessagesOf((node.nid & ~uint32_t{0x1F}) | ndb::kNodeTypeNormalFolder).empty()) {
      mailbox.tableBlocks = BlocksOf(*file, node.dataBid);
    }
  }
  for (uint64_t at = 0; at + kPageSize <= mailbox.bytes.size(); at += kPageSize) {
    const uint8_t type = mailbox.bytes[at + kPageTypeAt];
    if ((type == kBlockTreePage || type == kNodeTreePage) && mailbox.bytes[at + kPageTypeAt + 1] == type) {
      mailbox.indexPages.emplace_back(at, kPageSize);
    }
  }
  if (mailbox.messageBlocks.empty() || mailbox.tableBlocks.empty() || mailbox.indexPages.empty()) std::abort();
  return mailbox;
}

// One record: region, place (two bytes), where inside it, and what: a span of 16 << (low
// three bits) bytes zeroed when the high bit is set, else the bit of the low three flipped.
void Place(const Mailbox& mailbox, const uint8_t* record, ndb::Bytes& bytes) {
  const uint64_t place = record[1] | uint64_t{record[2]} << 8;
  const uint8_t inside = record[3];
  const uint8_t what = record[4];
  uint64_t offset = 0;
  const auto within = [&](const std::vector<Span>& spans) {
    const Span& span = spans[place % spans.size()];
    return span.first + span.second * inside / 256;
  };
  switch (record[0] % 4) {
    case 0: offset = within(mailbox.messageBlocks); break;
    case 1: offset = within(mailbox.tableBlocks); break;
    case 2: offset = within(mailbox.indexPages); break;
    default: offset = (place << 8 | inside) % kHeadBytes; break;
  }
  if (offset >= bytes.size()) return;
  if (what & 0x80) {
    const uint64_t size = std::min<uint64_t>(uint64_t{16} << (what & 7), bytes.size() - offset);
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), size, 0);
  } else {
    bytes[offset] ^= static_cast<uint8_t>(1u << (what & 7));
  }
}

int32_t LargestFolder(PstArchive& archive) {
  int32_t largest = 0;
  for (int32_t i = 0; i < static_cast<int32_t>(archive.folders.size()); ++i) {
    if (archive.folders[i].messageCount > archive.folders[largest].messageCount) largest = i;
  }
  return largest;
}

// Reads the largest folder whole or a page at a time and checks the counts it ends with.
void ReadRows(const std::string& path, bool whole) {
  PstArchive archive;
  std::string error;
  if (!archive.Open(path, error, true) || !archive.nodeDatabase) return;
  const int32_t folder = LargestFolder(archive);
  if (whole) {
    archive.LoadAllFolderMessages(folder, error);
  } else {
    for (int32_t pageRows = 100; !archive.IsFolderFullyLoaded(folder); pageRows = 2000) {
      const int32_t start = archive.GetLoadedMessageCount(folder);
      std::vector<brantic::PstMessageInfo> page;
      int32_t next = start;
      if (!archive.LoadMessagePage(folder, start, pageRows, next, page, error, true)) break;
      archive.AppendMessagePage(folder, std::move(page), next);
      if (next <= start) break;
    }
  }
  const int64_t rows = static_cast<int64_t>(archive.GetFolderMessageIndices(folder).size());
  int64_t lost = 0;
  if (folder == archive.lostFoundFolderIndex) {
    const ndb::LostFolderMessages ofLostFolders = ndb::LostMessagesOfLostFolders(*archive.nodeDatabase);
    lost = static_cast<int64_t>(ofLostFolders.listed.size()) + ofLostFolders.unlisted.email;
  } else {
    lost = static_cast<int64_t>(ndb::LostMessagesOf(*archive.nodeDatabase, archive.folders[folder].identifier).size());
  }
  if (rows + archive.folders[folder].unreadableMessages > archive.folders[folder].messageCount + lost) {
    __builtin_trap();
  }
}

// Written once before the first input, so that its cost is not charged to that input's time.
const Mailbox* intactMailbox = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static const Mailbox mailbox = MakeMailbox();
  intactMailbox = &mailbox;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Mailbox& mailbox = *intactMailbox;
  static const LibpffApi refusing = [] {
    LibpffApi api{};
    api.libpff_file_initialize = RefuseInitialize;
    api.libpff_error_free = FreeNoError;
    return api;
  }();
  static const LibpffApiOverride library(refusing);
  // Kept between inputs, so that each copy reuses the room of the last.
  static ndb::Bytes bytes;
  bytes.assign(mailbox.bytes.begin(), mailbox.bytes.end());
  for (size_t record = 0; record < std::min(size / kRecordBytes, kMostDamages); ++record) {
    Place(mailbox, data + record * kRecordBytes, bytes);
  }
  const int fd = ::memfd_create("damaged_folder", MFD_CLOEXEC);
  if (fd < 0) return 0;
  if (::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size())) {
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    // Either read, by the input's length: each is a read of the whole folder.
    ReadRows(path, size % 2 == 1);
  }
  ::close(fd);
  return 0;
}
