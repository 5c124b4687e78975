#pragma once

#include "platform/image/ImagePixels.h"

#include <string>
#include <string_view>

namespace KorvanSystem::KS::Builder {

/// Editable text form of a room template, one character per tile:
///   '#' wall (blue), 'D' wall with a door anchor (red), '.' open space (black),
///   'G' invisible wall (green), '~' cut away (transparent).
/// The first grid line is the room's top row (tile row 0), as the player sees
/// the room; it becomes the image's bottom pixel row. Lines starting with ';'
/// and blank lines are ignored. All grid lines must have the same length.
/// Throws std::invalid_argument with the line number on a malformed source.
Engine::PixelImage ParseAsciiTemplate(std::string_view text);

/// The inverse of ParseAsciiTemplate for images that use only those colours;
/// any other pixel is written as '?'.
std::string FormatAsciiTemplate(const Engine::ImagePixels& image);

} // namespace KorvanSystem::KS::Builder
