/*
 * Answers the pages' file requests over the FileStore. POST writes the body, DELETE removes, GET
 * and HEAD read the whole file or a byte range, and OPTIONS answers the preflight. Store error
 * codes become HTTP statuses through responseStatusFor, and successes take the status each method
 * passes to statusFor.
 */
#include "browser/local/filesystem_host_handler.h"

#include <algorithm>
#include <map>

#include "browser/local/byte_range.h"

namespace quillora {
namespace {

int statusFor(ErrorCode code, int success) {
    return code == ErrorCode::kSuccess ? success : responseStatusFor(code);
}

}  // namespace

std::string_view mimeTypeForPath(std::string_view path) {
    static const std::map<std::string_view, std::string_view> kTypes{
        {"jpg", "image/jpeg"},  {"jpeg", "image/jpeg"}, {"png", "image/png"},
        {"gif", "image/gif"},   {"h264", "video/h264"}, {"mp4", "video/mp4"},
        {"mpeg", "video/mpeg"}, {"webm", "video/webm"}, {"json", "application.json"},
        {"text", "text/plain"},
    };
    // The extension is the text after the last dot, or the whole path when there is none; the
    // lookup is case-sensitive, so clip.MP4 is text/plain.
    const auto dot = path.rfind('.');
    const std::string_view extension = dot == std::string_view::npos ? path : path.substr(dot + 1);
    const auto found = kTypes.find(extension);
    return found == kTypes.end() ? std::string_view("text/plain") : found->second;
}

FilesystemHostHandler::FilesystemHostHandler()
    : FilesystemHostHandler(std::make_unique<FileStore>()) {}

FilesystemHostHandler::FilesystemHostHandler(std::unique_ptr<FileStore> store)
    : store_(std::move(store)) {}

int FilesystemHostHandler::handle(const LocalRequest& request, LocalResponse& response) {
    // Set first, so every answer, failures included, starts as text/plain.
    startAnswer(response, "text/plain");
    const std::string& method = request.method;
    if (method == "OPTIONS") return answerPreflight(response, "GET,PUT,POST,DELETE");
    if (method == "POST") {
        return statusFor(store_->writeFile(request.path, request.body.data(), request.body.size()),
                         200);
    }
    if (method == "DELETE") return statusFor(store_->remove(request.path), 204);
    if (method == "GET" || method == "HEAD") return read(request, response);
    return 501;
}

// HEAD reads the body too; the runtime drops it.
int FilesystemHostHandler::read(const LocalRequest& request, LocalResponse& response) {
    std::uint32_t size = 0;
    // A missing file still succeeds here with size 0xFFFFFFFF; readRange below then reports it.
    if (const ErrorCode code = store_->fileSize(request.path, size); code != ErrorCode::kSuccess) {
        return responseStatusFor(code);
    }
    ByteRange range;
    const auto header = request.headers.find("Range");
    const bool ranged = header != request.headers.end();
    // Without the header, the range stays 0 to 0, which means the whole file.
    if (ranged) range = parseRangeHeader(header->second, size);

    // A negative start becomes a huge unsigned one, which readRange refuses.
    const ErrorCode code =
        store_->readRange(request.path, response.body, static_cast<std::uint32_t>(range.start),
                          static_cast<std::uint32_t>(range.end));
    if (code != ErrorCode::kSuccess) return responseStatusFor(code);
    // Failures keep the default type: their body is empty.
    response.mimeType = mimeTypeForPath(request.path);
    if (!ranged) return 200;

    // Taken from the bytes read, so the headers stay true even when the file
    // grew after its size was taken (otherwise this is the requested end).
    const auto length = static_cast<std::int64_t>(response.body.size());
    // Example, for a 1000-byte file: bytes=100-199 reads 100 bytes, so end is 199 and total is
    // max(1000, 200) = 1000, giving bytes 100-199/1000. A header of bytes=-100 gives bytes
    // 900-999/1000.
    const std::int64_t end = range.start + length - 1;
    const std::int64_t total = std::max<std::int64_t>(size, end + 1);
    response.headers["Accept-Ranges"] = "bytes";
    response.headers["Content-Length"] = std::to_string(length);
    response.headers["Content-Range"] = "bytes " + std::to_string(range.start) + "-" +
                                        std::to_string(end) + "/" + std::to_string(total);
    return 206;
}

}  // namespace quillora
