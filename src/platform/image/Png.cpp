#include "platform/image/Png.h"

#include <png.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace Engine {

// libpng reports errors with longjmp. Only its simplified API is used here: it
// catches its own longjmp inside the library and returns 0, so no C++ frame with
// destructors is ever skipped. The png_image structs below are plain C data.

namespace {

bool ReadWholeFile(const std::filesystem::path& path, std::vector<uint8_t>& bytes, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "Cannot open " + path.string();
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = "Cannot read " + path.string();
        return false;
    }
    return true;
}

std::string LibraryMessage(const png_image& image) {
    return std::string(image.message, strnlen(image.message, sizeof image.message));
}

} // namespace

bool ReadPng(const std::vector<uint8_t>& bytes, PixelImage& image, std::string& error) {
    if (bytes.empty()) {
        error = "Empty PNG data";
        return false;
    }
    png_image decoder;
    std::memset(&decoder, 0, sizeof decoder);
    decoder.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&decoder, bytes.data(), bytes.size()) == 0) {
        error = "Not a readable PNG: " + LibraryMessage(decoder);
        png_image_free(&decoder);
        return false;
    }
    if (decoder.width == 0 || decoder.height == 0 || decoder.width > MAX_PNG_SIDE || decoder.height > MAX_PNG_SIDE) {
        error = "PNG of " + std::to_string(decoder.width) + " x " + std::to_string(decoder.height) +
                " pixels refused: the limit is " + std::to_string(MAX_PNG_SIDE) + " x " + std::to_string(MAX_PNG_SIDE);
        png_image_free(&decoder);
        return false;
    }
    decoder.format = PNG_FORMAT_RGBA;
    PixelImage decoded(static_cast<int>(decoder.width), static_cast<int>(decoder.height));
    auto& pixels = decoded.TopDownPixels();
    static_assert(sizeof(Rgba) == 4, "Rgba must match the decoder's 4-byte pixel layout");
    const auto stride = static_cast<png_int_32>(PNG_IMAGE_ROW_STRIDE(decoder));
    if (png_image_finish_read(&decoder, nullptr, pixels.data(), stride, nullptr) == 0) {
        error = "Damaged PNG: " + LibraryMessage(decoder);
        png_image_free(&decoder);
        return false;
    }
    png_image_free(&decoder);
    image = std::move(decoded);
    return true;
}

bool ReadPngFile(const std::filesystem::path& path, PixelImage& image, std::string& error) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes, error)) { return false; }
    if (!ReadPng(bytes, image, error)) {
        error = path.string() + ": " + error;
        return false;
    }
    return true;
}

bool WritePng(const PixelImage& image, std::vector<uint8_t>& bytes, std::string& error) {
    if (image.Width() <= 0 || image.Height() <= 0 || image.Width() > MAX_PNG_SIDE || image.Height() > MAX_PNG_SIDE) {
        error = "Cannot write a PNG of " + std::to_string(image.Width()) + " x " + std::to_string(image.Height()) +
                " pixels";
        return false;
    }
    png_image encoder;
    std::memset(&encoder, 0, sizeof encoder);
    encoder.version = PNG_IMAGE_VERSION;
    encoder.width = static_cast<png_uint_32>(image.Width());
    encoder.height = static_cast<png_uint_32>(image.Height());
    encoder.format = PNG_FORMAT_RGBA;
    const auto stride = static_cast<png_int_32>(PNG_IMAGE_ROW_STRIDE(encoder));
    const void* pixels = image.TopDownPixels().data();
    png_alloc_size_t size = 0;
    if (png_image_write_to_memory(&encoder, nullptr, &size, 0, pixels, stride, nullptr) == 0) {
        error = "PNG encoding failed: " + LibraryMessage(encoder);
        png_image_free(&encoder);
        return false;
    }
    bytes.assign(size, 0);
    if (png_image_write_to_memory(&encoder, bytes.data(), &size, 0, pixels, stride, nullptr) == 0) {
        error = "PNG encoding failed: " + LibraryMessage(encoder);
        png_image_free(&encoder);
        bytes.clear();
        return false;
    }
    bytes.resize(size);
    png_image_free(&encoder);
    return true;
}

bool WritePngFile(const PixelImage& image, const std::filesystem::path& path, std::string& error) {
    std::vector<uint8_t> bytes;
    if (!WritePng(image, bytes, error)) { return false; }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        error = "Cannot create " + path.string();
        return false;
    }
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        error = "Cannot write " + path.string();
        return false;
    }
    return true;
}

std::vector<std::filesystem::path> ListPngFiles(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec) && it->path().extension() == ".png") { files.push_back(it->path()); }
    }
    std::sort(files.begin(), files.end());
    return files;
}

bool ReadPngFolder(const std::filesystem::path& folder, std::vector<std::shared_ptr<const ImagePixels>>& images,
                   std::string& error) {
    const auto files = ListPngFiles(folder);
    if (files.empty()) {
        error = "No .png images in " + folder.string();
        return false;
    }
    std::vector<std::shared_ptr<const ImagePixels>> read;
    for (const auto& file : files) {
        auto image = std::make_shared<PixelImage>();
        if (!ReadPngFile(file, *image, error)) { return false; }
        read.push_back(std::move(image));
    }
    images = std::move(read);
    return true;
}

} // namespace Engine
