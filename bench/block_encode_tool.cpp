// Writes a copy of an unencoded Unicode mailbox with its data blocks stored under the permute
// encoding (as most mailboxes in use store them) or the cyclic one, so that the reads of
// encoded blocks can be timed on the shapes the generator writes:
//   block_encode_tool permute|cyclic IN OUT
// The copy is written beside OUT and renamed when complete.
#include <cstdio>
#include <fstream>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/changed_mailbox_copy.h"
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

// The permute encoding looks each byte up in the table R; the cyclic one is its own inverse.
void Encode(ndb::BlockEncoding encoding, uint64_t bid, std::span<uint8_t> data) {
  if (encoding == ndb::BlockEncoding::Cyclic) return ndb::DecodeBlock(encoding, bid, data);
  const auto encode = ndb::EncodingTables().first<256>();
  for (uint8_t& byte : data) byte = encode[byte];
}

// Encodes every data block in place and fixes its trailer's CRC.
void EncodeBlocks(const ndb::NdbFile& source, ndb::BlockEncoding encoding, std::fstream& copy) {
  const ndb::FormatLayout& layout = ndb::LayoutOf(source.Header().format);
  for (const ndb::BlockEntry& entry : source.Blocks()) {
    if (entry.bid & ndb::kInternalBlockBit) continue;
    const uint64_t footprint = ndb::BlockFootprint(layout, entry.size);
    std::vector<uint8_t> block = ReadAt(copy, static_cast<std::streamoff>(entry.offset), footprint);
    Encode(encoding, entry.bid, std::span<uint8_t>(block.data(), entry.size));
    const size_t trailer = footprint - layout.blockTrailerSize;
    PutLe32(block, trailer + 4, pstwriter::PstCrc(block.data(), entry.size));
    WriteAt(copy, static_cast<std::streamoff>(entry.offset), block);
  }
}

void MarkEncoded(ndb::BlockEncoding encoding, std::fstream& copy) {
  std::vector<uint8_t> header = ReadAt(copy, 0, kFullCrcAt + 4);
  header[kEncodingAt] = static_cast<uint8_t>(encoding);
  PutLe32(header, kFullCrcAt, pstwriter::PstCrc(header.data() + kCrcStart, kFullCrcBytes));
  WriteAt(copy, 0, header);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string name = argc == 4 ? argv[1] : "";
  if (name != "permute" && name != "cyclic") {
    std::fprintf(stderr, "usage: %s permute|cyclic IN OUT\n", argv[0]);
    return 2;
  }
  const ndb::BlockEncoding encoding = name == "permute" ? ndb::BlockEncoding::Permute : ndb::BlockEncoding::Cyclic;
  return WriteChangedCopy(argv[2], argv[3], [&](const ndb::NdbFile& source, std::fstream& copy) {
    if (source.Header().format != ndb::FileFormat::Unicode || source.Header().encoding != ndb::BlockEncoding::None) {
      throw std::runtime_error(std::string(argv[2]) + " is not an unencoded Unicode mailbox");
    }
    EncodeBlocks(source, encoding, copy);
    MarkEncoded(encoding, copy);
  });
}
