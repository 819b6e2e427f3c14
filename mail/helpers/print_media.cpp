/*
 * Decides whether an @media query list applies when printing. It splits the list at commas, cuts
 * each query into lower-case tokens, then judges the optional not/only prefix, the media type and
 * each parenthesised feature in turn. A list holds as soon as one query holds, and within a query
 * every feature must hold. A feature's value counts only through whether its leading number is
 * above zero.
 */
#include "mail/helpers/print_media.h"

#include <string>
#include <vector>

#include "mail/helpers/html_markup.h"
#include "platform/text.h"

namespace {

// The words and parenthesised features of one query, lower case: "not", "print", "and",
// "(min-width:600px)".
std::vector<std::string> QueryTokens(std::string_view query) {
  std::vector<std::string> tokens;
  for (std::size_t at = 0; at < query.size();) {
    at = html_markup::SkipBlanks(query, at, query.size());
    if (at >= query.size()) break;
    std::size_t end = at;
    // A parenthesised feature runs to its ')' inclusive, or to the end when unclosed. Blanks
    // inside it are dropped below, so "( min-width : 600px )" becomes "(min-width:600px)".
    if (query[at] == '(') {
      end = query.find(')', at);
      end = end == std::string_view::npos ? query.size() : end + 1;
    } else {
      while (end < query.size() && !html_markup::IsBlank(query[end]) && query[end] != '(') ++end;
    }
    std::string token;
    for (std::size_t i = at; i < end; ++i) {
      if (!html_markup::IsBlank(query[i])) token += platform::AsciiLower(query[i]);
    }
    tokens.push_back(std::move(token));
    at = end;
  }
  return tokens;
}

// The number a feature's value starts with (a length's unit does not matter: it is compared with 0).
double LeadingNumber(std::string_view value) {
  double number = 0;
  std::size_t at = 0;
  for (; at < value.size() && value[at] >= '0' && value[at] <= '9'; ++at) number = number * 10 + (value[at] - '0');
  // Only integer digits accumulate. Any nonzero fraction digit adds one, so "0.5px" gives 1 and
  // counts as above zero, while "0.0px" gives 0. A value with no leading digit gives 0.
  if (at < value.size() && value[at] == '.') {
    for (++at; at < value.size() && value[at] >= '0' && value[at] <= '9'; ++at) {
      if (value[at] != '0') return number + 1;  // more than 0 is all that counts
    }
  }
  return number;
}

// Whether the feature "(name:value)" holds on paper.
bool FeatureHolds(std::string_view feature) {
  // Strips the '(' and, when present, the ')'. A feature without a colon has an empty value, which
  // reads as 0.
  feature = feature.substr(1, feature.size() - (feature.ends_with(')') ? 2 : 1));
  const std::size_t colon = feature.find(':');
  const std::string_view name = feature.substr(0, colon);
  const std::string_view value = colon == std::string_view::npos ? std::string_view() : feature.substr(colon + 1);
  if (name == "min-width" || name == "min-height") return LeadingNumber(value) <= 0;
  if (name == "width" || name == "height") return colon != std::string_view::npos && LeadingNumber(value) <= 0;
  if (name == "orientation") return value == "portrait";
  return true;
}

bool QueryHolds(std::string_view query) {
  const std::vector<std::string> tokens = QueryTokens(query);
  std::size_t at = 0;
  bool negated = false;
  // "only" is consumed without negating. For "not print", holds stays true and negated is true, so
  // the result is false.
  if (at < tokens.size() && (tokens[at] == "not" || tokens[at] == "only")) negated = tokens[at++] == "not";
  bool holds = true;
  if (at < tokens.size() && !tokens[at].starts_with("(")) {
    holds = tokens[at] == "print" || tokens[at] == "all";
    ++at;
  }
  // Words such as "and" are passed over; the features are ANDed.
  for (; at < tokens.size(); ++at) {
    if (tokens[at].starts_with("(")) holds = holds && FeatureHolds(tokens[at]);
  }
  return holds != negated;
}

}  // namespace

bool MediaAppliesOnPaper(std::string_view queries) {
  std::size_t at = 0;
  while (true) {
    const std::size_t comma = queries.find(',', at);
    // An empty list, or an empty query between commas, has no tokens and so holds.
    if (QueryHolds(queries.substr(at, comma == std::string_view::npos ? comma : comma - at))) return true;
    if (comma == std::string_view::npos) return false;
    at = comma + 1;
  }
}
