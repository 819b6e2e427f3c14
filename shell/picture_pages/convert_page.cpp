/*
 * Builds the Convert page and keeps its controls in step with the mail-export settings. The
 * constructor creates the controls with empty labels and lets ApplyTexts and Relocalize fill them.
 * It then sets them from a settings snapshot. Every later change to the format list, the radios or
 * the boxes runs ApplyMailOptions, which writes and saves all five values and then calls the
 * owner's callback. Only the format row sits in a sizer. LayoutOutput places the Output group and
 * its rows by hand, after each size event and each relabel, using the arithmetic in
 * convert_page_model.
 */
#include "shell/picture_pages/convert_page.h"

#include <utility>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "services/app_settings.h"
#include "shell/picture_pages/convert_page_model.h"
#include "shell/picture_pages/option_page_ids.h"
#include "shell/picture_pages/page_texts.h"

namespace {

picture_pages::PageRect ToPageRect(const wxRect& rect) {
  return {rect.x, rect.y, rect.width, rect.height};
}

}  // namespace

CPageConvert::CPageConvert(wxWindow* parent, std::function<void()> mailOptionsApplied)
    : wxPanel(parent, wxID_ANY), mailOptionsApplied_(std::move(mailOptionsApplied)) {
  auto* formatLabel = new wxStaticText(this, page_ids::kFormatLabel, wxString());
  format_ = new wxChoice(this, page_ids::kFormat);
  outputGroup_ = new wxStaticBox(this, page_ids::kOutputGroup, wxString());
  // wxRB_GROUP starts the radio group, so eachMail_ and combine_ exclude each other.
  eachMail_ = new wxRadioButton(this, page_ids::kEachMailRadio, wxString(), wxDefaultPosition,
                                wxDefaultSize, wxRB_GROUP);
  combine_ = new wxRadioButton(this, page_ids::kCombineRadio, wxString());
  includeImages_ = new wxCheckBox(this, page_ids::kIncludeImages, wxString());
  mergeSingle_ = new wxCheckBox(this, page_ids::kMergeSingle, wxString());
  pageBreak_ = new wxCheckBox(this, page_ids::kPageBreak, wxString());

  auto* formatRow = new wxBoxSizer(wxHORIZONTAL);
  formatRow->Add(formatLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(8));
  formatRow->Add(format_);
  auto* page = new wxBoxSizer(wxVERTICAL);
  page->Add(formatRow, 0, wxALL, FromDIP(8));
  SetSizer(page);
  // Labels are set before the first layout because LayoutOutput sizes each row from its best size,
  // which depends on its text.
  ApplyTexts();
  Relocalize();

  const picture_pages::MailOptionChoices choices = picture_pages::MailOptionsFrom(theSettings.Snapshot());
  (choices.combineAll ? combine_ : eachMail_)->SetValue(true);
  mergeSingle_->SetValue(choices.mergeSingle);
  includeImages_->SetValue(choices.includeImages);
  pageBreak_->SetValue(choices.pageBreak);

  // The handler rereads every control, so any single change stores the whole set.
  const auto apply = [this](wxCommandEvent&) { ApplyMailOptions(); };
  for (wxWindow* control : std::initializer_list<wxWindow*>{eachMail_, combine_}) {
    control->Bind(wxEVT_RADIOBUTTON, apply);
  }
  for (wxWindow* control : std::initializer_list<wxWindow*>{includeImages_, mergeSingle_, pageBreak_}) {
    control->Bind(wxEVT_CHECKBOX, apply);
  }
  format_->Bind(wxEVT_CHOICE, apply);
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    // Skip lets the default size handling (the sizer's layout of the format row) run before the
    // group is placed below that row.
    event.Skip();
    LayoutOutput();
  });
}

void CPageConvert::ApplyTexts() {
  FindWindow(page_ids::kFormatLabel)->SetLabel(PageText(L"IDC_STATIC_FORMAT"));
  // The stored format picks the selection, and a value outside 0..2 selects the first entry.
  FillChoice(*format_,
             {PageText(L"FORMAT_PDF").ToStdWstring(), PageText(L"FORMAT_HTML").ToStdWstring(),
              PageText(L"FORMAT_TXT").ToStdWstring()},
             picture_pages::FormatSelectionFor(theSettings.Read([](const BatchSettings& s) { return s.pstFormat; })));
}

void CPageConvert::Relocalize() {
  outputGroup_->SetLabel(PageText(L"PST_EXPORT_MODE_GROUP"));
  eachMail_->SetLabel(PageText(L"PST_EXPORT_FOLDERS"));
  combine_->SetLabel(PageText(L"PST_EXPORT_MESSAGES"));
  includeImages_->SetLabel(PageText(L"EML_INCLUDE_IMAGES"));
  mergeSingle_->SetLabel(PageText(L"PST_MERGE_SINGLE"));
  pageBreak_->SetLabel(PageText(L"EML_PAGE_BREAK"));
  LayoutOutput();
}

// The rows stack below the format row inside the Output group, which fills the page.
void CPageConvert::LayoutOutput() {
  // Layout runs first so the format row's rectangle is current before the group is placed under
  // it.
  Layout();
  const int margin = FromDIP(8);
  const int gap = FromDIP(6);
  const int groupTop = format_->GetRect().GetBottom() + margin;
  const std::vector<wxWindow*> rows = {eachMail_, combine_, includeImages_, mergeSingle_, pageBreak_};
  std::vector<picture_pages::PageRect> rects;
  std::vector<bool> shown;
  // At 100% scale, with the format list ending at y 30, the group starts at 38 and the first row
  // at 62, indented 16.
  int y = groupTop + FromDIP(24);  // below the group's caption
  int widest = outputGroup_->GetBestSize().GetWidth();
  for (wxWindow* row : rows) {
    const wxSize best = row->GetBestSize();
    // Rows are first laid out as if all were shown, one gap apart; StackOutputRows then closes up
    // the space of hidden rows.
    rects.push_back({2 * margin, y, best.GetWidth(), best.GetHeight()});
    y += best.GetHeight() + gap;
    shown.push_back(row->IsShown());
    widest = std::max(widest, best.GetWidth());
  }
  const auto placed = picture_pages::StackOutputRows(rects, shown);
  int bottom = groupTop;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    rows[i]->SetSize(placed[i].x, placed[i].y, placed[i].width, placed[i].height);
    // Only shown rows count toward the group's bottom, so hidden rows leave no empty space inside
    // it.
    if (shown[i]) bottom = std::max(bottom, placed[i].Bottom());
  }
  // The natural group fits its rows: the widest row or the group's own best width plus two
  // margins, and one margin below the last shown row.
  const wxRect natural(margin, groupTop, widest + 2 * margin, bottom + margin - groupTop);
  const picture_pages::PageRect stretched = picture_pages::LayoutOutputGroup(
      ToPageRect(wxRect(wxPoint(0, 0), GetClientSize())), ToPageRect(natural));
  // The group fills the page when LayoutOutputGroup stretches it, but never becomes smaller than
  // its natural size.
  outputGroup_->SetSize(natural.x, natural.y, std::max(stretched.width, natural.width),
                        std::max(stretched.height, natural.height));
  // The minimum size keeps the whole group and the format row visible, with a margin to the right
  // and below.
  SetMinSize(wxSize(std::max(natural.GetRight(), format_->GetRect().GetRight()) + margin,
                    natural.GetBottom() + margin));
}

void CPageConvert::ApplyMailOptions() {
  picture_pages::MailOptionChoices choices;
  // A list with no selection gives -1, which the model stores as format 0.
  choices.formatSelection = format_->GetSelection();
  choices.combineAll = combine_->GetValue();
  choices.mergeSingle = mergeSingle_->GetValue();
  choices.includeImages = includeImages_->GetValue();
  choices.pageBreak = pageBreak_->GetValue();
  // The settings are written and saved before the callback runs, so the attachment panel sees the
  // new values.
  theSettings.UpdateAndSave([&](BatchSettings& s) { picture_pages::ApplyMailOptions(choices, s); });
  if (mailOptionsApplied_) mailOptionsApplied_();
}
