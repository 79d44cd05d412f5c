#include "platform/hive/key_write_counts.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/hive/hive_file_reader.h"
#include "platform/hive/unicode.h"
#include "platform/utf_conversion.h"
#include "platform/win32_error.h"

namespace quillora::platform::hive {
namespace {

// One line per key: the count, a tab, the folded key path in UTF-8. Key
// paths hold no control characters, so neither tab nor line feed.
using Counts = std::map<std::string, std::uint64_t>;

std::string countsPath(const HiveLocation& location) {
    return location.folder + '/' + keyWriteCountsFileName(location);
}

std::string foldedKey(std::u16string_view keyPath) {
    return strictUtf16ToUtf8(foldCase(keyPath)).value_or(std::string());
}

// Read with the hive's own care: the counts file lies beside the hive, where
// a FIFO or device could be put in its place. One that cannot be read counts
// nothing; the next write replaces it.
Counts readCounts(const HiveLocation& location) {
    Counts counts;
    std::string text;
    struct stat info {};
    if (readHiveFile(countsPath(location), text, info).error != kErrorSuccess) return counts;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const auto tab = line.find('\t');
        if (tab == std::string::npos) continue;
        counts[line.substr(tab + 1)] = std::strtoull(line.c_str(), nullptr, 10);
    }
    return counts;
}

}  // namespace

std::string keyWriteCountsFileName(const HiveLocation& location) {
    return location.fileName + ".writes";
}

std::uint64_t keyWriteCount(const HiveLocation& location, std::u16string_view keyPath) {
    const Counts counts = readCounts(location);
    const auto found = counts.find(foldedKey(keyPath));
    return found == counts.end() ? 0 : found->second;
}

Win32Error countKeyWrite(const HiveLocation& location, std::u16string_view keyPath) {
    Counts counts = readCounts(location);
    ++counts[foldedKey(keyPath)];
    std::ostringstream text;
    for (const auto& [key, count] : counts) text << count << '\t' << key << '\n';

    // Readable by whoever may read the hive beside it.
    struct stat hiveFile {};
    const mode_t mode =
        ::stat(location.filePath().c_str(), &hiveFile) == 0 ? (hiveFile.st_mode & 0666) : 0600;
    const std::string path = countsPath(location);
    const std::string temp = path + ".new";  // only the lock holder writes it
    {
        std::ofstream out(temp, std::ios::trunc);
        out << text.str();
        if (!out.flush()) return kErrorGenFailure;
    }
    if (::chmod(temp.c_str(), mode) != 0 || ::rename(temp.c_str(), path.c_str()) != 0) {
        const Win32Error error = lastWin32Error();
        ::unlink(temp.c_str());
        return error;
    }
    return kErrorSuccess;
}

}  // namespace quillora::platform::hive
