// The long-lived converters of a run's workers: a worker takes one for a page and gives it
// back, so that as many converters run as pages are converted at once, each fed page after
// page. The converters end with the pool.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "mail/helpers/page_runner.h"

class PageRunnerPool {
 public:
  explicit PageRunnerPool(platform::ProcessRequest converter) : converter_(std::move(converter)) {}
  PageRunnerPool(const PageRunnerPool&) = delete;
  PageRunnerPool& operator=(const PageRunnerPool&) = delete;

  // A converter of the pool, held until the lease ends.
  class Lease {
   public:
    Lease(PageRunnerPool& pool, std::unique_ptr<PageRunner> runner) : pool_(pool), runner_(std::move(runner)) {}
    ~Lease() { pool_.GiveBack(std::move(runner_)); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    PageRunner& operator*() const { return *runner_; }

   private:
    PageRunnerPool& pool_;
    std::unique_ptr<PageRunner> runner_;
  };

  // An idle converter, or a new one when all are in use.
  Lease Take();

 private:
  void GiveBack(std::unique_ptr<PageRunner> runner);

  platform::ProcessRequest converter_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<PageRunner>> idle_;
};
