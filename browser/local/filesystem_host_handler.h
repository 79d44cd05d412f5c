// The host handler of "filesystem": reads (whole or one byte range), writes
// and deletes the pages' files in the FileStore, by method.
//
// Made per request on the runtime's IO thread, used once on the filesystem
// worker thread; owned by the request's resource handler. Owns its FileStore.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "browser/local/file_store.h"
#include "browser/local/host_handler.h"

namespace quillora {

// The MIME type for the extension of `path` (the text after its last "."),
// compared case-sensitively; "text/plain" for anything else.
std::string_view mimeTypeForPath(std::string_view path);

class FilesystemHostHandler : public HostHandler {
  public:
    FilesystemHostHandler();
    explicit FilesystemHostHandler(std::unique_ptr<FileStore> store);

    // HostHandler methods:
    int handle(const LocalRequest& request, LocalResponse& response) override;

  private:
    int read(const LocalRequest& request, LocalResponse& response);

    std::unique_ptr<FileStore> store_;
};

}  // namespace quillora
