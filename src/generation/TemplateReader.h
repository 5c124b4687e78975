#pragma once

#include "dungeon/Room.h"
#include "platform/image/ImagePixels.h"

#include <memory>

namespace KorvanSystem::KS::Builder {

/// Makes a template room from an image, one pixel per tile, tile row y from
/// pixel row y counted from the bottom: transparent -> no tile; green ->
/// InvisibleWall; blue -> wall; red -> wall and door anchor; anything else ->
/// Empty. Wall kinds follow from the neighbouring pixels, then side walls next
/// to a Ceil or Floor become corners. Throws std::invalid_argument
/// "Dimensione minima non rispettata." for an image under 11 x 11.
std::unique_ptr<Room> ReadRoomTemplate(const Engine::ImagePixels& image);

} // namespace KorvanSystem::KS::Builder
