/*
 * Checks each argument after the program name for an exact, case-sensitive match with one of six
 * information options.
 */
#include "window_common/information_request.h"

#include <cstring>
#include <initializer_list>

bool AsksOnlyForInformation(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        for (const char* option : {"-h", "-?", "--help", "--help-all", "-v", "--version"})
            if (std::strcmp(argv[i], option) == 0) return true;
    }
    return false;
}
