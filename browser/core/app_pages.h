// Which pages are the application's own: the pages of the content server
// that serves the start address (the configurator), and the documents in
// the local player app folder (the player pages and the error page). Only
// they get the page bindings and the local hosts; pages of any other origin
// (a cross-origin frame, a pop-up, a site the configurator navigated to) get
// neither. The page queries are narrower still: only a frame under the start
// address itself (PageQueryHandler).
//
// Immutable once made: any thread may ask. The process-wide instance is
// made on first use from the launch options and the data folder.
#pragma once

#include <string>
#include <string_view>

#include "browser/core/launch_options.h"

namespace quillora {

class AppPages {
  public:
    // The rule of this run: the start address of the launch options and
    // the web app folder of the data folder.
    static const AppPages& instance();
    // The rule for a run with `options`, with the data folder of this run.
    static AppPages of(const LaunchOptions& options);

    // No page is the application's own.
    AppPages() = default;
    // The pages of `startUrl`'s origin and the file: documents below the
    // folder `webAppFolder` (an absolute path).
    AppPages(std::string_view startUrl, std::string_view webAppFolder);

    // Whether the document at `address` (as the browser reports it:
    // normalised, percent-escaped) is one of the application's own pages.
    bool contains(std::string_view address) const;

  private:
    bool inWebAppFolder(std::string_view address) const;

    std::string origin_;  // "http://host:port" of the start address; empty: none
    std::string folder_;  // the web app folder with a trailing "/"; empty: none
};

}  // namespace quillora
