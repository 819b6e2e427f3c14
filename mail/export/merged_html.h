// The one HTML document of a merged PDF export: each message page's body in a block of its
// own, with a page break between blocks.
#pragma once

#include <string>
#include <string_view>

namespace brantic {

// The part of a page between "<body ...>" and the next "</body>" (ASCII case ignored); the
// whole page when it has no body tag or the tag does not close; up to the end without "</body>".
std::string_view PageBody(std::string_view page);

class MergedHtmlDocument {
 public:
  MergedHtmlDocument();
  // Adds one page's body; every page after the first starts on a new sheet.
  void AddPage(std::string_view page);
  bool empty() const { return pages_ == 0; }
  // The document, closed.
  std::string Finish() const;

 private:
  std::string html_;
  int pages_ = 0;
};

}  // namespace brantic
