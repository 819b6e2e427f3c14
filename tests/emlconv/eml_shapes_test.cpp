// Shapes mail programs read well, on every road: the library's on the text as it is and on
// the repaired text, and the tolerant reader's.
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "emlconv/byte_text.h"
#include "emlconv/eml_reading.h"
#include "emlconv/tolerant_page.h"
#include "tests/emlconv/eml_shapes.h"

namespace {
using namespace quillfen;
using emlconvtest::EmlShape;
using emlconvtest::ExpectInOrder;

void ExpectAttachments(const std::vector<std::string>& names, const EmlShape& shape, const std::string& where) {
  ASSERT_EQ(names.size(), shape.attachments.size()) << where;
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_TRUE(names[i].ends_with(shape.attachments[i])) << where << ": " << names[i];
    EXPECT_TRUE(IsValidUtf8(names[i])) << where << ": " << names[i];
  }
}

TEST(EmlShapes, LibraryRoadsReadEveryShape) {
  for (const EmlShape& shape : emlconvtest::EmlShapes()) {
    for (const auto& [text, road] : {std::pair{shape.text, EmlRoad::kClean},
                                     std::pair{emlconvtest::OnRepairRoad(shape.text), EmlRoad::kRepaired}}) {
      const std::string where = std::string(shape.what) + (road == EmlRoad::kClean ? " (clean)" : " (repaired)");
      EmlContent content;
      ASSERT_TRUE(ReadEmlText(text, content));
      EXPECT_EQ(content.road, road) << where << ": " << content.libraryError;
      EXPECT_EQ(content.subject, shape.subject) << where;
      EXPECT_EQ(content.to, shape.to) << where;
      std::string bodies = content.html + "\n" + content.plain;
      for (const TextPart& part : content.moreText) bodies += "\n" + part.text;
      // The body comes first, the parts below it in order.
      std::string shown = content.html.empty() ? content.plain : content.html;
      for (const TextPart& part : content.moreText) shown += "\n" + part.text;
      ExpectInOrder(shown, shape.body, where);
      EXPECT_EQ(bodies.find("Content-Type"), std::string::npos) << where << ": raw MIME in the body\n" << bodies;
      ExpectAttachments(content.attachmentNames, shape, where);
    }
  }
}

TEST(EmlShapes, TolerantReaderReadsEveryShape) {
  for (const EmlShape& shape : emlconvtest::EmlShapes()) {
    TolerantMessage message;
    ASSERT_TRUE(TolerantParse(shape.text, message));
    EXPECT_EQ(message.subject, shape.subject) << shape.what;
    const std::string page = TolerantLetterHtml(message);
    // The tolerant reader shows To as written.
    std::vector<std::string> shown;
    std::copy_if(shape.shown.begin(), shape.shown.end(), std::back_inserter(shown),
                 [&shape](const std::string& item) { return item != shape.to; });
    ExpectInOrder(page, shown, shape.what);
    EXPECT_EQ(page.find("Content-Type"), std::string::npos) << shape.what << ": raw MIME on the page\n" << page;
    EXPECT_TRUE(IsValidUtf8(page)) << shape.what;
    EXPECT_EQ(page.find('\0'), std::string::npos) << shape.what;
    ExpectAttachments(message.attachmentNames, shape, shape.what);
  }
}

// Many text parts: every one is shown in order below the first, on the library road and on
// the tolerant one that takes messages of more parts than the library road allows, which
// says how many parts it left unread.
TEST(EmlShapes, EveryInlineTextPartOfManyIsShown) {
  const auto message = [](int parts) {
    std::string text = "From: a@a.test\r\nSubject: many\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"m\"\r\n\r\n";
    for (int i = 0; i < parts; ++i) text += "--m\r\nContent-Type: text/html\r\n\r\n<p>part " + std::to_string(i) + ".</p>\r\n";
    return text + "--m--\r\n";
  };
  EmlContent few;
  ASSERT_TRUE(ReadEmlText(message(300), few));
  EXPECT_EQ(few.road, EmlRoad::kClean);
  EXPECT_EQ(few.html, "<p>part 0.</p>");
  ASSERT_EQ(few.moreText.size(), 299u);
  EXPECT_EQ(few.moreText.back().text, "<p>part 299.</p>");

  EmlContent many;
  ASSERT_TRUE(ReadEmlText(message(20000), many));
  EXPECT_EQ(many.road, EmlRoad::kTolerant);
  std::vector<std::string> shown;
  for (int i = 0; i < static_cast<int>(kMaxTolerantParts) - 1; i += 999) shown.push_back("<p>part " + std::to_string(i) + ".</p>");
  shown.push_back("<p>part 9998.</p>");
  ExpectInOrder(many.html, shown, "20000 parts");
  EXPECT_EQ(many.html.find("<p>part 9999.</p>"), std::string::npos);
  TolerantMessage tolerant;
  ASSERT_TRUE(TolerantParse(message(20000), tolerant));
  EXPECT_EQ(tolerant.partsNotRead, 10001u);
  EXPECT_NE(TolerantLetterHtml(tolerant).find("10001 more parts are not shown"), std::string::npos);
}

}  // namespace
