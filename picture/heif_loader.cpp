/*
 * Decodes HEIC/HEIF by running an external decoder tool in a private work folder and loading the
 * picture it writes. Decode copies the source in under a fixed name and asks for a JPEG first. If
 * that gives no picture and the load was not cancelled, it asks for a PNG. heif2image turns any
 * failure into an emptied image that carries the last error text.
 */
#include "picture/heif_loader.h"

#include <string>
#include <vector>

#include "picture/converted_picture.h"
#include "picture/picture_work_folder.h"
#include "picture/raw_log.h"
#include "picture/run_command.h"

namespace {

using picture::PictureWorkFolder;

// Fixed names are enough because each PictureWorkFolder is a separate folder.
constexpr char kInput[] = "heicX.heic";
constexpr char kJpegOutput[] = "heicXout.jpg";
constexpr char kPngOutput[] = "heicXout.png";

// For example, a thumbnail JPEG gives: --thumbnail heicX.heic heicXout.jpg -q 100. The quality
// flag is added only for JPEG.
std::vector<std::string> Arguments(bool thumbnail, const char* output, bool jpeg) {
  std::vector<std::string> args;
  if (thumbnail) args.push_back("--thumbnail");
  args.insert(args.end(), {kInput, output});
  if (jpeg) args.insert(args.end(), {"-q", "100"});
  return args;
}

// One try of the tool; loads its output when it wrote one.
bool Attempt(const std::filesystem::path& exe, const PictureWorkFolder& work, bool thumbnail, const char* output,
             ImageFormat format, CxImage& image, std::string& error, const std::atomic<bool>* cancel) {
  const platform::ProcessResult result =
      picture::RunCommand(exe, Arguments(thumbnail, output, format == imagekit::kFormatJpeg), work.Path(), cancel);
  // An output counts only when the tool reported success and the file is in the work folder.
  const bool exists = result.Succeeded() && work.HasOutput(output);
  if (format == imagekit::kFormatJpeg) {
    WriteRawLog("heif2image: jpg attempt exists=%d out='%s'", exists ? 1 : 0, work.File(output).c_str());
  }
  // libheif's words for a file cut short, broken boxes or undecodable picture data.
  if (!exists) {
    error = picture::ToolFailureReason(picture::kHeifDecoder, result, "HEIF",
                                       {"Invalid input", "Decoder plugin generated an error"});
  }
  // The result is whatever LoadConvertedPicture returns. It gets an empty path when no output was
  // written, along with the failure text set above.
  return picture::LoadConvertedPicture(exists ? work.File(output) : std::filesystem::path(), format, error, image);
}

bool Decode(const std::filesystem::path& source, CxImage& image, bool thumbnail, std::string& error,
            const std::atomic<bool>* cancel) {
  // The work folder is created before the tool is looked up, so its path can appear in the log
  // even when either step fails.
  const PictureWorkFolder work;
  const std::filesystem::path exe = picture::FindPictureTool(picture::kHeifDecoder, error);
  WriteRawLog("heif2image '%s' thumb=%d: exe='%s' exeExists=%d tmpDir='%s'", source.c_str(), thumbnail ? 1 : 0,
              exe.c_str(), exe.empty() ? 0 : 1, work.Path().c_str());
  if (!work.Ok()) {
    error = work.Error();
    return false;
  }
  // A missing tool leaves in error whatever FindPictureTool wrote there.
  if (exe.empty()) return false;
  if (!work.CopyIn(source, kInput, error)) {
    WriteRawLog("heif2image: CopyFile to '%s' failed: %s", work.File(kInput).c_str(), error.c_str());
    return false;
  }
  // The tool refuses a picture with an alpha plane as JPEG; the PNG keeps it.
  if (Attempt(exe, work, thumbnail, kJpegOutput, imagekit::kFormatJpeg, image, error, cancel)) return true;
  // A stopped load tries no second form.
  return !(cancel != nullptr && cancel->load()) &&
         Attempt(exe, work, thumbnail, kPngOutput, imagekit::kFormatPng, image, error, cancel);
}

}  // namespace

bool heif2image(const std::filesystem::path& source, CxImage& image, bool thumbnail,
                const std::atomic<bool>* cancel) {
  std::string error;
  const bool loaded = Decode(source, image, thumbnail, error, cancel);
  if (!loaded) {
    // Destroy runs before the error is set, so on failure the caller sees an empty image that
    // carries the reason.
    image.Destroy();
    image.SetLastError(error);
  }
  WriteRawLog("heif2image '%s' thumb=%d: result=%d valid=%d", source.c_str(), thumbnail ? 1 : 0, loaded ? 1 : 0,
              image.IsValid() ? 1 : 0);
  return loaded;
}
