#include "GameOptions.h"

#include <charconv>

namespace Pups {

namespace {

template <class T> bool ParseNumber(const std::string& text, T& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

} // namespace

OptionTable::OptionTable() {
    Add("--scene", "NAME", "scene to start in (default GamePlayScene; Sandbox shows the engine)",
        [](GameOptions& o, const std::string& v) {
            if (v.empty()) return std::string("--scene needs a scene name");
            o.Scene = v;
            return std::string();
        });
    Add("--headless", "", "run without a window", [](GameOptions& o, const std::string&) {
        o.Headless = true;
        return std::string();
    });
    Add("--frames", "N", "run N frames, then quit", [](GameOptions& o, const std::string& v) {
        int n = 0;
        if (!ParseNumber(v, n) || n < 1) return "--frames needs a whole number above 0, not \"" + v + "\"";
        o.Frames = n;
        return std::string();
    });
    Add("--screenshot", "FILE.png", "after the last frame, save the picture as a PNG file",
        [](GameOptions& o, const std::string& v) {
            if (v.empty()) return std::string("--screenshot needs a file name");
            o.Screenshot = v;
            return std::string();
        });
    Add("--seed", "S", "seed of the gameplay random source", [](GameOptions& o, const std::string& v) {
        uint32_t s = 0;
        if (!ParseNumber(v, s)) return "--seed needs a whole number from 0 to 4294967295, not \"" + v + "\"";
        o.Seed = s;
        return std::string();
    });
    Add("--software", "", "draw with the software renderer", [](GameOptions& o, const std::string&) {
        o.SoftwareRenderer = true;
        return std::string();
    });
}

void OptionTable::Add(std::string name, std::string valueName, std::string help, Handler handler) {
    options.push_back({std::move(name), std::move(valueName), std::move(help), std::move(handler)});
}

void OptionTable::AddExtra(std::string name, std::string valueName, std::string help) {
    std::string key = name;
    Add(std::move(name), std::move(valueName), std::move(help), [key](GameOptions& o, const std::string& v) {
        o.Extra[key] = v;
        return std::string();
    });
}

bool OptionTable::Parse(const std::vector<std::string>& args, GameOptions& out, std::string& error) const {
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i], value;
        bool inlineValue = false;
        if (auto eq = name.find('='); eq != std::string::npos && name.rfind("--", 0) == 0) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            inlineValue = true;
        }
        const Option* opt = nullptr;
        for (auto& o : options)
            if (o.name == name) opt = &o;
        if (!opt) {
            error = "unknown option \"" + args[i] + "\"";
            return false;
        }
        if (!opt->valueName.empty() && !inlineValue) {
            if (i + 1 >= args.size()) {
                error = name + " needs a value (" + opt->valueName + ")";
                return false;
            }
            value = args[++i];
        } else if (opt->valueName.empty() && inlineValue) {
            error = name + " takes no value";
            return false;
        }
        error = opt->handler(out, value);
        if (!error.empty()) return false;
    }
    return true;
}

std::string OptionTable::Usage(const std::string& program) const {
    std::string text = "Usage: " + program + " [options]\n";
    for (auto& o : options) {
        std::string left = "  " + o.name + (o.valueName.empty() ? "" : " " + o.valueName);
        if (left.size() < 28) left.resize(28, ' ');
        text += left + " " + o.help + "\n";
    }
    text += "  --help                     this text\n";
    return text;
}

} // namespace Pups
