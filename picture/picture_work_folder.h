// A private folder for one conversion's work files, removed with them at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace picture {

// A fresh folder "pictures-<pid>-<process start time>-XXXXXX" (mode 0700) in the private
// temporary folder (platform::OwnProcessTag names the process); the
// outside converters run in it and see only bare file names.
class PictureWorkFolder {
 public:
  PictureWorkFolder();
  ~PictureWorkFolder();
  PictureWorkFolder(const PictureWorkFolder&) = delete;
  PictureWorkFolder& operator=(const PictureWorkFolder&) = delete;

  // False when no folder could be made; Error() says why: "cannot make a work folder in
  // <the private temporary folder>: <the system's reason>".
  bool Ok() const { return !path_.empty(); }
  const std::string& Error() const { return error_; }
  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path File(const std::string& name) const { return path_ / name; }

  // Copies source into a new file `name` of the folder, created exclusively and never
  // through a link; false with a message in `error`.
  bool CopyIn(const std::filesystem::path& source, const std::string& name, std::string& error) const;
  // Writes bytes into a new file `name` of the folder, created exclusively.
  bool WriteIn(const std::string& name, const std::vector<std::uint8_t>& bytes, std::string& error) const;
  // Whether the folder holds a regular, non-empty file `name`.
  bool HasOutput(const std::string& name) const;

 private:
  std::filesystem::path path_;
  std::string error_;
};

// Removes the work folders whose owner no longer runs (a killed conversion leaves its folder
// behind); other names, links and the folders of running processes are left alone. Returns
// how many were removed.
std::size_t RemovePictureWorkFoldersOfEndedProcesses();

}  // namespace picture
