#include "services/command_line_args.h"

#include "platform/text.h"

namespace {

constexpr std::wstring_view kWhiteSpace = L" \t\r\n\v\f";

std::wstring_view TrimStart(std::wstring_view text) {
  return platform::TrimStart(text, kWhiteSpace);
}
std::wstring_view TrimEnd(std::wstring_view text) { return platform::TrimEnd(text, kWhiteSpace); }
std::wstring_view Trim(std::wstring_view text) { return platform::Trim(text, kWhiteSpace); }

// The pieces between the blanks: each piece after the first starts with its blank. A blank
// in the very first position does not cut. No cut at all gives no pieces.
std::vector<std::wstring_view> SplitAtBlanks(std::wstring_view line) {
  std::vector<std::wstring_view> pieces;
  std::size_t start = 0;
  for (std::size_t cut = line.find(L' ', 1); cut != std::wstring_view::npos;
       cut = line.find(L' ', cut + 1)) {
    pieces.push_back(line.substr(start, cut - start));
    start = cut;
  }
  if (!pieces.empty()) pieces.push_back(line.substr(start));
  return pieces;
}

// The tokens of a command text. Tokens keep their double quotes; a quoted run keeps its
// inner blanks as typed and ends at a piece that ends with a double quote, or with the line.
std::vector<std::wstring> SplitTokens(std::wstring_view commandLine) {
  const std::vector<std::wstring_view> pieces = SplitAtBlanks(commandLine);
  std::vector<std::wstring> tokens;
  std::wstring current;
  bool inQuotedRun = false;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (!inQuotedRun) {
      current = Trim(pieces[i]);
      // A run keeps what follows its opening word as typed, up to its closing quote.
      inQuotedRun = current.starts_with(L'"');
      if (inQuotedRun) current = TrimStart(pieces[i]);
    } else {
      current += pieces[i];
    }
    const bool runCloses = inQuotedRun && TrimEnd(current).ends_with(L'"');
    if (!inQuotedRun || runCloses || i + 1 == pieces.size()) {
      tokens.emplace_back(Trim(current));
      inQuotedRun = false;
    }
  }
  return tokens;
}

}  // namespace

int CommandLineArgs::Parse(std::wstring_view commandLine) {
  options.clear();
  const std::vector<std::wstring> tokens = SplitTokens(commandLine);
  tokenCount_ = static_cast<int>(tokens.size());

  std::vector<std::wstring>* currentValues = nullptr;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (!IsOption(tokens[i])) {
      if (currentValues != nullptr) currentValues->push_back(tokens[i]);
      continue;
    }
    currentValues = &options[tokens[i]];
    if (i + 1 < tokens.size() && !IsOption(tokens[i + 1])) {
      if (!tokens[i + 1].empty()) currentValues->push_back(tokens[i + 1]);
      ++i;
    }
  }
  return static_cast<int>(options.size());
}

bool CommandLineArgs::IsOption(std::wstring_view token) {
  return token.size() >= 2 && token[0] == L'-' && !(token[1] >= L'0' && token[1] <= L'9');
}

bool CommandLineArgs::HasOption(std::wstring_view name) const { return ValuesOf(name) != nullptr; }

std::wstring CommandLineArgs::GetValue(std::wstring_view name, unsigned index) const {
  const std::vector<std::wstring>* values = ValuesOf(name);
  if (values == nullptr || index >= values->size()) throw 0;
  return (*values)[index];
}

std::wstring CommandLineArgs::GetValueOr(std::wstring_view name, unsigned index,
                                         const wchar_t* fallback) const {
  const std::vector<std::wstring>* values = ValuesOf(name);
  if (values == nullptr || index >= values->size()) return fallback == nullptr ? L"" : fallback;
  return (*values)[index];
}

int CommandLineArgs::GetValueCount(std::wstring_view name) const {
  const std::vector<std::wstring>* values = ValuesOf(name);
  return values == nullptr ? -1 : static_cast<int>(values->size());
}

const std::vector<std::wstring>* CommandLineArgs::ValuesOf(std::wstring_view name) const {
  const auto found = options.find(name);
  return found == options.end() ? nullptr : &found->second;
}
