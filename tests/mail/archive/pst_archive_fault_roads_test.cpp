// A fault inside libpff on any road through an open mailbox, the recovery scan and filing
// included: the process goes on, the library is not called again for that file, and every
// later road fails fast with its text.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "mail/archive/pst_archive.h"
#include "mail/export/attachment_export.h"
#include "mail/log/engine_error.h"
#include "mail/pff/guarded_fault_report.h"
#include "mail/pff/message_property_ids.h"
#include "tests/mail/support/fake_archive_session.h"

namespace fs = std::filesystem;
using brantic::PstMessageInfo;
using testsupport::AddFolder;
using testsupport::FakeFolder;
using testsupport::FakeMailbox;
using testsupport::FakeMessage;
using testsupport::MakeAttachment;
using testsupport::MakeMail;

namespace {

// Every entry the fake library offers.
const char* const kEntries[] = {
    "libpff_check_file_signature_wide",
    "libpff_file_initialize",
    "libpff_file_open_wide",
    "libpff_file_is_corrupted",
    "libpff_file_get_number_of_orphan_items",
    "libpff_file_get_root_folder",
    "libpff_file_get_item_by_identifier",
    "libpff_item_free",
    "libpff_item_get_type",
    "libpff_item_get_identifier",
    "libpff_item_get_parent_identifier",
    "libpff_folder_get_utf8_name_size",
    "libpff_folder_get_utf8_name",
    "libpff_folder_get_number_of_sub_folders",
    "libpff_folder_get_sub_folder",
    "libpff_folder_get_number_of_sub_messages",
    "libpff_folder_get_sub_message",
    "libpff_folder_get_sub_messages",
    "libpff_item_get_entry_value_utf8_string_size",
    "libpff_item_get_entry_value_utf8_string",
    "libpff_message_get_entry_value_utf8_string_size",
    "libpff_message_get_entry_value_utf8_string",
    "libpff_item_get_entry_value_32bit",
    "libpff_item_get_entry_value_filetime",
    "libpff_message_get_html_body_size",
    "libpff_message_get_html_body",
    "libpff_message_get_plain_text_body_size",
    "libpff_message_get_plain_text_body",
    "libpff_message_get_number_of_attachments",
    "libpff_message_get_attachment",
    "libpff_attachment_get_type",
    "libpff_attachment_get_data_size",
    "libpff_attachment_data_read_buffer",
    "libpff_error_free",
    "libpff_get_access_flags_read",
    "libpff_error_sprint",
    "libpff_attachment_get_item",
    "libpff_item_get_entry_value_binary_data_size",
    "libpff_item_get_entry_value_binary_data",
    "libpff_message_get_recipients",
    "libpff_item_get_number_of_record_sets",
    "libpff_file_get_orphan_item_by_index",
    "libpff_file_recover_items",
    "libpff_file_get_number_of_recovered_items",
    "libpff_file_get_recovered_item_by_index",
    "libpff_file_get_recovery_scan_progress",
    "libpff_file_signal_abort",
    "libpff_file_get_number_of_zero_filled_blocks",
    "libpff_file_get_root_item",
    "libpff_item_get_number_of_sub_items",
    "libpff_item_get_sub_item",
};

// Root > Inbox > Archive, two mails with a body and an attachment in Inbox, one in Archive.
FakeMailbox MakeMailbox() {
  FakeMailbox mailbox;
  // Inbox hangs under folder 0, the root, and Archive under Inbox; the identifier 0x8022 given to
  // Inbox here is reused below as the lost mail's parent.
  const int inbox = AddFolder(mailbox, 0, "Inbox", 0x8022);
  const int archive = AddFolder(mailbox, inbox, "Archive", 0x8042);
  for (const char* subject : {"first", "second"}) {
    FakeMessage mail = MakeMail(subject, 1, {MakeAttachment("a.pdf", std::string(64, 'a'))});
    mail.htmlBody = "<p>body</p>";
    mail.listedClass = "IPM.Note";
    mail.integers[brantic::kPropertyMessageSize] = 100;
    mailbox.folders[inbox].messages.push_back(mail);
  }
  mailbox.folders[archive].messages = {MakeMail("third", 1, {MakeAttachment("b.pdf", "b")})};
  // What the recovery finds: a lost mail of Inbox and an orphan, held by a folder no folder
  // lists; the item tree is walked since Archive's sub-folders cannot be counted.
  FakeFolder storage;
  storage.identifier = 0x7FE2;
  // A parent of 0x8022 ties the first stored mail to Inbox and names it lost; a parent of 0 gives
  // the second one, named orphan.
  for (const uint32_t parent : {0x8022u, 0u}) {
    FakeMessage lost = MakeMail(parent != 0 ? "lost" : "orphan", 1, {MakeAttachment("c.pdf", "c")});
    lost.parentIdentifier = parent;
    lost.strings[brantic::kPropertyMessageClass] = "IPM.Note";
    storage.messages.push_back(lost);
  }
  mailbox.folders.push_back(storage);
  // stored is the index of the folder just pushed; recovered and orphans point into it by folder
  // and message position, message 0 being the lost mail and message 1 the orphan.
  const int stored = static_cast<int>(mailbox.folders.size()) - 1;
  mailbox.recovered = {{stored, 0}};
  mailbox.orphans = {{stored, 1}};
  mailbox.folders[archive].subFolderCountFails = true;
  return mailbox;
}

// Indices into archive_.folders as an open records them: the root at 0, then Inbox, then Archive,
// which is why the count road expects one message in kArchive and the setup page expects two in
// kInbox.
constexpr int32_t kInbox = 1;
constexpr int32_t kArchive = 2;

// The roads reach into the fixture, so its members are public.
class FaultRoadsTest : public ::testing::Test {
 public:
  struct Road {
    const char* name;
    // When set, the fault is armed before Open, so entries the open itself calls can fault;
    // otherwise the road starts from an archive that opened cleanly.
    bool armBeforeOpen;
    // Passed as the third argument of PstArchive::Open.
    bool lazy;
    // Runs the road; false when it reported a failure.
    std::function<bool(FaultRoadsTest&)> run;
    // Opens with the recovery scan and filing, with an observer of its progress.
    bool recovering = false;
  };

  bool OpenArchive(const Road& road) {
    archive_.recoverOnOpen = road.recovering;
    // Cleared on every open so a road that does not recover keeps no observer from an earlier
    // recovering road; the recovering observer always returns true.
    archive_.observer = nullptr;
    if (road.recovering) archive_.observer = [](const char*, uint64_t, uint64_t) { return true; };
    return archive_.Open(scratch_.path() / "mailbox.pst", error_, road.lazy);
  }

  // The export of every folder, the recovery's virtual ones included.
  bool ExportEveryFolder() {
    std::vector<PwxFolderSelection> selections;
    // An empty message list selects the whole folder, as in the whole-folder export road.
    for (const PstFolderInfo& folder : archive_.folders) selections.push_back({folder.index, {}});
    PwxExportOptions options;
    options.skipSmall = false;
    return ExtractPstAttachments(archive_, scratch_.path() / "out", options, selections);
  }

  // An empty list exports the whole folder; a list of indices exports only those messages of
  // folder.
  bool Export(std::vector<int32_t> messages, int32_t folder = kInbox) {
    PwxExportOptions options;
    options.skipSmall = false;
    return ExtractPstAttachments(archive_, scratch_.path() / "out", options,
                                 {{folder, std::move(messages)}});
  }

  // After a fault every road answers at once, without the library. The root is the one
  // folder an open that faulted is sure to have recorded.
  void ExpectEveryRoadFailsFast() {
    std::vector<PstMessageInfo> page;
    int32_t next = 0;
    EXPECT_FALSE(archive_.LoadMessagePage(0, 0, 100, next, page, error_, true));
    EXPECT_EQ(error_, kLibraryFaultedText);
    // With the recorded count set to -1, the count cannot come from the table, and after the fault
    // the call must answer 0 instead of going to the library.
    archive_.folders[0].messageCount = -1;
    EXPECT_EQ(archive_.GetFolderMessageCount(0), 0);
    EXPECT_FALSE(archive_.WriteMessagePreview(row_, pagePath_, folderPath_, error_));
    EXPECT_EQ(error_, kLibraryFaultedText);
    EXPECT_FALSE(archive_.ReadMessageAttachments(row_, {}, error_));
    EXPECT_EQ(error_, kLibraryFaultedText);
    // Whole-folder export of the root; its failure text is read through GetLastEngineError, not
    // error_.
    EXPECT_FALSE(Export({}, 0));
    EXPECT_STREQ(GetLastEngineError(), kLibraryFaultedText);
  }

  testsupport::ScratchRuntimeFolder scratch_;
  PstArchive archive_;
  std::string error_;
  // The second Inbox row, taken before the fault is armed; the preview and attachment roads act on
  // it.
  PstMessageInfo row_;
  fs::path pagePath_;
  fs::path folderPath_;
};

TEST_F(FaultRoadsTest, AFaultOnAnyRoadStopsTheLibraryForThatFile) {
  // Puts a 4096-byte file at the path OpenArchive opens.
  std::ofstream(scratch_.path() / "mailbox.pst") << std::string(4096, 'x');
  const std::vector<Road> roads = {
      {"lazy open", true, true, [](FaultRoadsTest&) { return true; }},
      {"eager open", true, false, [](FaultRoadsTest&) { return true; }},
      {"count",
       false, true,
       [](FaultRoadsTest& t) { return t.archive_.GetFolderMessageCount(kArchive) == 1; }},
      {"page",
       false, true,
       [](FaultRoadsTest& t) {
         std::vector<PstMessageInfo> page;
         int32_t next = 0;
         return t.archive_.LoadMessagePage(kArchive, 0, 100, next, page, t.error_, true) &&
                page.size() == 1;
       }},
      {"preview",
       false, true,
       [](FaultRoadsTest& t) {
         return t.archive_.WriteMessagePreview(t.row_, t.pagePath_, t.folderPath_, t.error_);
       }},
      {"message attachments",
       false, true,
       [](FaultRoadsTest& t) { return t.archive_.ReadMessageAttachments(t.row_, {}, t.error_); }},
      {"whole-folder export", false, true, [](FaultRoadsTest& t) { return t.Export({}); }},
      {"selected export", false, true, [](FaultRoadsTest& t) { return t.Export({1}); }},
      {"recovering open and export", true, false, [](FaultRoadsTest& t) { return t.ExportEveryFolder(); }, true},
      {"export after a recovering open", false, false, [](FaultRoadsTest& t) { return t.ExportEveryFolder(); },
       true},
  };
  // Counts, per road, the entries whose armed fault was actually raised; a road whose calls never
  // reach an entry raises nothing for it.
  std::map<std::string, int> faultsPerRoad;
  for (const Road& road : roads) {
    for (const char* entry : kEntries) {
      SCOPED_TRACE(std::string(road.name) + " x " + entry);
      // A fresh mailbox and fake for each road and entry pair, so arming and counters start clean
      // every time.
      FakeMailbox mailbox = MakeMailbox();
      testsupport::FakeLibpff fake(mailbox);
      // The guarded fault count is not reset between runs, so each run checks it against the value
      // it had before.
      const uint32_t faultsBefore = GetGuardedFaultCount();
      if (road.armBeforeOpen) fake.FaultOnCall(entry);
      const bool opened = OpenArchive(road);
      if (!road.armBeforeOpen) {
        // Roads armed after the open need a working archive and the two Inbox rows before any
        // fault is possible.
        ASSERT_TRUE(opened) << error_;
        std::vector<PstMessageInfo> page;
        int32_t next = 0;
        // The page is loaded with false as its last argument, unlike the roads, which pass true.
        ASSERT_TRUE(archive_.LoadMessagePage(kInbox, 0, 100, next, page, error_, false));
        ASSERT_EQ(page.size(), 2u);
        row_ = page[1];
        fake.FaultOnCall(entry);
      }
      // If the open failed the road is not run at all, so a fault during the open counts for the
      // whole pair.
      const bool succeeded = opened && road.run(*this);
      // The armed entry was never called on this road, so the road must have gone through without
      // error.
      if (!fake.counters().faultRaised) {
        EXPECT_TRUE(succeeded) << error_;
        archive_.Close();
        continue;
      }
      ++faultsPerRoad[road.name];
      // Exactly one fault is recorded per run, even where the road keeps going after it.
      EXPECT_EQ(GetGuardedFaultCount(), faultsBefore + 1);
      // A fault after the file was opened leaves the archive open but flagged, and every road must
      // then fail at once; a fault during the open leaves it closed, with either no text or the
      // fault text.
      if (archive_.isOpen) {
        EXPECT_TRUE(archive_.IsLibraryFaulted());
        ExpectEveryRoadFailsFast();
      } else {
        EXPECT_TRUE(error_.empty() || error_ == kLibraryFaultedText) << error_;
      }
      // Counted by the fake from the moment it raised the fault, so this also covers the calls
      // made by ExpectEveryRoadFailsFast.
      EXPECT_EQ(fake.counters().callsAfterFault, 0) << "the library was called after its fault";
      // Closing the shared archive_ before the next pair lets it be opened again from nothing.
      archive_.Close();
    }
  }
  // More than three faulting entries per road shows that each road really reaches the library
  // through several entries.
  for (const Road& road : roads) EXPECT_GT(faultsPerRoad[road.name], 3) << road.name;
}

}  // namespace
