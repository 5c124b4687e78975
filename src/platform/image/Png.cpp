/*
 * Moves images between PNG data and PixelImage, in memory, as single files or as a whole folder.
 * Reading a file goes through cheap checks first (kind, length, first 24 bytes), then loads the
 * rest and hands the bytes to libpng; writing encodes completely in memory before a file is
 * opened. Failures that are detected come back as false with a message in error, and the file
 * functions put the path in front of a decoding message. Decoded results are built in locals and
 * moved to the caller's object at the end, so a failed decode leaves that object as it was.
 */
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

// The signature and the IHDR chunk's length, type, width and height.
constexpr std::size_t HEADER_BYTES = 24;
constexpr unsigned char SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

std::uint32_t BigEndian(const unsigned char* bytes) {
    // Each byte is widened before its shift; left as int, a first byte of 0x80 or more would run
    // into the sign bit. Bytes 0, 0, 1, 2 give 1 * 256 + 2 = 258.
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 |
           std::uint32_t{bytes[3]};
}

// Says what is wrong with a file's first bytes, empty when they start a PNG
// of a size ReadPng takes.
std::string HeaderProblem(const unsigned char* header) {
    if (std::memcmp(header, SIGNATURE, sizeof SIGNATURE) != 0) return "Not a PNG file (no PNG signature)";
    // The chunk type sits at offset 12, after the 8 signature bytes and the 4-byte chunk length.
    // Width and height follow at 16 and 20.
    if (std::memcmp(header + 12, "IHDR", 4) != 0) return "Not a readable PNG: no IHDR chunk first";
    const std::uint32_t width = BigEndian(header + 16);
    const std::uint32_t height = BigEndian(header + 20);
    if (width == 0 || height == 0 || width > MAX_PNG_SIDE || height > MAX_PNG_SIDE) {
        return "PNG of " + std::to_string(width) + " x " + std::to_string(height) + " pixels refused: the limit is " +
               std::to_string(MAX_PNG_SIDE) + " x " + std::to_string(MAX_PNG_SIDE);
    }
    return {};
}

// Checks the kind of file, its size and its header before the whole file is
// read: a huge file or a device named *.png costs a few bytes, not its size.
bool ReadWholeFile(const std::filesystem::path& path, std::vector<uint8_t>& bytes, std::string& error) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = (ec ? "Cannot open " : "Not a regular file: ") + path.string();
        return false;
    }
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    // ec is tested first because file_size returns the largest uintmax_t on failure, which would
    // otherwise be reported as the file's length.
    if (ec || size > MAX_PNG_FILE_BYTES) {
        error = ec ? "Cannot read " + path.string()
                   : path.string() + ": " + std::to_string(size) + " bytes, more than the " +
                         std::to_string(MAX_PNG_FILE_BYTES) + " a PNG is read from";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "Cannot open " + path.string();
        return false;
    }
    unsigned char header[HEADER_BYTES];
    in.read(reinterpret_cast<char*>(header), sizeof header);
    // A file shorter than the header stops here, so HeaderProblem never looks at unfilled bytes.
    if (in.gcount() != static_cast<std::streamsize>(sizeof header)) {
        error = path.string() + ": Not a readable PNG: too short";
        return false;
    }
    if (std::string problem = HeaderProblem(header); !problem.empty()) {
        error = path.string() + ": " + problem;
        return false;
    }
    // The stream now stands at byte 24, so the header already taken from it is put back in front
    // of the rest.
    bytes.assign(header, header + sizeof header);
    bytes.reserve(static_cast<std::size_t>(size));
    bool failed = false;
    try {
        bytes.insert(bytes.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::ios_base::failure&) {
        // The standard library reports a failing read() by throwing, whatever the stream's mask.
        failed = true;
    }
    // The length is tested again on what was really read, since the file may have grown after
    // file_size was asked.
    if (failed || in.bad() || bytes.size() > MAX_PNG_FILE_BYTES) {
        error = "Cannot read " + path.string();
        return false;
    }
    return true;
}

// The message lies in a fixed-size array inside png_image; strnlen keeps the read within that
// array.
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
    // libpng expects a zeroed struct with only the version filled in before the first call.
    std::memset(&decoder, 0, sizeof decoder);
    decoder.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&decoder, bytes.data(), bytes.size()) == 0) {
        error = "Not a readable PNG: " + LibraryMessage(decoder);
        png_image_free(&decoder);
        return false;
    }
    // Needed although HeaderProblem tests the same limits: callers may pass bytes that never went
    // through ReadWholeFile. It must come before PixelImage allocates width * height pixels.
    if (decoder.width == 0 || decoder.height == 0 || decoder.width > MAX_PNG_SIDE || decoder.height > MAX_PNG_SIDE) {
        error = "PNG of " + std::to_string(decoder.width) + " x " + std::to_string(decoder.height) +
                " pixels refused: the limit is " + std::to_string(MAX_PNG_SIDE) + " x " + std::to_string(MAX_PNG_SIDE);
        // No finish_read follows on this path, so the state allocated by begin_read has to be
        // freed here.
        png_image_free(&decoder);
        return false;
    }
    // Makes libpng convert whatever the file holds to four 8-bit channels. It must be set before
    // the stride is computed, because the macro derives the channel count from it.
    decoder.format = PNG_FORMAT_RGBA;
    PixelImage decoded(static_cast<int>(decoder.width), static_cast<int>(decoder.height));
    auto& pixels = decoded.TopDownPixels();
    static_assert(sizeof(Rgba) == 4, "Rgba must match the decoder's 4-byte pixel layout");
    // A row of 10 pixels has a stride of 40. The positive sign means the top row comes first in
    // memory, which matches TopDownPixels.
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
    // ReadWholeFile has already named the path in its own messages, so it is added only to those
    // of ReadPng.
    if (!ReadPng(bytes, image, error)) {
        error = path.string() + ": " + error;
        return false;
    }
    return true;
}

// Encodes in two passes: the first asks for the size, the second fills a buffer of that size.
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
    // With a null buffer libpng writes nothing and only stores the needed byte count in size.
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
    // The second call sets size to the bytes actually written, so the buffer is cut to exactly the
    // PNG data.
    bytes.resize(size);
    png_image_free(&encoder);
    return true;
}

bool WritePngFile(const PixelImage& image, const std::filesystem::path& path, std::string& error) {
    std::vector<uint8_t> bytes;
    // Encoding comes before the file is opened with trunc, so an image that cannot be encoded does
    // not empty an existing file.
    if (!WritePng(image, bytes, error)) { return false; }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        error = "Cannot create " + path.string();
        return false;
    }
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes what is still buffered, so a late failure such as a full disk shows in the
    // test below.
    out.close();
    if (!out) {
        error = "Cannot write " + path.string();
        return false;
    }
    return true;
}

std::vector<std::filesystem::path> ListPngFiles(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    // With an error code a missing or unreadable folder gives an empty list instead of an
    // exception; ReadPngFolder then reports that it has no images.
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec) && it->path().extension() == ".png") { files.push_back(it->path()); }
    }
    // Directory order is unspecified. Paths compare as text, so "10.png" comes before "2.png".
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
    // Collected aside and moved over after the last file has decoded, so one bad file does not
    // leave a partly filled list.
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
