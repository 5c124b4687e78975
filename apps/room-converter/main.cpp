// Turns the editable text sources of the room templates into the PNG images the
// game reads, so a designer can change a room without a paint program.
//
//   room-converter SOURCE_DIR OUTPUT_DIR          every SOURCE_DIR/*.txt -> OUTPUT_DIR/*.png
//   room-converter --check SOURCE_DIR OUTPUT_DIR  fails when a PNG is missing, differs or has no source

#include "generation/AsciiTemplate.h"
#include "platform/image/Png.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> Sources(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec) && it->path().extension() == ".txt") { files.push_back(it->path()); }
    }
    std::sort(files.begin(), files.end());
    return files;
}

bool SameImage(const Engine::PixelImage& a, const Engine::PixelImage& b) {
    return a.Width() == b.Width() && a.Height() == b.Height() && a.TopDownPixels() == b.TopDownPixels();
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    bool check = false;
    if (!args.empty() && args.front() == "--check") {
        check = true;
        args.erase(args.begin());
    }
    if (args.size() != 2) {
        std::cerr << "usage: room-converter [--check] SOURCE_DIR OUTPUT_DIR\n";
        return 2;
    }
    const fs::path sourceDir = args[0];
    const fs::path outputDir = args[1];
    const auto sources = Sources(sourceDir);
    if (sources.empty()) {
        std::cerr << "No .txt room sources in " << sourceDir.string() << "\n";
        return 1;
    }
    std::error_code ec;
    if (!check) { fs::create_directories(outputDir, ec); }
    int failures = 0;
    for (const auto& source : sources) {
        std::ifstream in(source);
        std::stringstream text;
        text << in.rdbuf();
        const fs::path target = outputDir / source.filename().replace_extension(".png");
        Engine::PixelImage image;
        try {
            image = KorvanSystem::KS::Builder::ParseAsciiTemplate(text.str());
        } catch (const std::exception& e) {
            std::cerr << source.string() << ": " << e.what() << "\n";
            ++failures;
            continue;
        }
        std::string error;
        if (check) {
            Engine::PixelImage stored;
            if (!Engine::ReadPngFile(target, stored, error)) {
                std::cerr << error << "\n";
                ++failures;
            } else if (!SameImage(image, stored)) {
                std::cerr << target.string() << " differs from " << source.string() << "\n";
                ++failures;
            }
            continue;
        }
        if (!Engine::WritePngFile(image, target, error)) {
            std::cerr << error << "\n";
            ++failures;
            continue;
        }
        std::cout << source.filename().string() << " -> " << target.string() << " (" << image.Width() << " x "
                  << image.Height() << ")\n";
    }
    if (check) {
        // The game loads every image of the folder as a template, so an image
        // whose source was renamed or removed would still become a room.
        for (const auto& image : Engine::ListPngFiles(outputDir)) {
            const fs::path source = sourceDir / image.filename().replace_extension(".txt");
            if (std::find(sources.begin(), sources.end(), source) == sources.end()) {
                std::cerr << image.string() << " has no source " << source.string() << "\n";
                ++failures;
            }
        }
    }
    return failures == 0 ? 0 : 1;
}
