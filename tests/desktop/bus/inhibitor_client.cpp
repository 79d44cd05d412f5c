// A separate process that keeps the screensaver away as a video player
// does: it calls org.freedesktop.ScreenSaver.Inhibit("test player", "film")
// on the session bus, prints the cookie on a line of its own, then reads
// its standard input: a line "release" ends the inhibition (UnInhibit, then
// prints "released"); the end of the input ends the program, and with it
// its place on the bus. Exits with 1, printing nothing, when Inhibit fails.
#include <systemd/sd-bus.h>

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

constexpr const char* kName = "org.freedesktop.ScreenSaver";
constexpr const char* kPath = "/org/freedesktop/ScreenSaver";

}  // namespace

int main() {
    sd_bus* bus = nullptr;
    if (sd_bus_open_user(&bus) < 0) {
        std::fprintf(stderr, "no session bus\n");
        return 1;
    }
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    std::uint32_t cookie = 0;
    if (sd_bus_call_method(bus, kName, kPath, kName, "Inhibit", &error, &reply, "ss", "test player",
                           "film") < 0 ||
        sd_bus_message_read(reply, "u", &cookie) < 0) {
        std::fprintf(stderr, "Inhibit failed: %s\n", error.message != nullptr ? error.message : "");
        sd_bus_error_free(&error);
        sd_bus_flush_close_unref(bus);
        return 1;
    }
    sd_bus_message_unref(reply);
    std::cout << cookie << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line != "release") continue;
        if (sd_bus_call_method(bus, kName, kPath, kName, "UnInhibit", &error, nullptr, "u",
                               cookie) < 0) {
            std::fprintf(stderr, "UnInhibit failed: %s\n",
                         error.message != nullptr ? error.message : "");
            sd_bus_error_free(&error);
            continue;
        }
        std::cout << "released" << std::endl;
    }
    sd_bus_flush_close_unref(bus);
    return 0;
}
