#pragma once

#include "platform/image/ImagePixels.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Engine {

/// Larger images are refused before any pixel memory is allocated.
inline constexpr int MAX_PNG_SIDE = 1024;
/// Longer files are refused before they are read: twice the largest image
/// above stored uncompressed at 16 bits a channel.
inline constexpr std::uintmax_t MAX_PNG_FILE_BYTES = std::uintmax_t{16} << 20;

/// Decodes a PNG of any colour type into 8-bit RGBA. Returns false with a
/// readable message for a damaged, truncated or oversized file.
bool ReadPng(const std::vector<uint8_t>& bytes, PixelImage& image, std::string& error);
bool ReadPngFile(const std::filesystem::path& path, PixelImage& image, std::string& error);

/// Encodes 8-bit RGBA. Returns false with a message on failure (empty or
/// oversized image, unwritable file).
bool WritePng(const PixelImage& image, std::vector<uint8_t>& bytes, std::string& error);
bool WritePngFile(const PixelImage& image, const std::filesystem::path& path, std::string& error);

/// The .png files directly in folder, sorted by file name, so the template
/// order of a folder is the order of its names.
std::vector<std::filesystem::path> ListPngFiles(const std::filesystem::path& folder);

/// Reads every PNG of ListPngFiles(folder), in that order. False with a
/// message when the folder has none or one cannot be read; images is then
/// left unchanged.
bool ReadPngFolder(const std::filesystem::path& folder, std::vector<std::shared_ptr<const ImagePixels>>& images,
                   std::string& error);

} // namespace Engine
