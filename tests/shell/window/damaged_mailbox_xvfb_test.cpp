// A mailbox whose node index lost every other leaf page: the status line says after the open
// how many messages could not be read, as the folders count them, and the export's box says
// beside its count how many it could not read, as its report's damaged rows. A message lost
// with a leaf of the block index is said the same way, once the folders are counted.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <span>
#include <string>

#include <wx/combobox.h>

#include "mail/ndb/byte_source.h"
#include "mail/ndb/format_layout.h"
#include "mail/ndb/folder_messages.h"
#include "mail/ndb/ndb_file.h"
#include "mail/ndb/tree_page.h"
#include "shell/window/export_panel.h"
#include "shell/window/window_ids.h"
#include "tests/shell/window/xvfb_support.h"
#include "tools/pst_writer/mailbox_generator.h"

namespace {

namespace fs = std::filesystem;
namespace ids = window_ids;
using namespace std::chrono_literals;
using namespace xvfbtest;

constexpr pstwriter::GeneratorRecipe kRecipe{83, 2, 400, 1, 256, false, false};

// Writes a copy of `intact` with the pages that `choose` finds zeroed; `choose` reads the intact
// file through its bytes and its node database.
using PageChooser = std::function<std::vector<uint64_t>(const ndb::ByteSource& bytes, const ndb::NdbFile& file,
                                                        const ndb::FormatLayout& layout)>;
void WritePagesZeroed(const fs::path& intact, const fs::path& copy, const PageChooser& choose) {
  std::string error;
  const std::unique_ptr<ndb::ByteSource> bytes = ndb::OpenFileSource(intact, error);
  ASSERT_TRUE(bytes) << error;
  const std::unique_ptr<ndb::NdbFile> file = ndb::NdbFile::Open(intact, error);
  ASSERT_TRUE(file) << error;
  const ndb::FormatLayout& layout = ndb::LayoutOf(file->Header().format);
  const std::vector<uint64_t> pages = choose(*bytes, *file, layout);
  ASSERT_FALSE(pages.empty());
  fs::copy_file(intact, copy);
  std::fstream out(copy, std::ios::in | std::ios::out | std::ios::binary);
  const std::string zeros(layout.pageSize, '\0');
  for (const uint64_t page : pages) {
    out.seekp(static_cast<std::streamoff>(page));
    out.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
  }
  ASSERT_TRUE(out.flush());
}

// Every other leaf page of the node index, from the second on.
std::vector<uint64_t> OtherNodeLeaves(const ndb::ByteSource& bytes, const ndb::NdbFile& file,
                                      const ndb::FormatLayout& layout) {
  const std::vector<uint64_t> leaves =
      ndb::LeafPagesInOrder(bytes, layout, file.Header().nodeTreeRoot, ndb::kPageTypeNodeTree);
  EXPECT_GT(leaves.size(), 4u);
  std::vector<uint64_t> chosen;
  for (std::size_t i = 1; i < leaves.size(); i += 2) chosen.push_back(leaves[i]);
  return chosen;
}

// The leaf page of the block index that lists the block of the middle message of the largest
// folder.
std::vector<uint64_t> MiddleMessageBlockLeaf(const ndb::ByteSource& bytes, const ndb::NdbFile& file,
                                             const ndb::FormatLayout& layout) {
  std::span<const ndb::NodeEntry* const> largest;
  for (const ndb::NodeEntry& node : file.Nodes()) {
    const auto messages = file.MessagesByFolder().MessagesOf(node.nid);
    if (messages.size() > largest.size()) largest = messages;
  }
  if (largest.empty()) return {};
  const std::vector<uint64_t> pages = ndb::PagesOnTheWayTo(bytes, layout, file.Header().blockTreeRoot,
                                                           ndb::kPageTypeBlockTree, largest[largest.size() / 2]->dataBid);
  EXPECT_GE(pages.size(), 2u);
  return {pages.back()};
}

int DamagedReportRows(const fs::path& destination) {
  std::ifstream in(destination / "attachments-report.csv", std::ios::binary);
  const std::string text(std::istreambuf_iterator<char>(in), {});
  int rows = 0;
  for (std::size_t at = text.find(",\"damaged\","); at != std::string::npos; at = text.find(",\"damaged\",", at + 1)) ++rows;
  return rows;
}

class DamagedMailboxTest : public MainWindowTest {
 protected:
  void TearDown() override {
    if (frame_ != nullptr) exportSettings_.Restore(*frame_);
    MainWindowTest::TearDown();
  }
  // A window with small attachments exported too, over the mailbox once it is open.
  ::testing::AssertionResult OpenInANewWindow(const fs::path& mailbox) {
    MakeWindow();
    exportSettings_.ClearBox(*frame_, ids::kSkipSmall);
    frame_->OpenArchive(mailbox);
    if (PumpUntil([&] { return !frame_->IsOpening() && frame_->panel().archive().path == mailbox; }, 60s)) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "not opened: " << mailbox;
  }
  // Exports into a new folder; the text of the box that ends it, empty when none came.
  wxString ExportInto(const fs::path& destination) {
    fs::create_directories(destination);
    dynamic_cast<wxComboBox&>(*frame_->content().FindWindow(ids::kDestination)).SetValue(destination.wstring());
    BoxCatcher boxes;
    frame_->OnStart();
    if (!PumpUntil([&] { return !boxes.messages.empty(); }, 120s)) return {};
    return boxes.messages.back();
  }

  ExportSettingsKeeper exportSettings_;
};

TEST_F(DamagedMailboxTest, TheStatusLineAndTheExportsBoxSayHowManyMessagesCouldNotBeRead) {
  GeneratedMailbox intact("intact.pst", kRecipe);
  const fs::path damaged = runtime_.path() / "damaged.pst";
  WritePagesZeroed(intact.path(), damaged, OtherNodeLeaves);
  ASSERT_TRUE(OpenInANewWindow(damaged));
  AttachmentExportPanel& panel = frame_->panel();
  ASSERT_TRUE(PumpUntil([&] { return TreeCounted(TreeTexts(*panel.tree()).size()) && !panel.IsLoadingMessages(); }, 60s));
  PumpFor(300ms);
  // The folders' count, once the open's threads are done with the archive.
  const int64_t unreadable = panel.archive().UnreadableMessageCount();
  ASSERT_GT(unreadable, 0);
  EXPECT_EQ(Label(ids::kStatusText), wxString::Format(L"%lld messages could not be read.", static_cast<long long>(unreadable)));

  const fs::path destination = runtime_.path() / "out";
  const wxString box = ExportInto(destination);
  ASSERT_FALSE(box.empty()) << Label(ids::kStatusText);
  const int damagedRows = DamagedReportRows(destination);
  ASSERT_GT(damagedRows, 0);
  EXPECT_TRUE(box.StartsWith(wxString::Format(L"%d attachments extracted", CountExportedFiles(destination)))) << box;
  EXPECT_TRUE(box.EndsWith(wxString::Format(L"\r\n\r\n%d messages could not be read; see the report.", damagedRows)))
      << box;
  // After the export the status line says again what the open found.
  EXPECT_EQ(Label(ids::kStatusText), wxString::Format(L"%lld messages could not be read.", static_cast<long long>(unreadable)));

  // An intact mailbox opened next leaves nothing of it on the status line.
  frame_->OpenArchive(intact.path());
  ASSERT_TRUE(PumpUntil([&] { return !frame_->IsOpening() && panel.archive().path == intact.path(); }, 60s));
  EXPECT_EQ(Label(ids::kStatusText), L"");
}

TEST_F(DamagedMailboxTest, AMessageLostWithALeafOfTheBlockIndexIsSaidOnceTheFoldersAreCounted) {
  if (!fs::exists(kEnron)) GTEST_SKIP() << "fixture missing: " << kEnron;
  const fs::path damaged = runtime_.path() / "enron-block-leaf.pst";
  WritePagesZeroed(kEnron, damaged, MiddleMessageBlockLeaf);
  ASSERT_TRUE(OpenInANewWindow(damaged));
  ASSERT_TRUE(PumpUntil([&] { return !Label(ids::kStatusText).empty(); }, 60s)) << "nothing said";
  EXPECT_EQ(Label(ids::kStatusText), L"1 message could not be read.");

  const fs::path destination = runtime_.path() / "out";
  const wxString box = ExportInto(destination);
  EXPECT_EQ(DamagedReportRows(destination), 1);
  EXPECT_TRUE(box.EndsWith(L"\r\n\r\n1 message could not be read; see the report.")) << box;
  EXPECT_EQ(Label(ids::kStatusText), L"1 message could not be read.");
}

}  // namespace
