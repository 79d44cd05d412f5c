// When the screensaver starts, ends and locks the session: the Windows
// shell's rules over the user's idle time.
//
// - After `timeout` without input, the registered program starts once; it
//   starts again only after new input and a new idle period, so a player
//   that fails or crashes at start is not started over and over.
// - Nothing starts while the screensaver is off, an inhibition is held or
//   the session is locked; a player that runs when an inhibition comes or
//   someone else locks the session is asked to end.
// - When the player ends and the screensaver is secure, the session is
//   locked, unless input came within the grace period after the start, or
//   the session was locked by someone else.
// - A player that cannot run (it does not start, or ends by itself within
//   kFailedRunPeriod with no input since its start) fails safe: the session
//   locks when the screensaver is secure, and the X server blanks the screen
//   itself until the next input. A crash must not leave an unattended
//   session open and lit.
// - A changed setting applies to the idle period under way.
// - Tests shorten every one of these waits in real time, the idle timeout
//   included (common/real_wait.h); the log names the rules' lengths.
//
// Pure rules over a Host that does the work (the X server's idle time, the
// player's process, the lock), so the rules are testable alone. Made, called
// and destroyed on the service's thread; it borrows the host.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "desktop/screensaver/screensaver_settings.h"

namespace quillora::desktop {

// Input within this long after the start does not lock, as on Windows.
inline constexpr std::chrono::seconds kLockGracePeriod{5};
// A player that ends by itself this soon without input did not run.
inline constexpr std::chrono::seconds kFailedRunPeriod{5};

class Screensaver {
  public:
    using Clock = std::chrono::steady_clock;

    // What the rules ask of the desktop. Each watch replaces the one before.
    class Host {
      public:
        virtual ~Host() = default;
        // Report idleReached() once the user has been idle this long,
        // counted from the last input.
        virtual void watchIdle(std::chrono::milliseconds timeout) = 0;
        // Report activity() at the next input.
        virtual void watchActivity() = 0;
        virtual void watchNothing() = 0;
        // Starts `program` as a screensaver ("/s"); false when it did not
        // start. playerEnded() follows once a started one ends.
        virtual bool startPlayer(const std::string& program) = 0;
        // Asks the running player to end.
        virtual void stopPlayer() = 0;
        virtual void lockSession() = 0;
        // The screensaver runs or not (for those who ask the desktop).
        virtual void activeChanged(bool active) = 0;
        // true: the player cannot run, so the X server blanks the screen
        // now and until input; false: input came, the blanking is ours again.
        virtual void serverBlanks(bool blanks) = 0;
        virtual Clock::time_point now() const = 0;
    };

    explicit Screensaver(Host& host) : host_(host) {}
    Screensaver(const Screensaver&) = delete;
    Screensaver& operator=(const Screensaver&) = delete;

    void configure(const ScreensaverSettings& settings);
    void idleReached();
    void activity();
    void playerEnded();
    void setInhibited(bool inhibited);
    // The session is locked, by us or anyone else.
    void setLocked(bool locked);

    bool playerRunning() const { return running_; }

  private:
    enum class StopReason { None, Inhibited, Locked };

    // Nothing may start now, whatever the idle time.
    bool blocked() const;
    // Asks the host for the one watch that fits the state.
    void rearm();
    // Sets one of the things that hold the screensaver back; a running
    // player is asked to end when it starts holding.
    void block(bool& flag, bool blocks, StopReason reason, const char* change);
    void stop(StopReason reason);
    // The player could not run: lock and blank all the same.
    void failSafe(const char* what);

    Host& host_;
    ScreensaverSettings settings_;
    bool inhibited_ = false;
    bool locked_ = false;
    // The idle period under way was used (a start, or one refused): the
    // next start needs input first.
    bool needActivity_ = false;
    bool running_ = false;
    bool serverBlanks_ = false;  // since failSafe(), until input
    StopReason stopReason_ = StopReason::None;
    Clock::time_point startedAt_;
    std::optional<Clock::time_point> activityAt_;  // first input while it ran
};

}  // namespace quillora::desktop
