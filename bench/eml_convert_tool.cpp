// Converts EML files as one process, for timing the whole conversion with /usr/bin/time -v:
//   eml_convert_tool pdf|html|text|combined OUTPUT EML...
// One EML goes to the file OUTPUT; several go one by one into the folder OUTPUT, or with
// "combined" into the one PDF OUTPUT. The converter is looked up.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "emlconv/eml_convert.h"
#include "platform/text.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: eml_convert_tool pdf|html|text|combined OUTPUT EML...\n");
    return 2;
  }
  const std::string road = argv[1];
  quillfen::EmlConvertOptions options;
  options.format = road == "html" ? 1 : road == "text" ? 2 : 0;
  options.combine = road == "combined" ? 1 : 0;
  const std::wstring output = platform::Utf8ToWide(argv[2]);
  std::vector<std::wstring> inputs;
  for (int i = 3; i < argc; ++i) inputs.push_back(platform::Utf8ToWide(argv[i]));
  std::vector<const wchar_t*> list;
  for (const std::wstring& input : inputs) list.push_back(input.c_str());
  const bool converted =
      list.size() == 1 && options.combine == 0
          ? quillfen::ConvertEmlFile(list[0], output.c_str(), &options, nullptr)
          : quillfen::ConvertEmlBatch(list.data(), static_cast<int>(list.size()), output.c_str(), &options, nullptr);
  if (!converted) std::fprintf(stderr, "%s\n", quillfen::GetEmlLastError());
  return converted ? 0 : 1;
}
