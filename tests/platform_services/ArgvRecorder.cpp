// Stands in for the browser opener: writes its arguments, NUL-separated, to
// the file named by $PUPS_ARGV_RECORD (whole, through a rename) and exits.
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    const char* target = std::getenv("PUPS_ARGV_RECORD");
    if (target == nullptr) return 2;
    std::string temporary = std::string(target) + ".part";
    std::FILE* out = std::fopen(temporary.c_str(), "wb");
    if (out == nullptr) return 1;
    for (int i = 0; i < argc; ++i) {
        std::fputs(argv[i], out);
        std::fputc('\0', out);
    }
    std::fclose(out);
    return std::rename(temporary.c_str(), target) == 0 ? 0 : 1;
}
