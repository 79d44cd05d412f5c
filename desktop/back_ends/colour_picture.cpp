/*
 * Makes and keeps one-colour picture files for desktops that can only show pictures. colourPicture
 * checks the folder, names the file after the colour, and reuses a file already there when its
 * size matches. Otherwise bitmap builds the bytes and writeWhole puts them in place through a
 * temporary name. Each failure is logged once here and reported as kFailure.
 */
#include "desktop/back_ends/colour_picture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <vector>

#include "common/app_log.h"
#include "common/log_text.h"
#include "desktop/back_ends/hex_color.h"

namespace quillora::desktop {
namespace {

// 54 header bytes (14 file, 40 info) plus 8*8*3 = 192 pixel bytes make every picture 246 bytes,
// the size colourPicture uses to recognise a file written earlier.
constexpr std::uint32_t kSide = 8;
constexpr std::uint32_t kHeaderSize = 14 + 40;
// 8 pixels of 3 bytes: rows need no padding to 4 bytes.
constexpr std::uint32_t kPixelBytes = kSide * kSide * 3;

// Appends `value` lowest byte first, as BMP fields are stored: 54 over 4 bytes gives 54, 0, 0, 0.
void putLittle(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

// An uncompressed 24-bit BMP: every toolkit's image reader takes it.
std::vector<std::uint8_t> bitmap(Rgb colour) {
    std::vector<std::uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    putLittle(out, kHeaderSize + kPixelBytes, 4);
    putLittle(out, 0, 4);
    putLittle(out, kHeaderSize, 4);
    putLittle(out, 40, 4);  // BITMAPINFOHEADER
    putLittle(out, kSide, 4);
    putLittle(out, kSide, 4);
    putLittle(out, 1, 2);   // planes
    putLittle(out, 24, 2);  // bits per pixel
    putLittle(out, 0, 4);   // no compression
    putLittle(out, kPixelBytes, 4);
    putLittle(out, 2835, 4);  // 72 dpi, both ways
    putLittle(out, 2835, 4);
    putLittle(out, 0, 4);
    putLittle(out, 0, 4);
    // Pixels go blue, green, red; with one colour throughout, the row order set by a positive
    // height does not matter.
    for (std::uint32_t i = 0; i < kSide * kSide; ++i) {
        out.push_back(colour.blue);
        out.push_back(colour.green);
        out.push_back(colour.red);
    }
    return out;
}

// Written under another name and renamed, so a desktop never reads half a
// picture.
bool writeWhole(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    const std::string partial = path + ".part";
    const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    // The result of close counts too, since a write can still fail there; on any failure the
    // partial file is removed and the final name is left as it was.
    const bool closed = ::close(fd) == 0;
    if (written != static_cast<ssize_t>(bytes.size()) || !closed ||
        ::rename(partial.c_str(), path.c_str()) != 0) {
        ::unlink(partial.c_str());
        return false;
    }
    return true;
}

}  // namespace

ErrorCode colourPicture(Rgb colour, const std::string& folder, std::string& path) {
    if (folder.empty()) {
        appLog(LogLevel::Warning, "No data folder to keep the colour's picture in");
        return ErrorCode::kFailure;
    }
    std::error_code error;
    const bool made = std::filesystem::create_directories(folder, error);
    if (error) {
        appLog(LogLevel::Warning, "The folder {} for the colour's picture cannot be made: {}",
               logText(folder), error.message());
        return ErrorCode::kFailure;
    }
    // Only a folder made here is narrowed to the user; a folder already there keeps its mode.
    if (made) ::chmod(folder.c_str(), 0700);
    // The '#' is dropped, so red 255,0,0 gives colour-ff0000.bmp.
    const std::string file = folder + "/colour-" + hexColor(colour).substr(1) + ".bmp";
    struct stat existing {};
    // lstat does not follow links, so neither a link nor a file of another size is reused; the
    // rename then puts the new file in its place.
    if ((::lstat(file.c_str(), &existing) == 0 && S_ISREG(existing.st_mode) &&
         existing.st_size == kHeaderSize + kPixelBytes) ||
        writeWhole(file, bitmap(colour))) {
        path = file;
        return ErrorCode::kSuccess;
    }
    appLog(LogLevel::Warning, "The colour's picture {} cannot be written: {}", logText(file),
           std::strerror(errno));
    return ErrorCode::kFailure;
}

}  // namespace quillora::desktop
