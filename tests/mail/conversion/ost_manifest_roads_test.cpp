// The conversion manifest over real mailboxes: the node database reader (its folder tree and
// messages) and the library write the same document and data files, every field of an e-mail
// included, and attached messages come through the writer as attached messages.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "mail/collection/mail_tree.h"
#include "mail/conversion/ost_manifest.h"
#include "mail/conversion/ost_to_pst.h"
#include "mail/log/engine_error.h"
#include "mail/ndb/folder_tree.h"
#include "mail/ndb/message_object.h"
#include "mail/pff/guarded_pff_calls.h"
#include "mail/pff/libpff_loader.h"
#include "mail/pff/mailbox_file.h"
#include "tests/mail/support/mailbox_under_test.h"
#include "tests/mail/support/scratch_runtime_folder.h"
#include "tests/mail/support/shaped_email_mailbox.h"
#include "tests/support/file_contents.h"

namespace fs = std::filesystem;

namespace {

// Small, with attached messages and appointments among the mail.
pstwriter::GeneratorRecipe AttachedMessagesRecipe() { return {23, 4, 120, 3, 600, true, true}; }

// What one road produced: the manifest text, each data file's bytes and the pass's two counters,
// kept so that two roads over one mailbox can be compared member by member.
struct Road {
  std::string manifest;                      // data file paths given relative to their folder
  std::map<std::string, std::string> files;  // data file name -> bytes
  int32_t written = 0;
  int32_t libraryMessages = 0;
};

// Runs one manifest pass into a fresh folder and collects the results. With nodeDatabase, folders
// and messages come from ndb::NdbFile through ListFolderTree. Without it, the pass walks the
// library's items from the mail root that FindMailRoot picks. The library file is opened in both
// cases because the pass is built with its handle and size either way.
Road WriteRoad(const fs::path& mailbox, bool nodeDatabase, const fs::path& folder) {
  fs::path library;
  std::string error;
  EXPECT_TRUE(LoadLibpff(library, error)) << error;
  GuardedPffCalls calls("test");
  MailboxFile file(calls);
  EXPECT_EQ(file.Open(mailbox), MailboxFile::OpenResult::kOpened);
  std::unique_ptr<ndb::NdbFile> database;
  if (nodeDatabase) {
    database = ndb::NdbFile::Open(mailbox, error);
    EXPECT_NE(database, nullptr) << error;
  }
  fs::create_directories(folder);
  LibpffItem* chosen = nullptr;
  // chosen receives an item that FindMailRoot hands back, freed once the pass is done; start is
  // only walked on the library road.
  LibpffItem* start = FindMailRoot(calls, file.root(), &chosen);
  std::ostringstream out;
  brantic::ManifestFiles files(folder, true);
  brantic::ManifestPass pass{calls, [&file] { return file.file(); }, database.get(), file.size(), files, 0, nullptr, out};
  if (database) {
    brantic::WriteManifestFromNodeDatabase(pass, ndb::ListFolderTree(*database));
  } else {
    brantic::WriteManifest(pass, start);
  }
  calls.FreeItem(chosen);
  Road road;
  road.manifest = out.str();
  // The two roads write into different folders, so every occurrence of the folder path becomes
  // DATA. For example, <runtime>/ndb/x and <runtime>/library/x both read DATA/x and the manifests
  // compare equal.
  for (std::size_t at; (at = road.manifest.find(folder.string())) != std::string::npos;) {
    road.manifest.replace(at, folder.string().size(), "DATA");
  }
  // Every entry in the folder is collected, so the folder has to hold only this road's files.
  for (const auto& entry : fs::directory_iterator(folder)) {
    road.files[entry.path().filename().string()] = testsupport::ReadFileBytes(entry.path());
  }
  road.written = pass.written;
  road.libraryMessages = pass.libraryMessages;
  return road;
}

TEST(ManifestRoads, NodeDatabaseAndLibraryWriteTheSameManifest) {
  testsupport::ScratchRuntimeFolder runtime;
  const fs::path sources[] = {
      testsupport::MailboxUnderTest(TAMBLET_FIXTURE_DIR, nullptr, AttachedMessagesRecipe(), runtime.path()),
      fs::path(TAMBLET_FIXTURE_DIR) / "enron.pst",
      runtime.path() / "shaped.pst",
  };
  testsupport::WriteShapedEmailMailbox(sources[2]);
  for (const fs::path& source : sources) {
    SCOPED_TRACE(source.filename().string());
    const Road here = WriteRoad(source, true, runtime.path() / "ndb");
    const Road library = WriteRoad(source, false, runtime.path() / "library");
    EXPECT_GT(here.written, 0);
    // The node database road takes no message through the library, yet must write as many
    // messages, the same text and the same bytes as the library road.
    EXPECT_EQ(here.libraryMessages, 0);
    EXPECT_EQ(here.written, library.written);
    EXPECT_EQ(here.manifest, library.manifest);
    EXPECT_EQ(here.files, library.files);
    // Both folders are removed after each source so the next source's WriteRoad lists only its own
    // files.
    fs::remove_all(runtime.path() / "ndb");
    fs::remove_all(runtime.path() / "library");
  }
}

// Subject -> the subjects of its attached messages, over the node database.
std::multimap<std::string, std::string> AttachedSubjects(const fs::path& mailbox) {
  std::string error;
  std::unique_ptr<ndb::NdbFile> file = ndb::NdbFile::Open(mailbox, error);
  EXPECT_NE(file, nullptr) << error;
  std::multimap<std::string, std::string> found;
  if (!file) return found;
  // Every normal-message node is visited whichever folder holds it, and non-mail kinds are
  // skipped. Each attached message is paired with its carrier's subject, so a carrier with two
  // attached messages gives two entries under one subject.
  for (const ndb::NodeEntry& node : file->Nodes()) {
    if (ndb::NodeType(node.nid) != ndb::kNodeTypeNormalMessage) continue;
    const ndb::MessageObject message(*file, node);
    const ndb::MessageRowFields fields = message.RowFields();
    if (ndb::ClassifyMessageClass(fields.messageClass) == ndb::MessageKind::kOther) continue;
    for (const ndb::AttachmentSummary& attachment : message.Attachments()) {
      if (attachment.IsAttachedMessage()) {
        found.insert({fields.subject, message.AttachedMessage(attachment).RowFields().subject});
      }
    }
  }
  return found;
}

TEST(ManifestRoads, AttachedMessagesComeThroughTheWriterAsMessages) {
  testsupport::ScratchRuntimeFolder runtime;
  const fs::path source =
      testsupport::MailboxUnderTest(TAMBLET_FIXTURE_DIR, nullptr, AttachedMessagesRecipe(), runtime.path());
  const fs::path output = runtime.path() / "converted.pst";
  const fs::path writer = PST_WRITER_TOOL;
  ASSERT_TRUE(
      brantic::ConvertOstToPst(source, output, writer, writer.parent_path() / "seed_empty.pst", 0, true, nullptr))
      << GetLastEngineError();
  const auto expected = AttachedSubjects(source);
  // A nonempty result shows the generated mailbox really holds attached messages. Equality then
  // means each carrier keeps the same attached messages, with the same multiplicities.
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(AttachedSubjects(output), expected);
}

}  // namespace
