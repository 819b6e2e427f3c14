// Writes a copy of a mailbox changed in place by a bench tool: the copy is made beside the
// output, changed, and renamed when complete.
#pragma once

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "mail/ndb/ndb_file.h"

// `change` writes into the copy, given the source read as a node database; it throws to
// refuse. Returns the process's exit status, having said why it failed.
inline int WriteChangedCopy(const char* input, const std::filesystem::path& output,
                            const std::function<void(const ndb::NdbFile& source, std::fstream& copy)>& change) {
  std::string refusal;
  const std::unique_ptr<ndb::NdbFile> source = ndb::NdbFile::Open(input, refusal);
  if (!source) {
    std::fprintf(stderr, "cannot read %s: %s\n", input, refusal.c_str());
    return 1;
  }
  const std::filesystem::path aside = output.string() + ".part";
  try {
    std::filesystem::copy_file(input, aside, std::filesystem::copy_options::overwrite_existing);
    std::fstream copy(aside, std::ios::in | std::ios::out | std::ios::binary);
    change(*source, copy);
    copy.close();
    if (!copy) throw std::runtime_error("cannot write " + aside.string());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    std::filesystem::remove(aside);
    return 1;
  }
  std::filesystem::rename(aside, output);
  return 0;
}
