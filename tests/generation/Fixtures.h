#pragma once

#include "dungeon/Dungeon.h"
#include "dungeon/Room.h"
#include "generation/AsciiTemplate.h"
#include "generation/TemplateReader.h"
#include "platform/image/Png.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace GenerationTest {

/// A template room drawn as text (first line = row 0, the top).
inline std::unique_ptr<KorvanSystem::KS::Room> RoomFromAscii(std::string_view text) {
    return KorvanSystem::KS::Builder::ReadRoomTemplate(KorvanSystem::KS::Builder::ParseAsciiTemplate(text));
}

inline std::shared_ptr<const Engine::ImagePixels> ImageFromAscii(std::string_view text) {
    return std::make_shared<Engine::PixelImage>(KorvanSystem::KS::Builder::ParseAsciiTemplate(text));
}

/// The shipped template set.
inline std::vector<std::shared_ptr<const Engine::ImagePixels>> ShippedTemplates() {
    std::vector<std::shared_ptr<const Engine::ImagePixels>> images;
    std::string error;
    if (!Engine::ReadPngFolder(std::string(PUPS_SOURCE_DIR) + "/assets/rooms", images, error)) {
        ADD_FAILURE() << error;
    }
    return images;
}

/// A plain 11 x 11 room: walls all round, open inside.
inline constexpr std::string_view PLAIN_ROOM = "###########\n"
                                               "#.........#\n"
                                               "#.........#\n"
                                               "#.........#\n"
                                               "#.........#\n"
                                               "#.........#\n"
                                               "#.........#\n"
                                               "#.........#\n"
                                               "#.........#\n"
                                               "#.........#\n"
                                               "###########\n";

/// The dungeon file with door numbers and platform ids zeroed: those come
/// from process-wide counters; everything else must follow from the seed
/// alone, whatever the addresses of this run.
inline std::string FileWithoutCounters(KorvanSystem::KS::Dungeon& d) {
    for (const auto& room : d.Rooms()) {
        for (KorvanSystem::KS::Tile& t : room->SequenceTiles()) {
            if (t.Door) { t.Door->Index = 0; }
            if (t.Platform) { t.Platform->Id = 0; }
        }
    }
    std::stringstream file;
    d.Save(file);
    return file.str();
}

/// A copy of a room drawing with some symbols replaced: (x, y, symbol).
inline std::string Redraw(std::string_view text, std::initializer_list<std::tuple<int, int, char>> marks) {
    std::vector<std::string> rows;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        rows.emplace_back(text.substr(start, end - start));
        start = end == std::string_view::npos ? text.size() : end + 1;
    }
    for (const auto& [x, y, symbol] : marks) { rows.at(static_cast<size_t>(y)).at(static_cast<size_t>(x)) = symbol; }
    std::string out;
    for (const std::string& row : rows) { out += row + "\n"; }
    return out;
}

} // namespace GenerationTest
