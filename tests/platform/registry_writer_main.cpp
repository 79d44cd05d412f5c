// registry_writer KEY PREFIX COUNT: writes COUNT REG_DWORD values named
// PREFIX0, PREFIX1 ... (value i holds i) under KEY of the user hive, each
// as a write of its own. Tests start it as a second process writing into the
// same hive as themselves.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/text.h"
#include "platform/registry.h"

int main(int argc, char** argv) {
    namespace reg = quillora::platform;
    if (argc != 4) {
        std::fprintf(stderr, "usage: registry_writer KEY PREFIX COUNT\n");
        return 2;
    }
    const std::u16string key = quillora::utf8ToWide(argv[1]);
    const std::u16string prefix = quillora::utf8ToWide(argv[2]);
    const unsigned long count = std::strtoul(argv[3], nullptr, 10);
    reg::RegistryKey open;
    if (const auto error =
            reg::regCreateKey(reg::RegistryHive::CurrentUser, key, reg::kKeyWrite, open);
        error != reg::kErrorSuccess) {
        std::fprintf(stderr, "registry_writer: create failed with %u\n", reg::toNumber(error));
        return 1;
    }
    for (unsigned long i = 0; i < count; ++i) {
        const std::byte data[4] = {std::byte(i & 0xFF), std::byte((i >> 8) & 0xFF),
                                   std::byte((i >> 16) & 0xFF), std::byte(i >> 24)};
        const std::u16string name = prefix + quillora::utf8ToWide(std::to_string(i));
        if (const auto error = reg::regSetValue(open, name, reg::kRegDword, data, 4);
            error != reg::kErrorSuccess) {
            std::fprintf(stderr, "registry_writer: value %lu failed with %u\n", i,
                         reg::toNumber(error));
            return 1;
        }
    }
    return 0;
}
