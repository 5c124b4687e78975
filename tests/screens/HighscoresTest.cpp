// Score rows and a puppy's stats line: what they show, and an unknown puppy.
#include <gtest/gtest.h>

#include "game/CharactersDatabase.h"
#include "gameplay/BixAnimator.h"
#include "gameplay/GameBunny.h"
#include "gameplay/content/GameplayContent.h"
#include "platform/core/Engine.h"
#include "platform/picture/Image.h"
#include "platform/picture/PixelText.h"
#include "platform/picture/UiFactory.h"
#include "screens/Highscores.h"

using namespace Pups;

namespace {
// Puts score rows and a stats line on a bare canvas and checks the labels and picture they show. A
// row takes its values from fields and shows them when a frame runs, so its tests fill the fields
// first and run frames after. The stats line shows its values within the SetCharacter call, with
// no frame in between. The canvas is made in the active scene, which is why it is declared after
// the runtime.
class HighscoresTest : public ::testing::Test {
protected:
    Engine::LogCapture log;
    Engine::Runtime runtime;
    std::shared_ptr<const CharactersDatabase> db = IllustratedCharactersDatabase();
    Engine::GameObject* canvas = Engine::Ui::CreateCanvas(Engine::SceneManager::GetActiveScene(), "Canvas");

    Engine::PixelText* Label(const char* name) {
        return Engine::Ui::CreateElement(*canvas, name, {})->AddComponent<Engine::PixelText>();
    }
    Engine::Image* Picture() { return Engine::Ui::CreateImage(*canvas, "Picture", {}, Engine::Color::White()); }
    // Counts the lines that hold the text, not how often it occurs: a line with two matches adds
    // 1.
    static int Count(const std::vector<std::string>& lines, const std::string& text) {
        int n = 0;
        for (const auto& l : lines) n += l.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
};

TEST_F(HighscoresTest, ARowShowsItsRecordAndColoursThePlace) {
    const Engine::Color first = Engine::Color::FromHex("#ffd34a"), second = Engine::Color::FromHex("#c0c0d0");
    struct Case {
        std::int32_t position;
        // Places count from 1: place 1 takes Colors[0] and place 2 takes Colors[1]. Place 3 lies
        // past the two colours and 0 before the first, so both fall back to white.
        Engine::Color tint;
    } cases[] = {{1, first}, {2, second}, {3, Engine::Color::White()}, {0, Engine::Color::White()}};
    for (const Case& c : cases) {
        auto* row = canvas->CreateChild("Row")->AddComponent<BunnyHighscoreRowUI>();
        row->CharacterName = Label("Name");
        row->CharacterPoints = Label("Points");
        row->PositionUI = Label("Position");
        row->CharacterPreview = Picture();
        row->Colors = {first, second};
        row->CharactersDatabase = db;
        row->Character = {"Ada", 1234, db->Puppies[1].ServerIndex};
        row->Position = c.position;
        runtime.RunFrames(1, 1 / 60.0f);
        EXPECT_EQ(row->CharacterName.Get()->GetText(), "Ada");
        EXPECT_EQ(row->CharacterPoints.Get()->GetText(), "1234");
        EXPECT_EQ(row->PositionUI.Get()->GetText(), std::to_string(c.position));
        EXPECT_EQ(row->PositionUI.Get()->Tint, c.tint) << c.position;
        EXPECT_EQ(row->CharacterPreview.Get()->Sprite, db->Puppies[1].Icon);
    }
}

TEST_F(HighscoresTest, ARowOfAnUnknownPuppyLogsOnceAndKeepsGoing) {
    auto* row = canvas->CreateChild("Row")->AddComponent<BunnyHighscoreRowUI>();
    row->CharacterPreview = Picture();
    row->CharacterName = Label("Name");
    row->CharactersDatabase = db;
    // The test needs 9999 to be an index the database does not hold. The points and position
    // labels are left unset too, so the row has to cope with missing labels.
    row->Character = {"Ghost", 5, 9999};
    // A row that logged the failed lookup in every frame would leave 30 messages here; exactly 1
    // is expected.
    runtime.RunFrames(30, 1 / 60.0f);
    EXPECT_EQ(Count(log.Lines(Engine::LogLevel::Error), "Cannot find puppy with 9999"), 1);
    EXPECT_EQ(row->CharacterName.Get()->GetText(), "Ghost");
    // A known puppy later gets its icon.
    row->Character.Character = db->Puppies[0].ServerIndex;
    runtime.RunFrames(1, 1 / 60.0f);
    EXPECT_EQ(row->CharacterPreview.Get()->Sprite, db->Puppies[0].Icon);
}

TEST_F(HighscoresTest, StatsShowThePuppyInPlayWithItsHeadIcon) {
    // The content is registered first because Instantiate asks for the player by name.
    RegisterGameplayContent();
    Engine::GameObject* made = Engine::Instantiate("LocalBunnyPlayer");
    ASSERT_NE(made, nullptr);
    auto* bunny = made->GetComponent<GameBunny>();
    ASSERT_NE(bunny, nullptr);
    ASSERT_NE(bunny->BixAnimator, nullptr);
    bunny->PlayerName = "Rufus";
    // The icon comes from the puppy set on the animator, while the name shown is the bunny's own
    // PlayerName.
    bunny->BixAnimator->SetCharacter(db->Puppies[2]);
    auto* stats = canvas->CreateChild("Stats")->AddComponent<BunnyStatsUI>();
    stats->CharacterName = Label("Name");
    stats->CharacterPoint = Label("Points");
    stats->CharacterPosition = Label("Position");
    stats->CharacterPreview = Picture();
    stats->SetCharacter(bunny, 42, 3);
    EXPECT_EQ(stats->Character.Get(), bunny);
    EXPECT_EQ(stats->CharacterName.Get()->GetText(), "Rufus");
    EXPECT_EQ(stats->CharacterPoint.Get()->GetText(), "42");
    EXPECT_EQ(stats->CharacterPosition.Get()->GetText(), "3");
    EXPECT_EQ(stats->CharacterPreview.Get()->Sprite, db->Puppies[2].Icon);
}
} // namespace
