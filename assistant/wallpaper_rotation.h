// WallpaperRotation: changes the wallpaper itself on systems before Windows
// 8. A rotation thread deals images from the deck, sets each as wallpaper
// and waits the interval between them; when it finds a wallpaper from
// elsewhere on the desktop, the user chose it, and rotation goes off.
//
// One per WallpaperRotator, owned by it. apply and stop run on the settings
// watcher thread (checked; before the watcher starts, the first caller's
// thread is taken for it, as tests do); once the watcher thread has ended,
// handOver lets the thread that joined it stop the rotation. The rotation
// thread (at most one, its own) touches only its WakeSignal, the deck and
// the settings, each of which owns its lock; the thread and its signal
// belong to the watcher thread, so this class needs no lock of its own.
#pragma once

#include <memory>
#include <thread>

#include "platform/thread_checker.h"

namespace quillora::assistant {

class AssistantSettings;
class ImageDeck;
class WakeSignal;

class WallpaperRotation {
  public:
    WallpaperRotation(AssistantSettings& settings, ImageDeck& deck);
    // Stops a running rotation; on the thread stop() is allowed on.
    ~WallpaperRotation();
    WallpaperRotation(const WallpaperRotation&) = delete;
    WallpaperRotation& operator=(const WallpaperRotation&) = delete;

    // Stops a running rotation, then starts one when rotation is on and there
    // are images; with no images, removes the wallpaper and makes the
    // background black.
    void apply();
    // Tells the rotation thread to stop and waits for it.
    void stop();
    // The thread that called apply and stop has ended; the next caller's
    // thread takes its place.
    void handOver() { watcherThread_.detach(); }

  private:
    // The rotation thread's loop, until `wake` is set.
    void rotate(const std::shared_ptr<WakeSignal>& wake);
    void setNextWallpaper();
    bool wallpaperIsOurs() const;

    AssistantSettings& settings_;
    ImageDeck& deck_;

    platform::ThreadChecker watcherThread_;
    std::thread thread_;                // the last rotation thread, until joined
    std::shared_ptr<WakeSignal> wake_;  // that thread's signal
};

}  // namespace quillora::assistant
