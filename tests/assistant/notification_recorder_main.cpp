// notification_recorder FILE: a desktop notification service of the tests'
// own on the session bus (org.freedesktop.Notifications). It appends one line
// per notification to FILE: "<id>\t<app name>\t<summary>\t<body>\t<app icon>\t
// <desktop-entry hint>", prints
// "ready" once it owns the name, and reads commands from standard input:
// "click <id>" sends ActionInvoked(id, "default"), as a click on the
// notification's body does. It ends when its input ends.
#include <poll.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

// The bus name and object path that notification clients call; the vtable's interface uses the
// same name.
constexpr const char* kName = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";

// Shared with every handler as the vtable's user data; lastId is the last fresh id handed out, so
// the first is 1.
struct Recorder {
    std::string file;
    std::uint32_t lastId = 0;
};

// Builds the container signature from its type and contents, for example "as" from 'a' and "s".
int skipContainer(sd_bus_message* message, char type, const char* contents) {
    return sd_bus_message_skip(message, (std::string(1, type) + contents).c_str());
}

// The hints (a{sv}), of which only "desktop-entry" (a string) is kept.
int readDesktopEntry(sd_bus_message* message, std::string& entry) {
    // Entering the array and then each dict entry; entering returns 0 past the last entry, which
    // ends the loop with r at 0 so that the array is still exited.
    int r = sd_bus_message_enter_container(message, 'a', "{sv}");
    while (r > 0) {
        r = sd_bus_message_enter_container(message, 'e', "sv");
        if (r <= 0) break;
        const char* key = nullptr;
        r = sd_bus_message_read(message, "s", &key);
        const char* value = nullptr;
        if (r >= 0 && std::string(key) == "desktop-entry") {
            // A desktop-entry whose variant holds anything but a string fails this read, and the
            // negative result ends the whole Notify call.
            r = sd_bus_message_read(message, "v", "s", &value);
            if (r >= 0) entry = value;
        } else if (r >= 0) {
            r = sd_bus_message_skip(message, "v");
        }
        if (r >= 0) r = sd_bus_message_exit_container(message);
    }
    if (r < 0) return r;
    return sd_bus_message_exit_container(message);
}

int notify(sd_bus_message* message, void* data, sd_bus_error*) {
    auto* recorder = static_cast<Recorder*>(data);
    const char *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
    std::uint32_t replaces = 0;
    std::int32_t timeout = 0;
    // The arguments are read in Notify's order: the actions array is skipped, and the timeout is
    // read only to reach the end.
    int r = sd_bus_message_read(message, "susss", &app, &replaces, &icon, &summary, &body);
    if (r >= 0) r = skipContainer(message, 'a', "s");
    std::string entry;
    if (r >= 0) r = readDesktopEntry(message, entry);
    if (r >= 0) r = sd_bus_message_read(message, "i", &timeout);
    if (r < 0) return r;
    // A nonzero replaces id is kept, otherwise a fresh one is taken: two new notifications get 1
    // and 2, and one replacing 1 stays 1.
    const std::uint32_t id = replaces != 0 ? replaces : ++recorder->lastId;
    // The file is opened for each call and closed at the end of the statement, so the line is
    // written before the reply goes out.
    std::ofstream(recorder->file, std::ios::app) << id << '\t' << app << '\t' << summary << '\t'
                                                 << body << '\t' << icon << '\t' << entry << '\n';
    return sd_bus_reply_method_return(message, "u", id);
}

int capabilities(sd_bus_message* message, void*, sd_bus_error*) {
    return sd_bus_reply_method_return(message, "as", 2, "actions", "body");
}

int serverInformation(sd_bus_message* message, void*, sd_bus_error*) {
    return sd_bus_reply_method_return(message, "ssss", "recorder", "tests", "1", "1.2");
}

int closeNotification(sd_bus_message* message, void*, sd_bus_error*) {
    return sd_bus_reply_method_return(message, "");
}

// ActionInvoked is declared so that the signal handleInput emits belongs to the exported
// interface.
const sd_bus_vtable kVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Notify", "susssasa{sv}i", "u", notify, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetCapabilities", "", "as", capabilities, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetServerInformation", "", "ssss", serverInformation,
                  SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("CloseNotification", "u", "", closeNotification, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_SIGNAL("ActionInvoked", "us", 0),
    SD_BUS_VTABLE_END,
};

// False once standard input has ended.
bool handleInput(sd_bus* bus, std::string& pending) {
    char buffer[256];
    // A read can end mid-line; pending keeps the partial text until its newline arrives.
    const ssize_t got = ::read(0, buffer, sizeof buffer);
    if (got <= 0) return false;
    pending.append(buffer, static_cast<std::size_t>(got));
    for (auto newline = pending.find('\n'); newline != std::string::npos;
         newline = pending.find('\n')) {
        const std::string line = pending.substr(0, newline);
        pending.erase(0, newline + 1);
        // Lines that do not start with "click " are dropped.
        if (line.rfind("click ", 0) == 0) {
            const auto id = static_cast<std::uint32_t>(std::stoul(line.substr(6)));
            sd_bus_emit_signal(bus, kPath, kName, "ActionInvoked", "us", id, "default");
            // Flushing sends the signal now instead of waiting for the next turn of the bus loop.
            sd_bus_flush(bus);
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Exit code 2 means wrong usage and 1 means the bus setup failed.
    if (argc != 2) return 2;
    Recorder recorder{argv[1]};
    sd_bus* bus = nullptr;
    if (sd_bus_open_user(&bus) < 0 ||
        sd_bus_add_object_vtable(bus, nullptr, kPath, kName, kVtable, &recorder) < 0 ||
        sd_bus_request_name(bus, kName, 0) < 0) {
        std::printf("failed\n");
        return 1;
    }
    // Flushed at once because the test waits for this line, and output to a pipe is buffered.
    std::printf("ready\n");
    std::fflush(stdout);
    std::string pending;
    for (;;) {
        // Every queued bus message is handled before blocking, since poll wakes only when new data
        // comes.
        while (sd_bus_process(bus, nullptr) > 0) {
        }
        pollfd fds[2] = {{0, POLLIN, 0}, {sd_bus_get_fd(bus), POLLIN, 0}};
        ::poll(fds, 2, -1);
        // Bus activity just brings another turn; only the end of standard input stops the loop.
        if (fds[0].revents != 0 && !handleInput(bus, pending)) break;
    }
    sd_bus_flush_close_unref(bus);
    return 0;
}
