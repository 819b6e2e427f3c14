/*
 * Puts the engine's module behind PreviewHost: the window gets a host at once, and the shared
 * library is opened only at the first Create. From then on each call goes to the host that the
 * module's entry point made. Until then the calls do nothing or answer false or null, and
 * lastError reports the load failure.
 */
#include "shell/window/preview_module.h"

#include <dlfcn.h>

#include "platform/text.h"
#include "shell/app/program_module.h"

namespace {

// Opens the engine's module at the first Create and passes every call on to its host.
class ModulePreviewHost final : public PreviewHost {
 public:
  ModulePreviewHost(std::filesystem::path module, LinkOpener linkOpener)
      : module_(std::move(module)), linkOpener_(std::move(linkOpener)) {}

  bool Create(wxWindow* parent, const wxRect& rect, int id) override {
    // A failed load leaves engine_ null, so the next Create tries to open the module again.
    if (!engine_ && !Load()) return false;
    return engine_->Create(parent, rect, id);
  }
  bool Navigate(const std::filesystem::path& page) override {
    return engine_ && engine_->Navigate(page);
  }
  void NavigateBlank() override {
    if (engine_) engine_->NavigateBlank();
  }
  // Kept even before loading, so that Load can hand it to the engine it makes; it does not matter
  // whether this call comes before or after Create.
  void SetPageShownHandler(PageShownHandler handler) override {
    pageShown_ = std::move(handler);
    if (engine_) engine_->SetPageShownHandler(pageShown_);
  }
  void ShowLoadingNote(const std::wstring& note) override {
    if (engine_) engine_->ShowLoadingNote(note);
  }
  bool LoadingNoteShown() const override { return engine_ && engine_->LoadingNoteShown(); }
  void MoveTo(const wxRect& rect) override {
    if (engine_) engine_->MoveTo(rect);
  }
  bool HasWindow() const override { return engine_ && engine_->HasWindow(); }
  wxWindow* window() const override { return engine_ ? engine_->window() : nullptr; }
  const std::wstring& lastError() const override {
    return engine_ ? engine_->lastError() : loadError_;
  }

 private:
  bool Load() {
    if (module_.empty()) return Fail("the program's folder is unknown");
    // A later open takes the same handle. Never closed: the engine's threads run until the
    // process ends.
    void* library = ::dlopen(module_.c_str(), RTLD_LAZY | RTLD_LOCAL);
    // RTLD_LAZY resolves the module's functions when they are first called, and RTLD_LOCAL keeps
    // its symbols from serving libraries opened later.
    if (library == nullptr) return Fail(DynamicLoaderError(module_));
    const auto make = reinterpret_cast<decltype(&TambletMakePreviewHost)>(
        ::dlsym(library, kPreviewModuleEntryName));
    if (make == nullptr) return Fail(DynamicLoaderError(module_));
    // The entry point returns a raw new host, and engine_ owns it from here.
    engine_.reset(make(linkOpener_));
    engine_->SetPageShownHandler(pageShown_);
    return true;
  }

  bool Fail(const std::string& cause) {
    const std::string shown = module_.empty() ? kPreviewModuleFileName : module_.string();
    loadError_ = L"The web view module " + platform::Utf8ToWide(shown) +
                 L" could not be loaded: " + platform::Utf8ToWide(cause) + L".";
    return false;
  }

  std::filesystem::path module_;
  LinkOpener linkOpener_;
  PageShownHandler pageShown_;
  std::unique_ptr<PreviewHost> engine_;
  std::wstring loadError_;
};

}  // namespace

std::unique_ptr<PreviewHost> MakeModulePreviewHost(std::filesystem::path module,
                                                   PreviewHost::LinkOpener linkOpener) {
  return std::make_unique<ModulePreviewHost>(std::move(module), std::move(linkOpener));
}
