/*
 * Checks pixel storage, PNG reading and writing, and the text form of room templates. Most PNG
 * tests encode a Gradient in memory and then cut, flip or patch the bytes before reading them
 * back. Two row orders meet here: GetPixel and SetPixel count y from the bottom edge, while
 * TopDownPixels begins with the top row. PNG functions report failure by returning false with a
 * message, whereas bad coordinates, negative sizes and malformed templates throw.
 */
#include "generation/AsciiTemplate.h"
#include "platform/image/ImagePixels.h"
#include "platform/image/Png.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>

namespace {

using Engine::PixelImage;
using Engine::Rgba;
using KorvanSystem::KS::Builder::FormatAsciiTemplate;
using KorvanSystem::KS::Builder::ParseAsciiTemplate;

// Red depends on the column and green on the row, so a flipped, transposed or channel-swapped copy
// differs. At 13 by 17 the largest red, green and blue values are 84, 176 and 84, so none wraps;
// alpha varies too, to reveal a reader that drops it.
PixelImage Gradient(int w, int h) {
    PixelImage image(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            image.SetPixel(x, y,
                           Rgba{static_cast<uint8_t>(x * 7), static_cast<uint8_t>(y * 11),
                                static_cast<uint8_t>((x + y) * 3), static_cast<uint8_t>(255 - x)});
        }
    }
    return image;
}

std::vector<uint8_t> Encode(const PixelImage& image) {
    std::vector<uint8_t> bytes;
    std::string error;
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(Engine::WritePng(image, bytes, error)) << error;
    return bytes;
}

// The bitwise form of the checksum that PNG chunks carry. It lets a patched header stay
// consistent, so that a refusal is due to the size and not to a checksum mismatch.
uint32_t Crc32(const uint8_t* data, size_t size) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        // 0 minus the low bit is a mask of all ones or all zeros, so the polynomial is mixed in
        // only when the bit shifted out was 1.
        for (int k = 0; k < 8; ++k) { crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u))); }
    }
    return ~crc;
}

// Overwrites four existing bytes, highest first: 1025 becomes 0, 0, 4, 1. The vector is not grown,
// so at + 3 must lie inside it.
void PutBigEndian(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) { bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (24 - 8 * i)); }
}

TEST(PixelImage, RowsCountFromTheBottomEdge) {
    PixelImage image(3, 2);
    // In an image 3 wide and 2 high this pixel is stored at (2 - 1 - 0) * 3 + 0 = 3.
    image.SetPixel(0, 0, Rgba{1, 2, 3, 4});
    // Row 0 from the bottom is the last row in file order.
    EXPECT_EQ(image.TopDownPixels()[3], (Rgba{1, 2, 3, 4}));
    EXPECT_EQ(image.GetPixel(0, 0), (Rgba{1, 2, 3, 4}));
    EXPECT_EQ(image.GetPixel(0, 1), Rgba{});
    EXPECT_THROW(image.GetPixel(3, 0), std::out_of_range);
    EXPECT_THROW(image.GetPixel(0, -1), std::out_of_range);
    EXPECT_THROW(PixelImage(-1, 2), std::invalid_argument);
}

TEST(Png, RoundTripKeepsEveryChannelAndTheOrientation) {
    // Unequal sides make a mix-up of width and height visible.
    const PixelImage original = Gradient(13, 17);
    PixelImage decoded;
    std::string error;
    ASSERT_TRUE(Engine::ReadPng(Encode(original), decoded, error)) << error;
    EXPECT_EQ(decoded.Width(), 13);
    EXPECT_EQ(decoded.Height(), 17);
    EXPECT_EQ(decoded.TopDownPixels(), original.TopDownPixels());

    const auto path = std::filesystem::path(PUPS_BINARY_DIR) / "png-round-trip.png";
    ASSERT_TRUE(Engine::WritePngFile(original, path, error)) << error;
    PixelImage fromFile;
    ASSERT_TRUE(Engine::ReadPngFile(path, fromFile, error)) << error;
    EXPECT_EQ(fromFile.TopDownPixels(), original.TopDownPixels());
    std::filesystem::remove(path);
}

TEST(Png, RefusesImagesLargerThanTheLimit) {
    std::vector<uint8_t> bytes = Encode(Gradient(11, 11));
    // IHDR starts at byte 8: length, "IHDR", width, height, ..., CRC at 29.
    for (const auto& [w, h] :
         std::array<std::pair<uint32_t, uint32_t>, 3>{{{1025, 11}, {11, 1025}, {100000, 100000}}}) {
        std::vector<uint8_t> big = bytes;
        PutBigEndian(big, 16, w);
        PutBigEndian(big, 20, h);
        // The checksum covers the four type bytes and the 13 data bytes, 17 in all from byte 12,
        // and is stored right behind them at 29.
        PutBigEndian(big, 29, Crc32(big.data() + 12, 17));
        PixelImage image;
        std::string error;
        EXPECT_FALSE(Engine::ReadPng(big, image, error));
        EXPECT_NE(error.find("refused"), std::string::npos) << error;
        EXPECT_EQ(image.Width(), 0) << "the target image must stay untouched";
    }
    std::vector<uint8_t> out;
    std::string error;
    // The writer keeps the same limit and also refuses an image without pixels.
    EXPECT_FALSE(Engine::WritePng(PixelImage(1025, 1), out, error));
    EXPECT_FALSE(Engine::WritePng(PixelImage(0, 0), out, error));
}

TEST(Png, DamagedDataGivesAnErrorNeverACrash) {
    const std::vector<uint8_t> good = Encode(Gradient(12, 12));
    std::string error;
    PixelImage image;
    EXPECT_FALSE(Engine::ReadPng({}, image, error));
    EXPECT_FALSE(Engine::ReadPng({'n', 'o', 't', ' ', 'p', 'n', 'g'}, image, error));
    EXPECT_FALSE(error.empty());
    // Every truncation that cuts into the pixel data fails with a message
    // (only the 12-byte end chunk may be missing); every single flipped byte
    // gives either a clean failure or an image of the declared size.
    constexpr size_t END_CHUNK = 12;
    // The longest cut keeps size - 13 bytes, so it already lacks the last byte before the end
    // chunk.
    for (size_t length = 0; length + END_CHUNK < good.size(); ++length) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length));
        PixelImage result;
        // Cleared in each round; otherwise a message left from an earlier failure would satisfy
        // the check below.
        error.clear();
        EXPECT_FALSE(Engine::ReadPng(cut, result, error)) << "truncated at " << length;
        EXPECT_FALSE(error.empty());
    }
    for (size_t i = 0; i < good.size(); ++i) {
        std::vector<uint8_t> flipped = good;
        // XOR with a nonzero value is certain to change the byte.
        flipped[i] ^= 0x5A;
        PixelImage result;
        error.clear();
        if (Engine::ReadPng(flipped, result, error)) {
            EXPECT_EQ(result.TopDownPixels().size(), static_cast<size_t>(result.Width()) * result.Height());
        } else {
            EXPECT_FALSE(error.empty()) << "byte " << i;
        }
    }
}

TEST(Png, MissingFileAndFolderAreErrors) {
    PixelImage image;
    std::string error;
    EXPECT_FALSE(Engine::ReadPngFile("/nonexistent/room.png", image, error));
    EXPECT_NE(error.find("/nonexistent/room.png"), std::string::npos);
    std::vector<std::shared_ptr<const Engine::ImagePixels>> images;
    EXPECT_FALSE(Engine::ReadPngFolder("/nonexistent", images, error));
    EXPECT_TRUE(images.empty());
}

// A template folder may hold anything named *.png: the kind of file, its
// size and its first bytes are judged before the file is read whole.
TEST(Png, FilesAreJudgedByKindSizeAndHeaderBeforeTheyAreRead) {
    // The process id keeps test runs that go on at the same time out of each other's folder.
    const auto folder = std::filesystem::temp_directory_path() / ("pups-png-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::vector<uint8_t> good = Encode(Gradient(11, 11));
    // Passing size 0 leaves the file as written; a larger size pads it with zeros. The temporary
    // stream closes at the end of its statement, so the bytes are on file before the resize.
    auto write = [&folder](const std::string& name, const std::vector<uint8_t>& bytes, std::uintmax_t size) {
        const auto path = folder / name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Sparse beyond the bytes written: long without using the disk.
        if (size > bytes.size()) std::filesystem::resize_file(path, size);
        return path;
    };
    std::vector<uint8_t> wide = good;
    // The header checksum is left stale here, so the refusal by size must not depend on it
    // matching.
    PutBigEndian(wide, 16, 100000);
    const auto fifo = folder / "fifo.png";
    // Opening a FIFO for reading blocks while it has no writer, so the reader has to find out the
    // kind of file first.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::filesystem::path Path;
        std::string Says;
    } cases[] = {
        {write("long.png", good, Engine::MAX_PNG_FILE_BYTES + 1), "16777217 bytes, more than the 16777216"},
        {write("text.png", std::vector<uint8_t>(64, 'x'), 1 << 20), "Not a PNG file (no PNG signature)"},
        {write("wide.png", wide, 1 << 20), "PNG of 100000 x 11 pixels refused"},
        {write("short.png", {0x89, 'P', 'N', 'G'}, 0), "too short"},
        {folder, "Not a regular file"},
        {fifo, "Not a regular file"},
    };
    for (const auto& c : cases) {
        PixelImage image;
        std::string error;
        EXPECT_FALSE(Engine::ReadPngFile(c.Path, image, error)) << c.Path;
        EXPECT_NE(error.find(c.Says), std::string::npos) << c.Path << ": " << error;
        EXPECT_NE(error.find(c.Path.string()), std::string::npos) << error;
    }
    PixelImage image;
    std::string error;
    // The same bytes without padding are accepted, which ties the refusal of long.png to its
    // length.
    EXPECT_TRUE(Engine::ReadPngFile(write("good.png", good, 0), image, error)) << error;
    EXPECT_EQ(image.Width(), 11);
    std::filesystem::remove_all(folder);
}

TEST(AsciiTemplate, SymbolsBecomeTheTemplateColours) {
    // The comment and the blank line are skipped and the carriage return is dropped, leaving two
    // grid lines of five symbols.
    const PixelImage image = ParseAsciiTemplate("; a comment\n#DG.~\n\n.....\r\n");
    ASSERT_EQ(image.Width(), 5);
    ASSERT_EQ(image.Height(), 2);
    // The first grid line is tile row 0, the bottom pixel row.
    EXPECT_EQ(image.GetPixel(0, 0), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(image.GetPixel(1, 0), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(image.GetPixel(2, 0), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(image.GetPixel(3, 0), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(image.GetPixel(4, 0).A, 0);
    EXPECT_NE(image.GetPixel(4, 0).R, 0) << "cut-away pixels must not read as black";
    EXPECT_EQ(image.GetPixel(0, 1), (Rgba{0, 0, 0, 255}));
    // Formatting gives back the bare grid with plain line ends; the comment and blank line are not
    // kept.
    EXPECT_EQ(FormatAsciiTemplate(image), "#DG.~\n.....\n");
}

TEST(AsciiTemplate, MalformedSourcesNameTheLine) {
    struct Case {
        const char* Text;
        const char* Message;
    };
    // Lines and columns count from 1. The third source has rows of unequal length, the fourth an
    // unknown symbol.
    const Case cases[] = {
        {"", "no grid"},
        {"; only a comment\n", "no grid"},
        {"###\n##\n", "Line 2"},
        {"###\n#x#\n", "Line 2, column 2"},
    };
    for (const Case& c : cases) {
        try {
            ParseAsciiTemplate(c.Text);
            ADD_FAILURE() << "accepted: " << c.Text;
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
        }
    }
}

} // namespace
