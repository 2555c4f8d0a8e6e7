#pragma once

// True when the command line asks only for the help or the version (-h, -?, --help,
// --help-all, -v, --version): the windows then answer without needing a display.
bool AsksOnlyForInformation(int argc, char** argv);
