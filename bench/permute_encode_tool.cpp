// Writes a copy of an unencoded Unicode mailbox with its data blocks stored under the permute
// encoding, as most mailboxes in use store them, so that the reads of encoded blocks can be
// timed on the shapes the generator writes:
//   permute_encode_tool IN OUT
// The copy is written beside OUT and renamed when complete.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "mail/ndb/block_encoding.h"
#include "mail/ndb/format_layout.h"
#include "mail/ndb/ndb_file.h"
#include "tools/pst_writer/pst_checksum.h"

namespace {

constexpr std::streamoff kEncodingAt = 513;
constexpr std::streamoff kCrcStart = 8;
constexpr std::streamoff kFullCrcAt = 524;
constexpr size_t kFullCrcBytes = 516;

std::vector<uint8_t> ReadAt(std::fstream& file, std::streamoff offset, size_t size) {
  std::vector<uint8_t> bytes(size);
  file.seekg(offset);
  file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
  return bytes;
}

void WriteAt(std::fstream& file, std::streamoff offset, const std::vector<uint8_t>& bytes) {
  file.seekp(offset);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void PutLe32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  for (size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Encodes every data block in place and fixes its trailer's CRC.
void EncodeBlocks(const ndb::NdbFile& source, std::fstream& copy) {
  const ndb::FormatLayout& layout = ndb::LayoutOf(source.Header().format);
  const auto encode = ndb::EncodingTables().first<256>();
  for (const ndb::BlockEntry& entry : source.Blocks()) {
    if (entry.bid & ndb::kInternalBlockBit) continue;
    const uint64_t footprint = ndb::BlockFootprint(layout, entry.size);
    std::vector<uint8_t> block = ReadAt(copy, static_cast<std::streamoff>(entry.offset), footprint);
    for (size_t i = 0; i < entry.size; ++i) block[i] = encode[block[i]];
    const size_t trailer = footprint - layout.blockTrailerSize;
    PutLe32(block, trailer + 4, pstwriter::PstCrc(block.data(), entry.size));
    WriteAt(copy, static_cast<std::streamoff>(entry.offset), block);
  }
}

void MarkEncoded(std::fstream& copy) {
  std::vector<uint8_t> header = ReadAt(copy, 0, kFullCrcAt + 4);
  header[kEncodingAt] = static_cast<uint8_t>(ndb::BlockEncoding::Permute);
  PutLe32(header, kFullCrcAt, pstwriter::PstCrc(header.data() + kCrcStart, kFullCrcBytes));
  WriteAt(copy, 0, header);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s IN OUT\n", argv[0]);
    return 2;
  }
  std::string refusal;
  const std::unique_ptr<ndb::NdbFile> source = ndb::NdbFile::Open(argv[1], refusal);
  if (!source) {
    std::fprintf(stderr, "cannot read %s: %s\n", argv[1], refusal.c_str());
    return 1;
  }
  if (source->Header().format != ndb::FileFormat::Unicode ||
      source->Header().encoding != ndb::BlockEncoding::None) {
    std::fprintf(stderr, "%s is not an unencoded Unicode mailbox\n", argv[1]);
    return 1;
  }
  const std::filesystem::path output = argv[2];
  const std::filesystem::path aside = output.string() + ".part";
  std::filesystem::copy_file(argv[1], aside, std::filesystem::copy_options::overwrite_existing);
  std::fstream copy(aside, std::ios::in | std::ios::out | std::ios::binary);
  EncodeBlocks(*source, copy);
  MarkEncoded(copy);
  copy.close();
  if (!copy) {
    std::fprintf(stderr, "cannot write %s\n", aside.c_str());
    std::filesystem::remove(aside);
    return 1;
  }
  std::filesystem::rename(aside, output);
  return 0;
}
