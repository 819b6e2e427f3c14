// Display names that hold bidirectional controls, with the names shown for them: a right-to-
// left override in a name would mirror the address that follows it. Every road that shows a
// name is tested with this table.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

struct BidiNameCase {
  std::string name;   // UTF-8, as stored or decoded from the header
  std::string shown;  // without its bidirectional controls
};

inline const std::vector<BidiNameCase>& BidiNameCases() {
  static const std::vector<BidiNameCase> cases = {
      // A right-to-left override before a reversed address.
      {"Payroll \u202E>tset.live@rekcatta<", "Payroll >tset.live@rekcatta<"},
      {"Payroll \u202Etset.live@rekcatta", "Payroll tset.live@rekcatta"},
      // Embeddings, the left-to-right override and the pop.
      {"A\u202Ab\u202Bc\u202Cd\u202De", "Abcde"},
      // Isolates: a stray pop of an isolate would end an isolate of the page's own.
      {"\u2066x\u2069\u2067y\u2069\u2068z\u2069\u2069", "xyz"},
      // Marks.
      {"\u200EAnn\u200F Lee\u061C", "Ann Lee"},
      // Neighbours of the controls stay: a zero-width joiner, a narrow no-break space, an
      // unassigned code point, and right-to-left letters.
      {"Kay\u200D\u202F\u2065 \u05E9\u05DC\u05D5\u05DD", "Kay\u200D\u202F\u2065 \u05E9\u05DC\u05D5\u05DD"},
  };
  return cases;
}

// A stored message's row whose sender is the name at payroll@company.test and whose To text
// is the name and "Bob".
template <typename Row>
Row RowNamed(const BidiNameCase& name) {
  Row row;
  row.senderName = name.name;
  row.senderAddress = "payroll@company.test";
  row.displayTo = name.name + "; Bob";
  return row;
}

// Whether the UTF-8 text holds a bidirectional control that BidiNameCases drops.
inline bool HoldsBidiControl(const std::string& text) {
  for (const char* control : {"\u061C", "\u200E", "\u200F", "\u202A", "\u202B", "\u202C", "\u202D", "\u202E",
                              "\u2066", "\u2067", "\u2068", "\u2069"}) {
    if (text.find(control) != std::string::npos) return true;
  }
  return false;
}

}  // namespace testsupport
