/*
 * Produces deterministic test mailboxes from a seed. One SplitMix64 stream drives every choice:
 * folder paths first, then each message's subject, people, times, body and attachments. The same
 * recipe therefore repeats only while the draws happen in the same order, and adding or moving a
 * draw changes everything after it. GenerateMailbox hands folders and messages to callbacks, which
 * either build a MailFolder tree in memory or feed a MailboxWriter directly. Two helpers then
 * damage a written file, by truncating it or by overwriting a byte range.
 */
#include "tools/pst_writer/mailbox_generator.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "tools/pst_writer/write_error.h"

namespace pstwriter {
namespace {

constexpr uint64_t kFiletime2020 = 132223104000000000ull;  // 2020-01-01 00:00:00 UTC
constexpr uint64_t kFiletimeHour = 36000000000ull;

// SplitMix64: small, fast and the same on every platform.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    // Each call advances the state by a fixed odd step and mixes the result, so the output depends
    // only on the seed and the number of calls made.
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // A zero bound returns 0 without drawing and leaves the sequence where it is; any other bound
  // gives 0 to bound - 1 by remainder.
  uint64_t Below(uint64_t bound) { return bound == 0 ? 0 : Next() % bound; }
  template <size_t N>
  const char* Pick(const char* const (&items)[N]) { return items[Below(N)]; }

 private:
  uint64_t state_;
};

const char* const kFolderNames[] = {"Inbox", "Projects", "Отчёты", "報告書", "تقارير",
                                    "Ελληνικά", "हिन्दी", "Archive 📁", "Sent Items"};
const char* const kSubjects[] = {"Quarterly report", "Lunch on Friday?", "Счёт за март",
                                 "会議の議事録", "مرحبا بالعالم", "Ευχαριστώ", "Re: draft ✅",
                                 "Fwd: photos from the trip"};
const char* const kPeople[] = {"Alice Martin", "Bob Chen", "Clara Núñez", "Дмитрий Иванов",
                               "山田 太郎", "Fatima Al-Sayed", "Ηλίας Παπαδόπουλος"};
const char* const kFileStems[] = {"report", "photo", "данные", "資料", "ملف", "budget 2020",
                                  "notes-final"};
const char* const kExtensions[] = {".pdf", ".jpg", ".docx", ".xlsx", ".txt", ".bin", ".zip"};
const char* const kWords[] = {"the", "mailbox", "quarter", "numbers", "привет", "予定",
                              "شكرا", "meeting", "draft", "please", "review", "attached"};

Bytes RandomBytes(Random& random, uint64_t size) {
  Bytes data(size);
  size_t i = 0;
  // Each draw fills 8 bytes, and a tail takes the low bytes of one more draw, so 11 bytes use two
  // draws.
  for (; i + 8 <= size; i += 8) PutLe(data.data() + i, random.Next(), 8);
  if (i < size) PutLe(data.data() + i, random.Next(), size - i);
  return data;
}

std::string RandomText(Random& random, size_t words) {
  std::string text;
  for (size_t i = 0; i < words; ++i) {
    // Words are joined by spaces, with ".\r\n" before every twelfth word (indices 12, 24, ...).
    if (i > 0) text += (i % 12 == 0) ? ".\r\n" : " ";
    text += random.Pick(kWords);
  }
  return text;
}

// Sizes run from 1 to 2 * mean inclusive, so a mean of 0 still gives one byte.
uint64_t AttachmentSize(Random& random, uint64_t mean) { return 1 + random.Below(2 * mean); }

MailAttachment FileAttachment(Random& random, const GeneratorRecipe& recipe, uint64_t number) {
  MailAttachment attachment;
  // Numbers with remainder 3 mod 7 give a nameless attachment, which also skips both name draws.
  if (number % 7 != 3) {
    attachment.fileName = std::string(random.Pick(kFileStems)) + " " + std::to_string(number) +
                          random.Pick(kExtensions);
  }
  attachment.mimeType = "application/octet-stream";
  attachment.data = RandomBytes(random, AttachmentSize(random, recipe.attachmentBytes));
  return attachment;
}

MailMessage MakeMessage(Random& random, const GeneratorRecipe& recipe, uint64_t index) {
  MailMessage message;
  message.subject = std::string(random.Pick(kSubjects)) + " #" + std::to_string(index);
  message.senderName = random.Pick(kPeople);
  message.senderEmail = "sender" + std::to_string(random.Below(50)) + "@example.com";
  // One to three recipients; the first is To and each other is To or Cc, never Bcc.
  for (uint64_t r = 0, count = 1 + random.Below(3); r < count; ++r) {
    uint32_t kind = r == 0 ? kRecipientTo : static_cast<uint32_t>(1 + random.Below(2));
    message.recipients.push_back({random.Pick(kPeople),
                                  "person" + std::to_string(random.Below(50)) + "@example.org", kind, {}, {}, {}});
  }
  // Submit times step an hour per index from kFiletime2020, plus up to an hour of jitter; delivery
  // follows within one minute (kFiletimeHour / 60).
  message.submitTime = kFiletime2020 + index * kFiletimeHour + random.Below(kFiletimeHour);
  message.deliveryTime = message.submitTime + random.Below(kFiletimeHour / 60);
  message.read = random.Below(2) == 1;
  // Every third message, from index 0, gets an HTML body; the others get plain text of 20 to 319
  // words.
  bool html = index % 3 == 0;
  std::string text = RandomText(random, 20 + random.Below(300));
  if (html) {
    message.bodyHtml = "<html><body><p>" + text + "</p>";
  } else {
    message.bodyPlain = text;
  }
  for (uint64_t a = 0, count = random.Below(recipe.maxAttachments + 1); a < count; ++a) {
    // Attachment numbers stay distinct between messages while fewer than 16 attachments are drawn
    // per message.
    uint64_t number = index * 16 + a;
    // The first attachment of an HTML message is an inline image; an img tag in the body refers to
    // its content identifier, and the closing tags are added after the loop.
    if (html && a == 0) {
      MailAttachment inlinePart;
      inlinePart.fileName = "image" + std::to_string(number) + ".png";
      inlinePart.contentId = "part" + std::to_string(number) + "@example.com";
      inlinePart.mimeType = "image/png";
      inlinePart.data = RandomBytes(random, 64 + random.Below(2048));
      message.bodyHtml += "<img src=\"cid:" + inlinePart.contentId + "\">";
      message.attachments.push_back(std::move(inlinePart));
    } else if (recipe.attachedMessages && index % 11 == 5 && a == 1) {
      MailAttachment attached;
      // The inner recipe turns off attachments, appointments and attached messages, so nesting
      // stops here. It shares `random`, so its draws advance the outer sequence.
      MailMessage inner = MakeMessage(random, GeneratorRecipe{recipe.seed, 0, 0, 0, 0, false, false}, index);
      inner.subject = "Attached: " + inner.subject;
      // The large offset keeps the inner attachment's number apart from the outer ones.
      inner.attachments.push_back(FileAttachment(random, recipe, number + 1000000));
      attached.embedded.push_back(std::move(inner));
      message.attachments.push_back(std::move(attached));
    } else {
      message.attachments.push_back(FileAttachment(random, recipe, number));
    }
  }
  if (html) message.bodyHtml += "</body></html>";
  // Items with index remainder 9 mod 10 become hour-long appointments that start a day after
  // submission; one attachment is added if none was drawn.
  if (recipe.appointments && index % 10 == 9) {
    message.messageClass = "IPM.Appointment";
    message.subject = "Meeting " + std::to_string(index);
    message.appointmentStart = message.submitTime + 24 * kFiletimeHour;
    message.appointmentEnd = message.appointmentStart + kFiletimeHour;
    if (message.attachments.empty()) message.attachments.push_back(FileAttachment(random, recipe, index * 16));
  }
  return message;
}

std::vector<std::vector<std::string>> MakeFolderPaths(Random& random, uint32_t count) {
  std::vector<std::vector<std::string>> paths;
  constexpr size_t kNames = std::size(kFolderNames);
  for (uint32_t i = 0; i < count; ++i) {
    // Names cycle through the list; from the tenth folder on a number is appended, so no two names
    // are equal.
    std::string name = kFolderNames[i % kNames];
    if (i >= kNames) name += " " + std::to_string(i);
    std::vector<std::string> path;
    // After the first folder, one time in three a folder nests under a copy of a random earlier
    // path, so a parent always comes before its children.
    if (i > 0 && random.Below(3) == 0) path = paths[random.Below(paths.size())];
    path.push_back(name);
    paths.push_back(std::move(path));
  }
  return paths;
}

// Walks the path from `top`, creating each missing folder. The returned reference points into a
// vector that a later push_back may reallocate, so use it before the next call.
MailFolder& FolderAt(MailFolder& top, const std::vector<std::string>& path) {
  MailFolder* folder = &top;
  for (const std::string& name : path) {
    MailFolder* next = nullptr;
    for (MailFolder& child : folder->folders) {
      if (child.name == name) next = &child;
    }
    if (next == nullptr) {
      folder->folders.push_back({name, {}, {}});
      next = &folder->folders.back();
    }
    folder = next;
  }
  return *folder;
}

}  // namespace

StoreKey StoreKeyFromSeed(uint64_t seed) {
  // The XOR keeps the key's stream apart from a content stream seeded with the same number; two
  // draws fill the key's first 16 bytes.
  Random random(seed ^ 0x5053545752495445ull);
  StoreKey key{};
  PutLe(key.data(), random.Next(), 8);
  PutLe(key.data() + 8, random.Next(), 8);
  return key;
}

void GenerateMailbox(const GeneratorRecipe& recipe,
                     const std::function<void(const std::vector<std::string>&)>& onFolder,
                     const std::function<void(const std::vector<std::string>&, const MailMessage&)>& onMessage) {
  Random random(recipe.seed);
  std::vector<std::vector<std::string>> paths = MakeFolderPaths(random, recipe.folderCount);
  // Every folder path is announced before any message.
  for (const auto& path : paths) onFolder(path);
  // Static, so the reference taken below stays valid when there are no folders.
  static const std::vector<std::string> kTop;
  for (uint64_t index = 0; index < recipe.messageCount; ++index) {
    // Each message goes to a random folder, or to the top of the folders when the recipe has none.
    const auto& path = paths.empty() ? kTop : paths[random.Below(paths.size())];
    onMessage(path, MakeMessage(random, recipe, index));
  }
}

MailFolder GenerateMailboxTree(const GeneratorRecipe& recipe) {
  MailFolder top;
  GenerateMailbox(
      recipe, [&](const std::vector<std::string>& path) { FolderAt(top, path); },
      [&](const std::vector<std::string>& path, const MailMessage& message) {
        FolderAt(top, path).messages.push_back(message);
      });
  return top;
}

void WriteMailboxFile(const std::filesystem::path& path, const MailFolder& top, const StoreKey& key) {
  MailboxWriter writer(path, "Personal Folders", key);
  // Top-level messages go straight into the top of the folders; each subfolder and its contents go
  // through AddFolderTree.
  for (const MailMessage& message : top.messages) writer.AddMessage(writer.TopOfFolders(), message);
  for (const MailFolder& folder : top.folders) writer.AddFolderTree(writer.TopOfFolders(), folder);
  writer.Finish();
}

void WriteGeneratedMailbox(const std::filesystem::path& path, const GeneratorRecipe& recipe) {
  MailboxWriter writer(path, "Personal Folders", StoreKeyFromSeed(recipe.seed));
  // Resolves a path one level at a time, finding or creating each folder. It runs again for every
  // message, so folders announced earlier are found, not added twice.
  auto folderOf = [&](const std::vector<std::string>& folderPath) {
    MailboxWriter::FolderHandle handle = writer.TopOfFolders();
    for (const std::string& name : folderPath) {
      auto existing = writer.FindFolder(handle, name);
      handle = existing ? *existing : writer.AddFolder(handle, name);
    }
    return handle;
  };
  GenerateMailbox(
      recipe, [&](const std::vector<std::string>& folderPath) { folderOf(folderPath); },
      [&](const std::vector<std::string>& folderPath, const MailMessage& message) {
        writer.AddMessage(folderOf(folderPath), message);
      });
  writer.Finish();
}

void TruncateMailbox(const std::filesystem::path& path, uint64_t size) {
  if (::truncate(path.c_str(), static_cast<off_t>(size)) != 0)
    ThrowSystemError("cannot truncate " + path.string(), errno);
}

void OverwriteMailbox(const std::filesystem::path& path, uint64_t offset, uint64_t count) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) ThrowSystemError("cannot open " + path.string(), errno);
  Bytes pattern(count);
  // The pattern is 0xA5 XOR the low byte of the position, so byte 1 is 0xA4.
  for (uint64_t i = 0; i < count; ++i) pattern[i] = static_cast<uint8_t>(0xA5 ^ i);
  ssize_t written = ::pwrite(fd, pattern.data(), pattern.size(), static_cast<off_t>(offset));
  // errno is saved before close, which may change it; a short write also throws.
  int error = errno;
  ::close(fd);
  if (written != static_cast<ssize_t>(count)) ThrowSystemError("cannot write " + path.string(), error);
}

}  // namespace pstwriter
