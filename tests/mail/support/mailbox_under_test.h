// The mailbox a parametrised mail test reads: a fixture, or one the PST writer makes.
#pragma once

#include <filesystem>

#include "tools/pst_writer/mailbox_generator.h"

namespace testsupport {

// `fixtureFolder` / `fixture` when a fixture is named; otherwise a mailbox written from
// `recipe` into `scratch`.
inline std::filesystem::path MailboxUnderTest(const std::filesystem::path& fixtureFolder, const char* fixture,
                                              const pstwriter::GeneratorRecipe& recipe,
                                              const std::filesystem::path& scratch) {
  if (fixture != nullptr) return fixtureFolder / fixture;
  const std::filesystem::path written = scratch / "generated.pst";
  pstwriter::WriteGeneratedMailbox(written, recipe);
  return written;
}

}  // namespace testsupport
