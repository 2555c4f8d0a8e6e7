// Runs a fuzz target's entry point once over each file named on the command line, so that the
// ordinary build replays the corpora through the same code path that libFuzzer drives.

#include "imaging/workspace_io.h"

#include <cstdio>
#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
    int failures = 0;
    for (int i = 1; i < argc; ++i) {
        try {
            std::vector<uint8_t> bytes = imaging::ReadWholeFile(argv[i]);
            LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: %s\n", argv[i], e.what());
            ++failures;
        }
    }
    std::printf("replayed %d files, %d failures\n", argc - 1, failures);
    return failures == 0 ? 0 : 1;
}
