// The mailbox a parametrised mail test reads: a fixture, or one the PST writer makes.
#pragma once

#include <filesystem>
#include <ostream>

#include "tools/pst_writer/mailbox_generator.h"

namespace testsupport {

// One mailbox of a parametrised test, named for the test's output.
struct MailboxCase {
  const char* name;
  const char* file;  // null for the generated mailbox
};

inline void PrintTo(const MailboxCase& mailbox, std::ostream* out) { *out << mailbox.name; }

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
