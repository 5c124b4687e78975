// Screens report themselves to analytics by their view's class name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "online/VandrelFirebase.h"

namespace Pups {
namespace {
// Stands in for the real service: the inherited SetCurrentScreenFromController ends in the virtual
// SetCurrentScreen, which here keeps each name in call order. The event overloads drop what they
// get, since only screen names are checked.
class Recorder : public VandrelFirebase {
public:
    std::vector<std::string> screens;
    bool Ready() const override { return true; }
    void SetCurrentScreen(const std::string& name) override { screens.push_back(name); }
    void LogEvent(const std::string&) override {}
    void LogEvent(const std::string&, const std::string&, std::int32_t) override {}
    void LogEvent(const std::string&, const std::string&, std::int64_t) override {}
    void LogEvent(const std::string&, const std::string&, const std::string&) override {}
    void LogEvent(const std::string&, const std::vector<Parameter>&) override {}
};

// The word is cut wherever it stands, not just at the end: "ControllerHomeController" loses both
// and leaves "Home". A name without it passes unchanged.
TEST(Analytics, AScreenIsReportedByItsViewsNameWithEveryControllerTakenOut) {
    const struct {
        const char* view;
        const char* reported;
    } rows[] = {
        {"EndGameSummaryController", "EndGameSummary"},
        {"UnlockedPupScreenController", "UnlockedPupScreen"},
        {"ControllerHomeController", "Home"},
        {"Game", "Game"},
        {"Controller", ""},
    };
    Recorder recorder;
    for (const auto& row : rows) recorder.SetCurrentScreenFromController(row.view);
    // Stops the test before the loop could index past the end, and shows that "Controller" alone
    // is still reported, as an empty name.
    ASSERT_EQ(recorder.screens.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) EXPECT_EQ(recorder.screens[i], rows[i].reported) << rows[i].view;
}
} // namespace
} // namespace Pups
