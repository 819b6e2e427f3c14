// A mailbox whose node index lost every other leaf page: the status line says after the open
// how many messages could not be read, as the folders count them, and the export's box says
// beside its count how many it could not read, as its report's damaged rows.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include <wx/combobox.h>

#include "mail/ndb/byte_source.h"
#include "mail/ndb/format_layout.h"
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

// A copy of `intact` with every other leaf page of its node index zeroed, from the second on.
void WriteOtherLeavesZeroed(const fs::path& intact, const fs::path& copy) {
  std::string error;
  const std::unique_ptr<ndb::ByteSource> bytes = ndb::OpenFileSource(intact, error);
  ASSERT_TRUE(bytes) << error;
  const std::unique_ptr<ndb::NdbFile> file = ndb::NdbFile::Open(intact, error);
  ASSERT_TRUE(file) << error;
  const ndb::FormatLayout& layout = ndb::LayoutOf(file->Header().format);
  const std::vector<uint64_t> leaves =
      ndb::LeafPagesInOrder(*bytes, layout, file->Header().nodeTreeRoot, ndb::kPageTypeNodeTree);
  ASSERT_GT(leaves.size(), 4u);
  fs::copy_file(intact, copy);
  std::fstream out(copy, std::ios::in | std::ios::out | std::ios::binary);
  const std::string zeros(layout.pageSize, '\0');
  for (std::size_t i = 1; i < leaves.size(); i += 2) {
    out.seekp(static_cast<std::streamoff>(leaves[i]));
    out.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
  }
  ASSERT_TRUE(out.flush());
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

  ExportSettingsKeeper exportSettings_;
};

TEST_F(DamagedMailboxTest, TheStatusLineAndTheExportsBoxSayHowManyMessagesCouldNotBeRead) {
  GeneratedMailbox intact("intact.pst", kRecipe);
  const fs::path damaged = runtime_.path() / "damaged.pst";
  WriteOtherLeavesZeroed(intact.path(), damaged);
  MakeWindow();
  exportSettings_.ClearBox(*frame_, ids::kSkipSmall);
  AttachmentExportPanel& panel = frame_->panel();
  frame_->OpenArchive(damaged);
  ASSERT_TRUE(PumpUntil([&] { return !frame_->IsOpening() && panel.archive().path == damaged; }, 60s));
  ASSERT_TRUE(PumpUntil([&] { return TreeCounted(TreeTexts(*panel.tree()).size()) && !panel.IsLoadingMessages(); }, 60s));
  PumpFor(300ms);
  // The folders' count, once the open's threads are done with the archive.
  const int64_t unreadable = panel.archive().UnreadableMessageCount();
  ASSERT_GT(unreadable, 0);
  EXPECT_EQ(Label(ids::kStatusText), wxString::Format(L"%lld messages could not be read.", static_cast<long long>(unreadable)));

  const fs::path destination = runtime_.path() / "out";
  fs::create_directories(destination);
  dynamic_cast<wxComboBox&>(*frame_->content().FindWindow(ids::kDestination)).SetValue(destination.wstring());
  BoxCatcher boxes;
  frame_->OnStart();
  ASSERT_TRUE(PumpUntil([&] { return !boxes.messages.empty(); }, 120s)) << Label(ids::kStatusText);
  const int damagedRows = DamagedReportRows(destination);
  ASSERT_GT(damagedRows, 0);
  const wxString box = boxes.messages.back();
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

}  // namespace
