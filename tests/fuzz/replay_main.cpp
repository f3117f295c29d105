// Runs a fuzz target over the files of the corpus folders it is given, as an
// ordinary program, so the corpora are replayed with any compiler.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Defined by the fuzz target linked with this main, so a build replays one target. A broken
// FUZZ_CHECK aborts the whole run at that input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i) {
        if (fs::is_directory(argv[i])) {
            // Not recursive: files in subfolders are left out.
            for (const auto& item : fs::directory_iterator(argv[i])) {
                if (item.is_regular_file()) {
                    inputs.push_back(item.path());
                }
            }
        } else {
            inputs.emplace_back(argv[i]);
        }
    }
    // Directory order is unspecified; sorting makes runs repeatable.
    std::sort(inputs.begin(), inputs.end());
    // A failure, since an empty corpus would otherwise pass with nothing tested.
    if (inputs.empty()) {
        std::fputs("replay: no inputs found\n", stderr);
        return 1;
    }
    for (const fs::path& input : inputs) {
        // Binary mode keeps line breaks as stored, so the target gets the file's exact bytes.
        std::ifstream in(input, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "replay: cannot read %s\n", input.c_str());
            return 1;
        }
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
    std::printf("replayed %zu inputs\n", inputs.size());
    return 0;
}
