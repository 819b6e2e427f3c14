// The picture batch's file-exists question asked from a worker: the question runs on the
// window's thread, the worker waits for its answer.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>

#include "picture/batch/file_exists_answers.h"

// Hands a call to the window's thread (the window's CallAfter).
using WindowThreadPoster = std::function<void(std::function<void()> call)>;
// Shows the question on the window's thread and returns the user's answer.
using FileExistsDialog = std::function<picture::FileExistsAnswer(const std::filesystem::path& existing)>;

// An asker for a batch's worker threads: posts the dialog to the window's thread and waits
// for its answer. Once `stop` is set the wait ends with "skip", so a worker never outlives
// a window that is closing; a stopped batch asks nothing more.
picture::FileExistsAsker AskOnWindowThread(WindowThreadPoster post, FileExistsDialog dialog,
                                           const std::atomic<bool>& stop);
