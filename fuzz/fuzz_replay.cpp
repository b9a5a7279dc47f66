// The replay reader on any bytes: a file is refused with one clean line, or every touch and
// input event it gives lies within the longest run and writes out and reads back as itself.
#include "app/options.h"
#include "app/touch_feed.h"
#include "fuzz_check.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = (std::filesystem::temp_directory_path() /
                                     ("snapfit-fuzz-replay-" + std::to_string(getpid()) + ".jsonl"))
                                        .string();
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    const snapfit::TouchFileResult r = snapfit::ReadTouchFile(path);
    std::error_code ec;
    std::filesystem::remove(path, ec);
    if (!r.error.empty()) {
        FUZZ_CHECK(r.touches.empty() && r.inputs.empty());
        FUZZ_CHECK(OneCleanLine(r.error));
        return 0;
    }
    for (size_t i = 0; i < r.touches.size(); ++i) {
        if (i > 0) FUZZ_CHECK(r.touches[i].frame >= r.touches[i - 1].frame);
        FUZZ_CHECK(r.touches[i].frame >= 0 && r.touches[i].frame < snapfit::Options::MAX_FRAMES);
        snapfit::TouchLine back;
        FUZZ_CHECK(snapfit::ParseTouchLine(snapfit::FormatTouchLine(r.touches[i]), back).empty());
        FUZZ_CHECK(back == r.touches[i]);
    }
    for (size_t i = 0; i < r.inputs.size(); ++i) {
        if (i > 0) FUZZ_CHECK(r.inputs[i].frame >= r.inputs[i - 1].frame);
        FUZZ_CHECK(r.inputs[i].frame >= 0 && r.inputs[i].frame < snapfit::Options::MAX_FRAMES);
        snapfit::InputLine back;
        FUZZ_CHECK(snapfit::ParseInputLine(snapfit::FormatInputLine(r.inputs[i]), back).empty());
        FUZZ_CHECK(back == r.inputs[i]);
    }
    return 0;
}
