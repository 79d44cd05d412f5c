// The baseline way of starting a screensaver: the X server counts the idle
// time itself (its own screen-saver timeout) and tells a client that
// selected its screen-saver events; the client starts the program at the
// "on" event. Nothing polls and nothing keeps a timer of its own.
//
// Usage: idle_event_starter SECONDS PROGRAM [ARGUMENT...]
// Sets the server's timeout to SECONDS (its other screen-saver settings
// kept), prints "ready" once it listens, then starts PROGRAM with the
// arguments at every "on" event until it is killed. Its children are reaped
// by the system, so an ended one leaves no zombie behind.
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include <cstdio>
#include <cstdlib>

extern char** environ;

namespace {

bool start(char** argv) {
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The child gets the default action of SIGCHLD back: we ignore it here.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGCHLD);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int error = posix_spawn(&pid, argv[0], nullptr, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    if (error != 0)
        std::fprintf(stderr, "idle_event_starter: cannot start %s (%d)\n", argv[0], error);
    return error == 0;
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc >= 3 ? std::atoi(argv[1]) : 0;
    if (seconds <= 0) {
        std::fprintf(stderr, "usage: idle_event_starter SECONDS PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "idle_event_starter: no display\n");
        return 1;
    }
    int eventBase = 0;
    int errorBase = 0;
    if (!XScreenSaverQueryExtension(display, &eventBase, &errorBase)) {
        std::fprintf(stderr, "idle_event_starter: no screen-saver extension\n");
        return 1;
    }
    ::signal(SIGCHLD, SIG_IGN);

    int timeout = 0, interval = 0, preferBlanking = 0, allowExposures = 0;
    XGetScreenSaver(display, &timeout, &interval, &preferBlanking, &allowExposures);
    XSetScreenSaver(display, seconds, interval, preferBlanking, allowExposures);
    XScreenSaverSelectInput(display, DefaultRootWindow(display), ScreenSaverNotifyMask);
    XSync(display, False);
    std::printf("ready\n");
    std::fflush(stdout);

    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != eventBase + ScreenSaverNotify) continue;
        const auto* notify = reinterpret_cast<const XScreenSaverNotifyEvent*>(&event);
        if (notify->state == ScreenSaverOn) start(argv + 2);
    }
}
