// What the journeys share: a configurator page of the test's own that makes
// images of known solid colours, stores them through the file store and then
// sends the settings requests of a user's choice; the registry and window
// folders of the fixture seen from the test too; and the assistants and
// desktop services that the programs start for this test, found and ended
// again: the assistants from their menu, the desktop services with the
// test's X server, as they end in a session.
//
// Used on the test's main thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/program_fixture.h"
#include "tests/e2e/screen_colours.h"

namespace quillora::testing {

// A JPEG the page draws in one colour and stores as "art/NAME".
struct SolidImage {
    std::string name;
    Rgb colour;
};

// One request the page sends after storing the images.
struct PageRequest {
    std::string method;
    std::string url;
    std::string body;
};

class JourneyFixture : public ProgramFixture {
  protected:
    explicit JourneyFixture(XServer::Layout layout) : ProgramFixture(layout) {}

    void TearDown() override;

    // Serves the page at the configurator's address: it stores `images`,
    // sends `requests` in order, reports every answer's status and closes
    // the configurator.
    void serveArtPage(const std::vector<SolidImage>& images,
                      const std::vector<PageRequest>& requests);
    // Runs the configurator on that page until it closed itself; the
    // statuses it reported (a JSON array), or nullopt.
    std::optional<std::string> runArtPage(
        const std::map<std::string, std::optional<std::string>>& extra = {});

    // The demo player app, where `make run` lays it.
    void layDemoPlayer();

    std::string fileStore() const { return dataFolder() + "/filesystem"; }
    std::string wallpapersFolder() const { return dataFolder() + "/wallpapers"; }

    // The QuilloraAssistant processes that run with this test's runtime
    // folder, that is, those Quillora started for it.
    std::vector<int> assistantsOfThisTest() const;
    // The same for quillora-desktop, started by Quillora or the assistant.
    std::vector<int> desktopServicesOfThisTest() const;

  private:
    ScopedEnv registry_{"QUILLORA_REGISTRY_DIR", home_ / "registry"};
    ScopedEnv runtime_{"XDG_RUNTIME_DIR", home_ / "run"};
};

// Both names are one file: a hard link, not a copy.
bool sameFile(const std::string& a, const std::string& b);

// "art/NAME" for each image, as a JSON array.
std::string playlistOf(const std::vector<SolidImage>& images);

}  // namespace quillora::testing
