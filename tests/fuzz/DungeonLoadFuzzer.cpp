// libFuzzer target: Dungeon::Load on arbitrary bytes must return a dungeon or
// throw, and whatever it returns must save and load back to the same bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>

#include "dungeon/Dungeon.h"

namespace KS = KorvanSystem::KS;

namespace {

std::string Save(const KS::Dungeon& dungeon) {
    std::ostringstream out;
    dungeon.Save(out);
    return out.str();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::optional<KS::Dungeon> loaded;
    try {
        loaded.emplace(KS::Dungeon::Load(in));
    } catch (const std::exception&) { return 0; }
    // Outside the try: whatever Load accepts, Save must write (an exception
    // here ends the run as a crash).
    const std::string once = Save(*loaded);
    loaded.reset();
    std::istringstream again(once);
    if (Save(KS::Dungeon::Load(again)) != once) {
        std::fprintf(stderr, "a loaded dungeon did not survive a second round trip\n");
        std::abort();
    }
    return 0;
}
