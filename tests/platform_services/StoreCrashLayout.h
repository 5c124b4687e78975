#pragma once

#include <string>

/// What the crash writer stores for one generation, shared with the test that checks it.
namespace CrashLayout {

inline constexpr int KEY_COUNT = 40;
inline constexpr const char* GENERATION_KEY = "generation";
inline constexpr const char* BLOB_KEY = "blob";
inline constexpr const char* TEXT_KEY = "text";
inline constexpr std::size_t MIN_BLOB = 4 * 1024;
inline constexpr std::size_t MAX_BLOB = 48 * 1024;

inline std::string Key(int i) { return "key." + std::to_string(i); }
inline std::string Text(int generation) { return "generation " + std::to_string(generation); }

/// A text of the given size made of the generation's number, so a blob torn
/// between two generations cannot pass for either.
inline std::string Blob(int generation, std::size_t size) {
    std::string unit = std::to_string(generation) + ";";
    std::string blob;
    blob.reserve(size + unit.size());
    while (blob.size() < size) blob += unit;
    return blob;
}

inline bool IsBlobOf(const std::string& blob, int generation) {
    std::string unit = std::to_string(generation) + ";";
    if (blob.size() < MIN_BLOB || blob.size() % unit.size() != 0) return false;
    for (std::size_t at = 0; at < blob.size(); at += unit.size()) {
        if (blob.compare(at, unit.size(), unit) != 0) return false;
    }
    return true;
}

} // namespace CrashLayout
