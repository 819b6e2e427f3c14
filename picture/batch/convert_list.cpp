/*
 * Runs the picture batch. ConvertList hands sources to worker threads through a shared atomic
 * index, and each worker runs ConvertListFileJob. That job builds the output path, creates its
 * folder, settles an existing output through the shared FileExistsAnswers and converts with
 * ProcessOneFile. The three totals are atomic counters, read only after every thread has joined.
 */
#include "picture/batch/convert_list.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <thread>

#include "picture/raw_log.h"
#include "platform/output_folder.h"
#include "services/crash_capture.h"

namespace picture {

namespace fs = std::filesystem;

JobResult ConvertListFileJob(const fs::path& source, const PictureBatch& batch, FileExistsAnswers& answers) {
  try {
    fs::path output = BuildOutputPath(source, batch.names);
    // A folder that cannot be made fails the job before any question is asked about the output.
    if (const platform::FolderFault fault = platform::MakeFolder(output.parent_path())) {
      WriteRawLog("ConvertListFileJob '%s': %s", source.c_str(), platform::FolderFaultText(fault).c_str());
      return JobResult::kFailed;
    }
    if (OutputFileExists(output)) {
      const std::optional<fs::path> resolved = answers.Resolve(output);
      if (!resolved) return JobResult::kSkipped;
      output = *resolved;
    }
    std::string error;
    return ProcessOneFile(source, output, batch.pictures, error) ? JobResult::kConverted : JobResult::kFailed;
  } catch (const std::exception& exception) {
    WriteRawLog("ConvertListFileJob '%s': %s", source.c_str(), exception.what());
  } catch (...) {
    WriteRawLog("ConvertListFileJob '%s': unexpected error", source.c_str());
  }
  return JobResult::kFailed;
}

ConvertListTotals ConvertList(const std::vector<fs::path>& sources, const PictureBatch& batch,
                              FileExistsAnswers& answers, unsigned workers, const std::atomic<bool>& stop) {
  std::atomic<std::size_t> next{0};
  std::atomic<int> converted{0}, skipped{0}, failed{0};
  const auto work = [&] {
    InstallThreadTerminateHandler();
    // next++ gives each index to exactly one thread. stop is checked only before a new source is
    // taken, so a job already running finishes.
    for (std::size_t index = next++; index < sources.size() && !stop; index = next++) {
      switch (ConvertListFileJob(sources[index], batch, answers)) {
        case JobResult::kConverted: ++converted; break;
        case JobResult::kSkipped: ++skipped; break;
        case JobResult::kFailed: ++failed; break;
      }
    }
  };
  if (workers == 0) workers = std::thread::hardware_concurrency();
  // hardware_concurrency may give 0, which the clamp turns into 1, and no more threads run than
  // there are sources: 8 workers for 3 sources give 3, the calling thread being one of them.
  const std::size_t count = std::clamp<std::size_t>(workers, 1, std::max<std::size_t>(sources.size(), 1));
  std::vector<std::thread> threads;
  for (std::size_t i = 1; i < count; ++i) threads.emplace_back(work);
  work();
  for (std::thread& thread : threads) thread.join();
  return ConvertListTotals{converted, skipped, failed};
}

}  // namespace picture
