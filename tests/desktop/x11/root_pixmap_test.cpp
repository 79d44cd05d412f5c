#include "desktop/x11/root_pixmap.h"

#include <gtest/gtest.h>

// After gtest: Xlib defines None.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/desktop/image/test_pictures.h"
#include "tests/desktop/x11/root_window_probe.h"
#include "tests/support/background_process.h"
#include "tests/support/custom_xvfb.h"
#include "tests/support/x_server.h"

namespace quillora::desktop {
namespace {

using quillora::testing::colourNear;
using quillora::testing::kBlue;
using quillora::testing::kGreen;
using quillora::testing::kRed;
using quillora::testing::kYellow;

// Xvfb's one 1280 x 800 monitor, and a connection like the service's.
class RootPixmapTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server_.running());
        ASSERT_TRUE(probe_.connected());
    }

    // Sets two pictures one after the other, each shown and published.
    void showTwoColoursInTurn() {
        for (const std::uint32_t colour : {kRed, kBlue}) {
            SCOPED_TRACE(colour);
            ASSERT_EQ(
                setRootPixmap(probe_.display(), quillora::testing::solidPicture(1280, 800, colour)),
                ErrorCode::kSuccess);
            EXPECT_TRUE(colourNear(probe_.pixel(700, 500), colour));
            EXPECT_TRUE(probe_.pixmapExists(probe_.pixmapProperty("_XROOTPMAP_ID")));
        }
    }

    quillora::testing::XServer server_;
    quillora::testing::RootWindowProbe probe_;
};

TEST_F(RootPixmapTest, ShowsTheCanvasInAPixmapThatOutlivesItsConnection) {
    ASSERT_EQ(setRootPixmap(probe_.display(), quillora::testing::quadrants(1280, 800)),
              ErrorCode::kSuccess);
    struct Probe {
        int x;
        int y;
        std::uint32_t colour;
    };
    for (const Probe& p : {Probe{0, 0, kRed}, Probe{639, 399, kRed}, Probe{640, 0, kGreen},
                           Probe{0, 400, kBlue}, Probe{1279, 799, kYellow}}) {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        EXPECT_TRUE(colourNear(probe_.pixel(p.x, p.y), p.colour));
    }
    const unsigned long published = probe_.pixmapProperty("_XROOTPMAP_ID");
    EXPECT_NE(published, 0u);
    EXPECT_EQ(probe_.pixmapProperty("ESETROOT_PMAP_ID"), published);
    // The connection that made it is closed; the server kept the pixmap.
    EXPECT_TRUE(probe_.pixmapExists(published));
}

TEST_F(RootPixmapTest, ReplacingThePictureFreesThePreviousPixmap) {
    ASSERT_EQ(setRootPixmap(probe_.display(), quillora::testing::solidPicture(1280, 800, kRed)),
              ErrorCode::kSuccess);
    const unsigned long first = probe_.pixmapProperty("_XROOTPMAP_ID");
    ASSERT_EQ(setRootPixmap(probe_.display(), quillora::testing::solidPicture(1280, 800, kBlue)),
              ErrorCode::kSuccess);
    const unsigned long second = probe_.pixmapProperty("_XROOTPMAP_ID");
    EXPECT_NE(second, first);
    EXPECT_EQ(probe_.pixmapProperty("ESETROOT_PMAP_ID"), second);
    EXPECT_FALSE(probe_.pixmapExists(first));
    EXPECT_TRUE(probe_.pixmapExists(second));
    EXPECT_TRUE(colourNear(probe_.pixel(700, 500), kBlue));
}

TEST_F(RootPixmapTest, LeavesAPixmapOnlyOneSetterPublishedAlone) {
    // Another program's pixmap in _XROOTPMAP_ID alone: not retained for us
    // to free, its owner lives on.
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    const Window root = DefaultRootWindow(other);
    const Pixmap theirs = XCreatePixmap(other, root, 16, 16, 24);
    const unsigned long value = theirs;
    XChangeProperty(other, root, XInternAtom(other, "_XROOTPMAP_ID", False), XA_PIXMAP, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&value), 1);
    XSync(other, False);

    ASSERT_EQ(setRootPixmap(probe_.display(), quillora::testing::solidPicture(1280, 800, kRed)),
              ErrorCode::kSuccess);
    EXPECT_TRUE(probe_.pixmapExists(theirs));
    EXPECT_NE(probe_.pixmapProperty("_XROOTPMAP_ID"), theirs);
    XCloseDisplay(other);
}

// A setter that published its pixmap in both properties and ended without
// keeping it: the id names nothing now, and its client slot goes to the next
// client, our own connection included. Ending "the client of that id" would
// then end ourselves (Xlib's fatal I/O error, which exits the process).
TEST_F(RootPixmapTest, APublishedPixmapWhoseSetterIsGoneIsLeftAlone) {
    Display* gone = XOpenDisplay(nullptr);
    ASSERT_NE(gone, nullptr);
    const Window root = DefaultRootWindow(gone);
    const unsigned long stale = XCreatePixmap(gone, root, 16, 16, 24);
    for (const char* name : {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID"}) {
        XChangeProperty(gone, root, XInternAtom(gone, name, False), XA_PIXMAP, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&stale), 1);
    }
    XCloseDisplay(gone);
    ASSERT_TRUE(quillora::testing::eventually([&] { return !probe_.pixmapExists(stale); }));

    showTwoColoursInTurn();
}

// Publishes a 16 x 16 pixmap of `setter` in both root properties, as
// setters of the retained kind do.
Pixmap publishInBoth(Display* setter) {
    const Window root = DefaultRootWindow(setter);
    const Pixmap pixmap = XCreatePixmap(setter, root, 16, 16, 24);
    const unsigned long value = pixmap;
    for (const char* name : {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID"}) {
        XChangeProperty(setter, root, XInternAtom(setter, name, False), XA_PIXMAP, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(&value), 1);
    }
    XSync(setter, False);
    return pixmap;
}

void connectionLost(Display*, void* lost) { *static_cast<bool*>(lost) = true; }

// A desktop component that publishes its pixmap the retained setters' way
// from a live connection is no setter that left: it stays connected, and its
// pixmap stays.
TEST_F(RootPixmapTest, AClientStillConnectedThatPublishedInBothStaysConnected) {
    Display* component = XOpenDisplay(nullptr);
    ASSERT_NE(component, nullptr);
    bool lost = false;
    XSetIOErrorExitHandler(component, connectionLost, &lost);
    const Pixmap theirs = publishInBoth(component);

    showTwoColoursInTurn();
    XSync(component, False);
    EXPECT_FALSE(lost);
    EXPECT_TRUE(probe_.pixmapExists(theirs));
    if (!lost) XCloseDisplay(component);
}

// A setter of another program that retained its pixmap and ended (as
// wallpaper setters do) is gone: its pixmap is freed when ours replaces it.
TEST_F(RootPixmapTest, APixmapRetainedByASetterThatEndedIsFreed) {
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const pid_t setter = ::fork();
    ASSERT_GE(setter, 0);
    if (setter == 0) {
        ::close(pipeEnds[0]);
        Display* own = XOpenDisplay(nullptr);
        const unsigned long pixmap = own != nullptr ? publishInBoth(own) : 0;
        if (own != nullptr) {
            XSetCloseDownMode(own, RetainPermanent);
            XCloseDisplay(own);
        }
        (void)!::write(pipeEnds[1], &pixmap, sizeof pixmap);
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    unsigned long retained = 0;
    ASSERT_EQ(::read(pipeEnds[0], &retained, sizeof retained),
              static_cast<ssize_t>(sizeof retained));
    ::close(pipeEnds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(setter, &status, 0), setter);
    ASSERT_NE(retained, 0u);
    ASSERT_TRUE(probe_.pixmapExists(retained)) << "the server keeps it after the setter ended";

    ASSERT_EQ(setRootPixmap(probe_.display(), quillora::testing::solidPicture(1280, 800, kRed)),
              ErrorCode::kSuccess);
    EXPECT_FALSE(probe_.pixmapExists(retained));
    EXPECT_TRUE(probe_.pixmapExists(probe_.pixmapProperty("_XROOTPMAP_ID")));
}

TEST_F(RootPixmapTest, RefusesACanvasOfAnotherSizeAndChangesNothing) {
    for (const Image& canvas : {quillora::testing::solidPicture(1024, 768, kRed), Image{}}) {
        SCOPED_TRACE(canvas.width);
        EXPECT_EQ(setRootPixmap(probe_.display(), canvas), ErrorCode::kBadArguments);
    }
    EXPECT_EQ(probe_.pixmapProperty("_XROOTPMAP_ID"), 0u);
}

TEST(RootPixmapDepthTest, RefusesAScreenThatIsNot24BitTrueColor) {
    quillora::testing::CustomXvfb server({"-screen", "0", "640x480x16"});
    ASSERT_TRUE(server.running());
    quillora::testing::RootWindowProbe probe;
    ASSERT_TRUE(probe.connected());
    EXPECT_EQ(setRootPixmap(probe.display(), quillora::testing::solidPicture(640, 480, kRed)),
              ErrorCode::kNotSupported);
    EXPECT_EQ(probe.pixmapProperty("_XROOTPMAP_ID"), 0u);
}

}  // namespace
}  // namespace quillora::desktop
