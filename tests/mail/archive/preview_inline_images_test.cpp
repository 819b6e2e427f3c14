/*
 * Checks that cid: references in an HTML body become base64 data URLs built from the message's own
 * parts. Ids are matched with case ignored, the stored id's angle brackets are dropped and percent
 * escapes in the reference are decoded, so the three bytes PNG become UE5H. The type comes from
 * the part's MIME type, or else from its file name. It falls back to application/octet-stream when
 * the stored type holds characters that would end the attribute. Unknown and empty ids stay as
 * written.
 */
#include "mail/archive/preview_inline_images.h"

#include <gtest/gtest.h>

namespace {

// isInline follows from a non-empty content id, so every part given an id here counts as inline.
brantic::PwxAttachment Part(std::string contentId, std::string mimeType, std::string data,
                            std::string fileName = "") {
  brantic::PwxAttachment part;
  part.contentId = std::move(contentId);
  part.isInline = !part.contentId.empty();
  part.mimeType = std::move(mimeType);
  part.data = std::move(data);
  part.fileName = std::move(fileName);
  return part;
}

TEST(InlineContentIdImages, ReferencesBecomeDataUrlsOfTheMessagesOwnParts) {
  const std::vector<brantic::PwxAttachment> parts = {
      Part("<logo@x>", "image/png", "PNG"),
      Part("pic 1@y", "", "GIF", "a.gif"),
      Part("odd@z", "image/png\"><script>", "abc"),
  };
  struct Case {
    const char* name;
    std::string html, expected;
  };
  const Case cases[] = {
      {"quoted src", R"(<img src="cid:logo@x">)", R"(<img src="data:image/png;base64,UE5H">)"},
      {"any case, single quotes", "<img src='CID:LOGO@X'/>", "<img src='data:image/png;base64,UE5H'/>"},
      {"percent-encoded, type from the name", R"(<img src="cid:pic%201@y">)",
       R"(<img src="data:image/gif;base64,R0lG">)"},
      {"css url", "background:url(cid:logo@x)", "background:url(data:image/png;base64,UE5H)"},
      {"unknown id kept", R"(<img src="cid:none@x">)", R"(<img src="cid:none@x">)"},
      {"empty id kept", R"(<img src="cid:">)", R"(<img src="cid:">)"},
      {"a type that is not plain is not written into the page", R"(<img src="cid:odd@z">)",
       R"(<img src="data:application/octet-stream;base64,YWJj">)"},
      {"no reference", "<p>cid</p>", "<p>cid</p>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InlineContentIdImages(c.html, parts), c.expected) << c.name;
  }
  EXPECT_TRUE(HasContentIdReference(R"(<img src="Cid:a">)"));
  EXPECT_FALSE(HasContentIdReference("<p>ci d:</p>"));
}

}  // namespace
