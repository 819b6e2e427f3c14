/*
 * Pins down how a preview page is built from a message row and its body. A header block of From,
 * Date, To and Subject lines is built with each line HTML-escaped and shown only when set. When
 * the body is a whole document, the block goes just after the body's own body tag. Otherwise the
 * content goes into a new UTF-8 page titled with the subject, where HTML sits in a div and plain
 * text is escaped inside a pre. Names are quoted in mail style and kept free of bidirectional
 * controls, and a message without a body lists its attachment names.
 */
#include "mail/archive/preview_html.h"

#include <string>

#include <gtest/gtest.h>

#include "tests/mail/support/unix_filetime.h"
#include "tests/support/bidi_names.h"

namespace {

using brantic::PstMessageInfo;

// kBlockStart and Block rebuild the exact wrapper that BuildPreviewHeader puts around its rows, so
// each expected header can be written as just its rows. An empty rows string still yields the
// wrapper and its closing rule.
constexpr const char* kBlockStart =
    "<div style=\"font-family:Segoe UI,Arial,sans-serif;font-size:13px;margin-bottom:12px;\">";
constexpr const char* kPreStart = "<pre style=\"white-space:pre-wrap;font-family:Segoe UI,Arial,sans-serif;\">";
// 2021-03-04 12:30:05 UTC.
constexpr std::uint64_t kDeliveryTime = testsupport::FiletimeFromUnixSeconds(1614861005);

std::string Block(const std::string& rows) { return kBlockStart + rows + "<hr/></div>"; }

// A row whose only set field is the subject, so its header is the single Subject line.
PstMessageInfo SubjectOnly(const std::string& subject) {
  PstMessageInfo row;
  row.subject = subject;
  return row;
}

// Only the ampersand, less-than, greater-than and double quote are replaced. The single quote and
// a multibyte UTF-8 sequence pass through unchanged.
TEST(HtmlEscape, EscapesTheFourCharactersOnly) {
  EXPECT_EQ(HtmlEscape("Q&A <note> \"x\" 'y' \xC3\xA9"), "Q&amp;A &lt;note&gt; &quot;x&quot; 'y' \xC3\xA9");
  EXPECT_EQ(HtmlEscape(""), "");
}

// The body tag is matched in any case and counts only when its closing bracket is present, and
// only the first one takes the insert. With no such tag (no tag at all, a tbody, or a tag cut off
// at the end) the insert goes in front of the whole document.
TEST(InsertAfterBodyTag, InsertsAfterTheFirstBodyTagElsePrepends) {
  const struct {
    std::string document;
    std::string expected;
  } cases[] = {
      {"<html><body class=x>hi</body></html>", "<html><body class=x>[H]hi</body></html>"},
      {"<HTML><BODY BGCOLOR=white>hi", "<HTML><BODY BGCOLOR=white>[H]hi"},
      {"<body>a</body><body>b", "<body>[H]a</body><body>b"},
      {"<html>no body tag</html>", "[H]<html>no body tag</html>"},
      {"<html><body", "[H]<html><body"},
      {"<tbody><tr>", "[H]<tbody><tr>"},
      {"", "[H]"},
      {"<body>", "<body>[H]"},
  };
  for (const auto& c : cases) EXPECT_EQ(InsertAfterBodyTag(c.document, "[H]"), c.expected) << c.document;
}

// With both name and address, the name is quoted and the address follows in angle brackets. An
// address alone leaves two spaces after From: where the empty name stood, and a name alone gets no
// brackets. The delivery time is written as an RFC 2822 date in UTC, and a row with nothing set
// gives only the wrapper.
TEST(BuildPreviewHeader, ShowsOnlyTheFieldsThatAreSet) {
  PstMessageInfo full;
  full.senderName = "Ann <Boss>";
  full.senderAddress = "ann@example.com";
  full.deliveryTime = kDeliveryTime;
  full.displayTo = "Bob & Co";
  full.subject = "Re: \"Offer\"";
  EXPECT_EQ(BuildPreviewHeader(full),
            Block("<div><b>From:</b> &quot;Ann &lt;Boss&gt;&quot; &lt;ann@example.com&gt;</div>"
                  "<div><b>Date:</b> Thu, 04 Mar 2021 12:30:05 +0000</div>"
                  "<div><b>To:</b> Bob &amp; Co</div>"
                  "<div><b>Subject:</b> Re: &quot;Offer&quot;</div>"));

  PstMessageInfo addressOnly;
  addressOnly.senderAddress = "a@b";
  EXPECT_EQ(BuildPreviewHeader(addressOnly), Block("<div><b>From:</b>  &lt;a@b&gt;</div>"));

  PstMessageInfo nameOnly;
  nameOnly.senderName = "Ann";
  EXPECT_EQ(BuildPreviewHeader(nameOnly), Block("<div><b>From:</b> Ann</div>"));

  EXPECT_EQ(BuildPreviewHeader(PstMessageInfo{}), Block(""));
}

// A name with characters such as angle brackets, semicolons, colons, commas or quotes is quoted,
// and its inner quotes are escaped with a backslash. This keeps a name shaped like an address
// apart from the real address. An @ alone or a backslash alone does not cause quoting. The To text
// is split on semicolons, and each part is trimmed and quoted on its own. Empty parts are dropped,
// so a list of only blanks gives no To line.
TEST(BuildPreviewHeader, NamesAreQuotedAsTheMailLettersQuoteThem) {
  const struct {
    std::string senderName;
    std::string displayTo;
    std::string rows;
  } cases[] = {
      // A name that reads as an address stays a name beside the real address.
      {"Payroll <payroll@company.test>", "",
       "<div><b>From:</b> &quot;Payroll &lt;payroll@company.test&gt;&quot; &lt;attacker@evil.test&gt;</div>"},
      {"payroll@company.test", "", "<div><b>From:</b> payroll@company.test &lt;attacker@evil.test&gt;</div>"},
      {"Say \"hi\"; now", "", "<div><b>From:</b> &quot;Say \\&quot;hi\\&quot;; now&quot; &lt;attacker@evil.test&gt;</div>"},
      // The To text is a ";"-separated list: each name is quoted on its own.
      {"Ann", "Quoted: Name; Semi; colon",
       "<div><b>From:</b> Ann &lt;attacker@evil.test&gt;</div><div><b>To:</b> &quot;Quoted: Name&quot;; Semi; colon</div>"},
      {"Ann", " Smith, Ann ;;Bob \"B\" Jones;back\\slash ",
       "<div><b>From:</b> Ann &lt;attacker@evil.test&gt;</div>"
       "<div><b>To:</b> &quot;Smith, Ann&quot;; &quot;Bob \\&quot;B\\&quot; Jones&quot;; back\\slash</div>"},
      {"Ann", " ; ", "<div><b>From:</b> Ann &lt;attacker@evil.test&gt;</div>"},
  };
  for (const auto& c : cases) {
    PstMessageInfo row;
    row.senderName = c.senderName;
    row.senderAddress = "attacker@evil.test";
    row.displayTo = c.displayTo;
    EXPECT_EQ(BuildPreviewHeader(row), Block(c.rows)) << c.senderName << " / " << c.displayTo;
  }
}

// For each case from BidiNameCases, the header must hold no bidirectional control. It must still
// show the name's shown text, with the sender address right after the From name and the To name
// before Bob.
TEST(BuildPreviewHeader, NoNameReordersTheAddress) {
  for (const testsupport::BidiNameCase& name : testsupport::BidiNameCases()) {
    const std::string header = BuildPreviewHeader(testsupport::RowNamed<PstMessageInfo>(name));
    EXPECT_FALSE(testsupport::HoldsBidiControl(header)) << header;
    const std::string shown = HtmlEscape(name.shown);
    EXPECT_NE(header.find(shown), std::string::npos) << header;
    EXPECT_NE(header.find(" &lt;payroll@company.test&gt;</div><div><b>To:</b> "), std::string::npos) << header;
    // Quoted or not as its other characters ask.
    const bool listed = header.find(shown + "; Bob</div>") != std::string::npos ||
                        header.find(shown + "&quot;; Bob</div>") != std::string::npos;
    EXPECT_TRUE(listed) << header;
  }
}

// A body taken as a whole document keeps its doctype, head and its own charset meta untouched.
// Only the header block is spliced in after the body tag.
TEST(BuildPreviewHtml, WholeDocumentKeepsItsHeadAndGetsTheHeaderAfterBody) {
  const std::string body =
      "<!DOCTYPE html><html><head><meta charset=\"windows-1252\"></head><body class=x><p>Hi</p></body></html>";
  EXPECT_EQ(BuildPreviewHtml(SubjectOnly("S"), body, PreviewBodyKind::kHtml),
            "<!DOCTYPE html><html><head><meta charset=\"windows-1252\"></head><body class=x>" +
                Block("<div><b>Subject:</b> S</div>") + "<p>Hi</p></body></html>");
}

// With no body tag, the header block goes before the whole document, the same fallback that
// InsertAfterBodyTag uses.
TEST(BuildPreviewHtml, WholeDocumentWithoutBodyTagGetsTheHeaderInFront) {
  const std::string body = "<HTML><p>no body tag</p></HTML>";
  EXPECT_EQ(BuildPreviewHtml(PstMessageInfo{}, body, PreviewBodyKind::kHtml), Block("") + body);
}

// The page made for anything that is not a whole document: it declares UTF-8, uses the escaped
// subject as its title, and puts the header before the content inside body.
std::string NewPage(const std::string& title, const std::string& header, const std::string& content) {
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title + "</title></head><body>" +
         header + content + "</body></html>";
}

// The cases show that the whole-document test looks for <html only within the first 64 bytes, and
// that a body as short as <hr> counts as a fragment. HTML fragments go into a div unescaped. Plain
// text is always escaped into the pre, even when it looks like markup or a full document.
TEST(BuildPreviewHtml, FragmentsAndPlainTextGetANewPage) {
  const PstMessageInfo row = SubjectOnly("Q&A <note>");
  const std::string header = Block("<div><b>Subject:</b> Q&amp;A &lt;note&gt;</div>");
  const std::string title = "Q&amp;A &lt;note&gt;";
  const std::string lateDocument = std::string(64, ' ') + "<html><body>x";
  const std::string pre = kPreStart;
  constexpr PreviewBodyKind kHtml = PreviewBodyKind::kHtml;
  constexpr PreviewBodyKind kPlain = PreviewBodyKind::kPlainText;
  const struct {
    std::string body;
    PreviewBodyKind kind;
    std::string content;
  } cases[] = {
      {"<p>Hello</p>", kHtml, "<div><p>Hello</p></div>"},
      {"<hr>", kHtml, "<div><hr></div>"},                        // too short for a whole document
      {"1 > 0 and 2 < 3", kHtml, "<div>1 > 0 and 2 < 3</div>"},  // HTML is never escaped
      {"plain words", kHtml, "<div>plain words</div>"},
      {lateDocument, kHtml, "<div>" + lateDocument + "</div>"},  // "<html" only after 64 bytes
      {"a < b", kPlain, pre + "a &lt; b</pre>"},
      {"line 1\r\nTom & \"Jerry\"", kPlain, pre + "line 1\r\nTom &amp; &quot;Jerry&quot;</pre>"},
      // Plain text is escaped whatever it holds: addresses, stack traces, links, markup.
      {"Ann <ann@x.org> wrote:\r\n> hi", kPlain, pre + "Ann &lt;ann@x.org&gt; wrote:\r\n&gt; hi</pre>"},
      {"at BaseModel.<init>(Base.java:12)\nat Main.main", kPlain,
       pre + "at BaseModel.&lt;init&gt;(Base.java:12)\nat Main.main</pre>"},
      {"see <http://x.org/a?b=1&c=2>", kPlain, pre + "see &lt;http://x.org/a?b=1&amp;c=2&gt;</pre>"},
      {"<script>alert(1)</script>", kPlain, pre + "&lt;script&gt;alert(1)&lt;/script&gt;</pre>"},
      {"<!DOCTYPE html><html><body>typed</body></html>", kPlain,
       pre + "&lt;!DOCTYPE html&gt;&lt;html&gt;&lt;body&gt;typed&lt;/body&gt;&lt;/html&gt;</pre>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BuildPreviewHtml(row, c.body, c.kind), NewPage(title, header, c.content)) << c.body;
  }
}

// With no attachments the content is empty. Otherwise each name is escaped into a list item, and
// an empty name is shown as (no name).
TEST(BuildBodilessPreviewHtml, ShowsTheHeaderAndTheAttachmentNames) {
  const PstMessageInfo row = SubjectOnly("S");
  const std::string header = Block("<div><b>Subject:</b> S</div>");
  EXPECT_EQ(BuildBodilessPreviewHtml(row, {}), NewPage("S", header, ""));
  EXPECT_EQ(BuildBodilessPreviewHtml(row, {"a&b.pdf", ""}),
            NewPage("S", header,
                    "<div style=\"font-family:Segoe UI,Arial,sans-serif;font-size:13px;\"><b>Attachments:</b><ul>"
                    "<li>a&amp;b.pdf</li><li>(no name)</li></ul></div>"));
}

}  // namespace
