// The picture batch: one job per source that names its output, settles an existing output
// with the user's answer and converts; the list runs on several threads.
#pragma once

#include <atomic>
#include <filesystem>
#include <vector>

#include "picture/batch/file_exists_answers.h"
#include "picture/batch/output_names.h"
#include "picture/batch/process_one_file.h"

namespace picture {

// Everything one batch needs, fixed when it starts.
struct PictureBatch {
  BatchPictureSettings pictures;
  OutputNameOptions names;
};

enum class JobResult { kConverted, kSkipped, kFailed };

// Builds the output name (its folder created), asks `answers` when it exists, converts. An
// exception counts as a failure.
JobResult ConvertListFileJob(const std::filesystem::path& source, const PictureBatch& batch,
                             FileExistsAnswers& answers);

struct ConvertListTotals {
  int converted = 0;
  int skipped = 0;
  int failed = 0;
};

// Runs the jobs of every source on `workers` threads (0: one per processor), each taking the next
// source, until all are done or `stop` is set; files not started by then are left alone.
ConvertListTotals ConvertList(const std::vector<std::filesystem::path>& sources, const PictureBatch& batch,
                              FileExistsAnswers& answers, unsigned workers, const std::atomic<bool>& stop);

}  // namespace picture
