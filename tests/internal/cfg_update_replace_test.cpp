// An upgrade of a configuration file that cannot put its result in place
// leaves the old file exactly as it was and says so.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cfg/upgrade.h"
#include "platform/replace.h"
#include "support/test_support.h"

namespace {

using vorufi::platform::ReplaceSeam;
using vorufi::platform::ReplaceStep;

// Refuses one chosen step of the replacement and lets the others proceed, so a failure can be
// staged at each step in turn.
class RefuseStep : public ReplaceSeam {
public:
    explicit RefuseStep(ReplaceStep refused) : refused_(refused) {}
    bool proceed(ReplaceStep step) override { return step != refused_; }

private:
    ReplaceStep refused_;
};

std::vector<std::string> names_in(const std::string &dir) {
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    return names;
}

TEST(CfgUpgradeInPlace, FailingToPutTheResultInPlaceChangesNothing) {
    vt::TempDir dir;
    const std::string path = dir.path("old.cfg");
    vt::Bytes old = vt::image_with_version(0.49f, 24000, 0x21);
    vt::put<int16_t>(old, 1150, 0);
    for (bool csp : {false, true}) {
        for (ReplaceStep step : {ReplaceStep::create, ReplaceStep::write,
                                 ReplaceStep::keep_permissions, ReplaceStep::flush,
                                 ReplaceStep::rename}) {
            SCOPED_TRACE(testing::Message() << csp << " " << static_cast<int>(step));
            // The old bytes are written afresh for each step, so no case depends on what the one
            // before it left, the first csp pass's finished upgrade included.
            vt::write_file(path, old);
            RefuseStep seam(step);
            EXPECT_EQ(vorufi::cfg::update(1, path.c_str(), 0, csp, &seam), FI_OPEN_FAILED);
            EXPECT_EQ(vt::read_file(path), old);
            // The directory must list the old file and nothing else, which catches a leftover
            // temporary file as well as a lost original.
            EXPECT_EQ(names_in(dir.path("")), std::vector<std::string>{"old.cfg"});
        }
        // The same call without a seam succeeds on this input, so the failures above came from the
        // refused step.
        EXPECT_EQ(vorufi::cfg::update(1, path.c_str(), 0, csp), FI_OK);
        EXPECT_EQ(vt::read_file(path).size(), 24717u);
    }
}

} // namespace
