// The recovery scan and the filing of out-of-tree items over a fake libpff table.
#include <gtest/gtest.h>

#include <algorithm>

#include "mail/archive/damage_flags.h"
#include "mail/message/pst_message.h"
#include "mail/pff/message_property_ids.h"
#include "tests/mail/support/fake_archive_session.h"
#include "tests/mail/support/pst_log_capture.h"

using brantic::PstMessageInfo;
using testsupport::AddFolder;
using testsupport::FakeFolder;
using testsupport::FakeItemRef;
using testsupport::FakeMessage;
using testsupport::MakeMail;

namespace {

// Identifiers of the fixture's tree folders; lost items name their parent through these.
constexpr uint32_t kRootIdentifier = 0x122;
constexpr uint32_t kTopIdentifier = 0x8082;
constexpr uint32_t kInboxIdentifier = 0x80A2;

// Builds a mailbox tree of root, Top of Personal Folders and Inbox, plus one storage folder that
// no folder lists. Lost mails are kept in the storage folder and referenced from
// mailbox_.recovered or mailbox_.orphans as pairs of folder index and message index.
class RecoveryTest : public testsupport::FakeArchiveFixture {
 protected:
  RecoveryTest() {
    mailbox_.folders[0].identifier = kRootIdentifier;
    const int top = AddFolder(mailbox_, 0, "Top of Personal Folders", kTopIdentifier);
    inbox_ = AddFolder(mailbox_, top, "Inbox", kInboxIdentifier);
    // The storage folder only carries lost messages. No folder lists it, and the archive folder
    // counts checked below leave it out.
    storage_ = AddUnlinkedFolder("", 0x7FE2, 0);
  }

  // A folder no folder lists: an out-of-tree folder item.
  int AddUnlinkedFolder(std::string name, uint32_t identifier, uint32_t parentIdentifier) {
    // Appends the folder without linking it as anyone's sub-folder and returns its index in
    // mailbox_.folders.
    FakeFolder folder;
    folder.name = std::move(name);
    folder.identifier = identifier;
    folder.parentIdentifier = parentIdentifier;
    mailbox_.folders.push_back(folder);
    return static_cast<int>(mailbox_.folders.size()) - 1;
  }

  // An out-of-tree e-mail item with that parent.
  FakeItemRef LostMail(std::string subject, uint32_t parentIdentifier,
                       std::string messageClass = "IPM.Note") {
    FakeMessage mail = MakeMail(std::move(subject));
    mail.parentIdentifier = parentIdentifier;
    // An empty class leaves the property unset, so a test can cover a mail that has no class at
    // all.
    if (!messageClass.empty()) mail.strings[brantic::kPropertyMessageClass] = messageClass;
    std::vector<FakeMessage>& messages = mailbox_.folders[storage_].messages;
    messages.push_back(mail);
    return {storage_, static_cast<int>(messages.size()) - 1};
  }

  FakeItemRef LostFolder(std::string name, uint32_t identifier, uint32_t parentIdentifier) {
    // A message index of -1 makes the reference point at the folder item itself rather than at a
    // message in it.
    return {AddUnlinkedFolder(std::move(name), identifier, parentIdentifier), -1};
  }

  // Turns recovery on at open; adjust can edit the table first, as the tests that remove exports
  // do.
  bool OpenRecovering(const std::function<void(LibpffApi&)>& adjust = {}) {
    archive_.recoverOnOpen = true;
    return Open(adjust);
  }

  // The folder with that path, or null.
  const PstFolderInfo* Folder(const std::wstring& path) const {
    for (const PstFolderInfo& folder : archive_.folders) {
      if (folder.path == path) return &folder;
    }
    return nullptr;
  }

  // The subjects of the rows filed into the folder with that path.
  std::vector<std::string> Subjects(const std::wstring& path) const {
    std::vector<std::string> subjects;
    const PstFolderInfo* folder = Folder(path);
    if (folder == nullptr) return subjects;
    // cacheIndices hold row positions in archive_.messages in filing order, so the subjects come
    // back in that order.
    for (const int32_t index : folder->cacheIndices) subjects.push_back(archive_.messages[index].subject);
    return subjects;
  }

  // The summary line without its elapsed time.
  std::string Summary() const {
    for (const std::string& text : log_.SinkTextsTagged("recover")) {
      // Takes the first recover line that starts with orphans= and cuts it before " ms=", so
      // comparisons do not depend on how long the run took. Returns an empty string when no such
      // line was logged.
      if (text.rfind("orphans=", 0) == 0) return text.substr(0, text.find(" ms="));
    }
    return "";
  }

  int inbox_ = 0;
  int storage_ = 0;
  testsupport::PstLogCapture log_;
};

// Both lists hold items, but with recoverOnOpen and mergeRecoveredItems left off, no folder is
// added and none of the four recovery tags is logged.
TEST_F(RecoveryTest, WithBothOptionsOffNothingIsScannedOrFiled) {
  mailbox_.recovered = {LostMail("lost", kInboxIdentifier)};
  mailbox_.orphans = {LostMail("orphan", 0)};
  ASSERT_TRUE(Open()) << error_;
  EXPECT_EQ(archive_.folders.size(), 3u);
  EXPECT_EQ(archive_.recoveredFolderIndex, -1);
  for (const char* tag : {"recover", "recover_scan", "out_of_tree", "recover_tree"})
    EXPECT_TRUE(log_.SinkTextsTagged(tag).empty()) << tag;
}

TEST_F(RecoveryTest, RecoveredMailIsFiledIntoCopiesOfItsTreeFolders) {
  // Two mails name Inbox as parent and one names parent 0. The Inbox ones land in a copy of the
  // Top and Inbox chain, the other directly in Recovered Items, so three folders are added.
  mailbox_.recovered = {LostMail("first", kInboxIdentifier), LostMail("at the top", 0),
                        LostMail("second", kInboxIdentifier)};
  ASSERT_TRUE(OpenRecovering()) << error_;

  EXPECT_EQ(archive_.recoveredItemCount, 3);
  EXPECT_EQ(archive_.recoveredMailCount, 3);
  ASSERT_EQ(archive_.folders.size(), 3u + 3u);
  const PstFolderInfo& recovered = archive_.folders[archive_.recoveredFolderIndex];
  EXPECT_EQ(recovered.name, L"Recovered Items");
  EXPECT_EQ(recovered.path, L"Recovered Items");
  EXPECT_EQ(recovered.parentIndex, 0);
  const PstFolderInfo* inbox = Folder(L"Recovered Items\\Top of Personal Folders\\Inbox");
  ASSERT_NE(inbox, nullptr);
  EXPECT_EQ(inbox->identifier, kInboxIdentifier);
  // The copies keep the tree folders' identifiers, and the Inbox copy's parent is the copy of Top.
  EXPECT_EQ(archive_.folders[inbox->parentIndex].identifier, kTopIdentifier);
  for (const PstFolderInfo* folder : {&recovered, inbox}) {
    EXPECT_TRUE(folder->isVirtual);
    EXPECT_TRUE(folder->complete);
    EXPECT_FALSE(folder->inLostAndFound);
    EXPECT_EQ(folder->messageCount.load(), static_cast<int32_t>(folder->cacheIndices.size()));
    EXPECT_EQ(folder->loadedCount, folder->messageCount.load());
  }
  EXPECT_EQ(Subjects(L"Recovered Items\\Top of Personal Folders\\Inbox"),
            (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(Subjects(L"Recovered Items"), std::vector<std::string>{"at the top"});
  const PstMessageInfo& row = archive_.messages[inbox->cacheIndices[1]];
  EXPECT_EQ(row.sourceKind, brantic::kSourceRecovered);
  // Here 2 is the position of "second" among the storage folder's messages: "first" is at 0, "at
  // the top" at 1 and "second" at 2.
  EXPECT_EQ(row.messageIndex, 2);
  EXPECT_EQ(row.folderIndex, inbox->index);
  EXPECT_TRUE(row.fromVirtualFolder);
  // Every filed row carries the recovered-item damage bit.
  EXPECT_EQ(row.flags & brantic::kDamageRecoveredItem, brantic::kDamageRecoveredItem);

  EXPECT_EQ(log_.SinkTextsTagged("out_of_tree"),
            std::vector<std::string>{"recovered: items=3 mail=3 in_tree=0"});
  EXPECT_EQ(Summary(), "orphans=0 scanned=3 mail=3 rejected=0 folders=2 lost_found=no");
  const std::vector<std::string> scan = log_.SinkTextsTagged("recover_scan");
  ASSERT_EQ(scan.size(), 1u);
  EXPECT_EQ(scan[0].rfind("flags=0x01 items=3 ms=", 0), 0u) << scan[0];
  EXPECT_NE(scan[0].find(" scanned=0/0"), std::string::npos) << scan[0];
}

TEST_F(RecoveryTest, FiledRowsAreReadLikeAnyFolder) {
  mailbox_.recovered = {LostMail("first", kInboxIdentifier)};
  ASSERT_TRUE(OpenRecovering()) << error_;
  const PstFolderInfo* inbox = Folder(L"Recovered Items\\Top of Personal Folders\\Inbox");
  ASSERT_NE(inbox, nullptr);
  // A filed row counts and loads through the same calls as a row of a real folder. The loaded
  // message carries the body-lost damage bit.
  EXPECT_EQ(archive_.GetFolderMessageCount(inbox->index), 1);
  brantic::PstMessage message;
  ASSERT_TRUE(archive_.LoadMessageForRow(archive_.messages[inbox->cacheIndices[0]], message, error_))
      << error_;
  EXPECT_EQ(message.subject, "first");
  EXPECT_TRUE(message.fromVirtualFolder);
  EXPECT_EQ(message.recoveryFlags & brantic::kDamageBodyLost, brantic::kDamageBodyLost);
}

TEST_F(RecoveryTest, OutOfTreeFoldersGiveNamesAndParents) {
  mailbox_.orphans = {LostFolder("Projects", 0x9002, 0x8042), LostFolder("", 0x9022, kRootIdentifier),
                      LostMail("plan", 0x9002), LostMail("unnamed", 0x9022)};
  // With merging on and the scan export removed, only the orphan list is filed.
  archive_.mergeRecoveredItems = true;
  ASSERT_TRUE(Open([](LibpffApi& api) { api.libpff_file_recover_items = nullptr; })) << error_;

  // Projects names a parent found nowhere in the mailbox, so it lands under Lost&Found. The
  // nameless folder is named from its identifier in eight hex digits and sits directly under
  // Recovered Items because its parent is the root.
  EXPECT_EQ(Subjects(L"Recovered Items\\Lost&Found\\Deleted Items\\Projects"),
            std::vector<std::string>{"plan"});
  EXPECT_EQ(Subjects(L"Recovered Items\\noname_00009022"), std::vector<std::string>{"unnamed"});
  const PstFolderInfo* lostAndFound = Folder(L"Recovered Items\\Lost&Found");
  ASSERT_NE(lostAndFound, nullptr);
  EXPECT_EQ(lostAndFound->index, archive_.lostFoundFolderIndex);
  for (const wchar_t* path : {L"Recovered Items\\Lost&Found", L"Recovered Items\\Lost&Found\\Deleted Items",
                              L"Recovered Items\\Lost&Found\\Deleted Items\\Projects"}) {
    ASSERT_NE(Folder(path), nullptr) << path;
    EXPECT_TRUE(Folder(path)->inLostAndFound) << path;
  }
  EXPECT_FALSE(Folder(L"Recovered Items\\noname_00009022")->inLostAndFound);
  EXPECT_TRUE(log_.SinkTextsTagged("recover_scan").empty());
  // orphans counts all four items, folders and mails alike; nothing was scanned.
  EXPECT_EQ(Summary(), "orphans=4 scanned=0 mail=2 rejected=0 folders=3 lost_found=yes");
}

TEST_F(RecoveryTest, LoopingAndLongParentChainsEndInLostAndFound) {
  // A and B are each other's parent, and c0 to c69 form a chain 70 long that ends at the root.
  // Both cases are cut off and filed under Lost&Found.
  std::vector<FakeItemRef> items = {LostFolder("A", 0x9102, 0x9122), LostFolder("B", 0x9122, 0x9102)};
  constexpr uint32_t kChainStart = 0xA002;
  constexpr int kChainLength = 70;
  for (int i = 0; i < kChainLength; ++i) {
    // Folder i has identifier 0xA002 + 0x20*i, and its parent is folder i+1; the last one points
    // at the root.
    const uint32_t identifier = kChainStart + 0x20 * i;
    const uint32_t parent = i + 1 < kChainLength ? identifier + 0x20 : kRootIdentifier;
    items.push_back(LostFolder("c" + std::to_string(i), identifier, parent));
  }
  items.push_back(LostMail("in a loop", 0x9102));
  items.push_back(LostMail("deep", kChainStart));
  items.push_back(LostMail("deep again", kChainStart));
  mailbox_.recovered = items;
  ASSERT_TRUE(OpenRecovering()) << error_;

  EXPECT_EQ(Subjects(L"Recovered Items\\Lost&Found\\B\\A"), std::vector<std::string>{"in a loop"});
  std::wstring deepPath = L"Recovered Items\\Lost&Found";
  // Only the 64 nearest folders, c63 down to c0, are kept in the path.
  for (int i = 63; i >= 0; --i) deepPath += L"\\c" + std::to_wstring(i);
  EXPECT_EQ(Subjects(deepPath), (std::vector<std::string>{"deep", "deep again"}));
  // 0xA802 is 0xA002 + 0x20*64, the identifier of c64, the first folder beyond the 64 kept. The
  // loop is reported at A, and B is placed above A.
  EXPECT_EQ(log_.SinkTextsTagged("recover_tree"),
            (std::vector<std::string>{
                "parent chain loops at nid=0x00009102 - placed in Lost&Found",
                "parent chain longer than 64 at nid=0x0000a802 - placed in Lost&Found"}));
}

TEST_F(RecoveryTest, MessageClassAndEmptyRowsDecideWhatIsFiled) {
  // By this table, a mail is filed when its class is empty or begins with IPM, IPC or REPORT.IPM,
  // and the prefix must end at the string's end or at a dot. So IPM and IPM.Note.Signed are filed,
  // while IPMX and Other.Note are not.
  const struct {
    const char* messageClass;
    bool filed;
  } classes[] = {{"IPM.Note", true},  {"", true},          {"REPORT.IPM.Note.NDR", true},
                 {"IPC.Thing", true}, {"IPM", true},       {"IPMX", false},
                 {"Other.Note", false}, {"IPM.Note.Signed", true}};
  std::vector<std::string> expected;
  for (const auto& c : classes) {
    const std::string subject = std::string("class ") + c.messageClass;
    mailbox_.recovered.push_back(LostMail(subject, 0, c.messageClass));
    if (c.filed) expected.push_back(subject);
  }
  // A default message with no content and a contact-type message are added as well; neither
  // appears among the filed subjects.
  FakeMessage empty;
  empty.parentIdentifier = 0;
  mailbox_.folders[storage_].messages.push_back(empty);
  mailbox_.recovered.push_back({storage_, static_cast<int>(mailbox_.folders[storage_].messages.size()) - 1});
  FakeMessage contact = MakeMail("a contact");
  contact.type = 13;
  mailbox_.folders[storage_].messages.push_back(contact);
  mailbox_.recovered.push_back({storage_, static_cast<int>(mailbox_.folders[storage_].messages.size()) - 1});
  ASSERT_TRUE(OpenRecovering()) << error_;

  EXPECT_EQ(Subjects(L"Recovered Items"), expected);
  EXPECT_EQ(archive_.rejectedItemCount, 3);
}

TEST_F(RecoveryTest, NothingFiledRemovesRecoveredItems) {
  // When every item is rejected, Recovered Items is not created and only the three tree folders
  // remain.
  mailbox_.recovered = {LostMail("rejected", kInboxIdentifier, "Other")};
  ASSERT_TRUE(OpenRecovering()) << error_;
  EXPECT_EQ(archive_.folders.size(), 3u);
  EXPECT_EQ(archive_.recoveredFolderIndex, -1);
  EXPECT_EQ(Summary(), "orphans=0 scanned=1 mail=0 rejected=1 folders=0 lost_found=no");
}

TEST_F(RecoveryTest, MailTheTreeListsIsNotFiledTwice) {
  // This mail sits in Inbox and is also returned by the scan. The recovered pass counts it as
  // in_tree and does not file it a second time.
  FakeMessage listed = MakeMail("listed");
  listed.identifier = 0x200024;
  mailbox_.folders[inbox_].messages.push_back(listed);
  // A folder the walk cannot open: its mail is listed nowhere, so it is filed, in a copy of
  // the folder that libpff's item tree names.
  const int hidden = AddFolder(mailbox_, 0, "Hidden", 0x8102);
  mailbox_.folders[hidden].unopenable = true;
  FakeMessage unreachable = MakeMail("unreachable");
  unreachable.identifier = 0x200044;
  mailbox_.folders[hidden].messages.push_back(unreachable);
  mailbox_.recovered = {{inbox_, 0}, {hidden, 0}};
  ASSERT_TRUE(OpenRecovering()) << error_;

  // The folder walk missed "Hidden": the item tree holds it and its mail, filed once.
  EXPECT_EQ(log_.SinkTextsTagged("out_of_tree"),
            (std::vector<std::string>{"recovered: items=2 mail=1 in_tree=1",
                                      "unreached: items=2 mail=0 in_tree=1"}));
  EXPECT_EQ(Subjects(L"Recovered Items\\Hidden"),
            std::vector<std::string>{"unreachable"});
}

TEST_F(RecoveryTest, MailBelowAnUnreadableSubFolderListIsFiledFromTheItemTree) {
  FakeMessage first = MakeMail("first");
  first.identifier = 0x200024;
  FakeMessage second = MakeMail("second");
  second.identifier = 0x200044;
  mailbox_.folders[inbox_].messages = {first, second};
  const int top = 1;
  // Top's sub-folder count fails, so the walk never reaches Inbox and both of its mails are
  // missing from the tree.
  mailbox_.folders[top].subFolderCountFails = true;
  mailbox_.recovered = {{inbox_, 1}};  // found by the scan as well
  ASSERT_TRUE(OpenRecovering()) << error_;

  EXPECT_EQ(archive_.folders[top].failedSubFolders, 1);
  // "second" comes first because the scan files it before the item tree walk adds "first". Each
  // filed row still loads with its own subject.
  EXPECT_EQ(Subjects(L"Recovered Items\\Top of Personal Folders\\Inbox"),
            (std::vector<std::string>{"second", "first"}));
  EXPECT_EQ(log_.SinkTextsTagged("out_of_tree"),
            (std::vector<std::string>{"recovered: items=1 mail=1 in_tree=0",
                                      "unreached: items=3 mail=1 in_tree=1"}));
  const PstFolderInfo* inbox = Folder(L"Recovered Items\\Top of Personal Folders\\Inbox");
  ASSERT_NE(inbox, nullptr);
  for (const int32_t index : inbox->cacheIndices) {
    brantic::PstMessage message;
    ASSERT_TRUE(archive_.LoadMessageForRow(archive_.messages[index], message, error_)) << error_;
    EXPECT_EQ(message.subject, archive_.messages[index].subject);
  }
}

TEST_F(RecoveryTest, ItemTreeIsNotWalkedWhenTheFolderWalkMissedNothing) {
  // With every mail reached by the folder walk, no unreached items are gathered and no Recovered
  // Items folder is made.
  mailbox_.folders[inbox_].messages = {MakeMail("listed")};
  ASSERT_TRUE(OpenRecovering()) << error_;
  EXPECT_TRUE(archive_.unreachedItems.empty());
  EXPECT_EQ(archive_.recoveredFolderIndex, -1);
}

TEST_F(RecoveryTest, LibraryWithoutRecoveryExportsRecoversNothing) {
  mailbox_.recovered = {LostMail("lost", 0)};
  // Removing a single recovery export is enough to turn recovery off, and the reason is logged.
  ASSERT_TRUE(OpenRecovering([](LibpffApi& api) {
    api.libpff_file_get_recovered_item_by_index = nullptr;
  })) << error_;
  EXPECT_EQ(log_.SinkTextsTagged("recover").front(),
            "libpff.dll has no recovery exports - recovery disabled");
  EXPECT_EQ(archive_.recoveredItemCount, 0);
  EXPECT_EQ(archive_.recoveredFolderIndex, -1);
}

TEST_F(RecoveryTest, FailingScanIsLoggedWithoutItems) {
  mailbox_.recovered = {LostMail("lost", 0)};
  // A scan result of -1 gives a line saying libpff left no message, followed by the usual scan
  // line with zero items.
  mailbox_.recoveryScanResult = -1;
  ASSERT_TRUE(OpenRecovering()) << error_;
  const std::vector<std::string> scan = log_.SinkTextsTagged("recover_scan");
  ASSERT_EQ(scan.size(), 2u);
  EXPECT_EQ(scan[0], "the recovery scan returned -1: no message from libpff");
  EXPECT_EQ(scan[1].rfind("flags=0x01 items=0 ", 0), 0u) << scan[1];
  EXPECT_EQ(archive_.recoveredItemCount, 0);
}

TEST_F(RecoveryTest, FaultInTheScanRecoversNothing) {
  mailbox_.recovered = {LostMail("lost", 0)};
  mailbox_.faultInRecoveryScan = true;
  // The open result is ignored here. The fault is logged once under seh, and nothing is recovered.
  OpenRecovering();
  EXPECT_EQ(archive_.recoveredItemCount, 0);
  EXPECT_EQ(log_.SinkTextsTagged("seh").size(), 1u);
  const std::vector<std::string> recover = log_.SinkTextsTagged("recover");
  ASSERT_FALSE(recover.empty());
  EXPECT_EQ(recover[0], "the recovery scan hit a structural exception - nothing recovered");
}

TEST_F(RecoveryTest, ObserverSeesTheScanAndCancelsIt) {
  mailbox_.recovered = {LostMail("lost", 0)};
  // The fake scan reports progress halfway and then waits for an abort. The observer's false
  // return requests cancellation, and both the abort signal and the archive's cancel flag are
  // checked.
  mailbox_.recoveryScanWaitsForAbort = true;
  mailbox_.recoveryScanTotal = 100;
  std::vector<std::string> stages;
  archive_.observer = [&stages](const char* stage, uint64_t done, uint64_t total) {
    stages.push_back(std::string(stage) + " " + std::to_string(done) + "/" + std::to_string(total));
    return false;
  };
  OpenRecovering();
  ASSERT_FALSE(stages.empty());
  EXPECT_EQ(stages[0], "scan 50/100");
  EXPECT_TRUE(counters().abortSignaled);
  EXPECT_TRUE(archive_.cancelRequested);
}

}  // namespace
